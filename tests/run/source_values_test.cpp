// Source values as SQLite stores them (dates in the source's own forms, texts holding a NUL), run
// from a real SQLite file into tables that a tables-to-tables session creates on the private
// PostgreSQL server.
#include <gtest/gtest.h>

#include "platform/uni_query.h"
#include "run/session_executor.h"
#include "run_fixture.h"
#include "write/db_writer.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

class SourceValuesRun : public ::testing::Test {
protected:
  void SetUp() override {
    schema_ = test::UniqueName("run_dates_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
    file_ = dir_.File("source.db");
  }
  void TearDown() override { PgExec("drop schema if exists " + schema_ + " cascade"); }

  // Runs the listed source tables into tables created under their own names.
  bool RunTablesToTables(const std::vector<std::string>& tables) {
    session_.reset();
    sides_.reset();  // the old sides clear the global store when they go
    sides_ = std::make_unique<test::TRunSides>(file_);
    session_ = factory_.New("TableSetToTableSet");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session_->SourceSetOptions());
    dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems = tables;
    auto* destSet = dynamic_cast<TNItemDestSetOptions*>(session_->DestSetOptions());
    auto* contain = dynamic_cast<TSchemaContainOptions*>(destSet->ContainOptions());
    contain->DestSchemaOptions()->DestSchema = schema_;
    contain->BatchOptions()->LoadType = "Append";
    contain->Refresh();
    auto* map = dynamic_cast<TNToNItemMapOptions*>(session_->ItemMapOptions());
    map->Items.clear();
    for (const auto& t : tables) map->Items.push_back({true, t, "To Be Created"});
    executor_.SetSession(session_.get());
    executor_.SetOutputer(&out_);
    return executor_.Execute();
  }
  std::string Rows(const std::string& table, const std::string& columns) {
    return PgScalar("select string_agg(" + columns + ", ',' order by id) from " + schema_ + "." + table);
  }

  std::string schema_, file_;
  test::TempDir dir_;
  std::unique_ptr<test::TRunSides> sides_;
  test::TRunSessionFactory factory_;
  std::unique_ptr<TConvertSession> session_;
  TConvertSessionExecutor executor_;
  test::TRecordingOutputer out_;
};

// Each column of a created table gets the form its sample values share; a column whose values
// share none is read value by value. Every row arrives as written, whether the session copies one
// table or several.
TEST_F(SourceValuesRun, EveryWrittenFormArrives) {
  const std::vector<std::vector<std::string>> runs = {{"stamps", "other"}, {"stamps"}};
  for (const auto& tables : runs) {
    SCOPED_TRACE(std::to_string(tables.size()) + " table(s)");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
    test::SqliteExec(file_, R"(
      DROP TABLE IF EXISTS stamps; DROP TABLE IF EXISTS other;
      CREATE TABLE stamps(id integer primary key, us TIMESTAMP, ampm TIMESTAMP, day DATE, iso DATETIME,
                          mixed TIMESTAMP);
      INSERT INTO stamps VALUES
        (1, '03/15/2024 14:30:00', '12/31/2023 11:59 PM', '15-Mar-2024', '2024-03-15 14:30:00',
            '2024-03-15 14:30:00'),
        (2, '01/02/2023 08:05:09', '01/02/2023 12:00 AM', '02-Jan-2023', '2023-01-02 08:05:09',
            '01/02/2023 08:05:09 PM'),
        (3, NULL, '', NULL, NULL, '15.03.2024 14:30:00');
      CREATE TABLE other(id integer primary key, label text);
      INSERT INTO other VALUES (1, 'x');
    )");
    out_.Lines.clear();
    out_.Events.clear();
    ASSERT_TRUE(RunTablesToTables(tables)) << out_.Joined();
    EXPECT_TRUE(out_.Has("Total Convert Records: " + std::to_string(tables.size() == 2 ? 4 : 3))) << out_.Joined();
    EXPECT_EQ(Rows("stamps", "id || '|' || coalesce(us::text, '-') || '|' || coalesce(ampm::text, '-') || '|' || "
                             "coalesce(day::text, '-') || '|' || coalesce(iso::text, '-') || '|' || mixed::text"),
              "1|2024-03-15 14:30:00|2023-12-31 23:59:00|2024-03-15|2024-03-15 14:30:00|2024-03-15 14:30:00,"
              "2|2023-01-02 08:05:09|2023-01-02 00:00:00|2023-01-02|2023-01-02 08:05:09|2023-01-02 20:05:09,"
              "3|-|-|-|-|2024-03-15 14:30:00")
        << out_.Joined();
  }
}

