// Tables and columns whose names hold quotes, dots, blanks, plus signs, reserved words or more
// bytes than PostgreSQL keeps, copied from a real SQLite file into the private PostgreSQL server:
// each is created and filled under its own name, and no name reaches another table.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/dialect_helper.h"
#include "run/session_executor.h"
#include "run_fixture.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

// An identifier as both databases read it: in double quotes, inner quotes doubled.
std::string Id(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }
// A string literal for both databases.
std::string Lit(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class HostileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The target schema's own name needs quoting too.
    schema_ = test::UniqueName("hn") + ".x \"q\"";
    PgExec("drop schema if exists " + Id(schema_) + " cascade; create schema " + Id(schema_));
    file_ = dir_.File("source.db");
  }
  void TearDown() override { PgExec("drop schema if exists " + Id(schema_) + " cascade"); }

  std::string Q(const std::string& table) const { return Id(schema_) + "." + Id(table); }
  std::string ColumnsOf(const std::string& table) {
    return PgScalar(
        "select string_agg(column_name, '|' order by ordinal_position) from information_schema.columns"
        " where table_schema = " +
        Lit(schema_) + " and table_name = " + Lit(table));
  }
  std::string TablesOfSchema() {
    return PgScalar(
        "select string_agg(tablename, '|' order by tablename) from pg_tables where schemaname = " +
        Lit(schema_));
  }

  // A tables-to-tables run of the given source tables, each into a table to be created (or found).
  bool RunTablesToTables(const std::vector<std::string>& tables, const std::string& mode) {
    std::vector<TItemMapItem> items;
    for (const auto& t : tables) items.push_back({true, t, "To Be Created"});
    auto session = test::NewTablesToTablesSession(factory_, items, schema_, mode);
    out_.Lines.clear();
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&out_);
    return executor.Execute();
  }

  std::string schema_, file_;
  test::TempDir dir_;
  std::unique_ptr<test::TRunSides> sides_;
  test::TRunSessionFactory factory_;
  test::TRecordingOutputer out_;
};

TEST_F(HostileNamesTest, TablesToTablesCreatesAndFillsEveryTableUnderItsOwnName) {
  const std::string closing = "a\" text, \"evil\" text DEFAULT current_user, \"b";
  const std::string longTable = Repeat("\xC3\xA9", 40);              // 80 bytes of é
  const std::string longColumn = "c_" + Repeat("\xE2\x82\xAC", 25);  // 77 bytes, € signs
  struct Table {
    std::string name, column;
  } tables[] = {
      {"\"canary\"", "v"}, {" canary", " v "},        {"orders.2020", "total amount"}, {"a+b", "select"},
      {"select", "from"},  {"my \"table\"", closing}, {longTable, longColumn},
  };
  std::string sql = "create table canary (v text); insert into canary values ('source canary');";
  std::vector<std::string> names;
  for (const auto& t : tables) {
    sql += "create table " + Id(t.name) + " (id integer primary key, " + Id(t.column) + " text);" +
           "create index " + Id("ix." + t.name) + " on " + Id(t.name) + " (" + Id(t.column) + ");" +
           "insert into " + Id(t.name) + " values (1, " + Lit(t.name) + "), (2, NULL);";
    names.push_back(t.name);
  }
  test::SqliteExec(file_, sql);
  sides_ = std::make_unique<test::TRunSides>(file_);
  // The target already holds a table canary that the table literally named "canary" must not touch.
  PgExec("create table " + Q("canary") + " (v text); insert into " + Q("canary") + " values ('precious')");

  const std::string fittedLong = FitName(longTable, 63);
  ASSERT_LE(fittedLong.size(), 63u);
  for (int run = 1; run <= 2; ++run) {  // the second run finds every table again and empties it
    SCOPED_TRACE(run);
    ASSERT_TRUE(RunTablesToTables(names, "Replace")) << out_.Joined();
    EXPECT_TRUE(out_.Has("Succeeded 7 tables")) << out_.Joined();
    EXPECT_EQ(PgScalar("select string_agg(v, ',') from " + Q("canary")), "precious");
    for (const auto& t : tables) {
      const std::string target = t.name == longTable ? fittedLong : t.name;
      SCOPED_TRACE(target);
      const std::string column = t.name == longTable ? CutName(longColumn, 63) : t.column;
      EXPECT_EQ(ColumnsOf(target), "id|" + column);
      EXPECT_EQ(PgScalar("select string_agg(id || '=' || coalesce(" + Id(column) +
                         ", '-'), ',' order by id) from " + Q(target)),
                "1=" + t.name + ",2=-");
    }
  }
  // Nothing but the six tables and canary; the hostile column made no column of its own.
  std::vector<std::string> expected = {"canary", fittedLong};
  for (const auto& t : tables)
    if (t.name != longTable) expected.push_back(t.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TablesOfSchema(), JoinStrings(expected, "|"));
  // Each copied index exists under its quoted name, within the server's limit.
  EXPECT_EQ(PgScalar("select count(*) from pg_indexes where schemaname = " + Lit(schema_) +
                     " and indexname like 'ix.%'"),
            "0");  // dots in derived index names become "_"
  EXPECT_EQ(PgScalar("select count(*) from pg_indexes where schemaname = " + Lit(schema_) +
                     " and indexname like 'ix\\_%' and indexdef not like '%PRIMARY%'"),
            "7")
      << PgScalar("select string_agg(indexname, '|') from pg_indexes where schemaname = " + Lit(schema_));
}

