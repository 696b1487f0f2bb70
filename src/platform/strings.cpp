/*
 * ASCII-only case folding and comparison, trimming, splitting and joining, quoted delimited lists,
 * hex and digit output, and log time stamps. Bytes outside ASCII pass through every function
 * unchanged. IsBlank treats every byte up to and including the space as blank, so control
 * characters count as blanks wherever trimming or list parsing uses it.
 */
#include "platform/strings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace pelmora {

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Upper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Lower(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Compares bytes after ASCII lower-casing, so names that are equal under SameText are equivalent
// here.
bool TextLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// The tail is trimmed first, so for an all-blank string the second loop stops at from == to and
// the view is empty.
std::string_view TrimView(std::string_view s) {
  size_t from = 0, to = s.size();
  while (to > 0 && IsBlank(s[to - 1])) --to;
  while (from < to && IsBlank(s[from])) ++from;
  return s.substr(from, to - from);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// Example: "a,,b," split on "," gives "a", "", "b", "". An empty separator returns s whole as one
// part.
std::vector<std::string> SplitString(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  if (sep.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

std::string JoinStrings(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

// Matches do not overlap and the inserted text is never rescanned: "aaa" with "aa" replaced by "b"
// gives "ba".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(from, start);
    if (p == std::string_view::npos) break;
    r.append(s.substr(start, p - start)).append(to);
    start = p + from.size();
  }
  r.append(s.substr(start));
  return r;
}

// Tries every start position with SameText, so the cost is the product of the two lengths.
size_t PosText(std::string_view needle, std::string_view s) {
  if (needle.size() > s.size()) return std::string_view::npos;
  for (size_t i = 0; i + needle.size() <= s.size(); ++i)
    if (SameText(s.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// p is relative to the remaining tail, so start moves forward by p plus the length of the match.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  size_t start = 0;
  for (;;) {
    size_t p = PosText(from, s.substr(start));
    if (p == std::string_view::npos) break;
    r.append(s.substr(start, p)).append(to);
    start += p + from.size();
  }
  r.append(s.substr(start));
  return r;
}

std::string DelimitedText(const std::vector<std::string>& items, char delimiter) {
  std::string r;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) r += delimiter;
    const std::string& item = items[i];
    // A lone empty item is written as "": an empty text would read back as no item at all.
    bool quote = item.empty() ? items.size() == 1 : std::any_of(item.begin(), item.end(), [&](char c) {
      return IsBlank(c) || c == delimiter || c == '"';
    });
    // Example with ',': the items a, "b c" and x"y are written as a,"b c","x""y".
    if (!quote) {
      r += item;
      continue;
    }
    r += '"';
    for (char c : item) {
      if (c == '"') r += '"';
      r += c;
    }
    r += '"';
  }
  return r;
}

// Reads the form DelimitedText writes. Outside quotes, blanks and control characters also end an
// item, as the classic string-list reader did, so hand-written lists with spaces read the same.
std::vector<std::string> ParseDelimitedText(std::string_view text, char delimiter) {
  // Leading blanks are skipped, so an empty or all-blank text gives no items. This is why
  // DelimitedText quotes a lone empty item.
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // Inside quotes, a doubled quote stands for one quote and a single quote closes the
          // item. An unclosed quote takes the rest of the text.
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Text glued to a closing quote belongs to the same item.
      while (i < n && !IsBlank(text[i]) && text[i] != delimiter) item += text[i++];
    } else {
      while (i < n && !IsBlank(text[i]) && text[i] != delimiter) item += text[i++];
    }
    items.push_back(std::move(item));
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && text[i] == delimiter) {
      ++i;
      while (i < n && IsBlank(text[i])) ++i;
      if (i >= n) items.emplace_back();  // a trailing delimiter ends with an empty item
    }
  }
  return items;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits are written from the right. A value with more digits than width keeps only its lowest
// digits: 12345 at width 3 gives "345".
char* PutDigits(char* p, int value, int width) {
  if (value < 0) value = 0;
  for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
  return p + width;
}

std::string HexText(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    text[2 * i] = kDigits[b >> 4];
    text[2 * i + 1] = kDigits[b & 0x0F];
  }
  return text;
}

// Seconds and milliseconds come from the same time point, so they agree. localtime_r avoids the
// shared buffer that localtime uses.
std::string LogTimestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[80];  // room for any int the compiler cannot rule out
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

}  // namespace pelmora
