/*
 * Keeps a per-user tree of keys, compared without case, with typed values in one text file under
 * the config folder, and offers it through TRegistry. Every call reloads the whole file with
 * TStore::Load. Changes go through Modify, which takes a file lock, reloads, and hands TStore to a
 * lambda that edits it and calls Save. TRegistry only remembers the open key's path in current_,
 * so a change made by another process is seen on the next call. The order of keys in the vector is
 * the order in the file, and GetKeyNames reports that order.
 */
#include "platform/registry_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// The store's own INI-like format, rewritten whole on every change:
//   [Software\Korvalen\Pelmora]
//   NotShowLaunch=text:-1
// Section names and value names and data are %XX-escaped where a character would break the
// line structure (line breaks and other control characters, '%', and the brackets, '=' and ';'
// where they matter), so any text round-trips.
enum class TValueType { Text, Integer, Boolean, Foreign };

// One value line. In memory, name and data are unescaped; Save escapes them again.
struct TStoredValue {
  std::string name;
  TValueType type = TValueType::Text;
  std::string data;  // for Foreign: the whole line as found
};

struct TStoredKey {
  std::string path;
  std::vector<TStoredValue> values;
};

// Example: with special "[]", the path "a[b" becomes "a%5Bb". '%' is always escaped, so Unescape
// can never mistake literal text for an escape.
std::string Escape(std::string_view s, std::string_view special) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '%' || special.find(c) != std::string_view::npos) {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded; any other '%' is copied as it is.
    if (s[i] == '%' && i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 && HexDigitValue(s[i + 2]) >= 0) {
      out += char(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Foreign has no tag of its own, and Save never calls this for it because Foreign lines are
// written back verbatim.
const char* TypeTag(TValueType t) {
  switch (t) {
    case TValueType::Integer: return "int";
    case TValueType::Boolean: return "bool";
    default: return "text";
  }
}

// "\Software\\Korvalen\" -> "Software\Korvalen": empty parts are dropped.
std::string NormalizePath(const std::string& path) {
  std::vector<std::string> parts;
  for (auto& p : SplitString(path, "\\"))
    if (!p.empty()) parts.push_back(p);
  return JoinStrings(parts, "\\");
}

// True when path is a strict descendant of ancestor, compared without case. "A\B\C" is below
// "a\b", but "a\bc" is not, because the character after the prefix must be a backslash. Every
// non-empty path is below the empty root.
bool IsBelow(const std::string& path, const std::string& ancestor) {
  if (ancestor.empty()) return !path.empty();
  return path.size() > ancestor.size() + 1 && path[ancestor.size()] == '\\' &&
         SameText(std::string_view(path).substr(0, ancestor.size()), ancestor);
}

class TStore {
public:
  std::vector<TStoredKey> keys;

  static std::string FileName() { return ConfigFolder() + "/Korvalen/registry.ini"; }

  // A missing or unreadable file gives an empty store. Duplicate sections, compared without case,
  // merge into the first one. Value lines before any section are dropped, and so are ';' comment
  // lines, which Save does not write back.
  static TStore Load() {
    TStore store;
    auto data = ReadWholeFile(FileName());
    if (!data) return store;
    TStoredKey* current = nullptr;
    for (std::string& line : SplitString(*data, "\n")) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[' && line.back() == ']') {
        std::string path = NormalizePath(Unescape(std::string_view(line).substr(1, line.size() - 2)));
        current = store.Find(path);
        if (!current) {
          store.keys.push_back({path, {}});
          current = &store.keys.back();
        }
        continue;
      }
      if (!current) continue;
      TStoredValue value;
      size_t eq = line.find('=');
      // The type tag is the text between the first '=' and the next ':'. Example:
      // "NotShowLaunch=text:-1" gives name "NotShowLaunch", tag "text" and data "-1". A line that
      // lacks either character, or has an unknown tag, becomes Foreign.
      size_t colon = eq == std::string::npos ? eq : line.find(':', eq);
      std::string tag = colon == std::string::npos ? "" : line.substr(eq + 1, colon - eq - 1);
      if (tag == "text" || tag == "int" || tag == "bool") {
        value.name = Unescape(std::string_view(line).substr(0, eq));
        value.type = tag == "text" ? TValueType::Text : tag == "int" ? TValueType::Integer : TValueType::Boolean;
        value.data = Unescape(std::string_view(line).substr(colon + 1));
      } else {
        value.type = TValueType::Foreign;  // kept as found, never interpreted
        value.data = line;
      }
      current->values.push_back(std::move(value));
    }
    return store;
  }

  // Keys and values are written in vector order, so creation order survives reloads. Names escape
  // '=', '[' and ';' so a value line is never read as a section or a comment, and the first '='
  // always ends the name. Data needs only control characters and '%' escaped.
  void Save() const {
    std::string out = "; Per-user settings store. One section per key path; value lines are name=type:data.\n";
    for (const auto& key : keys) {
      out += "[" + Escape(key.path, "[]") + "]\n";
      for (const auto& v : key.values) {
        if (v.type == TValueType::Foreign)
          out += v.data;
        else
          out += Escape(v.name, "=[;") + "=" + TypeTag(v.type) + ":" + Escape(v.data, "");
        out += "\n";
      }
    }
    // Remembered servers may keep their passwords here: the store is the user's alone.
    WriteFileAtomically(FileName(), out, /*durable=*/true, TFileAccess::Private);
  }

  // Linear search without case; the stored spelling of the path is returned.
  TStoredKey* Find(const std::string& path) {
    for (auto& k : keys)
      if (SameText(k.path, path)) return &k;
    return nullptr;
  }

  // A key counts as existing when it is stored itself or when any stored key lies below it, so an
  // implied parent exists. The empty root always exists.
  bool Exists(const std::string& path) {
    if (path.empty() || Find(path)) return true;
    for (auto& k : keys)
      if (IsBelow(k.path, path)) return true;
    return false;
  }

  // Creates the key and its missing ancestors (in that order, so creation order lists parents
  // first); returns the key.
  TStoredKey& Create(const std::string& path) {
    // Example: on a store holding "a", the path "A\B" adds only "A\B". The key is looked up again
    // at the end because push_back may move earlier entries; the reference stays valid only until
    // the next key is added.
    std::string partial;
    for (const auto& part : SplitString(path, "\\")) {
      partial = partial.empty() ? part : partial + "\\" + part;
      if (!Find(partial)) keys.push_back({partial, {}});
    }
    return *Find(path);
  }

  // Foreign lines never match, so they cannot be read, overwritten or deleted by name.
  TStoredValue* FindValue(const std::string& path, const std::string& name) {
    TStoredKey* key = Find(path);
    if (!key) return nullptr;
    for (auto& v : key->values)
      if (v.type != TValueType::Foreign && SameText(v.name, name)) return &v;
    return nullptr;
  }
};

// A read-modify-write cycle on the store under the store's lock, so two processes that change
// settings at once do not lose each other's changes.
template <class Fn>
auto Modify(Fn&& fn) {
  // The folder is created first so the lock file can be made in it. The store is loaded only after
  // the lock is taken, so fn sees the latest file. fn must call Save itself for its changes to
  // last, and its result is returned.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(TStore::FileName()).parent_path(), ec);
  TFileLock lock(TStore::FileName() + ".lock");
  TStore store = TStore::Load();
  return fn(store);
}

}  // namespace

