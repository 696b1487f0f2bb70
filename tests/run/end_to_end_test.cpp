// Sessions of all four kinds run from a real SQLite file into the private PostgreSQL server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/uni_query.h"
#include "run/session_executor.h"
#include "run_fixture.h"
#include "session/convert_options.h"
#include "write/file_writer.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

// Fixture whose tests each get a fresh SQLite source file and a fresh name prefix, while all tests
// share one PostgreSQL schema made once per suite. Unique prefixes keep tables from different
// tests apart inside that shared schema.
class EndToEndTest : public ::testing::Test {
protected:
  // Dropping before creating lets the suite start even when an interrupted earlier run left the
  // schema behind; cascade also removes its tables.
  static void SetUpTestSuite() {
    schema_ = test::UniqueName("run_e2e_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
  }
  // Runs once after every test of the suite, so tables made by any test go with the schema.
  static void TearDownTestSuite() { PgExec("drop schema if exists " + schema_ + " cascade"); }

  // Builds people and the two similar tables s1 and s2. In people, row 2 is NULL in every nullable
  // column, row 3 has an empty name and a negative score, and row 4 holds a quote, double quotes,
  // a backslash, 1e10 and a leap day.
  void SetUp() override {
    file_ = dir_.File("source.db");
    prefix_ = test::UniqueName("e") + "_";
    // The whole script sits in one transaction, so the file gets all the tables or none.
    std::string sql = "begin;";
    sql += "create table " + T("people") + " (id integer primary key, name text, score real, born date);";
    sql += "insert into " + T("people") + " values (1,'Ann',1.5,'2001-02-03'),(2,NULL,NULL,NULL),"
           "(3,'',-2,'1999-12-31'),(4,'O''Brien \"q\" \\ x',1e10,'2020-02-29');";
    for (const char* t : {"s1", "s2"}) {
      sql += std::string("create table ") + T(t) + " (id integer, label text);";
      // Picks the rows by the name's second character: s1 gets (1,'a'),(2,'b') and s2 gets
      // (3,'c'),(4,NULL). The ternary's text supplies the closing parenthesis of the first tuple.
      sql += "insert into " + T(t) + " values (" + (t[1] == '1' ? "1,'a'),(2,'b')" : "3,'c'),(4,NULL)") + ";";
    }
    sql += "commit;";
    test::SqliteExec(file_, sql);
    // Built only after the source file holds its tables.
    sides_ = std::make_unique<test::TRunSides>(file_);
  }
  // Every source table name carries this test's prefix, so the source and target names stay unique
  // in the shared schema.
  std::string T(const std::string& name) const { return prefix_ + name; }
  std::string Q(const std::string& table) const { return schema_ + "." + table; }

  // Rewires the shared executor on every call, because one test may run several sessions in turn.
  // Execute returns true even when items fail, so callers read item results from the outputs and
  // the converter status.
  bool Run(TConvertSession& session) {
    executor_.SetSession(&session);
    executor_.SetOutputer(&out_);
    executor_.SetBatchOutputer(&batch_);
    return executor_.Execute();
  }
  // The key defaults to empty for modes that match no rows.
  void SetDest(TConvertSession& s, const std::string& table, const std::string& mode,
               const std::vector<TDestItemInfo>& fields, const std::string& key = "") {
    test::SetTableDest(s, schema_, table, mode, fields, key);
  }
  std::unique_ptr<TConvertSession> PeopleSession(const std::string& target);
  std::unique_ptr<TConvertSession> RejectingSession(const std::string& target);
  // Gives the whole table as one comma-joined string of the given expression, ordered by id, so a
  // single comparison checks every row and their order.
  std::string Rows(const std::string& table, const std::string& columns) {
    return PgScalar("select string_agg(" + columns + ", ',' order by id) from " + Q(table));
  }

  // Static so the suite-level setup and teardown can reach it.
  static std::string schema_;
  test::TempDir dir_;
  std::string file_, prefix_;
  std::unique_ptr<test::TRunSides> sides_;
  test::TRunSessionFactory factory_;
  TConvertSessionExecutor executor_;
  test::TRecordingOutputer out_;
  test::TRecordingBatchOutputer batch_;
};
std::string EndToEndTest::schema_;

TEST_F(EndToEndTest, TableToTableInEveryImportMode) {
  // The prefix keeps this target apart from targets of other tests in the shared schema.
  const std::string t = "people_" + prefix_;
  PgExec("create table " + Q(t) + " (id integer primary key, name text, score float8, born date)");
  const std::string cols = "id || '=' || coalesce(name, '<null>') || '/' || coalesce(score::text, '-') || '/' || "
                           "coalesce(born::text, '-')";
  const std::vector<TDestItemInfo> fields = {{"id", "", "", false},
                                             {"name", "", "", false},
                                             {"score", "", "", false},
                                             {"born", "yyyy-mm-dd", "", false}};
  // Before each mode the target holds ids 1 and 9. So Append collides on id 1, Update can change
  // only id 1, and Upsert changes 1 and adds 2 to 4 while 9 stays.
  auto reset = [&] { PgExec("delete from " + Q(t) + "; insert into " + Q(t) + " values (1,'old',0,null),(9,'nine',9,null)"); };
  // A float8 of 1e10 prints as 10000000000, and the empty name leaves nothing between "=" and "/".
  const std::string ann = "1=Ann/1.5/2001-02-03", nobody = "2=<null>/-/-", empty = "3=/-2/1999-12-31",
                    quoted = "4=O'Brien \"q\" \\ x/10000000000/2020-02-29";
  // converted and errors are the converter's counts. Update still counts 4 converted although only
  // id 1 matches.
  struct Case {
    std::string mode;
    std::vector<std::string> expected;
    int converted, errors;
  } cases[] = {
      {"Replace", {ann, nobody, empty, quoted}, 4, 0},
      {"Append", {"1=old/0/-", nobody, empty, quoted, "9=nine/9/-"}, 3, 1},  // id 1 exists
      {"Update", {ann, "9=nine/9/-"}, 4, 0},                                     // no match: no change
      {"Upsert", {ann, nobody, empty, quoted, "9=nine/9/-"}, 4, 0},
  };
  // Upsert is the last case, so the checks after the loop read what Upsert left: row 2 with a NULL
  // name and row 3 with an empty one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    reset();
    auto session = factory_.New("TableToTable");
    // A reference dynamic_cast throws std::bad_cast if the session's source is of another kind,
    // which fails the test.
    dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(T("people"));
    SetDest(*session, t, c.mode, fields, "id");
    // Cleared so a failure message shows only this mode's output.
    out_.Lines.clear();
    ASSERT_TRUE(Run(*session));
    EXPECT_EQ(Rows(t, cols), JoinStrings(c.expected, ",")) << out_.Joined();
    EXPECT_EQ(executor_.Converter().Status().ConvertedRows, c.converted) << out_.Joined();
    EXPECT_EQ(executor_.Converter().Status().ErrorCount, c.errors);
  }
  // NULL stays NULL and the empty text stays empty.
  EXPECT_EQ(PgScalar("select count(*) from " + Q(t) + " where name is null"), "1");
  EXPECT_EQ(PgScalar("select count(*) from " + Q(t) + " where name = ''"), "1");
}

