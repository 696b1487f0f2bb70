#include "write/copy_date_conversion.h"

#include <algorithm>
#include <cstring>

#include "platform/civil_date.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// The template between prefix and suffix of text, its doubled quotes undone; false when text has
// another shape or the template holds a quote of its own.
bool TemplateBetween(const std::string& text, const std::string& prefix, const std::string& suffix,
                     std::string& tmpl) {
  if (text.size() < prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  tmpl = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  return tmpl.find('\'') == std::string::npos;
}

}  // namespace

bool TCopyDateConversion::IsUtcZone(std::string_view zone) {
  static const char* const kUtc[] = {"UTC", "Etc/UTC", "GMT", "Etc/GMT", "UCT", "Etc/UCT", "Universal", "Zulu"};
  for (const char* z : kUtc)
    if (SameText(zone, z)) return true;
  return false;
}

bool TCopyDateConversion::Compile(std::string_view t, std::vector<TElement>& elements) {
  elements.clear();
  auto at = [&](size_t i, const char* keyword) { return t.compare(i, std::strlen(keyword), keyword) == 0; };
  bool seen[11] = {};
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if (c == '"') {
      // Quoted text stands for as many characters of the value; here they must be these.
      const size_t end = t.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      for (size_t k = i + 1; k < end; ++k) {
        if (t[k] == '\\') return false;
        elements.push_back({TField::Literal, t[k]});
      }
      i = end + 1;
      continue;
    }
    if (c == ' ' || c == '-' || c == '/' || c == ':' || c == '.' || c == ',') {
      elements.push_back({TField::Literal, c});
      ++i;
      continue;
    }
    // The fields read here, each checked against the longer keywords of the template language
    // that begin the same way (DDD is the day of the year, SSSS the seconds of the day).
    struct TKeyword {
      const char* Text;
      TField Field;
    };
    static const TKeyword kKeywords[] = {{"YYYY", TField::Year},   {"MM", TField::Month},    {"DD", TField::Day},
                                         {"HH24", TField::Hour24}, {"HH12", TField::Hour12}, {"HH", TField::Hour12},
                                         {"MI", TField::Minute},   {"SS", TField::Second},   {"MS", TField::Milli},
                                         {"US", TField::Micro},    {"AM", TField::Meridiem}, {"PM", TField::Meridiem}};
    if (at(i, "DDD") || at(i, "SSSS")) return false;
    const TKeyword* found = nullptr;
    for (const TKeyword& k : kKeywords)
      if (at(i, k.Text)) {
        found = &k;
        break;
      }
    if (!found) return false;
    bool& once = seen[static_cast<int>(found->Field)];
    if (once) return false;
    once = true;
    elements.push_back({found->Field, 0});
    i += std::strlen(found->Text);
  }
  auto has = [&](TField f) { return seen[static_cast<int>(f)]; };
  if (!has(TField::Year) || !has(TField::Month) || !has(TField::Day)) return false;
  if (has(TField::Meridiem) && !has(TField::Hour12)) return false;
  if (has(TField::Hour24) && has(TField::Hour12)) return false;
  if (has(TField::Milli) && has(TField::Micro)) return false;
  // A fraction is read as decimal digits only between a separator and a separator or the end.
  for (size_t k = 0; k < elements.size(); ++k) {
    if (elements[k].Field != TField::Milli && elements[k].Field != TField::Micro) continue;
    if (k == 0 || elements[k - 1].Field != TField::Literal) return false;
    if (k + 1 < elements.size() && elements[k + 1].Field != TField::Literal) return false;
  }
  return true;
}

