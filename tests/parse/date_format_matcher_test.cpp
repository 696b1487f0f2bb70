/*
 * Tests the matchers that pick a column's database date format from sample rows. The table matcher
 * asks its column source for a parser and whether the column is a date field. The file matcher
 * holds a parser given at construction.
 */
#include <gtest/gtest.h>

#include "parse/date_format_matcher.h"

namespace pelmora {
namespace {

// Stub column source: the parser is set after construction, and only born and stamp are date
// fields.
class FakeTable : public TDateColumnSource {
public:
  TDateFormatParser* GetDateFormatParser() const override { return parser; }
  bool IsDateField(const std::string& name) const override { return name == "born" || name == "stamp"; }
  TDateFormatParser* parser = nullptr;
};

// Column 1 is day first, since 25 cannot be a month; column 2 holds Excel serials and column 3
// six-digit values.
const TSampleRows kRows = {{"1", "25/12/2020", "43831", "202012"}, {"2", "", "43832", "202101"}};

TEST(DateFormatMatcher, TableMatcherDetectsOnlyDateFields) {
  TPostgresDateFormatParser parser;
  FakeTable table;
  TTableDateFormatMatcher m(&table);
  // The parser is fetched from the table on each call, so setting it later takes effect without a
  // new matcher.
  EXPECT_EQ(m.Match("born", 1, kRows), "");  // no parser yet
  EXPECT_TRUE(m.GetFormatList().empty());
  table.parser = &parser;
  EXPECT_EQ(m.Match("born", 1, kRows), "DD/MM/YYYY");
  EXPECT_EQ(m.Match("id", 0, kRows), "");
  EXPECT_EQ(m.Match("stamp", 2, kRows), "EXCEL DATE");
  EXPECT_EQ(m.GetFormatList(), parser.FormatList());
}

TEST(DateFormatMatcher, FileMatcherOffersOnlyRealDateFormats) {
  TPostgresDateFormatParser parser;
  TFileDateFormatMatcher m(&parser);
  EXPECT_EQ(m.Match("any", 1, kRows), "DD/MM/YYYY");
  // Unlike the table matcher, which gives EXCEL DATE for this column, the file matcher gives
  // empty.
  EXPECT_EQ(m.Match("any", 2, kRows), "");  // Excel serials
  EXPECT_EQ(m.Match("any", 3, kRows), "");  // yyyymm
  // A column index beyond the row's width gives empty.
  EXPECT_EQ(m.Match("any", 0, {{"x"}}), "");
  TDateFormatMatcher base;
  EXPECT_EQ(base.Match("born", 1, kRows), "");
}

TEST(DateFormatMatcher, DateFieldKinds) {
  for (TFieldType k : {ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset}) EXPECT_TRUE(IsDateFieldKind(k));
  for (TFieldType k : {ftString, ftInteger, ftOraTimeStamp, ftUnknown}) EXPECT_FALSE(IsDateFieldKind(k));
}

}  // namespace
}  // namespace pelmora
