#pragma once
// Runs the real pelmora program as a process against a SQLite file in a temporary folder and the
// private PostgreSQL server, each test in a schema of its own.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "support/test_support.h"

namespace pelmora::test {

struct TProgramResult {
  int ExitCode = -1;
  std::string Out, Err;
};

// A pelmora process started by StartPelmora and not yet waited for.
struct TStartedProgram {
  pid_t Pid = -1;
  int Terminal = -1;  // the pseudo-terminal's master side, or -1
  std::string OutFile, ErrFile;
};

// Starts pelmora with args in folder cwd; standard output and error are files (or, with onTerminal,
// one pseudo-terminal that receives both). env holds "NAME=value" entries added to the environment.
inline TStartedProgram StartPelmora(const std::vector<std::string>& args, const std::string& cwd,
                                    bool onTerminal = false, const std::string& program = PELMORA_EXE,
                                    const std::vector<std::string>& env = {}) {
  TStartedProgram started;
  started.OutFile = cwd + "/.stdout";
  started.ErrFile = cwd + "/.stderr";
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  pid_t pid = onTerminal ? forkpty(&started.Terminal, nullptr, nullptr, nullptr) : fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!onTerminal) {
      int out = open(started.OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(started.ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  started.Pid = pid;
  return started;
}

// Waits for a started program; a program ended by a signal gives 128 + the signal as its code.
inline TProgramResult WaitPelmora(const TStartedProgram& started) {
  TProgramResult result;
  if (started.Terminal >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(started.Terminal, buf, sizeof buf)) > 0) result.Err.append(buf, size_t(n));
    close(started.Terminal);
  }
  int status = 0;
  waitpid(started.Pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (started.Terminal < 0) {
    result.Out = ReadFileText(started.OutFile);
    result.Err = ReadFileText(started.ErrFile);
  }
  return result;
}

inline TProgramResult RunPelmora(const std::vector<std::string>& args, const std::string& cwd,
                                 bool onTerminal = false, const std::string& program = PELMORA_EXE,
                                 const std::vector<std::string>& env = {}) {
  return WaitPelmora(StartPelmora(args, cwd, onTerminal, program, env));
}

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    schema = "cli_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema + ";");
    sqlite = dir.File("shop.db");
    SqliteExec(sqlite,
               "create table customers (id integer primary key, name text not null, joined text);"
               "insert into customers values (1, 'Ann', '2021-03-04'), (2, 'Björn \"B\"', NULL),"
               " (3, '', '2022-12-31');"
               "create table orders (id integer primary key, customer_id integer, amount numeric);"
               "insert into orders values (10, 1, 9.5), (11, 2, 100);");
  }
  void TearDown() override { PgExec("drop schema if exists " + schema + " cascade;"); }

  // The logon parameters of both databases.
  std::vector<std::string> LogonParams(const std::string& pgPassword = "") const {
    const PgTestConfig& pg = PgConfig();
    return {"sqlite_database=" + sqlite,
            "postgres_server=" + pg.host,
            "postgres_port=" + pg.port,
            "postgres_database=" + pg.database,
            "postgres_username=" + pg.user,
            "postgres_password=" + (pgPassword.empty() ? pg.password : pgPassword)};
  }

  // A tables-to-tables session file copying the tables into this test's schema.
  std::string WriteTablesSession(const std::string& name, const std::string& tables,
                                 const std::string& tableMaps, const std::string& loadType = "Replace",
                                 const std::string& extra = "") {
    const std::string file = dir.File(name);
    WriteFileText(file, "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
                        "SourceSchema=main\r\nSelectedItems=" +
                            tables + "\r\nDestSchema=" + schema + "\r\nLoadType=" + loadType +
                            "\r\nTableMaps=" + tableMaps + "\r\nErrorsToAllow=0\r\n" + extra);
    return file;
  }
  std::string WriteCopyAllSession(const std::string& name) {
    return WriteTablesSession(name, "customers,orders", "-1;customers;To Be Created|-1;orders;To Be Created");
  }

  std::vector<std::string> With(std::vector<std::string> params, const std::vector<std::string>& more) const {
    params.insert(params.end(), more.begin(), more.end());
    return params;
  }

  std::string Count(const std::string& table) { return PgScalar("select count(*) from " + schema + "." + table); }
  bool TableExists(const std::string& table) {
    return PgScalar("select count(*) from pg_tables where schemaname = '" + schema + "' and tablename = '" + table +
                    "'") == "1";
  }

  // The log's lines without their timestamps.
  static std::vector<std::string> LogLines(const std::string& logFile) {
    std::vector<std::string> lines;
    for (std::string line : SplitString(ReadFileText(logFile), "\r\n")) {
      if (line.size() > 26 && line[0] == '[') line = line.substr(26);
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }

  TempDir dir;
  std::string schema, sqlite;
};

}  // namespace pelmora::test
