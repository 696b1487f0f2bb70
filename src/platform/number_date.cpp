/*
 * Decides whether a stored number is a date by its range and digit pattern. Both overloads share
 * Read, which handles whole numbers with an optional fraction in milliseconds. The double overload
 * first tries the Julian day form and otherwise splits the number into whole part and fraction.
 * Value, NumberForm and StoredNumber are written only when a form matches.
 */
#include "platform/number_date.h"

#include <cmath>

#include "platform/civil_date.h"
#include "platform/uni_internal.h"
#include "platform/uni_query.h"

namespace pelmora {

namespace {

// 2440587.5 days × 86400000 ms/day; subtracting it turns Julian-day milliseconds into Unix
// milliseconds.
constexpr long long kUnixEpochJulianMs = 210866760000000LL;  // 2440587.5 days

// DaysInMonth rejects impossible days, so 20230229 is no date.
bool ValidDate(long long y, long long m, long long d) {
  return y >= 1000 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(static_cast<int>(y), static_cast<int>(m));
}

const char* Read(long long number, TDateTimeValue& value, double fractionMs) {
  TDateTimeValue v;
  const char* form = nullptr;
  // A fraction excludes the digit forms, so 20240115.5 is no date.
  if (number >= 10000101LL && number <= 99991231LL && fractionMs == 0) {
    if (!ValidDate(number / 10000, number / 100 % 100, number % 100)) return nullptr;
    v.Year = static_cast<int>(number / 10000);
    v.Month = static_cast<int>(number / 100 % 100);
    v.Day = static_cast<int>(number % 100);
    form = "yyyymmdd";
  } else if (number >= 10000101000000LL && number <= 99991231235959LL && fractionMs == 0) {
    // For 20240115123000, date is 20240115 and time 123000, giving 12:30:00.
    const long long date = number / 1000000, time = number % 1000000;
    const long long h = time / 10000, mi = time / 100 % 100, s = time % 100;
    if (!ValidDate(date / 10000, date / 100 % 100, date % 100) || h > 23 || mi > 59 || s > 59) return nullptr;
    v.Year = static_cast<int>(date / 10000);
    v.Month = static_cast<int>(date / 100 % 100);
    v.Day = static_cast<int>(date % 100);
    v.Hour = static_cast<int>(h);
    v.Minute = static_cast<int>(mi);
    v.Second = static_cast<int>(s);
    form = "yyyymmddhhmmss";
  } else if (number >= 100000000LL && number <= 9999999999LL) {
    // 1705321800.25 gives fractionMs 250, so 1705321800250 ms.
    v = DateTimeFromUnixMs(number * 1000 + std::llround(fractionMs));
    form = "Unix time in seconds";
  } else if (number >= 100000000000LL && number <= 9999999999999LL) {
    // Here the fraction is of a millisecond, rounded to 0 or 1 ms.
    v = DateTimeFromUnixMs(number + std::llround(fractionMs / 1000));
    form = "Unix time in milliseconds";
  } else {
    return nullptr;
  }
  value = v;
  value.NumberForm = form;
  return form;
}

}  // namespace

const char* ReadStoredNumberAsDate(long long number, TDateTimeValue& value) {
  const char* form = Read(number, value, 0);
  if (form) value.StoredNumber = static_cast<double>(number);
  return form;
}

const char* ReadStoredNumberAsDate(double number, TDateTimeValue& value) {
  // Rejects NaN, infinities, negatives and 1e13 or more, which exceed the 13-digit millisecond
  // range.
  if (!std::isfinite(number) || number < 0 || number >= 1e13) return nullptr;
  const double whole = std::floor(number);
  const char* form = nullptr;
  // Only numbers with a fraction count as Julian days: 2460325.0208 × 86400000 −
  // kUnixEpochJulianMs gives 1705321797120 ms, while a whole 2460325 has 7 digits and is no date.
  if (number >= 2086302.5 && number < 5373484.5 && whole != number) {
    value = DateTimeFromUnixMs(std::llround(number * 86400000.0) - kUnixEpochJulianMs);
    form = "Julian day number";
    value.NumberForm = form;
  } else {
    form = Read(static_cast<long long>(whole), value, (number - whole) * 1000.0);
  }
  if (form) value.StoredNumber = number;
  return form;
}

}  // namespace pelmora
