// Numbers SQLite keeps in date columns: read as dates only in a form with one reading.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/number_date.h"
#include "platform/uni_query.h"

namespace pelmora {
namespace {

// Prints the fields as yyyy-mm-dd hh:mm:ss.mmm; integer division turns the microseconds into whole
// milliseconds, so 123000 prints as .123 and anything under a millisecond is dropped.
std::string Text(const TDateTimeValue& v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.Year, v.Month, v.Day, v.Hour, v.Minute,
                v.Second, v.Microsecond / 1000);
  return buf;
}

TEST(NumberDateTest, OnlyNumbersWithOneReadingAreDates) {
  struct Case {
    double number;
    // Chooses the overload: true casts the number to long long, false passes the double, so a case
    // with a fraction such as 1705321800.25 has to be false to keep its .250.
    bool integer;
    const char* form;  // nullptr: no date
    const char* text;
  };
  // The Julian case works out as follows: day 2460325.0 is 2024-01-15 at noon, and the fraction
  // 0.0208333335 of a day is 30 minutes, giving 12:30.
  const Case cases[] = {
      {20240115, true, "yyyymmdd", "2024-01-15 00:00:00.000"},
      {20240229, true, "yyyymmdd", "2024-02-29 00:00:00.000"},
      {20230229, true, nullptr, ""},  // no such day
      {20241301, true, nullptr, ""},
      {20240115123059, true, "yyyymmddhhmmss", "2024-01-15 12:30:59.000"},
      {20240115246000, true, nullptr, ""},
      {1705321800, true, "Unix time in seconds", "2024-01-15 12:30:00.000"},
      {100000000, true, "Unix time in seconds", "1973-03-03 09:46:40.000"},
      {1705321800123, true, "Unix time in milliseconds", "2024-01-15 12:30:00.123"},
      {1705321800.25, false, "Unix time in seconds", "2024-01-15 12:30:00.250"},
      {2460325.0208333335, false, "Julian day number", "2024-01-15 12:30:00.000"},
      // A year, a placeholder, a count: no one reading.
      {0, true, nullptr, ""},
      {2024, true, nullptr, ""},
      {-1705321800, true, nullptr, ""},
      {2460325, true, nullptr, ""},      // 7 digits: Julian day or seconds after 1970-01-01
      {12345678901, true, nullptr, ""},  // 11 digits
      {2024.5, false, nullptr, ""},
      {20240115.5, false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TDateTimeValue v;
    const char* form = c.integer ? ReadStoredNumberAsDate(static_cast<long long>(c.number), v)
                                 : ReadStoredNumberAsDate(c.number, v);
    if (!c.form) {
      EXPECT_EQ(form, nullptr);
      continue;
    }
    // ASSERT_NE leaves the whole test, not just this case, so a null form never reaches the string
    // comparisons below.
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form, c.form);
    EXPECT_STREQ(v.NumberForm, c.form);
    EXPECT_EQ(v.StoredNumber, c.number);
    EXPECT_EQ(Text(v), c.text);
  }
}

}  // namespace
}  // namespace pelmora