TEST_F(EndToEndTest, AFailingRowGoesToTheBadFileAndTheLogTellsWhere) {
  const std::string t = "dup_" + prefix_;
  PgExec("create table " + Q(t) + " (id integer primary key, name text)");
  // Id 2 already exists, so appending people's row 2 breaks the primary key and becomes the one
  // rejected row.
  PgExec("insert into " + Q(t) + " values (2, 'taken')");
  auto session = factory_.New("TableToTable");
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(T("people"));
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).AddColumnSelection(0, "id");
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).AddColumnSelection(1, "name");
  SetDest(*session, t, "Append", {{"id", "", "", false}, {"name", "", "", false}});
  // The bad file lands in the user's documents folder, outside the temp dir. It is removed first
  // so the existence check proves this run wrote it, and again at the end.
  const std::string bad = DocumentsFolder() + "/Pelmora/" + T("people") + "_bad.csv";
  std::filesystem::remove(bad);

  // Only a log outputer is set here, and the checks below read its file.
  TLogConvertOutputer log(dir_.File("run.log"));
  executor_.SetSession(session.get());
  executor_.SetOutputer(&log);
  ASSERT_TRUE(executor_.Execute());
  // Row 2 keeps its old name and row 3's empty name shows as "3:".
  EXPECT_EQ(Rows(t, "id || ':' || coalesce(name, '-')"), "1:Ann,2:taken,3:,4:O'Brien \"q\" \\ x");
  const TConvertStatus& s = executor_.Converter().Status();
  EXPECT_EQ(s.ConvertedRows, 3);
  EXPECT_EQ(s.ErrorCount, 1);
  ASSERT_TRUE(std::filesystem::exists(bad));
  // The rejected row appears in the bad file with its id quoted, as "2",.
  EXPECT_NE(test::ReadFileText(bad).find("\"2\","), std::string::npos) << test::ReadFileText(bad);

  const std::string text = test::ReadFileText(log.LogFile);
  // These are fragments of the log. "Elapsed: 00:00:0" only matches when the table took under ten
  // seconds.
  for (const std::string& line : std::vector<std::string>{"Start Convert", "Write Data Error, at:  Row 2", "Please see the Bad File: " + bad + ".",
        "From Table: " , "3 records    Elapsed: 00:00:0", ".  1 rows can not convert.", "Total Convert Records: 3",
        "End Convert"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // A single-table run writes no multi-file total.
  EXPECT_EQ(text.find("Total 1 files"), std::string::npos);
  std::filesystem::remove(bad);
}

// Skip and take form a window over people's four rows. Skip 1 take 2 gives ids 2 and 3, and take 0
// means no limit. A skip of at least the row count fails the item and writes nothing.
TEST_F(EndToEndTest, RowWindowsTakeTheirRowsOrFailWhenTheySkipThemAll) {
  const std::string t = "window_" + prefix_;
  PgExec("create table " + Q(t) + " (id integer, name text)");
  struct Case {
    int skip, take;
    std::string expected;  // ids written, or the item's error
  } cases[] = {
      {1, 2, "2,3"},
      {1, 0, "2,3,4"},  // no row limit: every row after the skipped ones
      {0, 0, "1,2,3,4"},
      {4, 0, "Error: Skip rows (4) >= Total rows (4)"},
      {9, 1, "Error: Skip rows (9) >= Total rows (4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Emptied each pass so the counts show only this window's rows.
    PgExec("delete from " + Q(t));
    auto session = PeopleSession(t);
    session->RowsSelectOptions()->LoadRowsType = "Part";
    session->RowsSelectOptions()->SkipRows = c.skip;
    session->RowsSelectOptions()->LoadRows = c.take;
    out_.Lines.clear();
    batch_.Calls.clear();
    ASSERT_TRUE(Run(*session));
    // rfind at position 0 tests whether expected starts with "Error".
    if (c.expected.rfind("Error", 0) == 0) {
      EXPECT_TRUE(out_.Has("Convert Failed")) << out_.Joined();
      EXPECT_TRUE(out_.Has(c.expected)) << out_.Joined();
      // The batch calls go reset, count, name, result, so index 3 is the first item's result.
      EXPECT_EQ(batch_.Calls[3], "result:Failed");
      EXPECT_EQ(PgScalar("select count(*) from " + Q(t)), "0");
    } else {
      EXPECT_EQ(PgScalar("select string_agg(id::text, ',' order by id) from " + Q(t)), c.expected) << out_.Joined();
      EXPECT_EQ(batch_.Calls[3], "result:Success");
    }
  }
}

TEST_F(EndToEndTest, ALaterTableThatRejectsNothingKeepsTheEarlierBadFile) {
  const std::string target = "taken_" + prefix_;
  // Id 2 is taken, so s1's row 2 is rejected into s1's bad file while s2 goes into a new table and
  // rejects nothing.
  PgExec("create table " + Q(target) + " (id integer primary key, label text); insert into " + Q(target) +
         " values (2, 'taken')");
  const std::string bad = DocumentsFolder() + "/Pelmora/" + LowerCase(T("s1")) + "_bad.csv";
  auto session = factory_.New("TableSetToTableSet");
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
  dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems = {T("s1"), T("s2")};
  auto* contain = dynamic_cast<TSchemaContainOptions*>(dynamic_cast<TNItemDestSetOptions*>(session->DestSetOptions())->ContainOptions());
  contain->DestSchemaOptions()->DestSchema = schema_;
  contain->BatchOptions()->LoadType = "Append";
  // Refresh follows the schema and load type settings so the contained options see them.
  contain->Refresh();
  dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions())->Items = {{true, T("s1"), target},
                                                                          {true, T("s2"), "To Be Created"}};
  ASSERT_TRUE(Run(*session)) << out_.Joined();
  // With two items the calls run reset, count, then name, result, rows, target per item, so index
  // 3 is s1's result and index 7 is s2's.
  EXPECT_EQ(batch_.Calls[3], "result:Partly");
  EXPECT_EQ(batch_.Calls[7], "result:Success");
  ASSERT_TRUE(std::filesystem::exists(bad)) << out_.Joined();
  // The bad file starts with a UTF-8 byte order mark and holds quoted fields ending in CRLF, with
  // only s1's row 2. s2's clean run left it as it was.
  EXPECT_EQ(test::ReadFileText(bad), "\xEF\xBB\xBF\"2\",\"b\"\r\n");
  // The bad file is announced exactly once, for s1's rejected record, and not again for s2.
  EXPECT_EQ(std::count(out_.Events.begin(), out_.Events.end(), "error:On record index 2, Please see the Bad File: " + bad + "."), 1);
  std::filesystem::remove(bad);
}

// The one-table session of the people table's id and name into target.
std::unique_ptr<TConvertSession> EndToEndTest::PeopleSession(const std::string& target) {
  // Selects only id and name, as columns 0 and 1, and appends them.
  auto session = factory_.New("TableToTable");
  auto& source = dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions());
  source.SetTable(T("people"));
  source.AddColumnSelection(0, "id");
  source.AddColumnSelection(1, "name");
  SetDest(*session, target, "Append", {{"id", "", "", false}, {"name", "", "", false}});
  return session;
}

