#include "parse/date_format_parser.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/civil_date.h"
#include "platform/error.h"

namespace pelmora {

namespace {

constexpr const char* kDefaultGenericFormat = "yyyy-mm-dd hh24:mi:ss";

bool IsExcelFormat(std::string_view f) {
  return SameText(f, "Excel DateTime") || SameText(f, "Excel Date") || SameText(f, "Excel Time");
}

bool ContainsText(std::string_view s, std::string_view part) { return PosText(part, s) != std::string::npos; }

int ToInt(const std::string& s, bool& ok) {
  if (s.empty()) {
    ok = false;
    return 0;
  }
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || v > 100000000) {
      ok = false;
      return 0;
    }
    v = v * 10 + (c - '0');
  }
  return v;
}

char LocaleDecimalSeparator() {
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (!loc) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  char sep = radix && radix[0] && !radix[1] ? radix[0] : '.';
  freelocale(loc);
  return sep;
}

std::string Pad(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// The text between ISODate(" and ") (letter case of the word ignored), or the value unchanged.
std::string UnwrapIsoDate(std::string_view v) {
  size_t open = PosText("ISODate(\"", v);
  if (open == std::string::npos) return std::string(v);
  size_t from = open + 9;
  size_t close = v.find("\")", from);
  if (close == std::string::npos) return std::string(v);
  return std::string(v.substr(from, close - from));
}

}  // namespace

