/*
 * Tests two write paths of the destination options: a SQLite target written directly in Append,
 * Replace and Upsert modes, and a PostgreSQL script file written by a TSqlWriter in place of the
 * database. The script tests build rows through ScriptWriterTest::Script. It sets up destination
 * options, drives BeginWrite, BeginRow, SetValue, WriteRow and EndWrite, and checks that the table
 * stayed empty. Each script is then run with PgExec or psql, and the stored rows are read back.
 * The suite's schema is created once and dropped at the end, so each test deletes or drops what it
 * added, leaving the shared tables empty for the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/uni_query.h"
#include "write/file_writer.h"
#include "write_fixture.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::Row;
using test::SqliteExec;
using test::TempDir;

class SqliteWriterTest : public ::testing::Test {
protected:
  // Registration runs once for the suite, before any test builds destination options or connects.
  static void SetUpTestSuite() { test::RegisterCoreClasses(); }
};

// Flattens a query result to text: columns are joined by "|", rows by ",", and NULL is shown as
// "<null>". For example, rows (5,'FIVE') and (6,'six') give "5|FIVE,6|six".
std::string SqliteRows(const std::string& file, const std::string& sql) {
  // Read back through a second connection: what was committed is what counts.
  auto factory = test::ConnectSqlite(file);
  TUniQuery q(factory->GetConnection());
  q.SetSQL(sql);
  q.Open();
  std::string out;
  for (; !q.Eof(); q.Next()) {
    if (!out.empty()) out += ",";
    for (int i = 0; i < q.FieldCount(); ++i) {
      if (i) out += "|";
      out += q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString();
    }
  }
  return out;
}

TEST_F(SqliteWriterTest, ModesAndCommitBlocksOnASqliteTarget) {
  TempDir dir;
  const std::string file = dir.File("target.db");
  SqliteExec(file, "create table t (id integer primary key, name text, data blob); insert into t values (1,'one',null)");
  auto factory = test::ConnectSqlite(file);
  std::vector<Row> rows;
  // Ids 2 to 2501 give 2500 rows. With the existing row 1 and the final row 9999, the table ends
  // with 2502 rows, as the count check below expects.
  for (int i = 2; i <= 2501; ++i) rows.push_back({std::to_string(i), std::string("n").append(std::to_string(i)), std::nullopt});
  // The last row has a NULL name and a two-byte blob containing a zero byte; the hex(data) check
  // reads it back exactly.
  rows.push_back({"9999", std::nullopt, std::string("\x00\xFF", 2)});
  auto errors = test::WriteRows(*factory, "", "t", "Append", {{"id"}, {"name"}, {"data"}}, rows);
  // WriteRows answers one entry per row, and an empty text means that row was written.
  for (const auto& e : errors) ASSERT_EQ(e, "");
  EXPECT_EQ(SqliteRows(file, "select count(*), min(id), max(id) from t"), "2502|1|9999");
  EXPECT_EQ(SqliteRows(file, "select name is null, hex(data) from t where id = 9999"), "1|00FF");

  // SQLite has no TRUNCATE: "Replace" empties the table with DELETE.
  errors = test::WriteRows(*factory, "", "t", "Replace", {{"id"}, {"name"}, {"data"}}, {{"5", "five", ""}});
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(SqliteRows(file, "select id, name from t"), "5|five");

  // Upsert is keyed on id: row 5 exists, so its name is updated, while row 6 does not exist, so it
  // is inserted.
  errors = test::WriteRows(*factory, "", "t", "Upsert", {{"id"}, {"name"}}, {{"5", "FIVE"}, {"6", "six"}}, "id");
  EXPECT_EQ(SqliteRows(file, "select id, name from t order by id"), "5|FIVE,6|six");
}

// What every script for PostgreSQL starts with.
const std::string kSettings = "SET standard_conforming_strings = on;\r\nSET client_encoding = 'UTF8';\r\n";

class ScriptWriterTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::RegisterCoreClasses();
    schema_ = test::UniqueName("w_sql_");
    // Dropping the schema if it exists first clears what a run stopped before TearDownTestSuite
    // left behind; the unique name keeps it apart from other schemas.
    test::PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_ + "; create table " +
                 schema_ + ".t (id integer, name text, d timestamp, amount numeric(10,2)); create table " + schema_ +
                 ".b (id integer, name text, data bytea)");
  }
  static void TearDownTestSuite() { test::PgExec("drop schema if exists " + schema_ + " cascade"); }

  // Writes the rows into a script file through the destination options; answers its bytes.
  std::string Script(const std::string& pattern, const std::string& encoding, const std::string& mode,
                     const std::vector<Row>& rows, std::string* fileName = nullptr, const std::string& table = "t",
                     const std::vector<std::string>& fields = {"id", "name", "d", "amount"}) {
    auto factory = test::ConnectPostgres();
    TTableDestOptions dest;
    dest.SetTargetFactory(factory.get());
    dest.SetSchema(schema_);
    dest.SetTable(table);
    dest.SetLoadType(mode);
    dest.SetSaveToSqlFile(pattern);
    dest.SetSqlToSqlEncoding(encoding);
    // The order matches the fixture's WriteRows: schema, table and mode, then Refresh, then the
    // fields, then PrepareConvert.
    dest.Refresh();
    // Only column d gets a date format, the layout the Replace test's timestamps use; the other
    // fields carry none.
    for (const std::string& f : fields) dest.AddField({f, f == "d" ? "yyyy-mm-dd hh24:mi:ss" : "", "", false});
    dest.PrepareConvert();
    TDataWriter* w = dest.GetDataWriter();
    EXPECT_NE(dynamic_cast<TSqlWriter*>(w), nullptr);
    w->BeginWrite();
    for (const Row& row : rows) {
      w->BeginRow();
      // A nullopt cell goes in as empty text with the NULL flag set, so NULL and an empty string
      // stay apart.
      for (size_t i = 0; i < row.size(); ++i) w->SetValue(static_cast<int>(i), test::CellText(row[i]), !row[i]);
      w->WriteRow();
    }
    w->EndWrite();
    // FileName is the name actually written, which differs from the pattern when the pattern
    // carries date fields such as #yyyy#.
    const std::string name = dynamic_cast<TSqlWriter*>(w)->FileName;
    if (fileName) *fileName = name;
    // Nothing reached the database.
    EXPECT_EQ(test::PgScalar("select count(*) from " + schema_ + "." + table), "0");
    return ReadFileText(name);
  }

  static std::string schema_;
  TempDir dir_;
};
std::string ScriptWriterTest::schema_;

TEST_F(ScriptWriterTest, ReplaceScriptHoldsDeleteAndRowsWithLiterals) {
  const std::string text =
      Script(dir_.File("out.sql"), "UTF-8", "Replace",
             {{"1", "it's", "2024-03-31 02:30:00", "123"}, {"2", std::nullopt, "N/A", "(1,234.5)"}, {"3", "null", std::nullopt, "n/a"}});
  const std::string t = "\"" + schema_ + "\".\"t\"";
  // rfind at position 0 checks a prefix: the settings lines come first, then Replace's delete from
  // the quoted table, before any insert.
  EXPECT_EQ(text.rfind(kSettings + "delete from " + t + ";\r\n", 0), 0u) << text;
  // The quote in it's is doubled, and the timestamp text goes into to_timestamp prefixed with '+00
  // '.
  EXPECT_NE(text.find("values (1,'it''s',(to_timestamp('+00 ' || '2024-03-31 02:30:00'"), std::string::npos) << text;
  EXPECT_NE(text.find(",123) ;\r\n"), std::string::npos) << text;
  // In row 2, the NULL name and the "N/A" date both become null, and "(1,234.5)" becomes 1234.5,
  // with its parentheses and thousands separator dropped.
  EXPECT_NE(text.find("values (2,null,null,1234.5) ;\r\n"), std::string::npos) << text;
  // In row 3, the text "null" in the name and "n/a" in the amount both become SQL null.
  EXPECT_NE(text.find("values (3,null,null,null) ;\r\n"), std::string::npos) << text;

  // The script runs as it stands and writes the wall-clock time exactly.
  test::PgExec(text);
  // Amount is numeric(10,2), so stored values read back with two decimals; NULLs show as "-"
  // through coalesce.
  EXPECT_EQ(test::PgScalar("select string_agg(coalesce(name,'-') || '|' || coalesce(d::text,'-') || '|' || "
                           "coalesce(amount::text,'-'), ',' order by id) from " + schema_ + ".t"),
            "it's|2024-03-31 02:30:00|123.00,-|-|1234.50,-|-|-");
  test::PgExec("delete from " + schema_ + ".t");
}

// Runs a script file with psql against the test server; answers psql's exit status. env: more
// variables for psql ("NAME='value' ...").
int RunPsql(const std::string& file, const std::string& env = "") {
  // The -X flag skips any psqlrc, and ON_ERROR_STOP=1 makes psql exit non-zero at the first
  // failing statement, so status 0 means every statement ran.
  const test::PgTestConfig& pg = test::PgConfig();
  const std::string command = env + " PGPASSWORD='" + pg.password + "' psql -X -q -v ON_ERROR_STOP=1 -h '" + pg.host +
                              "' -p '" + pg.port + "' -U '" + pg.user + "' -d '" + pg.database + "' -f '" + file +
                              "' >/dev/null";
  return std::system(command.c_str());
}

TEST_F(ScriptWriterTest, BytesAndTextsArriveExactlyThroughPsql) {
  // Nine bytes holding zero bytes, a backslash, a quote and CR LF; the explicit length keeps the
  // zeros that a plain literal would cut off.
  const std::string bytes("a\0\\ \xFF\x00'\r\n", 9);
  std::string file;
  const std::string text = Script(dir_.File("bytes.sql"), "UTF-8", "Append",
                                  {{"1", "Rock'&Roll", bytes},
                                   {"2", "back\\slash \\n", std::string()},
                                   {"3", "null", "null"},
                                   {"4", std::nullopt, std::nullopt}},
                                  &file, "b", {"id", "name", "data"});
  // The script text holds no zero byte, so binary data has to be written in an escaped form.
  EXPECT_EQ(text.find('\0'), std::string::npos);
  ASSERT_EQ(RunPsql(file), 0) << text;
  EXPECT_EQ(test::PgScalar("select string_agg(id || '|' || coalesce(name, '<null>') || '|' || "
                           "coalesce(encode(data, 'hex'), '<null>'), ',' order by id) from " + schema_ + ".b"),
            "1|Rock'&Roll|61005c20ff00270d0a,2|back\\slash \\n|,3|<null>|<null>,4|<null>|<null>");
  // octet_length confirms that all nine bytes arrived, zeros included.
  EXPECT_EQ(test::PgScalar("select octet_length(data) from " + schema_ + ".b where id = 1"), "9");
  test::PgExec("delete from " + schema_ + ".b");
}

// The script sets what its literals are written for: a session of other settings (backslashes as
// escapes, another client encoding) runs it alike, and a value cannot end its literal early.
TEST_F(ScriptWriterTest, MeansTheSameUnderOtherSessionSettings) {
  test::PgExec("create table " + schema_ + ".h (id integer, data bytea, name text); create table " + schema_ +
               ".canary (id integer)");
  // If backslashes acted as escapes, \' would end the literal and run the drop; the canary's count
  // staying 0 shows the value stayed text.
  const std::string hostile = "x\\'); drop table " + schema_ + ".canary; --";
  std::string file;
  const std::string text = Script(dir_.File("settings.sql"), "UTF-8", "Append",
                                  {{"1", std::string("\xFF\\", 2), hostile}, {"2", std::nullopt, "\xC3\xA9 \\n"}},
                                  &file, "h", {"id", "data", "name"});
  // The script opens with its own settings, so they take effect over the PGOPTIONS and LATIN1
  // client encoding that psql starts with below.
  EXPECT_EQ(text.rfind(kSettings + "insert into", 0), 0u) << text;
  ASSERT_EQ(RunPsql(file, "PGOPTIONS='-c standard_conforming_strings=off -c escape_string_warning=off' "
                          "PGCLIENTENCODING=LATIN1"),
            0)
      << text;
  EXPECT_EQ(test::PgScalar("select count(*) from " + schema_ + ".canary"), "0");
  // The two UTF-8 bytes of the accented letter come back unchanged, even though the session
  // started in LATIN1.
  EXPECT_EQ(test::PgScalar("select string_agg(id || '|' || coalesce(encode(data, 'hex'), '-') || '|' || name, ',' "
                           "order by id) from " + schema_ + ".h"),
            "1|ff5c|" + hostile + ",2|-|\xC3\xA9 \\n");
  test::PgExec("drop table " + schema_ + ".h, " + schema_ + ".canary");
}

TEST_F(ScriptWriterTest, EncodingsBakRuleAndDateFieldsInTheName) {
  // Widens ASCII text to UTF-16 by pairing each byte with a zero byte, placing the zero first when
  // bigEndian; it holds only for ASCII input.
  auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string out;
    for (char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // A UTF-16 file cannot be run by psql as it is: it tells no client encoding.
  struct Case {
    const char* encoding;
    std::string start;
  } cases[] = {{"ANSI", kSettings + "ins"}, {"UTF-8", kSettings + "ins"}, {"UTF-8 + BOM", "\xEF\xBB\xBF" + kSettings + "ins"},
               {"Unicode", "\xFF\xFE" + utf16("SET standard_conforming_strings = on;\r\nins", false)},
               {"Unicode Big Endian", "\xFE\xFF" + utf16("SET standard_conforming_strings = on;\r\nins", true)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    // Only the file's opening bytes are compared: the byte-order mark if any, the settings, and
    // the start of the insert.
    const std::string text = Script(dir_.File("enc.sql"), c.encoding, "Append", {{"1", "\xC3\xA9", std::nullopt, "1"}});
    EXPECT_EQ(text.substr(0, c.start.size()), c.start);
  }
  // Five writes to one name: the fifth's predecessor is the ".bak".
  EXPECT_EQ(ReadFileText(dir_.File("enc.sql.bak")).substr(0, 2), "\xFF\xFE");

  std::string name;
  // #yyyy#, #mm# and #dd# in the pattern are replaced by the current local date.
  Script(dir_.File("s_#yyyy#-#mm#-#dd#.sql"), "UTF-8", "Append", {{"1", "a", std::nullopt, "1"}}, &name);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[32];
  // strftime builds the expected name from the local date, with a four-digit year and two-digit
  // month and day.
  std::strftime(expected, sizeof expected, "s_%Y-%m-%d.sql", &local);
  EXPECT_EQ(fs::path(name).filename().string(), expected);
}

}  // namespace
}  // namespace pelmora
