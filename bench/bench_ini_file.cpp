// Loading a session file key by key: every INI read loads the file afresh (no stale values
// between objects or processes), so this measures what that costs for a typical session of
// ~120 keys, with and without a 307,200-character value in it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ini_file.h"

using namespace pelmora;

static double ReadAllMs(const std::string& file, int keys) {
  TMyIniFile ini(file);
  auto start = std::chrono::steady_clock::now();
  size_t total = 0;
  for (int i = 0; i < keys; ++i) total += ini.ReadString("Data", "Key" + std::to_string(i), "").size();
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (total == 0) std::puts("nothing read");
  return ms;
}

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "pelmora_bench_ini";
  std::filesystem::create_directories(dir);
  const std::string plain = (dir / "plain.uld").string(), big = (dir / "big.uld").string();
  std::filesystem::remove(plain);
  std::filesystem::remove(big);
  constexpr int kKeys = 120;
  {
    TIniFile a(plain), b(big);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kKeys; ++i) a.WriteString("Data", "Key" + std::to_string(i), "value number " + std::to_string(i));
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("write %d keys one by one (atomic, no flush to disk): %.1f ms\n", kKeys, ms);
    for (int i = 0; i < kKeys; ++i)
      b.WriteString("Data", "Key" + std::to_string(i), i == 0 ? std::string(307200, 'x') : "v");
  }
  std::printf("read %d keys, small file: %.2f ms\n", kKeys, ReadAllMs(plain, kKeys));
  std::printf("read %d keys, file with one 307,200-char value: %.2f ms\n", kKeys, ReadAllMs(big, kKeys));
  std::filesystem::remove_all(dir);
}