// The people session into a table that refuses row 2.
std::unique_ptr<TConvertSession> EndToEndTest::RejectingSession(const std::string& target) {
  // The row with id 2 already exists, so the people session's row 2 breaks the primary key.
  PgExec("create table " + Q(target) + " (id integer primary key, name text); insert into " + Q(target) +
         " values (2, 'taken')");
  return PeopleSession(target);
}

TEST_F(EndToEndTest, ABadFileThatCannotBeCreatedFailsTheItemWithTheReason) {
  auto session = RejectingSession("unwritable_" + prefix_);
  // Saved so the real documents folder can be restored after the run.
  const std::string docs = DocumentsFolder();
  // A plain file at this path makes any folder under it impossible to create, which gives "Not a
  // directory".
  test::WriteFileText(dir_.File("plain"), "a file, not a folder");
  setenv("XDG_DOCUMENTS_DIR", dir_.File("plain/docs").c_str(), 1);
  const bool ran = Run(*session);
  // Restored before any assertion, so a failing ASSERT cannot leave the variable pointing at the
  // broken path for later tests.
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  ASSERT_TRUE(ran);
  EXPECT_EQ(batch_.Calls[3], "result:Failed");
  EXPECT_TRUE(out_.Has("Convert Failed")) << out_.Joined();
  EXPECT_TRUE(out_.Has("Create bad file error: Cannot create file \"" + dir_.File("plain/docs/Pelmora/") +
                       LowerCase(T("people")) + "_bad.csv\": Not a directory"))
      << out_.Joined();
  // Since no bad file exists, no event may point to one.
  for (const std::string& e : out_.Events) EXPECT_EQ(e.find("Please see the Bad File"), std::string::npos) << e;
}