std::unique_ptr<TCopyDateConversion> TCopyDateConversion::Create(const std::string& valueRef,
                                                                 const std::string& paramRef,
                                                                 const std::string& columnType,
                                                                 const std::string& sessionTimeZone) {
  // The two calls of the statement builder: the text read at a UTC offset of zero and taken back
  // as a wall-clock time, or (for columns with a time zone) read in the session's zone.
  std::string tmpl;
  bool wallClock = false;
  if (TemplateBetween(valueRef, "(to_timestamp('+00 ' || " + paramRef + ",'TZH ", "') AT TIME ZONE 'UTC')", tmpl))
    wallClock = true;
  else if (!TemplateBetween(valueRef, "to_timestamp(" + paramRef + ",'", "')", tmpl))
    return nullptr;
  TTarget target;
  if (columnType == "date")
    target = TTarget::Date;
  else if (columnType == "timestamp without time zone")
    target = TTarget::Timestamp;
  else if (columnType == "timestamp with time zone")
    target = TTarget::TimestampTz;
  else
    return nullptr;
  // A wall-clock time meets the session's zone on its way into a timestamptz (or out of the
  // call's timestamptz): only UTC has no gaps or overlaps to move it.
  const bool zoneFree = wallClock && target != TTarget::TimestampTz;
  if (!zoneFree && !IsUtcZone(sessionTimeZone)) return nullptr;
  std::vector<TElement> elements;
  if (!Compile(tmpl, elements)) return nullptr;
  return std::unique_ptr<TCopyDateConversion>(new TCopyDateConversion(std::move(elements), target));
}

bool TCopyDateConversion::Append(std::string_view s, std::string& out) const {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
  bool clock12 = false, pm = false;
  size_t p = 0;
  auto digits = [&](size_t n, int& v) {
    if (p + n > s.size()) return false;
    v = 0;
    for (size_t k = 0; k < n; ++k) {
      const char c = s[p + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    p += n;
    return true;
  };
  for (const TElement& e : elements_) {
    switch (e.Field) {
      case TField::Literal:
        if (p >= s.size() || s[p] != e.Char) return false;
        ++p;
        break;
      case TField::Year:
        if (!digits(4, year)) return false;
        break;
      case TField::Month:
        if (!digits(2, month)) return false;
        break;
      case TField::Day:
        if (!digits(2, day)) return false;
        break;
      case TField::Hour24:
        if (!digits(2, hour) || hour > 23) return false;
        break;
      case TField::Hour12:
        if (!digits(2, hour) || hour < 1 || hour > 12) return false;
        clock12 = true;
        break;
      case TField::Minute:
        if (!digits(2, minute) || minute > 59) return false;
        break;
      case TField::Second:
        if (!digits(2, second) || second > 59) return false;
        break;
      case TField::Milli:
      case TField::Micro: {
        // The digits are the fraction of the second: ".5" is half a second under either field.
        const size_t most = e.Field == TField::Milli ? 3 : 6;
        size_t n = 0;
        while (p + n < s.size() && s[p + n] >= '0' && s[p + n] <= '9') ++n;
        if (n == 0 || n > most || !digits(n, micro)) return false;
        for (size_t k = n; k < 6; ++k) micro *= 10;
        break;
      }
      case TField::Meridiem:
        if (p + 2 > s.size() || s[p + 1] != 'M' || (s[p] != 'A' && s[p] != 'P')) return false;
        pm = s[p] == 'P';
        p += 2;
        break;
    }
  }
  if (p != s.size()) return false;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  // On the 12-hour clock 12 AM is midnight, and an hour without AM or PM is taken as AM.
  if (clock12) {
    if (pm && hour < 12) hour += 12;
    else if (!pm && hour == 12) hour = 0;
  }
  char text[32];
  char* w = PutDigits(text, year, 4);
  *w++ = '-';
  w = PutDigits(w, month, 2);
  *w++ = '-';
  w = PutDigits(w, day, 2);
  if (target_ != TTarget::Date) {
    *w++ = ' ';
    w = PutDigits(w, hour, 2);
    *w++ = ':';
    w = PutDigits(w, minute, 2);
    *w++ = ':';
    w = PutDigits(w, second, 2);
    if (micro) {
      *w++ = '.';
      w = PutDigits(w, micro, 6);
    }
    if (target_ == TTarget::TimestampTz) w = std::copy_n("+00", 3, w);
  }
  out.append(text, static_cast<size_t>(w - text));
  return true;
}

}  // namespace pelmora
