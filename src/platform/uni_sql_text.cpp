// SQL text scanning, parameter markers and date-time texts of the data-access layer.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/civil_date.h"
#include "platform/strings.h"
#include "platform/uni_internal.h"

namespace pelmora {
namespace {

bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

// Length of a dollar-quote opener "$tag$" at i, 0 when there is none.
size_t DollarTagLength(std::string_view s, size_t i) {
  // A '$' opens a dollar quote only when it does not continue an identifier, so the '$' in a$b is
  // never an opener.
  if (s[i] != '$') return 0;
  if (i > 0 && IsIdentChar(static_cast<unsigned char>(s[i - 1]))) return 0;  // a$b is an identifier
  size_t j = i + 1;
  // Right after the '$' there must be an identifier start or a second '$' (the empty tag of "$$");
  // a positional parameter such as $1 is not an opener, and neither is a lone '$' at the end of
  // the text.
  if (j < s.size() && !IsIdentStart(static_cast<unsigned char>(s[j])) && s[j] != '$') return 0;  // $1
  while (j < s.size() && s[j] != '$') {
    if (!IsIdentChar(static_cast<unsigned char>(s[j]))) return 0;
    ++j;
  }
  // The length covers both dollars, so "$tag$" gives 5; a tag never closed by a '$' gives 0.
  return j < s.size() ? j - i + 1 : 0;
}

}  // namespace

// The returned spans cover the whole text in order with no gaps; an unterminated literal,
// identifier or comment runs to the end. sqliteBrackets adds [..] identifiers and turns off nested
// block comments.
std::vector<SqlSpan> ScanSql(std::string_view s, bool sqliteBrackets) {
  std::vector<SqlSpan> spans;
  size_t codeStart = 0, i = 0, n = s.size();
  auto flushCode = [&](size_t end) {
    if (end > codeStart) spans.push_back({SqlPart::Code, codeStart, end});
  };
  // Closes any pending code before b, records the span and moves both codeStart and the cursor
  // past it, so the main loop goes on after the construct.
  auto push = [&](SqlPart part, size_t b, size_t e) {
    flushCode(b);
    spans.push_back({part, b, e});
    codeStart = e;
    i = e;
  };
  while (i < n) {
    char c = s[i];
    if (c == '\'') {
      // An E'..' string (PostgreSQL escape syntax) takes backslash escapes only when the E does
      // not end a longer word; in name'..' the e belongs to the identifier, so backslashes stay
      // plain.
      bool escapes = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                     (i < 2 || !IsIdentChar(static_cast<unsigned char>(s[i - 2])));
      size_t j = i + 1;
      while (j < n) {
        // Skipping two bytes may pass the end; the std::min below clamps the span to the text.
        if (escapes && s[j] == '\\') { j += 2; continue; }
        if (s[j] == '\'') {
          // A doubled quote '' stays inside the literal, so 'it''s' is one span.
          if (j + 1 < n && s[j + 1] == '\'') { j += 2; continue; }
          break;
        }
        ++j;
      }
      push(SqlPart::Literal, i, std::min(n, j + 1));
    } else if (c == '"' || c == '`' || (c == '[' && sqliteBrackets)) {
      char close = c == '[' ? ']' : c;
      size_t j = i + 1;
      while (j < n) {
        if (s[j] == close) {
          // "" and `` are escaped closers; a ']' always closes, so ]] gets no special reading.
          if (close != ']' && j + 1 < n && s[j + 1] == close) { j += 2; continue; }
          break;
        }
        ++j;
      }
      push(SqlPart::Identifier, i, std::min(n, j + 1));
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      // The line comment stops before the newline, which stays in the following code span.
      size_t j = s.find('\n', i);
      push(SqlPart::Comment, i, j == std::string_view::npos ? n : j);
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t j = i + 2;
      int depth = 1;
      while (j < n && depth > 0) {
        if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') { --depth; j += 2; continue; }
        // PostgreSQL nests block comments; SQLite does not (a nested opener there is rare enough
        // to read the PostgreSQL way).
        if (!sqliteBrackets && s[j] == '/' && j + 1 < n && s[j + 1] == '*') { ++depth; j += 2; continue; }
        ++j;
      }
      push(SqlPart::Comment, i, std::min(n, j));
    } else if (size_t tag = (c == '$') ? DollarTagLength(s, i) : 0) {
      std::string_view opener = s.substr(i, tag);
      // The body ends at the next copy of the same opener: "$f$ .. $$ .. $f$" closes only at the
      // second $f$.
      size_t close = s.find(opener, i + tag);
      push(SqlPart::Literal, i, close == std::string_view::npos ? n : close + tag);
    } else {
      ++i;
    }
  }
  flushCode(n);
  return spans;
}

std::string LeadingKeyword(std::string_view sql) {
  for (const SqlSpan& sp : ScanSql(sql, true)) {
    if (sp.part == SqlPart::Comment) continue;
    if (sp.part != SqlPart::Code) return {};
    size_t i = sp.begin;
    while (i < sp.end && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
    // A code span holding only blanks and parentheses moves on to the next span.
    if (i == sp.end) continue;
    size_t j = i;
    while (j < sp.end && IsIdentChar(static_cast<unsigned char>(sql[j]))) ++j;
    return LowerCase(sql.substr(i, j - i));
  }
  return {};
}

bool IsCountableSelect(std::string_view sql) {
  std::string k = LeadingKeyword(sql);
  return k == "select" || k == "values" || k == "with";
}

std::string StripTrailingSemicolons(std::string_view sql) {
  std::string s = TrimRight(sql);
  while (!s.empty() && s.back() == ';') s = TrimRight(s.substr(0, s.size() - 1));
  return s;
}

// Replaces each :name marker in code with $n (PostgreSQL) or ?n, matching names
// case-insensitively: "a=:id or b=:ID and c=:x" gives "a=$1 or b=$1 and c=$2" with ParamNames {id,
// x}. Literals, identifiers and comments are copied unchanged.
TParsedSql ParseSqlParams(const std::string& sql, bool postgres) {
  TParsedSql out;
  out.Sql.reserve(sql.size());
  // PostgreSQL text is scanned without [..] identifiers and with nested comments; every other
  // dialect the other way.
  for (const SqlSpan& sp : ScanSql(sql, !postgres)) {
    if (sp.part != SqlPart::Code) {
      out.Sql.append(sql, sp.begin, sp.end - sp.begin);
      continue;
    }
    size_t i = sp.begin;
    while (i < sp.end) {
      char c = sql[i];
      // Both colons of a :: cast are consumed together, so ::int is never read as a marker named
      // int.
      if (c == ':' && i + 1 < sp.end && sql[i + 1] == ':') {  // cast
        out.Sql += "::";
        i += 2;
        continue;
      }
      if (c == ':' && i + 1 < sp.end && IsIdentStart(static_cast<unsigned char>(sql[i + 1])) &&
          !(i > 0 && sql[i - 1] == ':')) {
        size_t j = i + 1;
        while (j < sp.end && IsIdentChar(static_cast<unsigned char>(sql[j]))) ++j;
        std::string name = sql.substr(i + 1, j - i - 1);
        size_t index = 0;
        while (index < out.ParamNames.size() && !SameText(out.ParamNames[index], name)) ++index;
        if (index == out.ParamNames.size()) out.ParamNames.push_back(name);
        out.Sql += postgres ? "$" : "?";
        out.Sql += std::to_string(index + 1);
        i = j;
        continue;
      }
      out.Sql += c;
      ++i;
    }
  }
  return out;
}

// ---- date-time texts ---------------------------------------------------------------------------

namespace {

// Reads exactly count digits; on failure neither i nor value changes.
bool Digits(std::string_view s, size_t& i, size_t count, int& value) {
  if (i + count > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < count; ++k) {
    char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  i += count;
  return true;
}

// "hh:mm" is required; ":ss" and a fraction are optional. The fraction is cut or padded to
// microseconds: ".5" gives 500000 and ".1234567" gives 123456.
bool ParseTimePart(std::string_view s, size_t& i, TDateTimeValue& v) {
  if (!Digits(s, i, 2, v.Hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!Digits(s, i, 2, v.Minute)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!Digits(s, i, 2, v.Second)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      size_t start = i;
      int micro = 0, places = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (places < 6) {
          micro = micro * 10 + (s[i] - '0');
          ++places;
        }
        ++i;
      }
      // A '.' with no digit after it is refused.
      if (i == start) return false;
      while (places < 6) {
        micro *= 10;
        ++places;
      }
      v.Microsecond = micro;
    }
  }
  // Second 60 is refused, like any hour above 23 or minute above 59.
  return v.Hour <= 23 && v.Minute <= 59 && v.Second <= 59;
}

// After optional spaces there may be nothing (no zone), Z, or +hh[:]mm; whatever is read must end
// the text. "+05:30" gives 330 and "-0800" gives -480.
bool ParseZone(std::string_view s, size_t& i, TDateTimeValue& v, bool& hasZone) {
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return true;
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
    hasZone = true;
    v.OffsetMinutes = 0;
    return i == s.size();
  }
  if (s[i] != '+' && s[i] != '-') return false;
  int sign = s[i] == '-' ? -1 : 1;
  ++i;
  int hh = 0, mm = 0;
  if (!Digits(s, i, 2, hh)) return false;
  if (i < s.size() && s[i] == ':') ++i;
  // Minutes may be left out only at the end: "+05" gives 300, while "+05x" fails.
  if (i < s.size() && !Digits(s, i, 2, mm)) return false;
  if (hh > 15 || mm > 59) return false;
  hasZone = true;
  v.OffsetMinutes = sign * (hh * 60 + mm);
  return i == s.size();
}

}  // namespace

// The flags are reset even when parsing fails, but value is written only on success. Text that is
// 10 or more characters long with '-' at position 4 is read as a date, and anything else as a
// time.
bool ParseDateTimeText(std::string_view text, TDateTimeValue& value, bool& hasDate, bool& hasTime, bool& hasZone) {
  std::string_view s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  TDateTimeValue v;
  hasDate = hasTime = hasZone = false;
  size_t i = 0;
  if (s.size() >= 10 && s[4] == '-') {
    if (!Digits(s, i, 4, v.Year) || s[i] != '-') return false;
    ++i;
    if (!Digits(s, i, 2, v.Month) || i >= s.size() || s[i] != '-') return false;
    ++i;
    if (!Digits(s, i, 2, v.Day)) return false;
    // The day is checked against its month, so "2023-02-29" fails.
    if (v.Month < 1 || v.Month > 12 || v.Day < 1 || v.Day > DaysInMonth(v.Year, v.Month)) return false;
    hasDate = true;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T' || s[i] == 't')) {
      size_t save = i++;
      while (i < s.size() && s[i] == ' ') ++i;
      if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (!ParseTimePart(s, i, v)) return false;
        hasTime = true;
      } else {
        // A separator with no digit after it is given back for the zone parser: "2024-01-02 Z" is
        // a date in UTC.
        i = save;
      }
    }
  } else {
    if (!ParseTimePart(s, i, v)) return false;
    hasTime = true;
  }
  if (!ParseZone(s, i, v, hasZone)) return false;
  v.HasOffset = hasZone;
  value = v;
  return true;
}

