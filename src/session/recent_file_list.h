#pragma once
// The recently used session files of one session kind, kept in the per-user registry store under
// "Software\Korvalen\Pelmora\" + the kind's sub-key, newest first.
#include <string>
#include <vector>

namespace pelmora {

class TRecentFileList {
public:
  static constexpr int MaxFiles = 10;

  void SetKey(const std::string& keyPath) { keyPath_ = keyPath; }
  const std::string& Key() const { return keyPath_; }
  // Moves the file to the front (a file already listed is not listed twice); nothing happens
  // while no key is bound.
  void Add(const std::string& fileName);
  std::vector<std::string> Files() const;

private:
  std::string keyPath_;
};

}  // namespace pelmora
