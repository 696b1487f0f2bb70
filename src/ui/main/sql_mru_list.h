#pragma once
// The recent SQL files: at most 10 paths, newest first, kept in the registry key
// "Software\Korvalen\Pelmora\SqlFileList" as values "a".."j" with their order in "MRUList".
#include <string>
#include <vector>

namespace pelmora {

class TSqlMruList {
public:
  static constexpr const char* KeyPath = "Software\\Korvalen\\Pelmora\\SqlFileList";
  static constexpr int MaxEntries = 10;

  // Puts the path first (an entry already listed moves up; the oldest drops out when full).
  void AddFile(const std::string& path);
  // The paths, newest first.
  std::vector<std::string> Files() const;
};

}  // namespace pelmora
