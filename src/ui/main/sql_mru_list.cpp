/*
 * Keeps the recent SQL files in one registry key. Each path sits in a one-letter value. "MRUList"
 * holds those letters in newest-first order, and Files reads only the letters listed there.
 */
#include "ui/main/sql_mru_list.h"

#include <algorithm>

#include "platform/registry_store.h"

namespace pelmora {

std::vector<std::string> TSqlMruList::Files() const {
  TRegistry reg;
  std::vector<std::string> files;
  // Opens without creating, so a missing key gives an empty list.
  if (!reg.OpenKey(KeyPath, false)) return files;
  for (char slot : reg.ReadString("MRUList")) {
    std::string path = reg.ReadString(std::string(1, slot));
    if (!path.empty()) files.push_back(path);
  }
  return files;
}

void TSqlMruList::AddFile(const std::string& path) {
  std::vector<std::string> files = Files();
  // Exact string match: a path already listed is removed before being put first.
  std::erase(files, path);
  files.insert(files.begin(), path);
  if (files.size() > MaxEntries) files.resize(MaxEntries);
  TRegistry reg;
  reg.OpenKey(KeyPath, true);
  std::string order;
  for (size_t i = 0; i < files.size(); ++i) {
    // Slots are renamed 'a', 'b', ... by position on every write. With ten entries that gives
    // "a".."j".
    const std::string slot(1, static_cast<char>('a' + i));
    reg.WriteString(slot, files[i]);
    order += slot;
  }
  reg.WriteString("MRUList", order);
}

}  // namespace pelmora