TEST_F(EndToEndTest, ABadFileNameHeldByAnotherRunGetsANumberedName) {
  auto session = RejectingSession("held_" + prefix_);
  const std::string bad = DocumentsFolder() + "/Pelmora/" + LowerCase(T("people")) + "_bad.csv";
  const std::string numbered = DocumentsFolder() + "/Pelmora/" + LowerCase(T("people")) + "_bad_2.csv";
  // Holds the plain bad-file name open, with a written row, for the whole run, so the run must
  // pick another name.
  TTxtWriter other;  // the rejected-rows file of a run still going on
  other.TakeFreeName = true;
  other.SetFileName(bad);
  other.SetFieldNames({"id"});
  other.BeginWrite();
  other.BeginRow();
  other.SetValue(0, "other run");
  other.WriteRow();
  // Runs while the other writer is still open.
  ASSERT_TRUE(Run(*session));
  other.EndWrite();
  // The other writer keeps the plain name and its contents, and the run's rejected row goes to the
  // "_2" name.
  EXPECT_EQ(other.FileName, bad);
  EXPECT_EQ(test::ReadFileText(bad), "\"other run\"\r\n");
  // Row 2's NULL name leaves an empty last field after the comma.
  EXPECT_EQ(test::ReadFileText(numbered), "\xEF\xBB\xBF\"2\",\r\n");
  EXPECT_EQ(std::count(out_.Events.begin(), out_.Events.end(), "error:On record index 4, Please see the Bad File: " + numbered + "."), 1)
      << out_.Joined();
  std::filesystem::remove(bad);
  std::filesystem::remove(numbered);
}

