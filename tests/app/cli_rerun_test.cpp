// A saved tables-to-tables session runs again and again: Replace empties only its own table, the
// keys between the run's tables do not stand in its way, and views come along.
#include <filesystem>

#include "cli_fixture.h"
#include "db/import_settings.h"

namespace pelmora::test {
namespace {

class CliRerunTest : public CliTest {
protected:
  void SetUp() override {
    CliTest::SetUp();
    // The child sorts before its parent, so the parent's Replace comes after the child is loaded.
    SqliteExec(sqlite,
               "create table p (id integer primary key, n text);"
               "create table c (id integer primary key, p_id integer references p(id) on delete cascade);"
               "create table g (id integer primary key, c_id integer references c(id), note text);"
               "insert into p values (1, 'a'), (2, 'b'); insert into c values (1, 1), (2, 2);"
               "insert into g values (1, 2, 'x');"
               "create view [p names] as select `n` as [name], id from p where id > 0;"
               "create view c_of_a as select c.id from c join [p names] on [p names].id = c.p_id where name = 'a';"
               "create view odd as select group_concat(n) from p;"  // SQLite only: PostgreSQL refuses it
               "create trigger p_stamp after insert on p begin update p set n = upper(n) where id = new.id; end;");
  }
  void TearDown() override {
    std::filesystem::remove(TDBImportSettings::ConfigFileName());
    CliTest::TearDown();
  }

