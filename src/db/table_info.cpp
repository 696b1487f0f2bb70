/*
 * Implements the name=value list with a linear search over an ordered vector, so IndexOfName is
 * the one case-insensitive lookup that Value, SetValue and Contains share; it also holds the flag
 * reader and the trimmed default setter.
 */
#include "db/table_info.h"

#include <charconv>

#include "platform/strings.h"

namespace pelmora {

int TNameValueList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].first, name)) return static_cast<int>(i);
  return -1;
}

std::string TNameValueList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : items_[i].second;
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (i < 0) items_.emplace_back(name, value);
  else items_[i].second = value;
}

std::vector<std::string> TNameValueList::Names() const {
  std::vector<std::string> names;
  names.reserve(items_.size());
  for (const auto& item : items_) names.push_back(item.first);
  return names;
}

// Trims first, then accepts "true" in any case, or a text that from_chars reads completely as a
// non-zero integer: " -1 " is true, while "0", "", "1.5" and "yes" are false.
bool FlagIsSet(std::string_view flag) {
  std::string t = Trim(flag);
  if (SameText(t, "true")) return true;
  long long n = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return ec == std::errc() && ptr == t.data() + t.size() && n != 0;
}

void TFieldInfo::SetDefaultValue(std::string_view value) { DefaultValue = Trim(value); }

}  // namespace pelmora
