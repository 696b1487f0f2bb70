#pragma once
// The per-user registry store: ${XDG_CONFIG_HOME:-$HOME/.config}/Korvalen/registry.ini, one
// section per key path ("Software\Korvalen\PostgresList\admin@host:5432:db"), typed values kept
// apart, sub-keys listed in the order they were created. Writes are atomic (temporary file + rename).
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

class TRegistry {
public:
  TRegistry();  // the current user's store
  // Opens a key path (backslash separated, compared without case, always from the root: a leading
  // backslash is optional); with canCreate a missing key is created with its missing parents.
  // Returns false when the key is missing and may not be created. Writes need an open key.
  bool OpenKey(const std::string& keyPath, bool canCreate);
  void CloseKey();
  const std::string& CurrentPath() const { return current_; }
  bool KeyExists(const std::string& keyPath) const;
  bool DeleteKey(const std::string& keyPath);  // removes the key and its sub-keys
  std::vector<std::string> GetKeyNames() const;    // direct sub-keys of the open key, creation order
  std::vector<std::string> GetValueNames() const;  // values of the open key

  bool ValueExists(const std::string& name) const;
  std::string ReadString(const std::string& name) const;  // "" when missing or not a text value
  int ReadInteger(const std::string& name) const;         // raises when missing or not an integer
  bool ReadBool(const std::string& name) const;           // raises when missing or not a boolean
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  void WriteBool(const std::string& name, bool value);
  bool DeleteValue(const std::string& name);

  // Location of the store file (for tests and diagnostics).
  static std::string StoreFileName();

private:
  std::string current_;
};

}  // namespace pelmora