TRegistry::TRegistry() = default;

std::string TRegistry::StoreFileName() { return TStore::FileName(); }

// The existence check reads without the lock; Modify runs only when the key is missing and
// canCreate is set. current_ takes the stored spelling when the key is a section of its own, and
// the normalized input when it is only an implied parent.
bool TRegistry::OpenKey(const std::string& keyPath, bool canCreate) {
  const std::string path = NormalizePath(keyPath);
  {
    TStore store = TStore::Load();
    if (store.Exists(path)) {
      TStoredKey* key = store.Find(path);
      current_ = key ? key->path : path;
      return true;
    }
  }
  if (!canCreate) return false;
  current_ = Modify([&](TStore& store) {
    std::string created = store.Create(path).path;
    store.Save();
    return created;
  });
  return true;
}

void TRegistry::CloseKey() { current_.clear(); }

bool TRegistry::KeyExists(const std::string& keyPath) const { return TStore::Load().Exists(NormalizePath(keyPath)); }

bool TRegistry::DeleteKey(const std::string& keyPath) {
  const std::string path = NormalizePath(keyPath);
  if (path.empty()) return false;  // the root stays
  return Modify([&](TStore& store) {
    size_t before = store.keys.size();
    // Removes the key and every descendant in one pass. When nothing matched, it returns false
    // without saving.
    std::erase_if(store.keys, [&](const TStoredKey& k) { return SameText(k.path, path) || IsBelow(k.path, path); });
    if (store.keys.size() == before) return false;
    store.Save();
    return true;
  });
}