TDateTimeValue DateTimeFromUnixMs(long long ms) {
  // Floor division: -1 ms gives day -1 and rest 86399999, which is 1969-12-31 23:59:59 with
  // Microsecond 999000.
  long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  long long rest = ms - days * 86400000;
  TDateTimeValue v;
  CivilFromDays(days, v.Year, v.Month, v.Day);
  v.Hour = static_cast<int>(rest / 3600000);
  v.Minute = static_cast<int>(rest / 60000 % 60);
  v.Second = static_cast<int>(rest / 1000 % 60);
  v.Microsecond = static_cast<int>(rest % 1000) * 1000;
  return v;
}

// Only the date, hour and minute are moved; seconds and the fraction stay. 00:10 minus 30 minutes
// gives 23:40 of the day before.
void AddMinutes(TDateTimeValue& v, long long minutes) {
  long long days = DaysFromCivil(v.Year, static_cast<unsigned>(v.Month), static_cast<unsigned>(v.Day));
  long long total = days * 1440 + v.Hour * 60 + v.Minute + minutes;
  long long d = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
  long long rest = total - d * 1440;
  CivilFromDays(d, v.Year, v.Month, v.Day);
  v.Hour = static_cast<int>(rest / 60);
  v.Minute = static_cast<int>(rest % 60);
}

