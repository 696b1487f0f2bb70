// Peak memory of a run that copies one row holding one big value (default 50 MB), a text or a blob,
// from SQLite into PostgreSQL: the real pelmora program is run once per value kind and write
// strategy, and its peak resident size (wait4's ru_maxrss) is compared with a run of the same row
// holding one byte. The figure that matters is (peak - baseline) / value size: how many copies of
// the value the run holds at once. Each run's value is checked to have arrived whole.
//
//   bench_big_value [MB] [path of pelmora]     (default 50, and the pelmora beside the bench folder)
// The PostgreSQL server is taken from PELMORA_TEST_PG* (eval "$(bash scripts/pg_test_server.sh env)").
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/uni_connection.h"
#include "platform/uni_query.h"

using namespace pelmora;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Runs the program and returns its peak resident size in kB (-1 when it failed).
long RunPeakKb(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run failed (status %d)\n", status);
    return -1;
  }
  return usage.ru_maxrss;
}

void Sqlite(const std::string& file, const std::string& sql) {
  TUniConnection c;
  c.SetProviderName("SQLite");
  c.SetDatabase(file);
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  c.ExecSQL(sql);
}

}  // namespace

int main(int argc, char** argv) {
  const long mb = argc > 1 ? std::atol(argv[1]) : 50;
  const std::string exe =
      argc > 2 ? argv[2] : (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "pelmora").string();
  const std::string dir = std::filesystem::temp_directory_path() / ("pelmora-bigvalue-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string schema = "bench_big_" + std::to_string(getpid());

  TUniConnection pg;
  pg.SetProviderName("PostgreSQL");
  pg.SetServer(Env("PELMORA_TEST_PGHOST"));
  pg.SetPort(std::atoi(Env("PELMORA_TEST_PGPORT").c_str()));
  pg.SetDatabase(Env("PELMORA_TEST_PGDATABASE"));
  pg.SetUsername(Env("PELMORA_TEST_PGUSER"));
  pg.SetPassword(Env("PELMORA_TEST_PGPASSWORD"));
  pg.Connect();
  pg.ExecSQL("drop schema if exists " + schema + " cascade");
  pg.ExecSQL("create schema " + schema);
  // Whatever the outcome, nothing of the bench stays behind.
  auto finish = [&](int code) {
    pg.ExecSQL("drop schema if exists " + schema + " cascade");
    std::filesystem::remove_all(dir);
    return code;
  };

  std::printf("value %ld MB, program %s\n", mb, exe.c_str());
  std::printf("%-6s %-12s %12s %12s %14s\n", "value", "strategy", "baseline MB", "peak MB", "copies held");
  const long bytes = mb * 1024 * 1024;
  for (const bool blob : {false, true})
  for (const char* strategy : {"one_by_one", "bulk"}) {
    long kb[2] = {0, 0};
    for (int big = 0; big < 2; ++big) {
      const std::string db = dir + "/src" + std::to_string(big) + ".db";
      std::filesystem::remove(db);
      // The blob holds every byte value (0x00 and 0xFF, bytes that need escaping in text forms).
      Sqlite(db, std::string("create table big (id integer primary key, v ") + (blob ? "blob" : "text") + ")");
      const std::string value = blob  ? "randomblob(" + std::to_string(big ? bytes : 1) + ")"
                                : big ? "replace(hex(zeroblob(" + std::to_string(bytes / 2) + ")), '0', 'x')"
                                      : "'x'";
      Sqlite(db, "insert into big values (1, " + value + ")");
      // Made afresh by each run, with the column type of this value's kind.
      pg.ExecSQL("drop table if exists " + schema + ".big");
      const std::string session = dir + "/big.ula";
      std::ofstream(session, std::ios::binary)
          << "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=TableSet\r\nDestType=TableSet\r\n"
             "SourceSchema=main\r\nSelectedItems=big\r\nDestSchema="
          << schema << "\r\nLoadType=Replace\r\nTableMaps=-1;big;To Be Created\r\nErrorsToAllow=0\r\n";
      kb[big] = RunPeakKb({exe, "session=" + session, "write_strategy=" + std::string(strategy),
                           "sqlite_database=" + db, "postgres_server=" + Env("PELMORA_TEST_PGHOST"),
                           "postgres_port=" + Env("PELMORA_TEST_PGPORT"),
                           "postgres_database=" + Env("PELMORA_TEST_PGDATABASE"),
                           "postgres_username=" + Env("PELMORA_TEST_PGUSER"),
                           "postgres_password=" + Env("PELMORA_TEST_PGPASSWORD")});
      if (kb[big] < 0) return finish(1);
      TUniQuery q(&pg);
      q.SetSQL("select octet_length(v) from " + schema + ".big");
      q.Open();
      const long expected = big ? bytes : 1;
      if (q.Eof() || q.Fields(0).AsLargeInt() != expected) {
        std::fprintf(stderr, "the value did not arrive whole (%s, %s)\n", blob ? "blob" : "text", strategy);
        return finish(1);
      }
    }
    std::printf("%-6s %-12s %12.1f %12.1f %14.2f\n", blob ? "blob" : "text", strategy, kb[0] / 1024.0,
                kb[1] / 1024.0, (kb[1] - kb[0]) / 1024.0 / double(mb));
  }
  return finish(0);
}
