// Command-line runs of SQL script files ("source_sql", "dest_sql", "sql") through the real program.
#include <sqlite3.h>

#include "cli_fixture.h"

namespace pelmora::test {
namespace {

// The first column of the first row, "<none>" without a row.
std::string SqliteScalar(const std::string& file, const std::string& sql) {
  // sqlite3_open can leave a handle even when it fails, so the close below runs on every path, and
  // it is a no-op when db is still null.
  sqlite3* db = nullptr;
  std::string value = "<none>";
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // Finalize runs whether or not prepare or step succeeded, and a null statement is accepted.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// Each parameter runs the same three-statement script, so both the row count and the logged text
// can be checked per target.
TEST_F(CliTest, SqlFileRunsOnTheChosenDatabase) {
  const std::string script = "create table marks (id integer);\ninsert into marks values (1);\ninsert into marks values (2);\n";
  struct Case {
    const char* param;
    bool onSource;
  } cases[] = {{"source_sql", true}, {"dest_sql", false}, {"sql", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    // Dropping first means every case starts without the table, so a count of 2 comes from this
    // run alone.
    SqliteExec(sqlite, "drop table if exists marks;");
    const std::string sqlFile = dir.File(std::string(c.param) + " script.sql");
    // The destination copy qualifies each "marks" with the schema, for example "create table
    // <schema>.marks (id integer);".
    WriteFileText(sqlFile, c.onSource ? script : ReplaceAll(script, "marks", schema + ".marks"));
    const std::string log = dir.File(std::string(c.param) + ".log");
    TProgramResult r =
        RunPelmora(With({std::string(c.param) + "=" + sqlFile, "logfile=" + log}, LogonParams()), dir.Path());
    // The log is printed on failure, so the reason for a bad exit code shows in the test output.
    EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
    if (c.onSource)
      EXPECT_EQ(SqliteScalar(sqlite, "select count(*) from marks"), "2");
    else
      EXPECT_EQ(Count("marks"), "2");
    // The script's text is logged whole between the two lines.
    const std::string text = ReadFileText(log);
    const size_t start = text.find("[info]\tstart execute sql.\r\n");
    const size_t body = text.find("[info]\t" + (c.onSource ? script : ReplaceAll(script, "marks", schema + ".marks")));
    const size_t end = text.find("[info]\tend execute sql.\r\n");
    // If all three checks hold, every marker was found in order: a missing start or body is npos,
    // the largest value, so it cannot be less than a found position.
    EXPECT_TRUE(start < body && body < end && end != std::string::npos) << text;
  }
  // Only the final "sql" case leaves a table in SQLite, which shows that plain "sql" targets the
  // source.
  EXPECT_EQ(SqliteScalar(sqlite, "select count(*) from sqlite_master where name = 'marks'"), "1");
}

TEST_F(CliTest, SqlFileErrorsAreLoggedAndReported) {
  const std::string sqlFile = dir.File("bad.sql");
  WriteFileText(sqlFile, "create table " + schema + ".t (id integer);\ninsert into " + schema +
                             ".nowhere values (1);\ninsert into " + schema + ".t values (1);\n");
  const std::string log = dir.File("bad.log");
  TProgramResult r = RunPelmora(With({"dest_sql=" + sqlFile, "logfile=" + log}, LogonParams()), dir.Path());
  // A failing statement is expected to exit with 5, while a missing file (4) and missing logon (3)
  // exit with different codes below.
  EXPECT_EQ(r.ExitCode, 5);
  const std::string text = ReadFileText(log);
  EXPECT_NE(text.find("[error]\tRun sql error: insert into " + schema + ".nowhere values (1)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[error]\texception: "), std::string::npos) << text;
  EXPECT_NE(text.find("[info]\tend execute sql.\r\n"), std::string::npos);
  EXPECT_EQ(Count("t"), "0");  // the rest of the script does not run

  // A missing script file.
  std::filesystem::remove(log);
  // The log was removed just above, so the three expected lines make up this run's whole log.
  r = RunPelmora(With({"sql=" + dir.File("none.sql"), "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 4);
  const auto lines = LogLines(log);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[info]\tstart execute sql.",
                       "[error]\texception: Cannot open file \"" + dir.File("none.sql") + "\". No such file or directory",
                       "[info]\tend execute sql."}));
}

TEST_F(CliTest, SqlFileNeedsLogonParameters) {
  // Without a session file there is nothing else to log on from; both databases must log on.
  const std::string sqlFile = dir.File("s.sql");
  WriteFileText(sqlFile, "create table marks (id integer);");
  const std::string log = dir.File("s.log");
  // Only the SQLite source is named here, with no destination logon.
  std::vector<std::string> sourceOnly{"sql=" + sqlFile, "logfile=" + log, "sqlite_database=" + sqlite};
  TProgramResult r = RunPelmora(sourceOnly, dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  // No table exists afterwards, so the script did not run before the run failed.
  EXPECT_EQ(SqliteScalar(sqlite, "select count(*) from sqlite_master where name = 'marks'"), "0");
}

}  // namespace
}  // namespace pelmora::test