TEST_F(EndToEndTest, QueryToTable) {
  const std::string t = "q_" + prefix_;
  PgExec("create table " + Q(t) + " (id integer, name text)");
  auto session = factory_.New("QueryToTable");
  // The query multiplies ids by ten, uppercases names and drops id 3, so ids 10, 20 and 40 are
  // expected.
  dynamic_cast<TQuerySourceOptions&>(*session->SourceSetOptions()->GetSourceOptions())
      .SetSql("select id * 10 as id, upper(name) as name from " + T("people") + " where id <> 3;");
  // Refresh comes after SetSql.
  session->SourceSetOptions()->GetSourceOptions()->Refresh();
  SetDest(*session, t, "Replace", {{"id", "", "", false}, {"name", "", "", false}});
  ASSERT_TRUE(Run(*session)) << out_.Joined();
  // Row 2's NULL name survives upper() as NULL and prints as "-".
  EXPECT_EQ(Rows(t, "id || ':' || coalesce(name, '-')"), "10:ANN,20:-,40:O'BRIEN \"Q\" \\ X") << out_.Joined();
  EXPECT_EQ(executor_.TotalRows(), 3);
}

TEST_F(EndToEndTest, SimilarTablesIntoOneTableEmptyItOnce) {
  const std::string t = "similar_" + prefix_;
  // Replace with several source tables must empty the target once, before the first table. Old row
  // 99 goes, and s1's rows survive s2's load.
  PgExec("create table " + Q(t) + " (id integer, label text); insert into " + Q(t) + " values (99, 'old')");
  auto session = factory_.New("TableSetToTable");
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
  dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems = {T("s1"), T("s2")};
  SetDest(*session, t, "Replace", {{"id", "", "", false}, {"label", "", "", false}});
  ASSERT_TRUE(Run(*session)) << out_.Joined();
  EXPECT_EQ(Rows(t, "id || ':' || coalesce(label, '-')"), "1:a,2:b,3:c,4:-");
  EXPECT_TRUE(out_.Has("Total 2 tables")) << out_.Joined();
  EXPECT_TRUE(out_.Has("Succeeded 2 tables"));
  EXPECT_TRUE(out_.Has("Total Convert Records: 4"));
}

