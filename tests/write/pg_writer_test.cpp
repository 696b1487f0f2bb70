/*
 * Runs the database writer against a live PostgreSQL server, in a schema made once per suite and
 * dropped after it. Most tests go through Write, which hands rows and destination fields to
 * test::WriteRows and gets back one error text per row, empty where the row went in. Others build
 * TTableDestOptions by hand to reach the TUniDBWriter and call BeginWrite, then BeginRow, SetValue
 * and WriteRow for each row, then EndWrite. The strategy override and bulk batch limits are
 * process-wide, so each test that sets them resets them.
 */
#include <gtest/gtest.h>

#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_query.h"
#include "write/bulk_executor.h"
#include "write/db_writer.h"
#include "write_fixture.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;
using test::Row;

class PgWriterTest : public ::testing::Test {
protected:
  // Core classes are registered before any writer is made; the unique schema is dropped first in
  // case it exists.
  static void SetUpTestSuite() {
    test::RegisterCoreClasses();
    schema_ = test::UniqueName("w_pg_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
  }
  static void TearDownTestSuite() { PgExec("drop schema if exists " + schema_ + " cascade"); }
  // A fresh connection factory for each test.
  void SetUp() override { factory_ = test::ConnectPostgres(); }

  std::vector<std::string> Write(const std::string& table, const std::string& mode,
                                 const std::vector<test::TDestField>& fields, const std::vector<Row>& rows,
                                 const std::string& key = "") {
    return test::WriteRows(*factory_, schema_, table, mode, fields, rows, key);
  }
  // Returns rows as id=name joined by commas in id order, with a null name shown as <null>;
  // columns can replace that expression.
  std::string Rows(const std::string& table, const std::string& columns = "id::text || '=' || coalesce(name, '<null>')") {
    return PgScalar("select string_agg(" + columns + ", ',' order by id) from " + schema_ + "." + table);
  }

  static std::string schema_;
  std::unique_ptr<TDBObjectFactory> factory_;
};
std::string PgWriterTest::schema_;

TEST_F(PgWriterTest, EachImportModeWritesTheRightRows) {
  const std::string t = schema_ + ".modes";
  PgExec("create table " + t + " (id integer primary key, name text)");
  const std::vector<test::TDestField> fields = {{"id"}, {"name"}};
  // Each mode starts from the same two rows, ids 1 and 2.
  auto reset = [&] { PgExec("delete from " + t + "; insert into " + t + " values (1,'one'),(2,'two')"); };

  reset();
  Write("modes", "Append", fields, {{"3", "three"}});
  EXPECT_EQ(Rows("modes"), "1=one,2=two,3=three");

  reset();
  // Replace empties the table before writing, so only the new row is left.
  Write("modes", "Replace", fields, {{"5", "five"}});
  EXPECT_EQ(Rows("modes"), "5=five");

  reset();
  // The key is named in another case than the column; a row without a match changes nothing.
  Write("modes", "Update", fields, {{"2", "TWO"}, {"9", "nine"}}, "ID");
  EXPECT_EQ(Rows("modes"), "1=one,2=TWO");

  reset();
  // Upsert updates id 2 and inserts id 4, leaving id 1 alone.
  Write("modes", "Upsert", fields, {{"2", "zwei"}, {"4", "vier"}}, "id");
  EXPECT_EQ(Rows("modes"), "1=one,2=zwei,4=vier");
}

TEST_F(PgWriterTest, ReplaceFallsBackToDeleteWhenTruncateFails) {
  // PostgreSQL refuses to TRUNCATE a table referenced by a foreign key without CASCADE; child is
  // empty, so a DELETE still succeeds.
  PgExec("create table " + schema_ + ".parent (id integer primary key, name text); create table " + schema_ +
         ".child (pid integer references " + schema_ + ".parent(id)); insert into " + schema_ +
         ".parent values (1,'a'),(2,'b')");
  Write("parent", "Replace", {{"id"}, {"name"}}, {{"7", "g"}});
  EXPECT_EQ(Rows("parent"), "7=g");
}

TEST_F(PgWriterTest, FailingRowRaisesStatementAndMessageAndOthersAreWritten) {
  PgExec("create table " + schema_ + ".fails (id integer primary key, name text)");
  // Row 1 repeats the key of row 0 and row 2 has a non-integer id; rows 0 and 3 must still be
  // stored.
  auto errors = Write("fails", "Append", {{"id"}, {"name"}}, {{"1", "a"}, {"1", "dup"}, {"x1", "b"}, {"3", "c"}});
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "");
  // A failing row's error holds the statement, then a line break and the server's message.
  EXPECT_NE(errors[1].find("insert into \"" + schema_ + "\".\"fails\""), std::string::npos) << errors[1];
  EXPECT_NE(errors[1].find("\nduplicate key value"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("invalid input syntax for type integer"), std::string::npos) << errors[2];
  EXPECT_EQ(errors[3], "");
  EXPECT_EQ(Rows("fails"), "1=a,3=c");
}

TEST_F(PgWriterTest, FailingRowsAmongTheFirst21LogTheirDateValuesOnce) {
  struct TCapture : TLogAppender {
    std::vector<std::string> Lines;
    void Append(const std::string& text) override {
      if (text.find("All Date") != std::string::npos) Lines.push_back(text);
    }
  } capture;
  // The capture sits on the default logger only around the write, keeping only lines that contain
  // All Date.
  TLog::GetLogger()->AddAppender(&capture);
  PgExec("create table " + schema_ + ".datelog (id integer, ts timestamp, ok boolean, d date)");
  std::vector<Row> rows;
  for (int i = 0; i < 25; ++i)
    rows.push_back({"x", " 2024-01-" + std::to_string(10 + i) + " 00:00:00 ", i == 1 ? "maybe" : "yes", "-"});
  auto errors = Write("datelog", "Append",
                      {{"id"}, {"ts", "yyyy-mm-dd hh24:mi:ss"}, {"ok"}, {"d", "yyyy-mm-dd"}}, rows);
  TLog::GetLogger()->RemoveAppender(&capture);
  // Row 1's error names the executor step and the column that refused the value.
  EXPECT_NE(errors[1].find("TOneByOneExecutor.SetValue ok"), std::string::npos) << errors[1];
  EXPECT_NE(errors[24].find("invalid input syntax for type integer"), std::string::npos) << errors[24];
  // Row 1 never reached the database; the 21 rows written first each log once, row 1's dates
  // appearing in no other row's line.
  ASSERT_EQ(capture.Lines.size(), 21u);
  // The logged timestamp has its spaces trimmed, the date - is logged as given, and each field is
  // followed by four spaces.
  EXPECT_EQ(capture.Lines[0],
            LevelPrefix(llError) + "In TUniDBWriter.Write, All Date: ts=>\"2024-01-10 00:00:00\"    d=>\"-\"    ");
  EXPECT_EQ(capture.Lines[1].find("2024-01-11"), std::string::npos) << capture.Lines[1];
  // The 21st line belongs to row 21, date 2024-01-31: rows 0 and 2 to 21 log, and rows 22 to 24 do
  // not.
  EXPECT_NE(capture.Lines[20].find("ts=>\"2024-01-31 00:00:00\""), std::string::npos) << capture.Lines[20];
}

TEST_F(PgWriterTest, ValuesTravelUnchangedAndNullStaysNull) {
  const std::string t = schema_ + ".vals";
  PgExec("create table " + t +
         " (id integer, name text, data bytea, amount numeric(20,6), price numeric(12,2), big bigint, flag boolean, "
         "d date, ts timestamp, r double precision)");
  // Single and double quotes, a backslash, a four-byte character and a CRLF, all of which must
  // come back as written.
  const std::string awkward = "it's \"q\" \\ back \xF0\x9F\x98\x80 line1\r\nline2";
  const std::string bytes("\x00\xFF\x0A\x27\x5C", 5);
  const auto null = std::nullopt;
  // The name field treats the text NULL as null, matched in any case so that row 5's Null counts;
  // d and ts carry their formats.
  std::vector<test::TDestField> fields = {{"id"},    {"name", "", "NULL"}, {"data"}, {"amount"},
                                          {"price"}, {"big"},              {"flag"}, {"d", "yyyy-mm-dd"},
                                          {"ts", "yyyy-mm-dd hh24:mi:ss"},  {"r"}};
  auto errors = Write("vals", "Append", fields,
                      {{"1", awkward, bytes, "12345678901234.123456", "1.234.567.890,12", "9007199254740993", "yes",
                        "2024-02-29", "2024-03-31 02:30:00", "0.1"},
                       {"2", null, null, null, null, null, null, null, null, null},
                       {"3", "", "", null, "-", "N/A", "", "1900-01-01", "", ""},
                       {"4", "(null)", "null", "null", "null", "null", "null", "null", "null", "null"},
                       {"5", "Null", std::string(), "-0.000001", "1.234,50-", "(42)", "0", "-", "1899-12-31", "1e-7"}});
  for (const auto& e : errors) EXPECT_EQ(e, "");
  auto q = [&](const std::string& expr, int id) {
    return PgScalar("select " + expr + " from " + t + " where id = " + std::to_string(id));
  };
  EXPECT_EQ(q("name", 1), awkward);
  EXPECT_EQ(q("encode(data, 'hex')", 1), "00ff0a275c");
  EXPECT_EQ(q("amount::text", 1), "12345678901234.123456");
  EXPECT_EQ(q("price::text", 1), "1234567890.12");
  // 9007199254740993 is 2^53+1, which a double cannot hold exactly, so it must arrive digit for
  // digit.
  EXPECT_EQ(q("big::text", 1), "9007199254740993");
  EXPECT_EQ(q("flag::text", 1), "true");
  EXPECT_EQ(q("d::text", 1), "2024-02-29");
  EXPECT_EQ(q("r::text", 1), "0.1");
  // A source NULL is NULL in every column kind.
  EXPECT_EQ(q("num_nulls(name, data, amount, price, big, flag, d, ts, r)", 2), "9");
  // An empty text stays empty; empty numbers and null dates become NULL.
  EXPECT_EQ(q("name = '' and data = ''::bytea", 3), "t");
  // In row 3, 1900-01-01 counts as a null date alongside the empty and dash values, so all six are
  // null.
  EXPECT_EQ(q("num_nulls(price, big, flag, d, ts, r)", 3), "6");
  // The NULL marker "null" in every column; "(null)" is a text like any other.
  EXPECT_EQ(q("num_nulls(data, amount, price, big, flag, d, ts, r)", 4), "8");
  EXPECT_EQ(q("name", 4), "(null)");
  // NullIf matches any case; number forms are converted before binding, the first value of a
  // column fixing its form.
  EXPECT_EQ(q("name is null", 5), "t");
  // Price takes row 1's comma form, so 1.234,50- with its trailing minus is -1234.50; (42) gives
  // 42, and 0 gives false.
  EXPECT_EQ(q("amount::text || ' ' || price::text || ' ' || big::text || ' ' || flag::text", 5),
            "-0.000001 -1234.50 42 false");
  // - and 1899-12-31 are both null dates.
  EXPECT_EQ(q("num_nulls(d, ts)", 5), "2");
}

// Values of a few megabytes, text and bytes, arrive byte for byte with either strategy, in
// inserting modes (Replace inside a transaction of its own) and an updating one, between small
// rows; the bulk strategy writes such a row alone,
// as larger than a batch may hold, after settling the batch before it (which a refused row makes
// it write again).
TEST_F(PgWriterTest, LargeValuesArriveWholeWithEitherStrategy) {
  std::string text, bytes;
  // About 3 MiB of lines with tabs, backslashes, quotes, two- and four-byte characters and CRLF.
  for (int i = 0; text.size() < (3u << 20); ++i)
    text += "line " + std::to_string(i) + "\t\\ 'q' \xC3\xA9 \xF0\x9F\x98\x80\r\n";
  for (size_t i = 0; bytes.size() < (3u << 20); ++i) bytes += static_cast<char>(i * 7 + i / 256);  // every byte
  // Row id 4 breaks the table's check constraint, and the large row sits between it and a row of
  // empty values.
  const std::vector<Row> rows = {
      {"1", "small", std::string("\0\xFF\\", 3)}, {"4", "refused", "x"}, {"2", text, bytes}, {"3", "", ""}};
  const std::string t = schema_ + ".large";
  // Tight bulk limits, so the 3 MiB row cannot fit in a batch; the empty braces at the end restore
  // the defaults.
  SetBulkBatchLimits({5, 1u << 20});
  for (const char* strategy : {"one_by_one", "bulk"}) {
    for (const char* mode : {"Append", "Replace", "Upsert"}) {
      SCOPED_TRACE(std::string(strategy) + " " + mode);
      // The table is made again for each pass; for Upsert, id 2 already exists so the large row
      // updates it.
      PgExec("drop table if exists " + t + "; create table " + t +
             " (id integer primary key, t text check (t <> 'refused'), b bytea)" +
             (std::string(mode) == "Upsert" ? "; insert into " + t + " values (2, 'old', 'old')" : ""));
      // Set only around the write, so the override cannot leak into later passes or tests.
      SetWriteStrategyOverride(strategy);
      const auto errors = Write("large", mode, {{"id"}, {"t"}, {"b"}}, rows, "id");
      SetWriteStrategyOverride("");
      ASSERT_EQ(errors.size(), rows.size());
      // Only the refused row, id 4, reports an error.
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(errors[i].empty(), *rows[i][0] != "4") << errors[i];
      TUniQuery q(factory_->GetConnection());
      q.SetSQL("select t, b from " + t + " order by id");
      q.Open();
      // Rows at indices 0, 2 and 3 hold ids 1, 2 and 3, the order in which the query returns them.
      for (size_t i : {0, 2, 3}) {
        const Row& row = rows[i];
        ASSERT_FALSE(q.Eof());
        const std::string gotText = q.Fields(0).AsString(), gotBytes = q.Fields(1).AsBytes();
        // Compared without printing megabytes on failure.
        EXPECT_TRUE(gotText == *row[1]) << "row " << *row[0] << ": " << gotText.size() << " bytes of text";
        EXPECT_TRUE(gotBytes == *row[2]) << "row " << *row[0] << ": " << gotBytes.size() << " bytes";
        q.Next();
      }
      EXPECT_TRUE(q.Eof());
    }
  }
  SetBulkBatchLimits({});
}

TEST_F(PgWriterTest, NumbersArriveExactlyUnderADecimalCommaLocale) {
  // A user whose locale writes a decimal comma: the forms are told apart by it, but the server
  // must still receive the number itself.
  const std::string t = schema_ + ".comma";
  PgExec("create table " + t + " (id integer, a numeric(12,3), b numeric(12,3), c numeric(12,3), d bigint)");
  TTableDestOptions dest;
  dest.SetTargetFactory(factory_.get());
  dest.SetSchema(schema_);
  dest.SetTable("comma");
  dest.SetLoadType("Append");
  dest.Refresh();
  for (const char* f : {"id", "a", "b", "c", "d"}) dest.AddField({f, "", "", false});
  dest.PrepareConvert();
  auto* writer = dynamic_cast<TUniDBWriter*>(dest.GetDataWriter());
  ASSERT_NE(writer, nullptr);
  // Switches the writer's number parser to a decimal comma before BeginWrite.
  writer->SqlCreator()->NumberParser()->DecimalSeparator = ',';
  writer->BeginWrite();
  // Expected: 1.234,56 gives 1234.560, 45,678 gives 45.678, 1234.5 gives 1234.500, 7,654,321 in
  // the bigint column gives 7654321, and 100- gives -100.
  const std::vector<std::vector<std::string>> rows = {{"1", "1.234,56", "45,678", "1234.5", "7,654,321"},
                                                      {"2", "100-", "0,5", "2.5", "12"}};
  for (const auto& row : rows) {
    writer->BeginRow();
    for (size_t i = 0; i < row.size(); ++i) writer->SetValue(static_cast<int>(i), row[i]);
    writer->WriteRow();
  }
  writer->EndWrite();
  EXPECT_EQ(PgScalar("select string_agg(concat_ws(' ', a, b, c, d), ',' order by id) from " + t),
            "1234.560 45.678 1234.500 7654321,-100.000 0.500 2.500 12");
}

TEST_F(PgWriterTest, TimestampArrivesAsWrittenInADaylightSavingGap) {
  // The private server runs in a zone with daylight saving; 02:30 on 2024-03-31 does not exist
  // there and 02:30 on 2024-10-27 exists twice.
  const std::string zone = PgScalar("show timezone");
  // A timestamp passed through timestamptz in the server's zone moves from 02:30 to 03:30 on
  // 2024-03-31; this assertion makes sure the zone has that gap.
  ASSERT_EQ(PgScalar("select '2024-03-31 02:30:00'::timestamp::timestamptz::timestamp::text"), "2024-03-31 03:30:00")
      << "the server's zone (" << zone << ") must observe daylight saving for this test";
  const std::string t = schema_ + ".dst";
  PgExec("create table " + t + " (id integer, ts timestamp, tsf timestamp, d date, tz timestamptz)");
  auto errors = Write("dst", "Append",
                      {{"id"}, {"ts", "yyyy-mm-dd hh24:mi:ss"}, {"tsf", "yyyy-mm-dd hh24:mi:ss.fff"}, {"d", "dd.mm.yyyy"},
                       {"tz", "yyyy-mm-dd hh24:mi:ss"}},
                      {{"1", "2024-03-31 02:30:00", "2024-03-31 02:00:00.005", "31.03.2024", "2024-03-31 02:30:00"},
                       {"2", "2024-10-27 02:30:00", "2024-10-27 02:59:59.999", "27.10.2024", "2024-07-01 12:00:00"}});
  for (const auto& e : errors) EXPECT_EQ(e, "");
  // The nonexistent 02:30 and the twice-existing 02:30 both arrive unchanged, as do the
  // milliseconds read with fff.
  EXPECT_EQ(PgScalar("select string_agg(ts::text || '|' || tsf::text || '|' || d::text, ',' order by id) from " + t),
            "2024-03-31 02:30:00|2024-03-31 02:00:00.005|2024-03-31,2024-10-27 02:30:00|2024-10-27 02:59:59.999|2024-10-27");
  // A timestamptz column reads the wall-clock time in the server's zone, like any text input.
  EXPECT_EQ(PgScalar("select tz = '2024-07-01 12:00:00'::timestamptz from " + t + " where id = 2"), "t");
}

TEST_F(PgWriterTest, BeginWriteWithoutFieldsFailsAndStrategyIsChosenByName) {
  PgExec("create table " + schema_ + ".nofields (id integer, note text, data bytea)");
  TTableDestOptions dest;
  dest.SetTargetFactory(factory_.get());
  dest.SetSchema(schema_);
  dest.SetTable("nofields");
  dest.SetLoadType("Append");
  dest.PrepareConvert();
  // With no destination fields the structure selects every column of the table.
  auto* writer = dynamic_cast<TUniDBWriter*>(dest.GetDataWriter());
  ASSERT_NE(writer, nullptr);
  writer->BeginWrite();
  // Without an override the writer picks bulk, which reports that it defers rows.
  EXPECT_EQ(writer->StrategyName(), "bulk");
  EXPECT_NE(dynamic_cast<TBulkExecutor*>(writer->Strategy()), nullptr);
  EXPECT_TRUE(writer->DefersRows());
  writer->EndWrite();
  // The user's choice wins over the writer's.
  SetWriteStrategyOverride("one_by_one");
  writer->BeginWrite();
  SetWriteStrategyOverride("");
  EXPECT_EQ(writer->StrategyName(), "one_by_one");
  EXPECT_NE(dynamic_cast<TOneByOneExecutor*>(writer->Strategy()), nullptr);
  EXPECT_FALSE(writer->DefersRows());
  // Text and bytea are large-object kinds; the statement is still parsed once for all rows.
  EXPECT_TRUE(writer->Query()->Prepared());
  writer->EndWrite();
  EXPECT_FALSE(writer->Query()->Prepared());
  // Only known strategy names are accepted.
  EXPECT_THROW(SetWriteStrategyOverride("fast"), EPelmoraError);

  // A bare writer on an empty table structure has no target columns to build a statement from.
  TPostgresWriter bare;
  TTableStruct empty;
  empty.SetDBType("Postgres");
  bare.SetTableStruct(&empty);
  bare.SetConnection(factory_->GetConnection());
  try {
    bare.BeginWrite();
    FAIL() << "BeginWrite without target columns must fail";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "FieldNames is not init.");
  }
  // CreateWriteExecutor also refuses an unknown name.
  EXPECT_THROW(CreateWriteExecutor("bulk_copy"), EPelmoraError);
}

}  // namespace
}  // namespace pelmora
