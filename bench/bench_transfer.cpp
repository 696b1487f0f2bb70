// A table-to-table session run end to end: a SQLite table of N rows x 8 columns (default
// 1,000,000) into a PostgreSQL table through the session executor, the converter and the
// database writer. Prints rows per second, this process's CPU time and its peak memory
// (ru_maxrss); run it with two sizes to see that memory stays flat as rows grow.
//
// The PostgreSQL server is taken from PELMORA_TEST_PG* (eval "$(bash scripts/pg_test_server.sh env)").
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/class_init.h"
#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "run/outputer.h"
#include "run/session_executor.h"
#include "session/convert_object_factory.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"

using namespace pelmora;

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Only what a table-to-table session needs of the session object factory.
class TBenchFactory : public TSessionModelFactory {
public:
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) override {
    auto set = std::make_unique<T1ItemSourceSetOptions>(type.SourceType);
    set->SetSourceOptions(std::make_unique<TTableSourceOptions>());
    return set;
  }
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions&) override {
    auto set = std::make_unique<T1ItemDestSetOptions>("Table");
    set->SetDestOptions(std::make_unique<TTableDestOptions>());
    return set;
  }
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions&) override {
    return std::make_unique<T1To1ItemMapOptions>();
  }
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) override {
    return std::make_unique<TConvertSession>(this, std::move(type));
  }
  std::string GetConvertTypeOfExt(const std::string&) override { return "TableToTable"; }
};

}  // namespace

int main(int argc, char** argv) {
  const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (Env("PELMORA_TEST_PGHOST").empty()) {
    std::fprintf(stderr, "Set the PostgreSQL server first: eval \"$(bash scripts/pg_test_server.sh env)\"\n");
    return 2;
  }
  RegisterAllClasses();
  GlobalStore().DateTimeAsText = true;

  const std::string file = (std::filesystem::temp_directory_path() / ("pelmora_bench_transfer_" + std::to_string(::getpid()) + ".db")).string();
  std::filesystem::remove(file);
  TDBObjectFactory source("Sqlite");
  source.GetConnection()->SetDatabase(file);
  source.GetConnection()->SpecificOptions().SetValue("ForceCreateDatabase", "True");
  source.GetConnection()->Connect();
  source.GetConnection()->ExecSQL(
      "create table t(id integer primary key, qty integer, price real, ratio double, name varchar(40), "
      "note text, day date, flag boolean)");
  source.GetConnection()->ExecSQL(
      "insert into t with recursive g(i) as (select 1 union all select i + 1 from g where i < " + std::to_string(rows) +
      ") select i, i * 7 % 1000, i * 0.25, 1.0 / i, 'name ' || i, 'a somewhat longer note text ' || i, "
      "'2024-01-' || printf('%02d', i % 28 + 1), i % 2 from g");

  TDBObjectFactory target("Postgres");
  TUniConnection* pg = target.GetConnection();
  pg->SetServer(Env("PELMORA_TEST_PGHOST"));
  pg->SetPort(std::atoi(Env("PELMORA_TEST_PGPORT", "5432").c_str()));
  pg->SetUsername(Env("PELMORA_TEST_PGUSER"));
  pg->SetPassword(Env("PELMORA_TEST_PGPASSWORD"));
  pg->SetDatabase(Env("PELMORA_TEST_PGDATABASE"));
  pg->Connect();
  const std::string schema = "bench_transfer_" + std::to_string(::getpid());
  pg->ExecSQL("drop schema if exists " + schema + " cascade");
  pg->ExecSQL("create schema " + schema);
  pg->ExecSQL("create table " + schema +
              ".t (id integer primary key, qty integer, price real, ratio double precision, name varchar(40), "
              "note text, day date, flag boolean)");

  TDBConvertObjectFactory sourceConvert(source.GetConnection());
  TDBConvertObjectFactory targetConvert(pg);
  auto& g = GlobalStore();
  g.SourceObjectFactory = &source;
  g.TargetObjectFactory = &target;
  g.SourceConvertObjectFactory = &sourceConvert;
  g.TargetConvertObjectFactory = &targetConvert;

  int code = 0;
  {
    TBenchFactory factory;
    auto session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableToTable"));
    dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable("t");
    auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
    dest.SetSchema(schema);
    dest.SetTable("t");
    dest.SetLoadType("Append");
    dest.Refresh();
    for (const char* f : {"id", "qty", "price", "ratio", "name", "note", "day", "flag"})
      dest.AddField({f, std::string(f) == "day" ? "yyyy-mm-dd" : "", "", false});

    TLogConvertOutputer out(Env("PELMORA_BENCH_LOG"));
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&out);

    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    bool ok = executor.Execute();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    const TConvertStatus& s = executor.Converter().Status();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows: %lld  converted: %d  errors: %d  ok: %s\n", rows, s.ConvertedRows, s.ErrorCount,
                ok ? "yes" : "no");
    std::printf("wall: %.2f s  rows/s: %.0f  process CPU: %.2f s (%.1f us/row)  strategy: row by row\n", seconds,
                s.ConvertedRows / seconds, cpu, cpu * 1e6 / std::max(1, s.ConvertedRows));
    std::printf("peak memory (ru_maxrss): %ld KiB\n", usage.ru_maxrss);
    if (!ok || s.ConvertedRows != rows || s.ErrorCount != 0) code = 1;
  }
  g.SourceObjectFactory = g.TargetObjectFactory = nullptr;
  g.SourceConvertObjectFactory = g.TargetConvertObjectFactory = nullptr;
  pg->ExecSQL("drop schema if exists " + schema + " cascade");
  std::filesystem::remove(file);
  return code;
}
