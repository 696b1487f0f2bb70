// Every input the fuzzers start from (corpus/) and every input that ever made one of them fail
// (crashes/, kept by scripts/test.sh when it fuzzes) goes through the same readers in the normal
// build. One test per input, so a failing input is named by the test that runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace pelmora::fuzz {
namespace {

namespace fs = std::filesystem;

struct TFuzzInput {
  std::string Target;  // "session_file" or "map_strings"
  fs::path File;
};

std::vector<TFuzzInput> Inputs() {
  std::vector<TFuzzInput> inputs;
  for (const char* target : {"session_file", "map_strings"})
    for (const char* kind : {"corpus", "crashes"}) {
      const fs::path dir = fs::path(PELMORA_FUZZ_DATA) / kind / target;
      std::error_code ec;
      if (!fs::is_directory(dir, ec)) continue;
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) inputs.push_back({target, file});
    }
  return inputs;
}

class FuzzInputs : public ::testing::TestWithParam<TFuzzInput> {};

TEST_P(FuzzInputs, ReadWithoutFault) {
  std::ifstream in(GetParam().File, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().File;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(GetParam().Target == "session_file" ? SessionFile(data, bytes.size()) : MapStrings(data, bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzInputs, ::testing::ValuesIn(Inputs()), [](const auto& info) {
  std::string name = info.param.Target + "_" + info.param.File.parent_path().filename().string() + "_" +
                     info.param.File.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace pelmora::fuzz
