// Replace runs of the real program: the old rows stay until the new ones are committed, whether
// the program is killed in the middle or another Replace of the same table runs at the same time.
#include <signal.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"

namespace pelmora::test {
namespace {

class CliReplaceTest : public CliTest {
protected:
  void SetUp() override {
    CliTest::SetUp();
    // Small batches, so a killed run has committed batches it must not keep.
    const std::string data = dir.File("xdg");
    std::filesystem::create_directories(data + "/Pelmora");
    WriteFileText(data + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=20\r\n");
    xdgData_ = data;
    target_ = schema + ".items";
    // Every stored row takes a few milliseconds, so a run lasts long enough to be caught in it,
    // and counts itself in a sequence, which other sessions see before any commit.
    PgExec("create table " + target_ + " (id integer primary key, name text);"
           "insert into " + target_ + " values (1, 'old'), (2, 'old'), (3, 'old');"
           "create sequence " + schema + ".stored;"
           "create function " + schema + ".slow() returns trigger language plpgsql as $$ begin "
           "perform nextval('" + schema + ".stored'); perform pg_sleep(0.003); return new; end $$;"
           "create trigger slow before insert on " + target_ + " for each row execute function " + schema + ".slow()");
  }

  // A source file of count rows named name, and a Replace session of it into the items table.
  std::string MakeRun(const std::string& tag, int count) {
    const std::string file = dir.File(tag + ".db");
    std::string sql = "create table items (id integer primary key, name text); begin;";
    for (int i = 1; i <= count; ++i) sql += "insert into items values (" + std::to_string(i) + ", '" + tag + "');";
    sql += "commit;";
    SqliteExec(file, sql);
    return file;
  }
  std::vector<std::string> Args(const std::string& sourceFile, const std::string& tag, const std::string& strategy) {
    const std::string session = WriteTablesSession(tag + ".ula", "items", "-1;items;items");
    std::vector<std::string> args = LogonParams();
    args[0] = "sqlite_database=" + sourceFile;
    args.push_back("session=" + session);
    args.push_back("logfile=" + dir.File(tag + ".log"));
    args.push_back("write_strategy=" + strategy);
    return args;
  }

  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PELMORA_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_DATA_HOME", xdgData_.c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> cargv;
      for (auto& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      execv(cargv[0], cargv.data());
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Contents() {
    return PgScalar("select count(*) || ' ' || string_agg(distinct name, ',') from " + target_);
  }

  std::string xdgData_, target_;
};

TEST_F(CliReplaceTest, AKilledReplaceLeavesTheOldRows) {
  const std::string source = MakeRun("new", 3000);
  for (const std::string strategy : {"bulk", "one_by_one"}) {
    SCOPED_TRACE(strategy);
    const pid_t pid = Start(Args(source, "kill_" + strategy, strategy));
    // Wait until the run has stored several batches of rows, then kill it without warning.
    PgExec("alter sequence " + schema + ".stored restart");
    bool loading = false;
    for (int i = 0; i < 800 && !loading; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      loading = std::stoll(PgScalar("select case when is_called then last_value else 0 end from " + schema +
                                    ".stored")) >= 200;
    }
    ASSERT_TRUE(loading);
    kill(pid, SIGKILL);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    // Read once the server has noticed and rolled back (the read waits for the table's lock).
    EXPECT_EQ(Contents(), "3 old");
  }
}

TEST_F(CliReplaceTest, TwoReplacesAtOnceLeaveOneRunsRows) {
  const std::string a = MakeRun("a", 300), b = MakeRun("b", 200);
  for (const std::string strategy : {"bulk", "one_by_one"}) {
    SCOPED_TRACE(strategy);
    const pid_t first = Start(Args(a, "a_" + strategy, strategy));
    const pid_t second = Start(Args(b, "b_" + strategy, strategy));
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    const std::string contents = Contents();
    EXPECT_TRUE(contents == "300 a" || contents == "200 b") << contents;
  }
}

// A role without the TRUNCATE privilege empties the table with DELETE, which must keep a second
// Replace out as TRUNCATE does: otherwise each run deletes only what was committed before it began,
// and the second adds its rows to the first run's (here refused by the key, so rows are rejected).
TEST_F(CliReplaceTest, TwoReplacesAtOnceWithoutTheTruncatePrivilegeLeaveOneRunsRows) {
  const std::string role = schema + "_loader";
  PgExec("create role " + role + " login password 'loader-pw';"
         "grant usage on schema " + schema + " to " + role + ";"
         "grant select, insert, update, delete on " + target_ + " to " + role + ";"
         "grant usage, update on sequence " + schema + ".stored to " + role + ";");
  const std::string a = MakeRun("a", 300), b = MakeRun("b", 200);
  for (const std::string strategy : {"bulk", "one_by_one"}) {
    SCOPED_TRACE(strategy);
    auto asLoader = [&](std::vector<std::string> args) {
      for (std::string& arg : args) {
        if (arg.rfind("postgres_username=", 0) == 0) arg = "postgres_username=" + role;
        if (arg.rfind("postgres_password=", 0) == 0) arg = "postgres_password=loader-pw";
      }
      return args;
    };
    const pid_t first = Start(asLoader(Args(a, "a_" + strategy, strategy)));
    const pid_t second = Start(asLoader(Args(b, "b_" + strategy, strategy)));
    EXPECT_EQ(Wait(first), 0) << ReadFileText(dir.File("a_" + strategy + ".log"));
    EXPECT_EQ(Wait(second), 0) << ReadFileText(dir.File("b_" + strategy + ".log"));
    const std::string contents = Contents();
    EXPECT_TRUE(contents == "300 a" || contents == "200 b") << contents;
  }
  PgExec("drop owned by " + role + "; drop role " + role + ";");
}

}  // namespace
}  // namespace pelmora::test
