#include "platform/ini_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/strings.h"

namespace pelmora {

// The file as lines. Every operation loads the file afresh, like the profile functions it stands
// in for, so two objects (or two processes) on one file never see stale content.
struct TIniFile::Impl {
  std::vector<std::string> lines;
  bool bom = false;
  std::string eol = "\r\n";  // kept from an existing file, CR LF for new ones

  struct KeyLine {
    std::string key;
    std::string value;
  };

  static Impl Load(const std::string& fileName) {
    Impl impl;
    std::optional<std::string> data = ReadWholeFile(fileName);
    if (!data) return impl;
    std::string_view text = *data;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      impl.bom = true;
      text.remove_prefix(3);
    }
    size_t firstLf = text.find('\n');
    if (firstLf != std::string_view::npos && (firstLf == 0 || text[firstLf - 1] != '\r')) impl.eol = "\n";
    size_t pos = 0;
    while (pos < text.size()) {
      size_t lf = text.find('\n', pos);
      size_t end = lf == std::string_view::npos ? text.size() : lf;
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      impl.lines.emplace_back(line);
      pos = end + 1;
    }
    return impl;
  }

  void Save(const std::string& fileName) const {
    std::string out = bom ? "\xEF\xBB\xBF" : "";
    for (const auto& line : lines) {
      out += line;
      out += eol;
    }
    // Callers write a file key by key (a session save is a hundred writes): a flush to disk per
    // key would make saving take seconds. The rename still keeps every state whole.
    WriteFileAtomically(fileName, out, /*durable=*/false, AccessFor(lines));
  }

  // A file that holds a password, scrambled or not, is the owner's alone; so is one rewritten
  // after an older version left it readable by others.
  static TFileAccess AccessFor(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      auto kl = ParseKeyLine(line);
      if (kl && !kl->value.empty() && (SameText(kl->key, "Password") || SameText(kl->key, "SSHPassword")))
        return TFileAccess::Private;
    }
    return TFileAccess::Keep;
  }

  static std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(1, close - 1));
  }

  // A value is the rest of the line after the first "=" without its surrounding blanks, as the
  // profile functions read it, so a hand-edited "Database = shop.db" names "shop.db".
  static std::optional<KeyLine> ParseKeyLine(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    if (key.empty() || key.front() == ';') return std::nullopt;
    return KeyLine{key, Trim(std::string_view(line).substr(eq + 1))};
  }

  // [begin, end) line ranges of the sections of that name, in file order (a name may repeat in
  // hand-edited files).
  std::vector<std::pair<size_t, size_t>> Sections(const std::string& section) const {
    std::vector<std::pair<size_t, size_t>> result;
    for (size_t i = 0; i < lines.size(); ++i) {
      auto name = SectionName(lines[i]);
      if (!name || !SameText(*name, Trim(section))) continue;
      size_t end = i + 1;
      while (end < lines.size() && !SectionName(lines[end])) ++end;
      result.emplace_back(i + 1, end);
      i = end - 1;
    }
    return result;
  }

  // Index of the key's line (first occurrence), if any.
  std::optional<size_t> FindKey(const std::string& section, const std::string& key) const {
    for (auto [begin, end] : Sections(section))
      for (size_t i = begin; i < end; ++i)
        if (auto kl = ParseKeyLine(lines[i]); kl && SameText(kl->key, Trim(key))) return i;
    return std::nullopt;
  }
};

namespace {

void CheckName(const std::string& fileName, const std::string& what, const std::string& name,
               std::string_view forbidden) {
  if (Trim(name).empty() || name.find_first_of(forbidden) != std::string::npos)
    throw EPelmoraError("Invalid INI " + what + " name \"" + name + "\" for file \"" + fileName + "\".");
}

// Values must stay on one line: a line break would cut the value and turn its tail into
// foreign lines (possibly a section header) of the file.
void CheckValue(const std::string& fileName, const std::string& key, const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos)
    throw EPelmoraError("The value of \"" + key + "\" contains a line break and cannot be written to \"" +
                        fileName + "\".");
}

