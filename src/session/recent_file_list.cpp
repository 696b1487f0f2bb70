/*
 * Reads and rewrites the recent-file list as string values File0, File1 and onward under the bound
 * key. Add reads the current list through Files, reorders it in memory and writes each entry back
 * from File0 upward, so the newest file lands in File0.
 */
#include "session/recent_file_list.h"

#include <algorithm>

#include "platform/registry_store.h"

namespace pelmora {

namespace {
std::string ValueName(size_t index) { return "File" + std::to_string(index); }
}  // namespace

std::vector<std::string> TRecentFileList::Files() const {
  std::vector<std::string> files;
  if (keyPath_.empty()) return files;
  TRegistry reg;
  if (!reg.OpenKey(keyPath_, false)) return files;
  // Reading stops at the first missing value name, and empty values are skipped.
  for (size_t i = 0; i < MaxFiles; ++i) {
    if (!reg.ValueExists(ValueName(i))) break;
    std::string file = reg.ReadString(ValueName(i));
    if (!file.empty()) files.push_back(file);
  }
  return files;
}

void TRecentFileList::Add(const std::string& fileName) {
  if (keyPath_.empty() || fileName.empty()) return;
  std::vector<std::string> files = Files();
  // File names are case-sensitive on this system, so the comparison is exact.
  files.erase(std::remove(files.begin(), files.end(), fileName), files.end());
  files.insert(files.begin(), fileName);
  if (files.size() > MaxFiles) files.resize(MaxFiles);
  TRegistry reg;
  reg.OpenKey(keyPath_, true);
  for (size_t i = 0; i < files.size(); ++i) reg.WriteString(ValueName(i), files[i]);
}

}  // namespace pelmora
