// Table-to-table transfers of one SQLite table of N rows x 7 columns (default 1,000,000) into
// PostgreSQL, each in a process of its own so that its peak memory (ru_maxrss from wait4) is its
// own: Pelmora with the bulk strategy, Pelmora row by row (on N/50 rows), a plain libpq COPY of the
// same rows read with the SQLite API, and pgloader when it is installed; then Update and Upsert with
// both strategies (bulk on N/10 rows, row by row on N/100), and an Append of N/50 rows all refused
// (their keys in the table already) with both strategies. Prints seconds, rows per second, time
// ratios and peak memory. Each figure is the median of PELMORA_BENCH_REPEAT runs (default 3), each
// started on a settled server (see Settle).
//
// The PostgreSQL server is taken from PELMORA_TEST_PG* (eval "$(bash scripts/pg_test_server.sh env)").
#include <sqlite3.h>
#include <libpq-fe.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/class_init.h"
#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "run/outputer.h"
#include "run/session_executor.h"
#include "session/convert_object_factory.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"
#include "write/db_writer.h"

using namespace pelmora;

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

const char* kColumns[] = {"id", "qty", "price", "name", "note", "day", "flag"};
const char* kPgTable =
    " (id integer primary key, qty integer, price numeric(12,2), name varchar(40), note text, day date, flag boolean)";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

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

void ConnectTarget(TUniConnection* pg) {
  pg->SetServer(Env("PELMORA_TEST_PGHOST"));
  pg->SetPort(std::atoi(Env("PELMORA_TEST_PGPORT", "5432").c_str()));
  pg->SetUsername(Env("PELMORA_TEST_PGUSER"));
  pg->SetPassword(Env("PELMORA_TEST_PGPASSWORD"));
  pg->SetDatabase(Env("PELMORA_TEST_PGDATABASE"));
  pg->Connect();
}

std::string PgConnInfo() {
  return "host=" + Env("PELMORA_TEST_PGHOST") + " port=" + Env("PELMORA_TEST_PGPORT", "5432") +
         " user=" + Env("PELMORA_TEST_PGUSER") + " password=" + Env("PELMORA_TEST_PGPASSWORD") +
         " dbname=" + Env("PELMORA_TEST_PGDATABASE");
}

// Child: one session run. Prints "seconds converted errors".
int RunPelmora(const std::string& strategy, const std::string& mode, const std::string& file,
               const std::string& sourceTable, const std::string& schema) {
  RegisterAllClasses();
  GlobalStore().DateTimeAsText = true;
  SetWriteStrategyOverride(strategy);
  TDBObjectFactory source("Sqlite");
  source.GetConnection()->SetDatabase(file);
  source.GetConnection()->Connect();
  TDBObjectFactory target("Postgres");
  ConnectTarget(target.GetConnection());
  TDBConvertObjectFactory sourceConvert(source.GetConnection());
  TDBConvertObjectFactory targetConvert(target.GetConnection());
  auto& g = GlobalStore();
  g.SourceObjectFactory = &source;
  g.TargetObjectFactory = &target;
  g.SourceConvertObjectFactory = &sourceConvert;
  g.TargetConvertObjectFactory = &targetConvert;

  TBenchFactory factory;
  auto session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableToTable"));
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(sourceTable);
  auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
  dest.SetSchema(schema);
  dest.SetTable("t");
  dest.SetLoadType(mode);
  dest.SetUpdateKey("id");
  dest.Refresh();
  // The day column with its date format, as a wizard sets it, unless PELMORA_BENCH_NO_DATE_FORMAT
  // leaves it to the server's own reading.
  const bool dateFormat = Env("PELMORA_BENCH_NO_DATE_FORMAT").empty();
  for (const char* f : kColumns)
    dest.AddField({f, std::string(f) == "day" && dateFormat ? "yyyy-mm-dd" : "", "", false});

  TLogConvertOutputer out(Env("PELMORA_BENCH_LOG"));
  TConvertSessionExecutor executor;
  executor.SetSession(session.get());
  executor.SetOutputer(&out);
  const double start = Now();
  const bool ok = executor.Execute();
  const double seconds = Now() - start;
  const TConvertStatus& s = executor.Converter().Status();
  std::printf("%.3f %d %d\n", seconds, ok ? s.ConvertedRows : -1, s.ErrorCount);
  g.SourceObjectFactory = g.TargetObjectFactory = nullptr;
  g.SourceConvertObjectFactory = g.TargetConvertObjectFactory = nullptr;
  return ok ? 0 : 1;
}

