/*
 * Tests the column-mapping and row-window filter readers over the in-memory fake. The column
 * wrapper takes source column indexes as text, with -1 giving an empty NULL column, and it throws
 * on an entry that is not a number. The row wrapper shows a window that starts at a given inner
 * row, renumbers it from 1 and may cap it at a row limit. The adapter must replace the column
 * reader it hands out each time it is asked for one.
 */
#include <gtest/gtest.h>

#include "fake_reader.h"
#include "platform/error.h"

using namespace pelmora;
using pelmora::test::CountingReader;
using pelmora::test::TFakeReader;

TEST(PartColumnReader, MapsColumnsAndGivesEmptyNullColumnForMinusOne) {
  TFakeReader inner({"a", "b", "c"}, {{"1", std::nullopt, ""}});
  // The map {"2","-1","0","1"} makes output 0 inner c, output 1 the NULL column, output 2 inner a
  // and output 3 inner b, so GetValue(3) reads b's NULL cell.
  TPartColumnDataReader reader(&inner, {"2", "-1", "0", "1"});
  reader.Open();
  ASSERT_EQ(reader.GetFieldCount(), 4);
  EXPECT_EQ(reader.GetFieldName(0), "c");
  EXPECT_EQ(reader.GetFieldName(1), "");
  EXPECT_EQ(reader.GetFieldName(2), "a");
  // Empty text and NULL stay apart through the wrapper.
  EXPECT_EQ(reader.GetValue(0), "");
  EXPECT_FALSE(reader.IsNull(0));
  EXPECT_EQ(reader.GetValue(3), "");
  EXPECT_TRUE(reader.IsNull(3));
  EXPECT_EQ(reader.GetValue(1), "");
  EXPECT_TRUE(reader.IsNull(1));
  EXPECT_EQ(reader.GetValue(2), "1");
  // The description must name the wrapper's class and then, after a CRLF, the inner reader's line.
  EXPECT_NE(reader.GetDescription().find("FilterDataReader class TPartColumnDataReader\r\n DataReader class"),
            std::string::npos);
}

TEST(PartColumnReader, NonNumericMapEntryFails) {
  TFakeReader inner({"a"}, {{"1"}});
  EXPECT_THROW(TPartColumnDataReader(&inner, {"x"}), EPelmoraError);
}

TEST(PartColumnReaderAdapter, ReplacesItsReader) {
  TFakeReader inner({"a", "b"}, {{"1", "2"}});
  TPartColumnDataReaderAdapter adapter;
  TPartColumnDataReader* first = adapter.GetPartColumnReader(&inner, {"1"});
  EXPECT_EQ(first->GetFieldCount(), 1);
  TPartColumnDataReader* second = adapter.GetPartColumnReader(&inner, {"0", "1"});
  EXPECT_EQ(adapter.Current(), second);
  EXPECT_EQ(second->GetFieldCount(), 2);
}

TEST(PartRowReader, WindowCounts) {
  // innerCount goes to RecordCountOverride, where -2 keeps the fake's real count and -1 reports an
  // unknown one; maxRows 0 means no limit. For example, 100 rows from start 11 with no limit leave
  // 100 - 10 = 90.
  struct Case {
    int innerRows, innerCount, startRow, maxRows, expected;
  } cases[] = {
      {12, -2, 11, 5, 2},   // 12-row source: rows 11 and 12
      {100, -2, 11, 5, 5},  // capped at MaxRows
      {5, -2, 11, 5, 0},    // window beyond the end
      {100, -1, 11, 5, 5},  // an unknown inner count keeps the window instead of emptying it
      {100, -2, 11, 0, 90}, // no row limit: every row after the skipped ones
      {100, -1, 11, 0, -1}, // no row limit over an unknown count: unknown
  };
  for (const Case& c : cases) {
    TFakeReader inner = CountingReader(c.innerRows);
    inner.RecordCountOverride = c.innerCount;
    TPartRowDataReader reader(&inner, c.startRow, c.maxRows);
    EXPECT_EQ(reader.GetRecordCount(), c.expected) << c.innerRows << "/" << c.innerCount;
  }
}

TEST(PartRowReader, GotoIndexSkipsLeadingRowsAndRenumbers) {
  TFakeReader inner = CountingReader(20);
  TPartRowDataReader reader(&inner, 11, 5);
  reader.Open();
  // GotoIndex(1) on the wrapper lands on inner row 11, which the wrapper numbers 1.
  reader.GotoIndex(1);
  EXPECT_EQ(reader.GetRowIndex(), 1);
  EXPECT_EQ(reader.GetValue(0), "11");
  std::vector<std::string> values;
  for (int i = 0; i < reader.GetRecordCount() && reader.HasData(); ++i, reader.Next()) values.push_back(reader.GetValue(0));
  EXPECT_EQ(values, (std::vector<std::string>{"11", "12", "13", "14", "15"}));
}

TEST(PartRowReader, ShowsOnlyItsRowsToAReaderThatNeverWentToRowOne) {
  for (int maxRows : {3, 0}) {
    TFakeReader inner = CountingReader(8);
    // There is no GotoIndex here, so HasData and Next alone must begin at inner row 6. With
    // maxRows 3 or 0, rows 6 to 8 are the only rows left in the window.
    TPartRowDataReader reader(&inner, 6, maxRows);
    reader.Open();
    std::vector<std::string> values;
    for (; reader.HasData(); reader.Next()) values.push_back(reader.GetValue(0));
    EXPECT_EQ(values, (std::vector<std::string>{"6", "7", "8"})) << maxRows;
  }
}
