/*
 * Makes a generated name unique within a length limit by trimming it and appending a numbered
 * suffix; also offers a last-match search and a quote stripper for string lists.
 */
#include "db/unique_name.h"

#include <charconv>
#include <cstdio>

namespace pelmora {

std::string MakeUniqueName(const std::string& name, int maxLength, int digits) {
  size_t keepLength = maxLength > digits ? static_cast<size_t>(maxLength - digits) : 0;
  std::string keep = name.substr(0, keepLength);
  long long counter = 1;
  // Only a suffix lying wholly beyond the kept part continues the count. With 30 and 4, "abc_7" is
  // kept whole and becomes "abc_7_001", while a 30-character name ending "_041" keeps 26
  // characters and gets "_042".
  if (name.size() > keep.size()) {
    std::string rest = name.substr(keep.size());
    if (!rest.empty() && rest[0] == '_') {
      std::string num = rest.substr(1);
      long long n = 0;
      auto r = std::from_chars(num.data(), num.data() + num.size(), n);
      if (!num.empty() && r.ec == std::errc() && r.ptr == num.data() + num.size() && n >= 0 && n < 999999999999LL)
        counter = n + 1;
    }
  }
  std::string text = std::to_string(counter);
  // Padding only widens: with digits 4, a counter of 1000 is written in full.
  size_t width = digits > 1 ? static_cast<size_t>(digits - 1) : 0;
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return keep + "_" + text;
}

int LastIndexOfText(const std::vector<std::string>& list, const std::string& text) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

void RemoveQuoteChar(std::vector<std::string>& list, char quoteChar) {
  // Items shorter than two characters are left alone, so a lone quote character stays.
  for (std::string& item : list)
    if (item.size() >= 2 && item.front() == quoteChar && item.back() == quoteChar) item = item.substr(1, item.size() - 2);
}

}  // namespace pelmora
