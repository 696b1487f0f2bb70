// Date detection and value preparation throughput. Detection runs over a sample per column, value
// preparation once per date value of a transfer, client-side parsing once per value of a bulk load.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "parse/date_format_parser.h"

using namespace pelmora;

namespace {

// Process CPU seconds: the figures stay comparable on a machine shared with other builds.
struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
};
Timer Start() { return Timer(); }
double Seconds(const Timer& t) { return double(std::clock() - t.cpu) / CLOCKS_PER_SEC; }
double WallSeconds(const Timer& t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t.wall).count();
}

// A mix as sources hold it: mostly ISO date-times and dates, some with fractions or offsets,
// regional forms, spreadsheet serials and texts that are no dates.
std::vector<std::string> MixedValues(size_t n) {
  const char* shapes[] = {
      "2024-03-%02d 10:20:%02d",    "2024-03-%02d 10:20:%02d",     "2024-03-%02d 10:20:%02d.005",
      "2024-03-%02d",               "2024-03-%02d",                "%02d/03/2024",
      "03/%02d/2024 10:20:%02d PM", "2024-03-%02dT10:20:%02d.123Z", "2024-03-%02d 10:20:%02d+01:00",
      "%02d Mar 2024",              "4%04d",                       "no date %d %d",
  };
  const size_t kShapes = sizeof shapes / sizeof shapes[0];
  std::vector<std::string> out;
  out.reserve(n);
  char buf[64];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, shapes[i % kShapes], static_cast<int>(i % 28 + 1), static_cast<int>(i % 60));
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace

int main() {
  const size_t n = 1000000;
  std::vector<std::string> mixed = MixedValues(n);
  TPostgresDateFormatParser parser;
  TDateFormatDetector detector;

  size_t found = 0;
  Timer t0 = Start();
  for (const auto& v : mixed) found += detector.DetectIndex(v) >= 0;
  double detect = Seconds(t0);
  std::printf("detect:  %zu mixed values in %.3f s CPU (%.3f s wall) = %.0f values/s (%zu detected)\n", n, detect,
              WallSeconds(t0), n / detect, found);

  std::vector<std::string> iso;
  iso.reserve(n);
  char buf[64];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "2024-03-%02d 10:%02d:%02d", static_cast<int>(i % 28 + 1),
                  static_cast<int>(i % 60), static_cast<int>(i / 60 % 60));
    iso.emplace_back(buf);
  }
  size_t bytes = 0;
  const int rounds = 5;
  t0 = Start();
  for (int r = 0; r < rounds; ++r)
    for (const auto& v : iso) bytes += parser.PrepareValue(v, "YYYY-MM-DD HH24:MI:SS").size();
  double prepare = Seconds(t0);
  std::printf("prepare: %zu values in %.3f s = %.0f values/s (%zu bytes)\n", n * rounds, prepare,
              n * rounds / prepare, bytes);

  std::vector<std::string> frac(iso);
  for (auto& v : frac) v += ".005";
  t0 = Start();
  for (const auto& v : frac) bytes += parser.PrepareValue(v, "YYYY-MM-DD HH24:MI:SS.MS").size();
  double prepareMs = Seconds(t0);
  std::printf("prepare with fraction: %zu values in %.3f s = %.0f values/s\n", n, prepareMs, n / prepareMs);

  long long sum = 0;
  t0 = Start();
  for (const auto& v : iso) sum += parser.ParseDateTime(v, "YYYY-MM-DD HH24:MI:SS").Second;
  double parse = Seconds(t0);
  std::printf("parse:   %zu values in %.3f s = %.0f values/s (checksum %lld)\n", n, parse, n / parse, sum);
  return 0;
}