// Child: the rows read with the SQLite API and sent by one COPY in text format.
int RunPlainCopy(const std::string& file, const std::string& schema) {
  const double start = Now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  PGconn* conn = PQconnectdb(PgConnInfo().c_str());
  if (PQstatus(conn) != CONNECTION_OK) return 1;
  PGresult* r = PQexec(conn, ("copy " + schema + ".t from stdin").c_str());
  if (PQresultStatus(r) != PGRES_COPY_IN) return 1;
  PQclear(r);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "select id, qty, price, name, note, day, flag from t", -1, &stmt, nullptr);
  std::string buffer;
  long long rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < 7; ++c) {
      if (c) buffer += '\t';
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
        buffer += "\\N";
        continue;
      }
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      buffer += text;  // the generated values hold no character COPY would need escaped
    }
    buffer += '\n';
    ++rows;
    if (buffer.size() > 65536) {
      PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size()));
      buffer.clear();
    }
  }
  PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size()));
  PQputCopyEnd(conn, nullptr);
  r = PQgetResult(conn);
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  PQfinish(conn);
  std::printf("%.3f %lld 0\n", Now() - start, ok ? rows : -1);
  return ok ? 0 : 1;
}

struct TMeasure {
  bool Ok = false;
  double Seconds = 0;
  long long Rows = 0;
  long MaxRssKiB = 0;
};

// Runs argv as a child; its standard output's first line is "seconds rows errors" unless timed
// from outside (then the wall time from here). refused: every row is to be refused, and the rows
// measured are the refused ones.
TMeasure RunChild(const std::vector<std::string>& args, bool timedHere = false, long long rows = 0,
                  bool refused = false) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    if (timedHere) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  TMeasure m;
  m.MaxRssKiB = usage.ru_maxrss;
  m.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (timedHere) {
    m.Seconds = Now() - start;
    m.Rows = rows;
    return m;
  }
  int errors = 0;
  if (std::sscanf(out.c_str(), "%lf %lld %d", &m.Seconds, &m.Rows, &errors) != 3) m.Ok = false;
  if (refused) {
    // The run counts as failed partly (exit code aside): all rows refused, none written.
    m.Ok = m.Rows == 0 && errors > 0;
    m.Rows = errors;
  } else if (errors != 0) {
    m.Ok = false;
  }
  return m;
}

