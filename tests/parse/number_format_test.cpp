/*
 * Checks the number format parser. DetectNumberFormat sorts a text into a written form: decimal
 * comma, plain, boolean, hex, dollar, or a NumberInt or NumberLong wrapper. ConvertNumber rewrites
 * the text for an SQL literal or a database parameter, using the parser's decimal separator. A
 * detected format is kept and applied to later values, so a value is converted by the format
 * passed in, not by its own look.
 */
#include <gtest/gtest.h>

#include "parse/number_format.h"
#include "platform/error.h"

namespace pelmora {
namespace {

struct NumberCase {
  const char* text;
  // The parser's decimal separator appears in DB output but never in SQL output: 1234.5 goes to DB
  // as 1234,5 under a comma separator.
  char separator;
  TNumberFormat format;
  const char* sql;  // literal target
  const char* db;   // parameter target
};

TEST(NumberFormatParser, DetectsAndConvertsEachWrittenForm) {
  const NumberCase cases[] = {
      {"1,5", '.', nfNethedland, "1.5", "1.5"},
      {"1.234,56", '.', nfNethedland, "1234.56", "1234.56"},
      {"0,123", '.', nfNethedland, "0.123", "0.123"},
      {"0,123", ',', nfNethedland, "0.123", "0,123"},
      {"45,678", '.', nfNormal, "45678", "45678"},
      {"45,678", ',', nfNethedland, "45.678", "45,678"},
      {"1.234,5-", ',', nfNethedland, "-1234.5", "1.234,5-"},
      {"7,654,321", '.', nfNormal, "7654321", "7654321"},
      {"1,234.5", '.', nfNormal, "1234.5", "1234.5"},
      {"100-", '.', nfNethedland, "-100", "-100"},
      {"1.234,5-", '.', nfNethedland, "-1234.5", "-1234.5"},
      {"5,", '.', nfNormal, "5", "5"},
      {"Yes", '.', nfBoolean, "1", "1"},
      {" TRUE ", '.', nfBoolean, "1", "1"},
      {"no", '.', nfBoolean, "0", "0"},
      {"N", '.', nfBoolean, "0", "0"},
      {"是", '.', nfBoolean, "1", "1"},
      {"否", '.', nfBoolean, "0", "0"},
      {"FF", '.', nfHex, "255", "255"},
      {"ff", '.', nfNormal, "ff", "ff"},
      {"1E5", '.', nfHex, "485", "485"},
      {"FFFFFFFFFFFFFFFF", '.', nfHex, "-1", "-1"},
      {"7FFFFFFFFFFFFFFF", '.', nfHex, "9223372036854775807", "9223372036854775807"},
      {"0000000000000000001F", '.', nfHex, "31", "31"},
      {"$1,234.50", '.', nfDollar, "1,234.50", "1,234.50"},
      {"US$ 7", '.', nfDollar, "7", "7"},
      {"NumberInt(42)", '.', nfNumberInt, "42", "42"},
      {"NumberLong(\"42\")", '.', nfNumberLong, "42", "42"},
      {"NumberInt (42)", '.', nfNumberInt, "", ""},
      {"'12'", '.', nfNormal, "12", "12"},
      {"'it''s'", '.', nfNormal, "it's", "it's"},
      {"1234.5", ',', nfNormal, "1234.5", "1234,5"},
      {"1234.5", ';', nfNormal, "1234.5", "1234;5"},
      {"", '.', nfNormal, "", ""},
      {"12345678901234567890", '.', nfNormal, "12345678901234567890", "12345678901234567890"},
  };
  // 45,678 is plain with thousands grouping under a dot separator but a decimal comma under a
  // comma one. A trailing minus moves to the front. Only upper-case letters count as hex, so ff
  // stays plain. 1E5 is hex 1×256+14×16+5 = 485, and sixteen Fs wrap to -1 as signed 64 bits.
  // Under a comma separator, a comma-decimal text reaches DB as written.
  for (const auto& c : cases) {
    TNumberFormatParser p(c.separator);
    TNumberFormat f = p.DetectNumberFormat(c.text);
    EXPECT_EQ(f, c.format) << c.text << " got " << NumberFormatName(f);
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "SQL"), c.sql) << c.text;
    EXPECT_EQ(p.ConvertNumber(c.text, c.format, "DB"), c.db) << c.text;
  }
}

TEST(NumberFormatParser, KeptFormatConvertsLaterValuesTheSameWay) {
  TNumberFormatParser p('.');
  TNumberFormat kept = p.DetectNumberFormat("FF");
  // 10 under the kept hex format gives 16, though it looks decimal.
  EXPECT_EQ(p.ConvertNumber("10", kept, "SQL"), "16");
}

TEST(NumberFormatParser, HexBeyondSixtyFourBitsIsAnError) {
  TNumberFormatParser p('.');
  try {
    // Seventeen hex digits with a leading 1 exceed 64 bits, while leading zeros, as in
    // 0000000000000000001F, do not count.
    p.ConvertNumber("1FFFFFFFFFFFFFFFF", nfHex, "DB");
    ADD_FAILURE();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "'1FFFFFFFFFFFFFFFF' is not a valid integer value");
  }
}

TEST(NumberFormatParser, NamesAndLocaleSeparator) {
  // The name is the enumerator's own spelling.
  EXPECT_STREQ(NumberFormatName(nfNethedland), "nfNethedland");
  EXPECT_STREQ(NumberFormatName(nfNormal), "nfNormal");
  TNumberFormatParser p;  // the test environment's locale is C or C.UTF-8
  // With no argument, the separator comes from the process locale.
  EXPECT_EQ(p.DecimalSeparator, '.');
}

}  // namespace
}  // namespace pelmora