// Takes the first path component after current_ from each descendant, drops duplicates without
// case, and keeps vector order. Example: with current_ "S" and keys "S\A\x", "S\B" and "S\a", the
// result is "A", "B".
std::vector<std::string> TRegistry::GetKeyNames() const {
  TStore store = TStore::Load();
  std::vector<std::string> names;
  for (const auto& k : store.keys) {
    if (!IsBelow(k.path, current_)) continue;
    size_t start = current_.empty() ? 0 : current_.size() + 1;
    std::string child = k.path.substr(start, k.path.find('\\', start) - start);
    bool seen = false;
    for (const auto& n : names) seen = seen || SameText(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  TStore store = TStore::Load();
  std::vector<std::string> names;
  if (TStoredKey* key = store.Find(current_))
    for (const auto& v : key->values)
      if (v.type != TValueType::Foreign) names.push_back(v.name);
  return names;
}

bool TRegistry::ValueExists(const std::string& name) const {
  return TStore::Load().FindValue(current_, name) != nullptr;
}

// A value of another type also reads as "" and raises no error.
std::string TRegistry::ReadString(const std::string& name) const {
  TStore store = TStore::Load();
  TStoredValue* v = store.FindValue(current_, name);
  return v && v->type == TValueType::Text ? v->data : std::string();
}

namespace {
[[noreturn]] void InvalidType(const std::string& name) {
  throw EPelmoraError("Invalid data type for '" + name + "'");
}
}  // namespace

// Example: data "12x" leaves end at 'x' and raises. Empty data, or a number outside the int range,
// raises too.
int TRegistry::ReadInteger(const std::string& name) const {
  TStore store = TStore::Load();
  TStoredValue* v = store.FindValue(current_, name);
  if (!v || v->type != TValueType::Integer) InvalidType(name);
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(v->data.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v->data.empty() || n < INT_MIN || n > INT_MAX) InvalidType(name);
  return int(n);
}

bool TRegistry::ReadBool(const std::string& name) const {
  TStore store = TStore::Load();
  TStoredValue* v = store.FindValue(current_, name);
  if (!v || v->type != TValueType::Boolean) InvalidType(name);
  // Any stored text other than "0" reads as true, including an empty one.
  return v->data != "0";
}

namespace {
// Replacing a value keeps its stored name spelling and position; only the type and data change.
void WriteValue(const std::string& path, const std::string& name, TValueType type, const std::string& data) {
  if (path.empty()) throw EPelmoraError("Failed to set data for '" + name + "': no registry key is open.");
  Modify([&](TStore& store) {
    TStoredKey& key = store.Create(path);  // recreated when another object deleted it meanwhile
    TStoredValue* v = store.FindValue(key.path, name);
    if (!v) {
      key.values.push_back({name, type, data});
    } else {
      v->type = type;
      v->data = data;
    }
    store.Save();
    return 0;
  });
}
}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteValue(current_, name, TValueType::Text, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  WriteValue(current_, name, TValueType::Integer, std::to_string(value));
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteValue(current_, name, TValueType::Boolean, value ? "1" : "0");
}

// Returns false without saving when no key is open, the key no longer exists, or no non-Foreign
// value has that name.
bool TRegistry::DeleteValue(const std::string& name) {
  if (current_.empty()) return false;
  return Modify([&](TStore& store) {
    TStoredKey* key = store.Find(current_);
    if (!key) return false;
    size_t before = key->values.size();
    std::erase_if(key->values, [&](const TStoredValue& v) {
      return v.type != TValueType::Foreign && SameText(v.name, name);
    });
    if (key->values.size() == before) return false;
    store.Save();
    return true;
  });
}

}  // namespace pelmora