bool HasProgram(const std::string& name) {
  for (const auto& dir : SplitString(Env("PATH"), ":"))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

void Print(const char* label, const TMeasure& m, double reference, const char* referenceName) {
  if (!m.Ok) {
    std::printf("%-34s FAILED\n", label);
    return;
  }
  std::printf("%-34s %9lld rows %8.2f s %10.0f rows/s  peak %7.1f MiB", label, m.Rows, m.Seconds, m.Rows / m.Seconds,
              m.MaxRssKiB / 1024.0);
  if (reference > 0) std::printf("  %.2fx %s", (m.Seconds / m.Rows) / reference, referenceName);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0 && argc == 7) return RunPelmora(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if (argc > 1 && std::strcmp(argv[1], "--copy") == 0 && argc == 4) return RunPlainCopy(argv[2], argv[3]);

  const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (Env("PELMORA_TEST_PGHOST").empty()) {
    std::fprintf(stderr, "Set the PostgreSQL server first: eval \"$(bash scripts/pg_test_server.sh env)\"\n");
    return 2;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("pelmora_bench_transfer_" + std::to_string(::getpid()) + ".db")).string();
  std::filesystem::remove(file);
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    auto make = [&](const std::string& table, long long count, int salt) {
      const std::string sql =
          "create table " + table +
          " (id integer primary key, qty integer, price real, name varchar(40), note text, day date, flag boolean);"
          "insert into " + table + " with recursive g(i) as (select 1 union all select i + 1 from g where i < " +
          std::to_string(count) + ") select i, (i * 7 + " + std::to_string(salt) +
          ") % 1000, i * 0.25, 'name ' || i, 'a somewhat longer note text ' || i, '2024-01-' || printf('%02d', i % 28 + 1), "
          "i % 2 from g";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    };
    make("t", rows, 0);
    make("small", std::max(1LL, rows / 50), 0);
    make("upd", std::max(1LL, rows / 10), 3);
    make("upd_small", std::max(1LL, rows / 100), 5);
    sqlite3_close(db);
  }

  TUniConnection pg;
  pg.SetProviderName("PostgreSQL");
  ConnectTarget(&pg);
  const std::string schema = "bench_transfer_" + std::to_string(::getpid());
  pg.ExecSQL("drop schema if exists " + schema + " cascade");
  pg.ExecSQL("create schema " + schema);
  pg.ExecSQL(std::string("create table ") + schema + ".t" + kPgTable);
  auto reset = [&] { pg.ExecSQL("truncate " + schema + ".t"); };
  auto count = [&] {
    TUniQuery q(&pg);
    q.SetSQL("select count(*) from " + schema + ".t");
    q.Open();
    return q.Fields(0).AsLargeInt();
  };

  // No run pays for the one before it: the autovacuum of rows just loaded or updated, or a
  // checkpoint falling due, would otherwise land in the next run's time. (CHECKPOINT needs a
  // privileged role; without it the run starts without one.)
  auto settle = [&] {
    pg.ExecSQL("vacuum analyze " + schema + ".t");
    try {
      pg.ExecSQL("checkpoint");
    } catch (const std::exception&) {
    }
  };
  const int repeats = std::max(1, std::atoi(Env("PELMORA_BENCH_REPEAT", "3").c_str()));
  // The run of median time; the peak memory is the largest of all runs.
  auto median = [&](const std::function<TMeasure()>& run) {
    std::vector<TMeasure> runs;
    for (int i = 0; i < repeats; ++i) runs.push_back(run());
    long peak = 0;
    for (const TMeasure& m : runs) {
      if (!m.Ok) return m;
      peak = std::max(peak, m.MaxRssKiB);
    }
    std::sort(runs.begin(), runs.end(), [](const TMeasure& a, const TMeasure& b) { return a.Seconds < b.Seconds; });
    TMeasure m = runs[runs.size() / 2];
    m.MaxRssKiB = peak;
    return m;
  };
  auto append = [&](const std::vector<std::string>& args) {
    return median([&] {
      reset();
      settle();
      return RunChild(args);
    });
  };
  auto update = [&](const std::vector<std::string>& args) {
    return median([&] {
      settle();
      return RunChild(args);
    });
  };

  std::printf("%lld rows x 7 columns, SQLite file -> PostgreSQL %s, median of %d runs\n\n", rows,
              pg.ServerVersion().c_str(), repeats);
  const TMeasure copy = append({self, "--copy", file, schema});
  const TMeasure bulk = append({self, "--run", "bulk", "Append", file, "t", schema});
  const long long loaded = count();
  const TMeasure oneByOne = append({self, "--run", "one_by_one", "Append", file, "small", schema});
  std::optional<TMeasure> loader;
  if (HasProgram("pgloader")) {
    // Data only, into the existing table (the target schema's name given by a rename).
    const std::string target = "postgresql://" + Env("PELMORA_TEST_PGUSER") + ":" + Env("PELMORA_TEST_PGPASSWORD") +
                               "@" + Env("PELMORA_TEST_PGHOST") + ":" + Env("PELMORA_TEST_PGPORT", "5432") + "/" +
                               Env("PELMORA_TEST_PGDATABASE");
    const std::string commands = file + ".load";
    FILE* f = std::fopen(commands.c_str(), "w");
    std::fprintf(f,
                 "LOAD DATABASE FROM sqlite://%s INTO %s\n WITH data only, truncate, batch rows = 25000\n"
                 " INCLUDING ONLY TABLE NAMES LIKE 't'\n ALTER SCHEMA 'main' RENAME TO '%s'\n SET search_path TO '%s';\n",
                 file.c_str(), target.c_str(), schema.c_str(), schema.c_str());
    std::fclose(f);
    loader = median([&] {
      reset();
      settle();
      TMeasure m = RunChild({"pgloader", "--quiet", commands}, true, rows);
      if (count() != rows) m.Ok = false;
      return m;
    });
    std::filesystem::remove(commands);
  }

  // Update and Upsert over the loaded rows.
  reset();
  RunChild({self, "--run", "bulk", "Append", file, "t", schema});
  const TMeasure updBulk = update({self, "--run", "bulk", "Update", file, "upd", schema});
  const TMeasure updOne = update({self, "--run", "one_by_one", "Update", file, "upd_small", schema});
  const TMeasure upsBulk = update({self, "--run", "bulk", "Upsert", file, "upd", schema});
  const TMeasure upsOne = update({self, "--run", "one_by_one", "Upsert", file, "upd_small", schema});
  // Every row refused, its key being in the table already: each batch is refused and searched for
  // the rows it refuses.
  auto refused = [&](const std::vector<std::string>& args) {
    return median([&] {
      settle();
      return RunChild(args, false, 0, true);
    });
  };
  const TMeasure refBulk = refused({self, "--run", "bulk", "Append", file, "small", schema});
  const TMeasure refOne = refused({self, "--run", "one_by_one", "Append", file, "small", schema});

  const double copyPerRow = copy.Ok ? copy.Seconds / copy.Rows : 0;
  Print("plain libpq COPY", copy, 0, "");
  Print("Pelmora bulk (Append)", bulk, copyPerRow, "the time of COPY");
  if (bulk.Ok && loaded != rows) std::printf("  (but the table holds %lld rows)\n", loaded);
  Print("Pelmora one_by_one (Append)", oneByOne, copyPerRow, "the time of COPY");
  if (loader)
    Print("pgloader", *loader, copyPerRow, "the time of COPY");
  else
    std::printf("%-34s not installed (Debian package pgloader); skipped\n", "pgloader");
  const double bulkPerRow = bulk.Ok ? bulk.Seconds / bulk.Rows : 0;
  if (bulk.Ok && oneByOne.Ok)
    std::printf("  one_by_one takes %.1fx the time per row of bulk\n", (oneByOne.Seconds / oneByOne.Rows) / bulkPerRow);
  if (bulk.Ok && loader && loader->Ok)
    std::printf("  pgloader takes %.2fx the time of bulk\n", (loader->Seconds / loader->Rows) / bulkPerRow);
  std::printf("\n");
  Print("Pelmora bulk (Update)", updBulk, 0, "");
  Print("Pelmora one_by_one (Update)", updOne, 0, "");
  Print("Pelmora bulk (Upsert)", upsBulk, 0, "");
  Print("Pelmora one_by_one (Upsert)", upsOne, 0, "");
  if (updBulk.Ok && updOne.Ok)
    std::printf("  Update: one_by_one takes %.1fx the time per row of bulk\n",
                (updOne.Seconds / updOne.Rows) / (updBulk.Seconds / updBulk.Rows));
  if (upsBulk.Ok && upsOne.Ok)
    std::printf("  Upsert: one_by_one takes %.1fx the time per row of bulk\n",
                (upsOne.Seconds / upsOne.Rows) / (upsBulk.Seconds / upsBulk.Rows));

  std::printf("\n");
  Print("Pelmora bulk (all refused)", refBulk, 0, "");
  Print("Pelmora one_by_one (all refused)", refOne, 0, "");
  if (refBulk.Ok && refOne.Ok)
    std::printf("  all refused: bulk takes %.2fx the time per row of one_by_one\n",
                (refBulk.Seconds / refBulk.Rows) / (refOne.Seconds / refOne.Rows));

  pg.ExecSQL("drop schema if exists " + schema + " cascade");
  std::filesystem::remove(file);
  const bool ok = refBulk.Ok && refOne.Ok && copy.Ok && bulk.Ok && oneByOne.Ok && updBulk.Ok && updOne.Ok && upsBulk.Ok && upsOne.Ok;
  return ok ? 0 : 1;
}