  std::string ForeignKeys() {
    return PgScalar("select coalesce(string_agg(conrelid::regclass::text || ': ' || conname || ' ' || "
                    "pg_get_constraintdef(oid), ' | ' order by conrelid::regclass::text, conname), '') "
                    "from pg_constraint where contype = 'f' and connamespace = '" + schema + "'::regnamespace");
  }
  std::string Rows() {
    return PgScalar("select (select string_agg(id || ':' || n, ',' order by id) from " + schema + ".p) || ' / ' || "
                    "(select string_agg(id || ':' || p_id, ',' order by id) from " + schema + ".c) || ' / ' || "
                    "(select string_agg(id || ':' || c_id, ',' order by id) from " + schema + ".g)");
  }
  TProgramResult Run(const std::string& name, const std::vector<std::string>& more = {}) {
    const std::string session = WriteTablesSession(
        name + ".ula", "c,g,p", "-1;c;To Be Created|-1;g;To Be Created|-1;p;To Be Created", "Replace");
    return RunPelmora(With(With({"session=" + session, "logfile=" + dir.File(name + ".log"),
                                 "summary=" + dir.File(name + ".json")},
                                LogonParams()),
                           more),
                      dir.Path());
  }
};

// Each run leaves the tables, their keys and the views of the first run, with either strategy.
TEST_F(CliRerunTest, ReplaceRunsAgainAndEmptiesOnlyItsOwnTable) {
  TProgramResult r = Run("first");
  std::string log = ReadFileText(dir.File("first.log"));
  ASSERT_EQ(r.ExitCode, 0) << log;
  const std::string keys = ForeignKeys();
  const std::string rows = Rows();
  EXPECT_EQ(rows, "1:a,2:b / 1:1,2:2 / 1:2");
  EXPECT_NE(keys.find("ON DELETE CASCADE"), std::string::npos) << keys;
  for (const char* strategy : {"bulk", "one_by_one", "bulk"}) {
    SCOPED_TRACE(strategy);
    const std::string name = std::string("again_") + strategy;
    r = Run(name, {std::string("write_strategy=") + strategy});
    log = ReadFileText(dir.File(name + ".log"));
    EXPECT_EQ(r.ExitCode, 0) << log;
    EXPECT_EQ(Rows(), rows) << log;
    EXPECT_EQ(ForeignKeys(), keys) << log;
    // The log says which key was set aside and gives the statement that makes it again.
    EXPECT_NE(log.find("set aside for the run, made again at its end: alter table"), std::string::npos) << log;
    const std::string summary = ReadFileText(dir.File(name + ".json"));
    EXPECT_EQ(summary.find("\"Failed"), std::string::npos) << summary;
  }
  // The keys still hold after the runs.
  EXPECT_THROW(PgExec("insert into " + schema + ".c values (9, 99)"), std::exception);
}

// A key from a table the run does not copy: Replace refuses to empty the table through it, and
// the other table keeps its rows.
TEST_F(CliRerunTest, AKeyFromOutsideTheRunIsNeverFollowedIntoItsTable) {
  ASSERT_EQ(Run("first").ExitCode, 0) << ReadFileText(dir.File("first.log"));
  PgExec("create table " + schema + ".outside (id integer primary key, p_id integer references " + schema +
         ".p(id) on delete cascade); insert into " + schema + ".outside values (1, 2)");
  TProgramResult r = Run("again");
  const std::string log = ReadFileText(dir.File("again.log"));
  EXPECT_EQ(r.ExitCode, 5) << log;
  EXPECT_EQ(Count("outside"), "1");
  EXPECT_EQ(Rows(), "1:a,2:b / 1:1,2:2 / 1:2");  // the refused table keeps its rows too
  EXPECT_NE(log.find("Table \"p\" is not replaced: emptying it would delete rows of table \"outside\" through its "
                     "foreign key \"outside_p_id_fkey\" (ON DELETE CASCADE)"),
            std::string::npos)
      << log;
  // An outside table without rows loses nothing: the Replace goes on.
  PgExec("delete from " + schema + ".outside");
  r = Run("empty_outside");
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(dir.File("empty_outside.log"));
}

// A key the rows of a later run break cannot be made again: the run says so and fails the table.
TEST_F(CliRerunTest, AKeyThatCannotBeMadeAgainIsReported) {
  ASSERT_EQ(Run("first").ExitCode, 0) << ReadFileText(dir.File("first.log"));
  SqliteExec(sqlite, "insert into g values (2, 77, 'orphan');");
  TProgramResult r = Run("again");
  const std::string log = ReadFileText(dir.File("again.log"));
  EXPECT_EQ(r.ExitCode, 5) << log;
  EXPECT_EQ(Count("g"), "2");
  EXPECT_NE(log.find("of table \"g\" to table \"c\" could not be made again: alter table"), std::string::npos) << log;
  const std::string summary = ReadFileText(dir.File("again.json"));
  EXPECT_NE(summary.find("could not be made again"), std::string::npos) << summary;
}

TEST_F(CliRerunTest, ViewsComeAlongAndTriggersAreNamed) {
  TProgramResult r = Run("first");
  std::string log = ReadFileText(dir.File("first.log"));
  ASSERT_EQ(r.ExitCode, 0) << log;
  EXPECT_EQ(PgScalar("select string_agg(name || '=' || id, ',' order by id) from " + schema + ".\"p names\""),
            "a=1,b=2");
  EXPECT_EQ(PgScalar("select string_agg(id::text, ',') from " + schema + ".c_of_a"), "1");
  EXPECT_NE(log.find("View \"odd\" left out: PostgreSQL refused it: "), std::string::npos) << log;
  EXPECT_NE(log.find("function group_concat"), std::string::npos) << log;
  EXPECT_NE(log.find("Trigger \"p_stamp\" of table \"p\" is not copied"), std::string::npos) << log;

  // Again: the views are there and stay; the run still succeeds.
  r = Run("again");
  log = ReadFileText(dir.File("again.log"));
  EXPECT_EQ(r.ExitCode, 0) << log;
  EXPECT_NE(log.find("View \"c_of_a\" exists already and is kept as it is."), std::string::npos) << log;

  // config.ini turns views off.
  PgExec("drop schema " + schema + " cascade; create schema " + schema);
  WriteFileText(TDBImportSettings::ConfigFileName(), "[DBImport]\r\nCreateViews=0\r\n");
  r = Run("off");
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(dir.File("off.log"));
  EXPECT_EQ(PgScalar("select count(*) from pg_views where schemaname = '" + schema + "'"), "0");
}

}  // namespace
}  // namespace pelmora::test
