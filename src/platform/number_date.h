#pragma once
// A number that SQLite keeps in a date or date-time column is read as a date only where it has one
// plausible reading; every other number is no date.
//
//   integer of 8 digits that is a valid date            yyyymmdd          20240115
//   integer of 14 digits that is a valid date and time  yyyymmddhhmmss    20240115123000
//   integer of 9 or 10 digits                           Unix time, s      1705321800
//   integer of 12 or 13 digits                          Unix time, ms     1705321800000
//   number with a fraction from 2086302.5 to 5373484.5  Julian day        2460325.0208
//
// Unix times read as UTC and cover 1973-03-03 to 2286-11-20; Julian day numbers the years 1000 to
// 9999. A number with a fraction reads by the digits before its point (Unix seconds with a
// fraction keep their milliseconds). Everything else (0, 2024, negative numbers, 7 or 11 digits)
// is no date.

namespace pelmora {

struct TDateTimeValue;

// The name of the form the number was read in ("yyyymmdd", "Unix time in seconds", ...), or
// nullptr when it is no date; value is set only when it is one.
const char* ReadStoredNumberAsDate(long long number, TDateTimeValue& value);
const char* ReadStoredNumberAsDate(double number, TDateTimeValue& value);

}  // namespace pelmora
