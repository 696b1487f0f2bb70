// Stopping a command-line run by signal: the real program is interrupted in the middle of a long
// table and must end like the Stop button ends a run.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "platform/uni_connection.h"
#include "support/freezable_proxy.h"

namespace pelmora::test {
namespace {

class CliStopTest : public CliTest {
protected:
  static constexpr int kRows = 400000;

  void SetUp() override {
    CliTest::SetUp();
    SqliteExec(sqlite, "create table big (id integer primary key, v text);"
                       "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                           std::to_string(kRows) + ") insert into big select x, 'value ' || x from c;");
  }

  // Starts the copy of "big" with a write strategy (with a second session after it when workspace
  // is set), waits until rows arrive in the target, sends sig and waits for the end. Batches are
  // small, so a stop lands between batches well before the end.
  TProgramResult InterruptCopy(int sig, const std::string& log, const std::string& strategy, bool workspace = false) {
    const std::string session = WriteTablesSession("big.ula", "big", "-1;big;To Be Created", "Append");
    std::string runWhat = "session=" + session;
    if (workspace) {
      const std::string list = dir.File("list.txt");
      WriteFileText(list, session + "\n" + WriteTablesSession("after.ula", "orders", "-1;orders;after") + "\n");
      runWhat = "workspace=" + list;
    }
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data + "/Pelmora");
    WriteFileText(data + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=2000\r\n");
    TStartedProgram run =
        StartPelmora(With({runWhat, "logfile=" + log, "write_strategy=" + strategy}, LogonParams()), dir.Path(), false,
                     PELMORA_EXE, {"XDG_DATA_HOME=" + data});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (TableExists("big") && std::stoll(Count("big")) > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(run.Pid, sig);
    return WaitPelmora(run);
  }

  // The rows the log's interruption line names, -1 without such a line.
  static long long InterruptedRows(const std::vector<std::string>& lines, const std::string& signalName) {
    const std::string head = "[error]\tRun interrupted by " + signalName + " after ";
    const std::string tail = " rows; the rows written until then are committed.";
    for (const std::string& line : lines)
      if (line.rfind(head, 0) == 0 && line.size() > head.size() + tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        return std::stoll(line.substr(head.size(), line.size() - head.size() - tail.size()));
    return -1;
  }
};

TEST_F(CliStopTest, SigintStopsBetweenRowsKeepsThePrefixAndExits130) {
  const std::string log = dir.File("int.log");
  TProgramResult r = InterruptCopy(SIGINT, log, "bulk");
  EXPECT_EQ(r.ExitCode, 130) << ReadFileText(log);
  const long long rows = InterruptedRows(LogLines(log), "SIGINT");
  ASSERT_GT(rows, 0) << ReadFileText(log);
  EXPECT_LT(rows, kRows);
  // What was written is committed and is exactly the rows counted: the first rows of the source.
  EXPECT_EQ(Count("big"), std::to_string(rows));
  EXPECT_EQ(PgScalar("select max(id) from " + schema + ".big"), std::to_string(rows));
  // The interruption is an error a scheduler must hear of, with the table that stopped short.
  EXPECT_NE(r.Err.find("error: Run interrupted by SIGINT after " + std::to_string(rows) + " rows"), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find(": big: Partly"), std::string::npos) << r.Err;
}

TEST_F(CliStopTest, SigtermAndSighupExit143AndStartNothingMore) {
  struct Case {
    int sig;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgExec("drop table if exists " + schema + ".big;");
    // A workspace of the long copy and a second session: the second must not start.
    const std::string log = dir.File(std::string(c.name) + ".log");
    TProgramResult r = InterruptCopy(c.sig, log, "one_by_one", true);
    EXPECT_EQ(r.ExitCode, 143) << ReadFileText(log);
    const long long rows = InterruptedRows(LogLines(log), c.name);
    ASSERT_GT(rows, 0) << ReadFileText(log);
    EXPECT_EQ(Count("big"), std::to_string(rows));
    EXPECT_FALSE(TableExists("after"));
  }
}

// Every row is in the table already, so every batch is refused and searched for the rows it
// refuses; a SIGINT in the middle of that search ends it there, not once the batch is through.
TEST_F(CliStopTest, SigintEndsTheSearchOfARefusedBatch) {
  PgExec("create table " + schema + ".big (id integer primary key, v text); insert into " + schema +
         ".big select x, 'old' from generate_series(1, " + std::to_string(kRows) + ") x");
  const std::string data = dir.File("data"), docs = dir.File("docs");
  std::filesystem::create_directories(data + "/Pelmora");
  WriteFileText(data + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=20000\r\n");
  const std::string session = WriteTablesSession("big.ula", "big", "-1;big;big", "Append");
  const std::string log = dir.File("refused.log");
  TStartedProgram run = StartPelmora(With({"session=" + session, "logfile=" + log, "write_strategy=bulk"}, LogonParams()),
                                     dir.Path(), false, PELMORA_EXE,
                                     {"XDG_DATA_HOME=" + data, "XDG_DOCUMENTS_DIR=" + docs});
  // The first rows refused are in the rejected-rows file: the search is under way.
  auto rejected = [&] {
    std::string text;
    if (std::filesystem::exists(docs + "/Pelmora"))
      for (const auto& entry : std::filesystem::directory_iterator(docs + "/Pelmora"))
        if (entry.path().filename().string().rfind("big_bad", 0) == 0) text += ReadFileText(entry.path().string());
    return static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && rejected() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(run.Pid, SIGINT);
  TProgramResult r = WaitPelmora(run);
  EXPECT_EQ(r.ExitCode, 130) << ReadFileText(log);
  EXPECT_EQ(InterruptedRows(LogLines(log), "SIGINT"), 0) << ReadFileText(log);
  // Stopped inside the first batch, with its rows refused so far in the file, and nothing written.
  const long long refused = rejected();
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 20000);
  EXPECT_EQ(PgScalar("select count(*) from " + schema + ".big where v = 'old'"), std::to_string(kRows));
  EXPECT_EQ(Count("big"), std::to_string(kRows));
}

// Whether the program has ended within seconds, without reaping it (WaitPelmora does that).
bool EndsWithin(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A run that waits for another session's lock is stopped by SIGINT all the same: the statement it
// waits in is cancelled, and the run ends with the stop's code, keeping exactly the rows it had
// committed. Another session takes the lock in the middle of an Append (the next statement waits),
// and before a Replace begins (emptying the table waits; the old rows stay).
TEST_F(CliStopTest, SigintEndsAWaitForAnotherSessionsLock) {
  const std::string data = dir.File("data");
  std::filesystem::create_directories(data + "/Pelmora");
  WriteFileText(data + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=2000\r\n");
  const std::string table = schema + ".big";
  for (const std::string mode : {"Append", "Replace"}) {
    for (const std::string strategy : {"bulk", "one_by_one"}) {
      SCOPED_TRACE(mode + " " + strategy);
      PgExec("drop table if exists " + table + ";");
      if (mode == "Replace") PgExec("create table " + table + " (id bigint, v text); insert into " + table + " values (0, 'old');");
      const std::string session = WriteTablesSession("lock.ula", "big", "-1;big;" + std::string(mode == "Append" ? "To Be Created" : "big"), mode);
      const std::string log = dir.File("lock_" + mode + "_" + strategy + ".log");
      TUniConnection holder;
      holder.SetProviderName("PostgreSQL");
      SetPgLogon(holder);
      holder.Connect();
      if (mode == "Replace") {
        holder.StartTransaction();
        holder.ExecSQL("lock table " + table + " in access exclusive mode");
      }
      TStartedProgram run = StartPelmora(With({"session=" + session, "logfile=" + log, "write_strategy=" + strategy}, LogonParams()),
                                         dir.Path(), false, PELMORA_EXE, {"XDG_DATA_HOME=" + data});
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      if (mode == "Append") {
        while (std::chrono::steady_clock::now() < deadline && !(TableExists("big") && std::stoll(Count("big")) > 0))
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        holder.StartTransaction();
        holder.ExecSQL("lock table " + table + " in access exclusive mode");
      }
      // The run's statement waits for the lock.
      bool waiting = false;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!waiting && std::chrono::steady_clock::now() < deadline) {
        waiting = PgScalar("select count(*) from pg_stat_activity where application_name = 'Pelmora' and "
                           "wait_event_type = 'Lock' and query like '%" + schema + "%'") != "0";
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_TRUE(waiting);
      kill(run.Pid, SIGINT);
      const bool ended = EndsWithin(run.Pid, 30);
      holder.Rollback();  // a run the stop did not end goes on from here
      TProgramResult r = WaitPelmora(run);
      EXPECT_TRUE(ended) << "the run went on waiting for the lock";
      EXPECT_EQ(r.ExitCode, 130) << ReadFileText(log);
      const long long rows = InterruptedRows(LogLines(log), "SIGINT");
      if (mode == "Append") {
        ASSERT_GT(rows, 0) << ReadFileText(log);
        EXPECT_EQ(Count("big"), std::to_string(rows));
        EXPECT_EQ(PgScalar("select max(id) from " + table), std::to_string(rows));
      } else {
        EXPECT_EQ(rows, 0) << ReadFileText(log);
        EXPECT_EQ(PgScalar("select string_agg(v, ',') from " + table), "old");
      }
    }
  }
}

// A server that stops answering in the middle of a run (a proxy in front of the test server stops
// moving bytes, as a stopped server process does) ends the run with the reason, not a hang.
TEST_F(CliStopTest, StoppedServerEndsTheRunWithItsReason) {
  TFreezableProxy proxy(PgConfig().host, std::stoi(PgConfig().port));
  const std::string data = dir.File("data");
  std::filesystem::create_directories(data + "/Pelmora");
  WriteFileText(data + "/Pelmora/config.ini",
                "[PostgreSQL]\r\nServerTimeout=3\r\nStatementTimeout=1\r\n[DBImport]\r\nBulkBatchRows=2000\r\n");
  std::vector<std::string> params = LogonParams();
  for (std::string& p : params)
    if (p.rfind("postgres_port=", 0) == 0) p = "postgres_port=" + std::to_string(proxy.Port());
  const std::string session = WriteTablesSession("big.ula", "big", "-1;big;To Be Created", "Append");
  const std::string log = dir.File("frozen.log");
  const auto start = std::chrono::steady_clock::now();
  TStartedProgram run =
      StartPelmora(With({"session=" + session, "logfile=" + log}, params), dir.Path(), false, PELMORA_EXE,
                   {"XDG_DATA_HOME=" + data});
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    if (TableExists("big") && std::stoll(Count("big")) > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  proxy.Freeze();
  TProgramResult r = WaitPelmora(run);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
  EXPECT_NE(r.ExitCode, 0);
  EXPECT_NE(ReadFileText(log).find("The PostgreSQL server did not answer within 4 seconds"), std::string::npos)
      << ReadFileText(log);
  EXPECT_LT(std::stoll(Count("big")), kRows);
}

}  // namespace
}  // namespace pelmora::test