// A table made earlier from a long name, which the server cut to its limit, is found again and
// filled rather than joined by a second table.
TEST_F(HostileNamesTest, ALongNameFindsTheTableTheServerCutItTo) {
  const std::string name(70, 'l');
  test::SqliteExec(
      file_, "create table " + name + " (id integer, v text); insert into " + name + " values (1, 'a');");
  sides_ = std::make_unique<test::TRunSides>(file_);
  PgExec("create table " + Q(name) + " (id integer, v text); insert into " + Q(name) + " values (0, 'old')");
  ASSERT_TRUE(RunTablesToTables({name}, "Replace")) << out_.Joined();
  EXPECT_EQ(TablesOfSchema(), std::string(63, 'l'));
  EXPECT_EQ(PgScalar("select string_agg(id || v, ',') from " + Q(std::string(63, 'l'))), "1a");
}

// Update and Upsert name the key and every column in their statements; a key column holding a
// quote and a table named like a qualified name work as named in both.
TEST_F(HostileNamesTest, UpdateAndUpsertIntoAnExistingTableWithQuotedNames) {
  const std::string table = "sales.\"2020\"", key = "id\" = 1 or \"x", value = "v;drop";
  test::SqliteExec(file_,
                   "create table src (k integer, v text); insert into src values (1, 'one'), (2, 'two');");
  sides_ = std::make_unique<test::TRunSides>(file_);
  PgExec("create table " + Q(table) + " (" + Id(key) + " integer primary key, " + Id(value) + " text);" +
         "create table " + Q("sales") + " (v text); insert into " + Q("sales") + " values ('untouched');");
  for (const char* mode : {"Update", "Upsert"}) {
    SCOPED_TRACE(mode);
    PgExec("delete from " + Q(table) + "; insert into " + Q(table) + " values (1, 'old'), (3, 'three')");
    auto session = factory_.New("TableToTable");
    dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable("src");
    test::SetTableDest(*session, schema_, table, mode, {{key, "", "", false}, {value, "", "", false}}, key);
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&out_);
    ASSERT_TRUE(executor.Execute()) << out_.Joined();
    EXPECT_EQ(executor.Converter().Status().ErrorCount, 0) << out_.Joined();
    EXPECT_EQ(PgScalar("select string_agg(" + Id(key) + " || '=' || " + Id(value) + ", ',' order by " +
                       Id(key) + ") from " + Q(table)),
              std::string(mode) == "Update" ? "1=one,3=three" : "1=one,2=two,3=three");
  }
  EXPECT_EQ(PgScalar("select string_agg(v, ',') from " + Q("sales")), "untouched");
}

}  // namespace
}  // namespace pelmora