std::string TParsedDateTime::ToIsoText(bool fixedMicroseconds) const {
  std::string s = Pad(Year, 4) + "-" + Pad(Month, 2) + "-" + Pad(Day, 2) + " " + Pad(Hour, 2) + ":" +
                  Pad(Minute, 2) + ":" + Pad(Second, 2);
  int micro = Nanosecond / 1000;
  if (micro || fixedMicroseconds) {
    std::string f = Pad(micro, 6);
    if (!fixedMicroseconds)
      while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// ---------------------------------------------------------------- TDateFormatParser

TDateFormatParser::TDateFormatParser() : decimalSeparator_(LocaleDecimalSeparator()) { BuildTables(); }

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::BuildTables() {
  const auto& table = TDatePatternTable::Instance();
  dbFormats_.clear();
  dbFormatIndex_.clear();
  entriesByFormat_.clear();
  for (size_t i = 0; i < table.Count(); ++i) {
    const std::string& name = table.Format(i);
    std::string db = ToDBFormat(name);
    auto it = dbFormatIndex_.find(db);
    if (it == dbFormatIndex_.end()) {
      dbFormatIndex_.emplace(db, dbFormats_.size());
      dbFormats_.emplace_back(db, name);
    } else {
      dbFormats_[it->second].second = name;  // the later name, at the earlier position
    }
    for (const std::string* key : {&name, static_cast<const std::string*>(&db)}) {
      auto& list = entriesByFormat_[*key];
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  kindFormats_.clear();
  InitKindFormats();
  formatList_.assign(1, "Auto Detect");
  for (const auto& [db, name] : dbFormats_) formatList_.push_back(db);
  memoValid_ = false;
}

std::string TDateFormatParser::GetDefaultFormat() const { return ToDBFormat(kDefaultGenericFormat); }

void TDateFormatParser::ClearCaches() {
  amPmCache_.clear();
  monthCache_.clear();
}

std::string TDateFormatParser::Detect(std::string_view value) {
  ClearCaches();
  return detector_.Detect(value);
}

std::string TDateFormatParser::DetectFromSamples(const TSampleRows& rows, size_t column) {
  // The column's form is the first format that reads every sample value, not the form of the
  // last value alone: 03/15/2024 then 01/02/2023 are both month first, though the second alone
  // reads day first too. Values no format reads are left out, since no choice makes them
  // readable; a column whose values share no format is read value by value.
  std::string def = GetDefaultFormat();
  if (rows.empty() || column >= rows.front().size()) return def;
  const auto& table = TDatePatternTable::Instance();
  std::vector<std::string> values;  // as the detector matches them
  for (const auto& row : rows) {
    if (column >= row.size()) continue;
    const std::string& cell = row[column];
    if (Trim(cell).empty() || SameText(Trim(cell), "N/A")) continue;
    if (detector_.DetectIndex(cell) < 0) continue;
    values.push_back(UpperCase(NormalizeDateText(cell)));
  }
  ClearCaches();
  if (values.empty()) return def;
  std::vector<TDateCapture> captures;
  for (size_t i = 0; i < table.Count(); ++i) {
    // Entries that share a database format (fraction lengths) count as one form.
    const std::string db = ToDBFormat(table.Format(i));
    const std::vector<size_t>& entries = EntriesOf(db);
    if (entries.empty() || entries.front() != i) continue;  // tried with its first entry
    bool all = true;
    for (const std::string& v : values) {
      bool any = false;
      for (size_t e : entries)
        if (table.Match(e, v, captures)) {
          any = true;
          break;
        }
      if (!any) {
        all = false;
        break;
      }
    }
    if (all) return db;
  }
  return DetectPerRecord;
}

std::string TDateFormatParser::DetectFromSamplesRaw(const TSampleRows& rows, size_t column) {
  std::string result = "CANNOT DETECT";
  if (rows.empty() || column >= rows.front().size()) return result;
  for (const auto& row : rows) {
    if (column >= row.size() || row[column].empty()) continue;
    result = Detect(row[column]);
  }
  return result;
}

std::string TDateFormatParser::EffectiveFormat(std::string_view setting) const {
  auto it = dbFormatIndex_.find(setting);
  return it == dbFormatIndex_.end() ? std::string(setting) : dbFormats_[it->second].second;
}

void TDateFormatParser::SetEffectiveFormat(std::string_view format) {
  effectiveFormat_.assign(format);
  const std::string& f = effectiveFormat_;
  flags_.Convert = kindFormats_.count(f) > 0;
  flags_.Excel = IsExcelFormat(f);
  flags_.AmPm = f.find("AM") != std::string::npos;
  flags_.Month = UpperCase(f).find("MON") != std::string::npos;
  flags_.LongFraction = f.find("ffff") != std::string::npos;
  flags_.IsoDate = ContainsText(f, "ISODate");
  flags_.TimeZone = f.find("TZR") != std::string::npos;
}

std::string TDateFormatParser::PrepareValue(std::string_view value, std::string_view setting) {
  if (value.empty()) return {};
  if (SameText(setting, DetectPerRecord)) {
    SetEffectiveFormat(detector_.Detect(value));
    setting_.assign(setting);
    memoValid_ = false;
  } else if (!memoValid_ || memoSetting_ != setting) {
    memoSetting_.assign(setting);
    setting_.assign(setting);
    SetEffectiveFormat(EffectiveFormat(setting));
    memoValid_ = true;
  }
  std::string v(value);
  if (flags_.Convert) {
    v = ConvertValue(v);
  } else if (flags_.Excel) {
    std::string converted;
    if (ConvertExcelValue(v, effectiveFormat_, converted)) v = std::move(converted);
  }
  return PostProcessValue(std::move(v));
}

bool TDateFormatParser::ConvertExcelValue(std::string_view value, std::string_view, std::string& out) const {
  // The serial number is read with a decimal point (the Excel patterns demand one) or with the
  // user's decimal separator. An unreadable number is left alone for the database to refuse,
  // rather than becoming the serial 0 (1899-12-30) and passing as a real date.
  std::string t = Trim(value);
  if (decimalSeparator_ != '.')
    for (char& c : t)
      if (c == decimalSeparator_) c = '.';
  if (t.empty()) return false;
  char* end = nullptr;
  double serial = std::strtod(t.c_str(), &end);
  if (!end || *end || !std::isfinite(serial) || serial < 0 || serial > 2958465.0) return false;
  long long days = static_cast<long long>(std::floor(serial));
  long long ms = std::llround((serial - static_cast<double>(days)) * 86400000.0);
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  int y, m, d;
  CivilFromDays(DaysFromCivil(1899, 12, 30) + days, y, m, d);
  long long secs = ms / 1000;
  std::string time = Pad(static_cast<int>(secs / 3600), 2) + ":" + Pad(static_cast<int>(secs / 60 % 60), 2) +
                     ":" + Pad(static_cast<int>(secs % 60), 2);
  std::string date = Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
  if (serial < 1)
    out = time;
  else if (value.find('.') != std::string_view::npos || (decimalSeparator_ != '.' &&
                                                          value.find(decimalSeparator_) != std::string_view::npos))
    out = date + " " + time;
  else
    out = date;
  return true;
}

std::string TDateFormatParser::DetectForDB(std::string_view value) {
  std::string f = detector_.Detect(value);
  if (UpperCase(f) == "CANNOT DETECT") return GetDefaultFormat();
  return ToDBFormat(f);
}

std::string TDateFormatParser::GetDBDateFormat(std::string_view setting, TFieldType) const {
  return std::string(setting);
}

std::string TDateFormatParser::GetDBDateExpression(std::string_view, TFieldType) const { return {}; }

namespace {

// The parts a written format may hold, longest first where one begins another.
constexpr const char* kFormatParts[] = {"YYYY", "YY",   "MONTH", "MON", "MM", "MI", "MS", "DAY", "DD", "DY",
                                        "HH24", "HH12", "HH",    "SS",  "US", "AM", "PM", "A.M.", "P.M.",
                                        "TZR",  "TZH",  "TZM",   "TZ",  "FM", "FX", "T"};

bool IsDateBearingKind(TFieldType kind) {
  return kind == ftDate || kind == ftDateTime || kind == ftTimeStamp || kind == ftTimeStampOffset ||
         kind == ftOraTimeStamp;
}

// Why a written format is not made of date and time parts; empty when it is.
std::string UnknownFormatPart(std::string_view format, bool& hasField) {
  const std::string upper = UpperCase(format);
  hasField = false;
  for (size_t i = 0; i < upper.size();) {
    const char c = upper[i];
    if (c == '"') {  // quoted text is written as it stands
      size_t close = upper.find('"', i + 1);
      if (close == std::string::npos) return "a quote is not closed";
      i = close + 1;
      continue;
    }
    if (c == 'F') {  // a run of f: digits of the fraction
      while (i < upper.size() && upper[i] == 'F') ++i;
      hasField = true;
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) {
      bool found = false;
      for (const char* part : kFormatParts) {
        const size_t n = std::char_traits<char>::length(part);
        if (upper.compare(i, n, part) != 0) continue;
        const std::string_view p(part);
        if (p != "FM" && p != "FX" && p != "T") hasField = true;
        i += n;
        found = true;
        break;
      }
      if (!found) {
        size_t end = i;
        while (end < upper.size() && std::isalnum(static_cast<unsigned char>(upper[end]))) ++end;
        if (end == i) ++end;
        return "\"" + std::string(format.substr(i, end - i)) + "\" is not a part of a date or time";
      }
      continue;
    }
    ++i;  // a separator
  }
  return {};
}

}  // namespace

std::string TDateFormatParser::DateFormatError(std::string_view setting, TFieldType fieldKind) const {
  const std::string s = Trim(setting);
  if (s.empty() || SameText(s, AutoDetect) || SameText(s, DetectPerRecord)) return {};
  const std::string quoted = "the date format \"" + std::string(setting) + "\" ";
  const std::string upper = UpperCase(s);
  bool hasYear = upper.find("YY") != std::string::npos || ContainsText(s, "ISODate") ||
                 SameText(s, "Excel Date") || SameText(s, "Excel DateTime");
  if (!IsExcelFormat(s) && !ContainsText(s, "ISODate") && EntriesOf(s).empty() && !dbFormatIndex_.count(s)) {
    bool hasField = false;
    std::string why = UnknownFormatPart(s, hasField);
    if (why.empty() && !hasField) why = "it holds no part of a date or time";
    if (!why.empty())
      return quoted + "cannot be used: " + why +
             " (a format is written with yyyy, mm, mon, dd, hh24, hh, mi, ss, fff, am and separators, "
             "e.g. dd/mm/yyyy hh24:mi:ss)";
  }
  if (IsDateBearingKind(fieldKind) && !hasYear)
    return quoted + "has no year, so every date of the column would get one the data does not hold; "
                    "use a format with yyyy or yy";
  return {};
}

const std::vector<size_t>& TDateFormatParser::EntriesOf(std::string_view format) const {
  static const std::vector<size_t> none;
  auto it = entriesByFormat_.find(format);
  return it == entriesByFormat_.end() ? none : it->second;
}

int TDateFormatParser::MatchEntries(const std::vector<size_t>& entries, std::string_view value,
                                    std::vector<TDateCapture>& captures, std::string* matchedText) const {
  // Patterns are matched on the upper-cased text, as detection does; upper-casing is ASCII only,
  // so the capture ranges also hold for the text as written.
  std::string text = NormalizeDateText(value);
  std::string upper = UpperCase(text);
  const auto& table = TDatePatternTable::Instance();
  for (size_t e : entries) {
    if (table.Match(e, upper, captures)) {
      if (matchedText) *matchedText = std::move(text);
      return static_cast<int>(e);
    }
  }
  return -1;
}

TDateFormatParser::TDateParts TDateFormatParser::ReadParts(size_t entry, const std::string& text,
                                                           const std::vector<TDateCapture>& captures) const {
  const auto& groups = TDatePatternTable::Instance().Groups(entry);
  TDateParts p;
  std::string year2, century, ampm;
  bool ok = true;
  for (size_t g = 0; g < groups.size() && g < captures.size(); ++g) {
    if (!captures[g].Matched()) continue;
    std::string part = Trim(std::string_view(text).substr(captures[g].Begin, captures[g].End - captures[g].Begin));
    switch (groups[g]) {
      case TDateToken::Year4: p.Year = part; break;
      case TDateToken::Year2: year2 = part; break;
      case TDateToken::Century: century = part; break;
      case TDateToken::Month:
      case TDateToken::Month2: p.Month = part; break;
      case TDateToken::MonthWord: {
        // A month name: its first three letters, local or English, name the month.
        std::string name = LowerCase(translator_.TranslateMonths(part));
        int number = 0;
        for (size_t i = 0; i < 12; ++i)
          if (name.compare(0, 3, TDateLocaleTranslator::EnglishMonths()[i]) == 0) number = static_cast<int>(i) + 1;
        if (number == 0) {
          bool numOk = true;
          number = ToInt(translator_.MonthNumber(part), numOk);
          if (!numOk) number = 0;
        }
        p.Month = number ? std::to_string(number) : part;
        p.MonthValid = number != 0;
        break;
      }
      case TDateToken::Day:
      case TDateToken::Day2: p.Day = part; break;
      case TDateToken::Hour:
        if (p.Hour.empty()) p.Hour = part;
        break;
      case TDateToken::Minute:
        if (p.Minute.empty()) p.Minute = part;
        break;
      case TDateToken::Second: p.Second = part; break;
      case TDateToken::Fraction: p.Fraction = part; break;
      case TDateToken::AmPm: ampm = UpperCase(translator_.TranslateAmPm(part)); break;
      default: break;
    }
  }
  TParsedDateTime& v = p.Value;
  if (!p.Year.empty()) {
    v.Year = ToInt(p.Year, ok);
  } else if (!year2.empty()) {
    int yy = ToInt(year2, ok);
    // A century written in the value is used; otherwise the year nearest to 2020, the rule
    // PostgreSQL applies to YY in its templates, so both roads give the same date.
    if (!century.empty())
      v.Year = ToInt(century, ok) * 100 + yy;
    else
      v.Year = yy < 70 ? 2000 + yy : 1900 + yy;
    p.Year = std::to_string(v.Year);
  }
  if (!p.Month.empty() && p.MonthValid) v.Month = ToInt(p.Month, ok);
  if (!p.Day.empty()) v.Day = ToInt(p.Day, ok);
  if (!p.Hour.empty()) v.Hour = ToInt(p.Hour, ok);
  if (!p.Minute.empty()) v.Minute = ToInt(p.Minute, ok);
  if (!p.Second.empty()) v.Second = ToInt(p.Second, ok);
  if (!p.Fraction.empty()) {
    // Digits after the decimal point: ".5" is half a second and ".005" five milliseconds.
    std::string digits = p.Fraction.substr(0, 9);
    digits.append(9 - digits.size(), '0');
    v.Nanosecond = ToInt(digits, ok);
  }
  // 12 AM is midnight and 12 PM noon.
  if (ampm.find("PM") != std::string::npos) {
    if (v.Hour < 12) v.Hour += 12;
  } else if (ampm.find("AM") != std::string::npos) {
    if (v.Hour == 12) v.Hour = 0;
  }
  if (!ok) p.MonthValid = false;
  return p;
}

TParsedDateTime TDateFormatParser::ParseWithEntries(const std::vector<size_t>& entries, std::string_view value,
                                                   std::string_view format) const {
  std::vector<TDateCapture> captures;
  std::string text;
  int entry = MatchEntries(entries, value, captures, &text);
  if (entry < 0)
    throw EPelmoraError("'" + std::string(value) + "' is not a valid date and time for the format " +
                        std::string(format));
  const auto& table = TDatePatternTable::Instance();
  const std::string& name = table.Format(static_cast<size_t>(entry));
  if (name == "ISODate") {
    std::string inner = UnwrapIsoDate(text);
    int innerEntry = detector_.DetectIndex(inner);
    if (innerEntry < 0 || table.Format(static_cast<size_t>(innerEntry)) == "ISODate")
      throw EPelmoraError("'" + std::string(value) + "' is not a valid date and time for the format " +
                          std::string(format));
    return ParseWithEntries({static_cast<size_t>(innerEntry)}, inner, format);
  }
  if (IsExcelFormat(name)) {
    std::string converted;
    if (!ConvertExcelValue(text, name, converted))
      throw EPelmoraError("'" + std::string(value) + "' is not a valid date and time for the format " +
                          std::string(format));
    return ParseDateTime(converted, converted.size() > 10   ? "yyyy-mm-dd hh24:mi:ss"
                                    : converted.size() == 8 ? "hh24:mi:ss"
                                                            : "yyyy-mm-dd");
  }
  TDateParts p = ReadParts(static_cast<size_t>(entry), text, captures);
  const TParsedDateTime& v = p.Value;
  if (!p.MonthValid || v.Year < 1 || v.Year > 9999 || v.Month < 1 || v.Month > 12 || v.Day < 1 ||
      v.Day > DaysInMonth(v.Year, v.Month))
    throw EPelmoraError("Invalid argument to date encode");
  if (v.Hour > 23 || v.Minute > 59 || v.Second > 59) throw EPelmoraError("Invalid argument to time encode");
  return v;
}

TParsedDateTime TDateFormatParser::ParseDateTime(std::string_view value, std::string_view format) const {
  const std::vector<size_t>* entries = &EntriesOf(format);
  std::vector<size_t> detected;
  if (entries->empty()) {
    // A setting that names no format ("auto detect", "detect per record", a typing error): the
    // value's own format is the only sound reading.
    int i = detector_.DetectIndex(value);
    if (i < 0) throw EPelmoraError("'" + std::string(value) + "' is not a valid date and time");
    detected.push_back(static_cast<size_t>(i));
    entries = &detected;
  }
  return ParseWithEntries(*entries, value, format);
}

// ---------------------------------------------------------------- TPostgresDateFormatParser

TPostgresDateFormatParser::TPostgresDateFormatParser() { BuildTables(); }

std::string TPostgresDateFormatParser::ToDBFormat(std::string_view format) const {
  std::string s;
  // Runs of "f" become milliseconds (up to three digits) or microseconds.
  for (size_t i = 0; i < format.size();) {
    if (format[i] != 'f') {
      s += format[i++];
      continue;
    }
    size_t n = 0;
    while (i + n < format.size() && format[i + n] == 'f') ++n;
    for (size_t left = n; left > 0;) {
      size_t chunk = left > 12 ? 12 : left;
      s += chunk < 4 ? "MS" : "US";
      left -= chunk;
    }
    i += n;
  }
  s = ReplaceAll(s, "TZ", "tz");
  s = ReplaceAll(s, "Time", "time");
  if (!SameText(format, "CANNOT DETECT")) {
    // A literal T is quoted for the template; one already quoted stays as it is, so converting a
    // database format again gives it back unchanged.
    std::string q;
    bool inQuotes = false;
    for (char c : s) {
      if (c == '"') inQuotes = !inQuotes;
      if (c == 'T' && !inQuotes)
        q += "\"T\"";
      else
        q += c;
    }
    s = std::move(q);
  }
  return UpperCase(s);
}

std::string TPostgresDateFormatParser::GetDBDateFormat(std::string_view setting, TFieldType) const {
  if (SameText(setting, AutoDetect) || Trim(setting).empty()) return std::string(setting);
  // Values of "detect per record" are prepared as ISO text (see PrepareValue).
  if (SameText(setting, DetectPerRecord)) return "YYYY-MM-DD HH24:MI:SS.US";
  std::string s(setting);
  if (!ContainsText(s, "EXCEL")) {
    if (ContainsText(s, "ISODATE")) s = "yyyy-mm-ddThh24:mi:ss.fffTZR";
    s = ToDBFormat(s);
  }
  s = ReplaceAllText(s, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  s = ReplaceAllText(s, "EXCEL DATE", "YYYY-MM-DD");
  s = ReplaceAllText(s, "EXCEL TIME", "HH24:MI:SS");
  s = ReplaceAll(s, " TZR", "");
  s = ReplaceAll(s, "TZR", "");
  return s;
}

std::string TPostgresDateFormatParser::GetDBDateExpression(std::string_view setting, TFieldType fieldKind) const {
  std::string tmpl = GetDBDateFormat(setting, fieldKind);
  if (Trim(tmpl).empty() || SameText(tmpl, AutoDetect)) return {};
  std::string quoted = ReplaceAll(tmpl, "'", "''");
  if (fieldKind == ftTimeStampOffset) return "to_timestamp(ParamName,'" + quoted + "')";
  // to_timestamp reads the text in the session's time zone and gives a timestamptz, which shifts
  // a wall-clock time in a daylight-saving gap and changes with the server's zone. A UTC offset
  // read in front of the text, and the result taken back at UTC, gives the time exactly as
  // written in any session zone; date and time columns take their part of it.
  return "(to_timestamp('+00 ' || ParamName,'TZH " + quoted + "') AT TIME ZONE 'UTC')";
}

std::string TPostgresDateFormatParser::PrepareValue(std::string_view value, std::string_view setting) {
  if (value.empty() || !SameText(setting, DetectPerRecord)) return TDateFormatParser::PrepareValue(value, setting);
  // Each value has its own format here, but a column has one template: the value is read on the
  // client and bound in the ISO form of that template. A value that cannot be read goes as written.
  SetEffectiveFormat(detector_.Detect(value));
  memoValid_ = false;
  try {
    return ParseDateTime(value, effectiveFormat_).ToIsoText(true);
  } catch (const EPelmoraError&) {
    return std::string(value);
  }
}

std::string TPostgresDateFormatParser::PostProcessValue(std::string v) {
  const TFormatFlags& fl = flags_;
  if (!fl.AmPm && !fl.Month && !fl.LongFraction && !fl.IsoDate && !fl.TimeZone) return v;
  const std::string& f = effectiveFormat_;
  const auto& table = TDatePatternTable::Instance();
  if (fl.AmPm && (amPmCache_.count(f) || translator_.ContainsLocalAmPm(v))) {
    amPmCache_.insert(f);
    v = translator_.TranslateAmPm(v);
  }
  if (fl.Month && (monthCache_.count(f) || translator_.ContainsLocalMonth(v))) {
    monthCache_.insert(f);
    v = translator_.TranslateMonths(v);
  }
  // PostgreSQL keeps microseconds; longer fractions are cut to six digits instead of being refused.
  if (fl.LongFraction) {
    std::vector<TDateCapture> caps;
    std::string text;
    // A database format stands for all its fraction lengths; a detector name for its own.
    const auto& entries = EntriesOf(setting_).empty() ? EntriesOf(f) : EntriesOf(setting_);
    int e = MatchEntries(entries, v, caps, &text);
    if (e >= 0) {
      const auto& groups = table.Groups(static_cast<size_t>(e));
      for (size_t g = 0; g < groups.size(); ++g)
        if (groups[g] == TDateToken::Fraction && caps[g].Matched() && caps[g].End - caps[g].Begin > 6)
          text.erase(caps[g].Begin + 6, caps[g].End - caps[g].Begin - 6);
      v = std::move(text);
    }
  }
  if (fl.IsoDate) {
    v = UnwrapIsoDate(v);
    // The offset of the inner ISO text is dropped where the ISO pattern puts it.
    int inner = detector_.DetectIndex(v);
    TDateCapture zone;
    if (inner >= 0 && table.LocateTimeZone(static_cast<size_t>(inner), UpperCase(v), zone)) {
      v.erase(zone.Begin, zone.End - zone.Begin);
      v = TrimRight(v);
    }
  }
  if (fl.TimeZone) {
    // The offset is dropped, not applied. It is found through the format's own pattern, so a value
    // without an offset keeps its seconds and an offset inside the text ("... +0800 2020") goes
    // without taking the year with it.
    std::string text = NormalizeDateText(v);
    std::string upper = UpperCase(text);
    for (size_t e : EntriesOf(f)) {
      TDateCapture zone;
      if (table.LocateTimeZone(e, upper, zone)) {
        // An unsigned "zone" glued to the seconds is the last digit of the seconds themselves.
        char first = upper[zone.Begin];
        if (first != '+' && first != '-' && zone.Begin > 0 && upper[zone.Begin - 1] >= '0' &&
            upper[zone.Begin - 1] <= '9')
          break;
        text.erase(zone.Begin, zone.End - zone.Begin);
        v = TrimRight(text);
        break;
      }
    }
    if (v.size() >= 3 && v.compare(v.size() - 3, 3, "GMT") == 0) v = TrimRight(v.substr(0, v.find("GMT")));
    if (v.size() >= 3 && v.compare(v.size() - 3, 3, "UTC") == 0) v = TrimRight(v.substr(0, v.find("UTC")));
  }
  return v;
}

// ---------------------------------------------------------------- TSqliteDateFormatParser

TSqliteDateFormatParser::TSqliteDateFormatParser() { BuildTables(); }

void TSqliteDateFormatParser::InitKindFormats() {
  const auto& table = TDatePatternTable::Instance();
  for (size_t i = 0; i < table.Count(); ++i) {
    const std::string& f = table.Format(i);
    if (!IsExcelFormat(f) && f != "yyyymm") kindFormats_.insert(f);
  }
}

std::string TSqliteDateFormatParser::ConvertValue(std::string_view value) {
  if (effectiveFormat_ == "ISODate") return std::string(value);
  std::string v = translator_.TranslateMonths(translator_.TranslateAmPm(value));
  std::vector<TDateCapture> caps;
  std::string text;
  int e = MatchEntries(EntriesOf(effectiveFormat_), v, caps, &text);
  if (e < 0) return std::string(value);
  TDateParts p = ReadParts(static_cast<size_t>(e), text, caps);
  std::string out;
  if (!p.Year.empty()) {
    out = p.Year;
    if (!p.Month.empty()) {
      out += "-" + p.Month;
      if (!p.Day.empty()) out += "-" + p.Day;
    }
  }
  if (!p.Hour.empty()) {
    // The hour after the AM/PM reading; the other parts as written.
    out += " " + std::to_string(p.Value.Hour);
    if (!p.Minute.empty()) {
      out += ":" + p.Minute;
      if (!p.Second.empty()) {
        out += ":" + p.Second;
        if (!p.Fraction.empty()) out += "." + p.Fraction;
      }
    }
  }
  return out;
}

std::string TSqliteDateFormatParser::PostProcessValue(std::string value) { return Trim(value); }

}  // namespace pelmora