// PostgreSQL text cannot hold NUL: the row is refused with the server's message and goes to the
// bad file; it never arrives cut short, and the rows around it arrive.
TEST_F(SourceValuesRun, TextWithNulIsRejectedNotCut) {
  test::SqliteExec(file_, R"(
    CREATE TABLE notes(id integer primary key, note text);
    INSERT INTO notes VALUES (1, 'plain'), (2, 'ab' || char(0) || 'cd'), (3, 'after');
    CREATE TABLE other(id integer primary key, label text);
  )");
  ASSERT_TRUE(RunTablesToTables({"notes", "other"})) << out_.Joined();
  EXPECT_EQ(Rows("notes", "id || ':' || note"), "1:plain,3:after") << out_.Joined();
  const std::string events = JoinStrings(out_.Events, "\n");
  EXPECT_NE(events.find("invalid byte sequence for encoding \"UTF8\": 0x00"), std::string::npos) << events;
  EXPECT_TRUE(out_.Has("Failed (partly) 1 tables")) << out_.Joined();
}

// Values of a few megabytes, text and bytes, travel from the source through the run into the
// table byte for byte with either write strategy, beside small values in the same rows and rows;
// in batches of at most 1 MB, the bulk strategy writes the large row alone.
TEST_F(SourceValuesRun, LargeValuesArriveWholeWithEitherStrategy) {
  std::string text, bytes;
  for (int i = 0; text.size() < (3u << 20); ++i)
    text += "line " + std::to_string(i) + "\t\\ 'q' \xC3\xA9 \xF0\x9F\x98\x80\r\n";
  for (size_t i = 0; bytes.size() < (3u << 20); ++i) bytes += static_cast<char>(i * 7 + i / 256);  // every byte
  std::string hex;
  for (unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  test::SqliteExec(file_, "CREATE TABLE big(id integer primary key, t text, b blob, n text); INSERT INTO big VALUES "
                          "(1, 'small', x'00ff5c', 'a'), (2, '" + ReplaceAll(text, "'", "''") + "', x'" + hex +
                              "', 'b'), (3, '', x'', 'c')");
  const std::vector<std::vector<std::string>> expected = {
      {"small", std::string("\0\xFF\\", 3), "a"}, {text, bytes, "b"}, {"", "", "c"}};
  SetBulkBatchLimits({5, 1u << 20});
  for (const char* strategy : {"one_by_one", "bulk"}) {
    SCOPED_TRACE(strategy);
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
    SetWriteStrategyOverride(strategy);
    const bool ok = RunTablesToTables({"big"});
    SetWriteStrategyOverride("");
    ASSERT_TRUE(ok) << out_.Joined();
    TUniConnection pg;
    pg.SetProviderName("PostgreSQL");
    test::SetPgLogon(pg);
    pg.Connect();
    TUniQuery q(&pg);
    q.SetSQL("select t, b, n from " + schema_ + ".big order by id");
    q.Open();
    for (size_t r = 0; r < expected.size(); ++r, q.Next()) {
      ASSERT_FALSE(q.Eof()) << "row " << r + 1 << " is missing";
      const std::string t = q.Fields(0).AsString(), b = q.Fields(1).AsBytes();
      // Compared without printing megabytes on failure.
      EXPECT_TRUE(t == expected[r][0]) << "row " << r + 1 << ": " << t.size() << " bytes of text";
      EXPECT_TRUE(b == expected[r][1]) << "row " << r + 1 << ": " << b.size() << " bytes";
      EXPECT_EQ(q.Fields(2).AsString(), expected[r][2]);
    }
    EXPECT_TRUE(q.Eof());
  }
  SetBulkBatchLimits({});
}

}  // namespace
}  // namespace pelmora