// Written by hand: this runs once per date value of a transfer, where snprintf showed in profiles.
void FormatDateTimeTo(const TDateTimeValue& v, TFieldType kind, std::string& out) {
  char buf[40];
  char* p = buf;
  // ftTime writes only the time and ftDate only the date; every other kind writes "yyyy-mm-dd
  // hh:mm:ss". No offset is written.
  if (kind != ftTime) {
    p = PutDigits(p, v.Year, v.Year > 9999 ? 5 : 4);
    *p++ = '-';
    p = PutDigits(p, v.Month, 2);
    *p++ = '-';
    p = PutDigits(p, v.Day, 2);
    if (kind == ftDate) {
      out.assign(buf, p);
      return;
    }
    *p++ = ' ';
  }
  p = PutDigits(p, v.Hour, 2);
  *p++ = ':';
  p = PutDigits(p, v.Minute, 2);
  *p++ = ':';
  p = PutDigits(p, v.Second, 2);
  // The fraction appears only when nonzero, with trailing zeros dropped: 120000 gives ".12".
  if (v.Microsecond != 0) {
    *p++ = '.';
    char* f = p;
    p = PutDigits(p, v.Microsecond, 6);
    while (p > f && p[-1] == '0') --p;
  }
  out.assign(buf, p);
}

std::string FormatDateTime(const TDateTimeValue& v, TFieldType kind) {
  std::string s;
  FormatDateTimeTo(v, kind, s);
  return s;
}

std::string ShortestDouble(double value) {
  char buf[64];
  // to_chars without a precision writes the shortest text that reads back as the same double, for
  // example 0.1 gives "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace pelmora
