// Reading speed of the data-access layer: a SQLite table of 1,000,000 rows x 8 columns read as
// text, the way a data reader feeds a transfer. Prints values per second (target: >= 10,000,000).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/uni_connection.h"
#include "platform/uni_query.h"

using namespace pelmora;

int main(int argc, char** argv) {
  const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const std::string file = (std::filesystem::temp_directory_path() / "pelmora_bench_read.db").string();
  std::filesystem::remove(file);
  TUniConnection conn;
  conn.SetProviderName("SQLite");
  conn.SetDatabase(file);
  conn.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  conn.Connect();
  conn.ExecSQL(
      "create table t(id integer primary key, qty integer, price real, ratio double, name varchar(40), "
      "note text, day date, flag boolean)");
  conn.ExecSQL(
      "insert into t with recursive g(i) as (select 1 union all select i + 1 from g where i < " + std::to_string(rows) +
      ") select i, i * 7 % 1000, i * 0.25, 1.0 / i, 'name ' || i, 'a somewhat longer note text ' || i, "
      "'2024-01-' || printf('%02d', i % 28 + 1), i % 2 from g");

  for (bool count : {false, true}) {
    // Wall time and this process's CPU time: on a shared machine the CPU figure is the one that
    // shows the reader's own cost.
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    TUniQuery q(&conn);
    q.SetQueryRecCount(count);
    q.SetSQL("select * from t");
    q.Open();
    long long total = count ? q.RecordCount() : -1;
    size_t bytes = 0;
    long long values = 0;
    const int n = q.FieldCount();
    std::vector<std::string> text(n);
    for (; !q.Eof(); q.Next()) {
      for (int c = 0; c < n; ++c) {
        q.Fields(c).AsStringTo(text[c]);
        bytes += text[c].size();
      }
      values += n;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%s: %lld values (%zu bytes) in %.3f s wall = %.1f million values/s; %.3f s CPU = %.1f million values/s%s\n",
                count ? "with record count" : "plain read", values, bytes, secs, values / secs / 1e6, cpu,
                values / cpu / 1e6,
                count ? (" (count " + std::to_string(total) + ")").c_str() : "");
  }
  conn.Disconnect();
  std::filesystem::remove(file);
  return 0;
}