std::optional<long long> ParseInteger(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  std::string digits = t;
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  if (StartsText("0x", digits)) {
    base = 16;
    digits.erase(0, 2);
  } else if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  }
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(digits.c_str(), &end, base);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return negative ? -v : v;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  Impl impl = Impl::Load(fileName_);
  auto index = impl.FindKey(section, key);
  if (!index) return def;
  return Impl::ParseKeyLine(impl.lines[*index])->value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  auto v = ParseInteger(ReadString(section, key, ""));
  if (!v || *v < INT_MIN || *v > INT_MAX) return def;
  return int(*v);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  auto v = ParseInteger(ReadString(section, key, ""));
  if (!v) return def;
  return *v != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  CheckName(fileName_, "section", section, "[]\r\n");
  CheckName(fileName_, "key", key, "=\r\n");
  const std::string keyName = Trim(key);
  // A key starting like a comment or a section header would not read back as a key.
  if (keyName.front() == ';' || keyName.front() == '[') CheckName(fileName_, "key", key, keyName.substr(0, 1));
  CheckValue(fileName_, key, value);
  Impl impl = Impl::Load(fileName_);
  if (auto index = impl.FindKey(section, key)) {
    auto kl = Impl::ParseKeyLine(impl.lines[*index]);
    if (kl->value == value) return;  // nothing changes: keep the file untouched
    impl.lines[*index] = kl->key + "=" + value;
  } else if (auto sections = impl.Sections(section); !sections.empty()) {
    auto [begin, end] = sections.front();
    size_t at = end;
    while (at > begin && Trim(impl.lines[at - 1]).empty()) --at;  // blank lines stay separators
    impl.lines.insert(impl.lines.begin() + at, keyName + "=" + value);
  } else {
    impl.lines.push_back("[" + Trim(section) + "]");
    impl.lines.push_back(keyName + "=" + value);
  }
  impl.Save(fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
  return !Impl::Load(fileName_).Sections(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Impl::Load(fileName_).FindKey(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSections() const {
  Impl impl = Impl::Load(fileName_);
  std::vector<std::string> names;
  for (const auto& line : impl.lines) {
    auto name = Impl::SectionName(line);
    if (!name) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameText(n, *name);
    if (!seen) names.push_back(*name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  Impl impl = Impl::Load(fileName_);
  std::vector<std::string> keys;
  for (auto [begin, end] : impl.Sections(section))
    for (size_t i = begin; i < end; ++i) {
      auto kl = Impl::ParseKeyLine(impl.lines[i]);
      if (!kl) continue;
      bool seen = false;
      for (const auto& k : keys) seen = seen || SameText(k, kl->key);
      if (!seen) keys.push_back(kl->key);
    }
  return keys;
}

void TIniFile::EraseSection(const std::string& section) {
  Impl impl = Impl::Load(fileName_);
  auto sections = impl.Sections(section);
  if (sections.empty()) return;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)  // back to front keeps indexes valid
    impl.lines.erase(impl.lines.begin() + (it->first - 1), impl.lines.begin() + it->second);
  impl.Save(fileName_);
}

void TIniFile::CopyTo(const std::string& target) const {
  std::optional<std::string> data = ReadWholeFile(fileName_);
  if (!data) throw EPelmoraError("Cannot open file \"" + fileName_ + "\". No such file or directory");
  WriteFileAtomically(target, *data, /*durable=*/false, Impl::AccessFor(Impl::Load(fileName_).lines));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Impl impl = Impl::Load(fileName_);
  bool changed = false;
  while (auto index = impl.FindKey(section, key)) {
    impl.lines.erase(impl.lines.begin() + *index);
    changed = true;
  }
  if (changed) impl.Save(fileName_);
}

}  // namespace pelmora