TEST_F(EndToEndTest, TablesToTablesCreateMissingTablesAndStructOnlyCopiesNoRows) {
  const std::string existing = "existing_" + prefix_;
  PgExec("create table " + Q(existing) + " (id integer, label text); insert into " + Q(existing) + " values (0,'z')");
  for (const char* mode : {"Append", "Struct Only"}) {
    SCOPED_TRACE(mode);
    // Dropped each pass so s1's target really has to be created in both modes.
    PgExec("drop table if exists " + Q(T("s1")));
    auto session = test::NewTablesToTablesSession(
        factory_, {{true, T("s1"), "To Be Created"}, {true, T("s2"), existing}}, schema_, mode);
    out_.Lines.clear();
    batch_.Calls.clear();
    ASSERT_TRUE(Run(*session)) << out_.Joined();

    EXPECT_EQ(PgScalar("select count(*) from information_schema.tables where table_schema = '" + schema_ +
                       "' and table_name = '" + T("s1") + "'"),
              "1");
    if (std::string(mode) == "Append") {
      EXPECT_EQ(Rows(T("s1"), "id || ':' || coalesce(label, '-')"), "1:a,2:b") << out_.Joined();
      EXPECT_EQ(Rows(existing, "id || ':' || coalesce(label, '-')"), "0:z,3:c,4:-") << out_.Joined();
      EXPECT_TRUE(out_.Has("Total Convert Records: 4"));
      // The full batch call sequence: a reset, the item count, then name, result, rows and target
      // for each item, then the finish call with the total of 4 rows.
      EXPECT_EQ(batch_.Calls, (std::vector<std::string>{"reset", "count:2", "name:" + T("s1"), "result:Success",
                                                        "rows:2", "target:" + T("s1"), "name:" + T("s2"),
                                                        "result:Success", "rows:2", "target:" + existing,
                                                        "finish:4"}));
    } else {
      // Struct Only creates s1's table but copies none of its rows.
      EXPECT_EQ(PgScalar("select count(*) from " + Q(T("s1"))), "0");
      EXPECT_TRUE(out_.Has("Total Convert Records: 0")) << out_.Joined();
      EXPECT_TRUE(out_.Has("Succeeded 2 tables"));
    }
  }
}

