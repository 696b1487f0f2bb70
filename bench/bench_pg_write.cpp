// Writes 200,000 rows of 8 columns into PostgreSQL through the destination options and the database
// writer, as a run does, and prints rows per second. The second argument names the write strategy
// (one_by_one, the default here, or bulk).
// Needs the PELMORA_TEST_PG* variables of scripts/pg_test_server.sh (or PGHOST... fallbacks).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/db_class_init.h"
#include "db/object_factory.h"
#include "parse/parse_class_init.h"
#include "platform/uni_connection.h"
#include "session/dest_options.h"
#include "write/data_writer.h"
#include "write/db_writer.h"
#include "write/write_class_init.h"

using namespace pelmora;

namespace {

// Measures how fast rows reach PostgreSQL through the same destination options and data writer a
// transfer uses. It registers the SQLite and PostgreSQL classes, connects through a Postgres
// object factory and creates an 8-column table named after the process id. It sets up Append table
// options with one field per column, where only "created" gets a date format, then gets the writer
// from those options. Each row goes through BeginRow, eight SetValue calls and WriteRow, all
// between BeginWrite and EndWrite. A failing row is counted and skipped, and any failure makes the
// exit code 1.
std::string Env(const char* name, const char* fallback, const char* def) {
  if (const char* v = std::getenv(name)) return v;
  if (const char* v = std::getenv(fallback)) return v;
  return def;
}

}  // namespace

int main(int argc, char** argv) {
  // A first argument that is not a number gives 0 rows: the loop writes nothing and the printed
  // rate is 0.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string strategy = argc > 2 ? argv[2] : "one_by_one";
  SetWriteStrategyOverride(strategy);
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  RegisterSqliteConvertParseClasses();
  RegisterPostgresConvertParseClasses();
  RegisterWriteClasses();

  TDBObjectFactory factory("Postgres");
  TUniConnection* c = factory.GetConnection();
  c->SetServer(Env("PELMORA_TEST_PGHOST", "PGHOST", "127.0.0.1"));
  // std::stoi throws on a port that is not a number, which ends the program before it connects.
  c->SetPort(std::stoi(Env("PELMORA_TEST_PGPORT", "PGPORT", "5432")));
  c->SetUsername(Env("PELMORA_TEST_PGUSER", "PGUSER", "postgres"));
  c->SetPassword(Env("PELMORA_TEST_PGPASSWORD", "PGPASSWORD", ""));
  c->SetDatabase(Env("PELMORA_TEST_PGDATABASE", "PGDATABASE", "postgres"));
  c->Connect();

  // The process id in the name keeps two runs at once from dropping each other's table.
  const std::string table = "bench_pg_write_" + std::to_string(::getpid());
  c->ExecSQL("drop table if exists public." + table);
  c->ExecSQL("create table public." + table +
             " (id integer, name text, amount numeric(12,2), big bigint, ratio double precision, flag boolean, "
             "created timestamp, note text)");

  TTableDestOptions dest;
  dest.SetTargetFactory(&factory);
  dest.SetSchema("public");
  dest.SetTable(table);
  dest.SetLoadType("Append");
  dest.Refresh();
  for (const char* f : {"id", "name", "amount", "big", "ratio", "flag", "created", "note"})
    dest.AddField({f, std::string(f) == "created" ? "yyyy-mm-dd hh24:mi:ss" : "", "", false});
  dest.PrepareConvert();
  TDataWriter* writer = dest.GetDataWriter();

  const auto start = std::chrono::steady_clock::now();
  writer->BeginWrite();
  int failed = 0;
  for (int i = 0; i < rows; ++i) {
    try {
      writer->BeginRow();
      writer->SetValue(0, std::to_string(i));
      writer->SetValue(1, "name " + std::to_string(i));
      writer->SetValue(2, std::to_string(i % 100000) + ".25");
      // 9007199254740993 is 2^53 + 1, so every id gives a bigint beyond the integers a double
      // holds exactly.
      writer->SetValue(3, std::to_string(9007199254740993LL + i));
      writer->SetValue(4, "0.125");
      writer->SetValue(5, i % 2 ? "true" : "false");
      writer->SetValue(6, "2024-03-31 02:30:00");
      writer->SetValue(7, "", i % 3 == 0);
      writer->WriteRow();
    } catch (const std::exception& e) {
      if (++failed <= 3) std::fprintf(stderr, "row %d: %s\n", i, e.what());
    }
  }
  writer->EndWrite();
  // The time includes EndWrite, so rows a strategy still holds at the end are counted when they
  // are sent.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  c->ExecSQL("drop table if exists public." + table);
  std::printf("bench_pg_write: %d rows x 8 columns (%s) in %.2f s = %.0f rows/s (%d failed)\n", rows, strategy.c_str(), seconds,
              rows / seconds, failed);
  return failed ? 1 : 0;
}