// The target's server process ends in the middle of a table: the item fails at once with the
// connection's reason (not with a row error per remaining row), and the next item reconnects;
// when the reconnect fails too, every later item fails with the same reason.
TEST_F(EndToEndTest, ALostConnectionFailsItsItemAtOnceAndTheNextItemReconnects) {
  // 300 rows make sure the connection dies in the middle of this table, at the 100th callback.
  std::string sql = "begin; create table " + T("big") + " (id integer, label text);";
  for (int i = 0; i < 300; ++i) sql += "insert into " + T("big") + " values (" + std::to_string(i) + ", 'x');";
  test::SqliteExec(file_, sql + "commit;");
  TUniConnection* target = sides_->target->GetConnection();

  for (bool reconnects : {true, false}) {
    SCOPED_TRACE(reconnects ? "reconnects" : "stays down");
    for (const char* t : {"big", "s1", "s2"}) PgExec("drop table if exists " + Q(T(t)));
    auto session = factory_.New("TableSetToTableSet");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
    dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems = {T("big"), T("s1"), T("s2")};
    auto* contain = dynamic_cast<TSchemaContainOptions*>(
        dynamic_cast<TNItemDestSetOptions*>(session->DestSetOptions())->ContainOptions());
    contain->DestSchemaOptions()->DestSchema = schema_;
    contain->BatchOptions()->LoadType = "Append";
    dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions())->Items = {
        {true, T("big"), "To Be Created"}, {true, T("s1"), "To Be Created"}, {true, T("s2"), "To Be Created"}};
    session->MiscOptions()->ErrorsToAllow = 0;  // unlimited: the dead connection alone must end the item

    // Reads the PostgreSQL process id behind the target connection so a separate connection can
    // end it.
    TUniQuery pidQuery(target);
    pidQuery.SetSQL("select pg_backend_pid()");
    pidQuery.Open();
    const std::string pid = pidQuery.Fields(0).AsString();
    pidQuery.Close();
    // Saved so the password can be put back after the second pass breaks it.
    const std::string password = target->Password();
    int rows = 0;
    // On its 100th call the callback ends the target's server process, waiting up to 5000 ms. In
    // the second pass it also spoils the password so every reconnect fails.
    executor_.Converter().OnProcessMessages = [&] {
      if (++rows != 100) return;
      PgExec("select pg_terminate_backend(" + pid + ", 5000)");
      if (!reconnects) target->SetPassword("not the password");
    };
    out_.Lines.clear();
    batch_.Calls.clear();
    ASSERT_TRUE(Run(*session)) << out_.Joined();
    // Cleared so later runs in this test do not end the server process again.
    executor_.Converter().OnProcessMessages = nullptr;
    // Puts back the password and a live connection, so the next pass and later tests start
    // connected.
    target->SetPassword(password);
    if (!target->Connected() || target->Lost()) {
      target->Disconnect();
      target->Connect();
    }

    // One failure of the big table with the server's reason; not one error per row after it.
    size_t lost = 0;
    // Counts the lines that begin with the lost-connection reason, one per failed item.
    for (const std::string& line : out_.Lines)
      if (line.rfind("The connection to the server was lost", 0) == 0) ++lost;
    // Only the big table fails when the reconnect works, and all three items fail when it does
    // not.
    EXPECT_EQ(lost, reconnects ? 1u : 3u) << out_.Joined();
    // The server's reason, or the client library's when the server was gone before it could say.
    EXPECT_TRUE(out_.Joined().find("terminating connection due to administrator command") != std::string::npos ||
                out_.Joined().find("server closed the connection unexpectedly") != std::string::npos)
        << out_.Joined();
    // No row errors are counted, so the dead connection ended the item rather than failing each
    // remaining row.
    EXPECT_EQ(executor_.Converter().Status().ErrorCount, 0);
    // With the calls laid out as reset, count, name, result, index 2 is the first item's name and
    // index 3 its result.
    EXPECT_EQ(batch_.Calls[2], "name:" + T("big"));
    EXPECT_EQ(batch_.Calls[3], "result:Failed");
    if (reconnects) {
      EXPECT_TRUE(out_.Has("Reconnected to the database.")) << out_.Joined();
      EXPECT_EQ(Rows(T("s1"), "id || ':' || label"), "1:a,2:b");
      EXPECT_EQ(Rows(T("s2"), "id || ':' || coalesce(label, '-')"), "3:c,4:-");
      EXPECT_TRUE(out_.Has("Failed (partly) 1 tables")) << out_.Joined();
    } else {
      EXPECT_FALSE(out_.Has("Reconnected to the database."));
      EXPECT_TRUE(out_.Has("Failed (partly) 3 tables")) << out_.Joined();
      // The third item, at index 2, is named in the output too.
      EXPECT_TRUE(out_.Has("Item on index: 2"));
      // With no connection, neither s1's nor s2's table was created.
      EXPECT_EQ(PgScalar("select count(*) from information_schema.tables where table_schema = '" + schema_ +
                         "' and table_name in ('" + T("s1") + "', '" + T("s2") + "')"),
                "0");
    }
  }
}

}  // namespace
}  // namespace pelmora
