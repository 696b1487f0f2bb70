#include "parse/date_format_detector.h"

#include <pcre2.h>

#include <map>
#include <memory>

#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// Building blocks of the patterns. Each alias stands for its regex text and the tokens of the
// groups it opens. FF and C have the texts of Y2 and of a literal group but say what the digits
// mean: a two-digit fraction and the century of "yyyymmdd".
struct Block {
  const char* alias;
  const char* text;
  std::vector<TDateToken> tokens;
};

const std::vector<Block>& Blocks() {
  using T = TDateToken;
  static const std::vector<Block> blocks = {
      {"Y4", R"re((\d{4}))re", {T::Year4}},
      {"Y2", R"re((\d{2}))re", {T::Year2}},
      {"M2", R"re((1[0-2]|0[0-9]))re", {T::Month2}},
      {"MW", R"re(([^\d\s\-\\]*))re", {T::MonthWord}},
      {"MI", R"re(([0-5]?[0-9]))re", {T::Minute}},
      {"M", R"re((1[0-2]|0?[0-9]))re", {T::Month}},
      {"D2", R"re(([1|2][0-9]|3[0-1]|0[0-9]))re", {T::Day2}},
      {"D", R"re(([1|2][0-9]|3[0-1]|0?[0-9]))re", {T::Day}},
      {"H", R"re((2[0-4]|1[0-9]|0?[0-9]))re", {T::Hour}},
      {"S", R"re((0?[0-9]|[1-5][0-9]))re", {T::Second}},
      {"F1", R"re((\d))re", {T::Fraction}},
      {"FF", R"re((\d{2}))re", {T::Fraction}},
      {"F3", R"re((\d{3}))re", {T::Fraction}},
      {"F6", R"re((\d{6}))re", {T::Fraction}},
      {"F7", R"re((\d{7}))re", {T::Fraction}},
      {"F9", R"re((\d{9}))re", {T::Fraction}},
      {"AP", R"re(([^\d\s]*))re", {T::AmPm}},
      {"W", R"re(\s+)re", {}},
      {"TZ", R"re([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)re", {T::TzHour, T::TzMinute}},
      {"C", R"re((19|20))re", {T::Century}},
      // "dd-mm-yy hh24:mi" has the texts of a year-first pattern, but its name, and so the database
      // template made from it, reads the day first; its groups are read the way the template reads.
      {"Y2D", R"re((\d{2}))re", {T::Day}},
      {"DY2", R"re(([1|2][0-9]|3[0-1]|0?[0-9]))re", {T::Year2}},
  };
  return blocks;
}

struct Entry {
  const char* format;
  const char* pattern;
};

// The detector table, in its order. Aliases in braces expand to the blocks above.
const Entry kEntries[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", R"re(^{D}/{MW}/{Y4}:{H}:{MI}:{S}{W}{TZ}$)re"},
    {"mon dd yyyy hh:miAM", R"re(^{MW}{W}{D}{W}{Y4}{W}{H}:{MI}{AP}$)re"},
    {"mm/dd/yyyy", R"re(^{M}/{D}/{Y4}$)re"},
    {"yyyy.mm.dd", R"re(^{Y4}\.{M}\.{D}$)re"},
    {"dd/mm/yyyy", R"re(^{D}/{M}/{Y4}$)re"},
    {"dd.mm.yyyy", R"re(^{D}\.{M}\.{Y4}$)re"},
    {"dd-mm-yyyy", R"re(^{D}-{M}-{Y4}$)re"},
    {"dd mon yyyy", R"re(^{D}{W}{MW}{W}{Y4}$)re"},
    {"mon dd, yyyy", R"re(^{MW}{W}{D},{W}{Y4}$)re"},
    {"hh24:mi:ss", R"re(^{H}:{MI}:{S}$)re"},
    {"mon dd yyyy hh:mi:ss:fffAM", R"re(^{MW}{W}{D}{W}{Y4}{W}{H}:{MI}:{S}:{F3}{AP}$)re"},
    {"mm-dd-yyyy", R"re(^{M}-{D}-{Y4}$)re"},
    {"yyyy/mm/dd", R"re(^{Y4}/{M}/{D}$)re"},
    {"yyyymmdd", R"re(^{C}{Y2}{M2}{D2}$)re"},
    {"yyyymmddhh24miss", R"re(^{Y4}{M2}{D2}{H}{MI}{S}$)re"},
    {"dd mon yyyy hh24:mi:ss:fff", R"re(^{D}{W}{MW}{W}{Y4}{W}{H}:{MI}:{S}:{F3}$)re"},
    {"hh24:mi:ss:fff", R"re(^{H}:{MI}:{S}:{F3}$)re"},
    {"hh24:mi:ss AM", R"re(^{H}:{MI}:{S}{W}{AP}$)re"},
    {"yyyy-mm-dd hh24:mi:ss", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}$)re"},
    {"yyyy-mm-dd hh24:mi", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}$)re"},
    {"yyyymmdd hh24:mi:ss", R"re(^{Y4}{M2}{D2}{W}{H}:{MI}:{S}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.f", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F1}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.ff", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{FF}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.fff", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F3}$)re"},
    {"yyyy-mm-ddThh24:mi:ss.fff", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}$)re"},
    {"yyyy.mm.dd hh24:mi:ss.fff", R"re(^{Y4}.{M}.{D}{W}{H}:{MI}:{S}\.{F3}$)re"},
    {"yyyy mm dd hh24:mi:ss", R"re(^{Y4}{W}{M}{W}{D}{W}{H}:{MI}:{S}$)re"},
    {"mm/dd/yy", R"re(^{M}/{D}/{Y2}$)re"},
    {"yy.mm.dd", R"re(^{Y2}\.{M}\.{D}$)re"},
    {"dd/mm/yy", R"re(^{D}/{M}/{Y2}$)re"},
    {"dd.mm.yy", R"re(^{D}\.{M}\.{Y2}$)re"},
    {"dd-mm-yy", R"re(^{D}-{M}-{Y2}$)re"},
    {"dd mon yy", R"re(^{D}{W}{MW}{W}{Y2}$)re"},
    {"mon dd, yy", R"re(^{MW}{W}{D},{W}{Y2}$)re"},
    {"mm-dd-yy", R"re(^{M}-{D}-{Y2}$)re"},
    {"yy/mm/dd", R"re(^{Y2}/{M}/{D}$)re"},
    {"yymmdd", R"re(^{Y2}{M2}{D2}$)re"},
    {"yyyymm", R"re(^{Y4}{M2}$)re"},
    {"yyyy-mm", R"re(^{Y4}-{M2}$)re"},
    {"mm/dd/yy hh:mi:ss AM", R"re(^{M}/{D}/{Y2}{W}{H}:{MI}:{S}{W}{AP}$)re"},
    {"yyyy-mm-dd", R"re(^{Y4}-{M}-{D}$)re"},
    {"dd/mm/yyyy hh24:mi:ss", R"re(^{D}/{M}/{Y4}{W}{H}:{MI}:{S}$)re"},
    {"mm.dd.yyyy hh24.mi.ss", R"re(^{M}\.{D}\.{Y4}{W}{H}\.{MI}\.{S}$)re"},
    {"yyyy/mm/dd hh24:mi", R"re(^{Y4}/{M}/{D}{W}{H}:{MI}$)re"},
    {"dd/mm/yyyy hh24:mi", R"re(^{D}/{M}/{Y4}{W}{H}:{MI}$)re"},
    {"dd-mon-yy", R"re(^{D}-{MW}-{Y2}$)re"},
    {"yyyy/mm/dd AM hh:mi:ss", R"re(^{Y4}/{M}/{D}{W}{AP}{W}{H}:{MI}:{S}$)re"},
    {"yyyy-mm-dd AM hh:mi:ss", R"re(^{Y4}-{M}-{D}{W}{AP}{W}{H}:{MI}:{S}$)re"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", R"re(^{Y4}-{M}-{D}-{H}\.{MI}\.{S}\.{F6}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F6}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F7}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F9}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F7}{W}{TZ}$)re"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}\.{F6}{TZ}$)re"},
    {"dy, dd mon yyyy", R"re(^\w{3},{W}{D}{W}{MW}{W}{Y4}$)re"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", R"re(^\w{3},{W}{D}{W}{MW}{W}{Y4}{W}{H}:{MI}:{S}{W}{TZ}$)re"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", R"re(^\w{3}{W}{MW}{W}{D}{W}{Y4}{W}{H}:{MI}:{S}{W}(GMT){TZ}$)re"},
    {"dy mon dd hh24:mi:ss TZR yyyy", R"re(^\w{3}{W}{MW}{W}{D}{W}{H}:{MI}:{S}{W}{TZ}{W}{Y4}$)re"},
    {"ISODate", R"re(^ISODATE)re"},
    {"yyyy-mm-dd hh24:mi:ssTZR", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}{TZ}$)re"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}Z$)re"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}Z$)re"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}Z$)re"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F6}Z$)re"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F6}$)re"},
    {"yyyy-mm-ddThh24:mi:ss", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}$)re"},
    {"yyyy-mm-ddThh24:mi:ssTZR", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}{TZ}$)re"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"re(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}{TZ}$)re"},
    {"dd.mm.yyyy.", R"re(^{D}\.{M}\.{Y4}\.$)re"},
    {"dd.mm.yyyy. hh24:mi:ss", R"re(^{D}\.{M}\.{Y4}\.{W}{H}:{MI}:{S}$)re"},
    {"dd.mm.yyyy hh24:mi:ss", R"re(^{D}\.{M}\.{Y4}{W}{H}:{MI}:{S}$)re"},
    {"yyyy/mm/dd hh24:mi:ss", R"re(^{Y4}/{M}/{D}{W}{H}:{MI}:{S}$)re"},
    {"mm/dd/yy hh24:mi:ss", R"re(^{M}/{D}/{Y2}{W}{H}:{MI}:{S}$)re"},
    {"dd-mm-yy hh24:mi", R"re(^{Y2D}-{M}-{DY2}{W}{H}:{MI}$)re"},
    {"mm/dd/yyyy hh:mi:ss AM", R"re(^{M}/{D}/{Y4}{W}{H}:{MI}:{S}{W}{AP}$)re"},
    {"dd/mm/yyyy hh:mi:ss AM", R"re(^{D}/{M}/{Y4}{W}{H}:{MI}:{S}{W}{AP}$)re"},
    {"mm/dd/yy hh:mi AM", R"re(^{M}/{D}/{Y2}{W}{H}:{MI}{W}{AP}$)re"},
    {"dd/mm/yyyy hh24.mi", R"re(^{D}/{M}/{Y4}{W}{H}\.{MI}$)re"},
    {"yyyy_mm_dd_hh24:mi:ss", R"re(^{Y4}_{M}_{D}_{H}:{MI}:{S}$)re"},
    {"yyyy_mm_dd hh24:mi:ss", R"re(^{Y4}_{M}_{D}{W}{H}:{MI}:{S}$)re"},
    {"yyyy_mm_dd hh24_mi_ss", R"re(^{Y4}_{M}_{D}{W}{H}_{MI}_{S}$)re"},
    {"yyyy:mm:dd", R"re(^{Y4}:{M}:{D}$)re"},
    {"yyyy:mm:dd hh24:mi:ss", R"re(^{Y4}:{M}:{D}{W}{H}:{MI}:{S}$)re"},
    {"yyyy:mm:dd hh24:mi:ssTZR", R"re(^{Y4}:{M}:{D}{W}{H}:{MI}:{S}{TZ}$)re"},
    {"yyyy-mm-dd hh24:mi:ss UTC", R"re(^{Y4}-{M}-{D}{W}{H}:{MI}:{S}{W}(UTC)$)re"},
    {"Excel Time", R"re(^0\.(\d*)$)re"},
    {"Excel Date", R"re(^(\d{1,5})$)re"},
    {"Excel DateTime", R"re(^(\d{1,5})\.(\d*)$)re"},
    // Forms that spreadsheets and US-locale programs write and that no entry above reads. They
    // come last so that every value an entry above reads keeps that entry.
    {"mm/dd/yyyy hh24:mi:ss", R"re(^{M}/{D}/{Y4}{W}{H}:{MI}:{S}$)re"},
    {"mm/dd/yyyy hh24:mi", R"re(^{M}/{D}/{Y4}{W}{H}:{MI}$)re"},
    {"mm/dd/yyyy hh:mi AM", R"re(^{M}/{D}/{Y4}{W}{H}:{MI}{W}{AP}$)re"},
    {"dd/mm/yyyy hh:mi AM", R"re(^{D}/{M}/{Y4}{W}{H}:{MI}{W}{AP}$)re"},
    {"dd-mon-yyyy", R"re(^{D}-{MW}-{Y4}$)re"},
    {"dd-mon-yyyy hh24:mi:ss", R"re(^{D}-{MW}-{Y4}{W}{H}:{MI}:{S}$)re"},
};

// Expands the aliases of a table pattern. With locator set, the TZ block is wrapped in the named
// group TZR so its whole range (sign included) can be found in a value.
std::string Expand(const char* pattern, std::vector<TDateToken>* tokens, bool locator) {
  std::string out;
  for (const char* p = pattern; *p;) {
    const Block* block = nullptr;
    const char* close = p;
    if (*p == '{') {
      while (*close && *close != '}') ++close;
      std::string alias(p + 1, close);
      for (const auto& b : Blocks())
        if (alias == b.alias) block = &b;
    }
    if (block) {  // a brace that names no block is a quantifier such as \w{3}
      std::string alias = block->alias;
      bool wrap = locator && alias == "TZ";
      if (wrap) out += "(?<TZR>";
      out += block->text;
      if (wrap) out += ")";
      if (tokens) tokens->insert(tokens->end(), block->tokens.begin(), block->tokens.end());
      p = close + (*close ? 1 : 0);
    } else if (*p == '\\' && p[1]) {
      out += p[0];
      out += p[1];
      p += 2;
    } else {
      // A literal group of the table ((GMT), (UTC), the Excel numbers) carries no token.
      if (*p == '(' && p[1] != '?' && tokens) tokens->push_back(TDateToken::None);
      out += *p++;
    }
  }
  return out;
}

// The same pattern with plain groups instead of capturing ones. The combined pattern only says
// which entry matched; some 400 capture slots would be reset on every match for nothing.
std::string WithoutCaptures(const std::string& pattern) {
  std::string out;
  bool inClass = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out += c;
      out += pattern[++i];
      continue;
    }
    if (inClass) {
      if (c == ']') inClass = false;
    } else if (c == '[') {
      inClass = true;
    } else if (c == '(' && (i + 1 >= pattern.size() || pattern[i + 1] != '?')) {
      out += "(?:";
      continue;
    }
    out += c;
  }
  return out;
}

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;

CodePtr Compile(const std::string& text, uint32_t options = 0) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error,
                                   &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw EPelmoraError("TDatePatternTable: cannot compile " + text + ": " +
                        reinterpret_cast<const char*>(message));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is absent
  return CodePtr(code);
}

// One match-data block per thread, large enough for every single pattern of the table.
pcre2_match_data* ThreadMatchData() {
  struct Holder {
    pcre2_match_data* data = pcre2_match_data_create(32, nullptr);
    ~Holder() { pcre2_match_data_free(data); }
  };
  thread_local Holder holder;
  return holder.data;
}

}  // namespace

const char* DateTokenName(TDateToken token) {
  switch (token) {
    case TDateToken::Year4: return "YEAR_4_REG";
    case TDateToken::Year2: return "YEAR_2_REG";
    case TDateToken::Month: return "MONTH_D_REG";
    case TDateToken::Month2: return "MONTH_D_2_REG";
    case TDateToken::MonthWord: return "MONTH_W_REG";
    case TDateToken::Day: return "DAY_REG";
    case TDateToken::Day2: return "DAY_2_REG";
    case TDateToken::Hour: return "HOUR_REG";
    case TDateToken::Minute: return "MINUTE_REG";
    case TDateToken::Second: return "SECOND_REG";
    case TDateToken::Fraction: return "F_REG";
    case TDateToken::Century: return "CENTURY";
    case TDateToken::AmPm: return "AMPM";
    case TDateToken::TzHour: return "TZ_HOUR";
    case TDateToken::TzMinute: return "TZ_MINUTE";
    case TDateToken::None: break;
  }
  return "";
}

struct TDatePatternTable::Impl {
  struct Item {
    std::string format;
    std::string pattern;
    std::vector<TDateToken> groups;
    CodePtr code;
    CodePtr locator;  // only for entries with a time-zone block
    uint32_t tzGroup = 0;
  };
  std::vector<Item> items;
  std::map<std::string, size_t, TextLess> byName;
  // All patterns as one alternation, each branch ending in a mark with its index: the engine tries
  // the branches in order at the start of the text, which is exactly "the first entry that matches".
  CodePtr combined;
};

TDatePatternTable::TDatePatternTable() : impl_(new Impl) {
  std::string combined = "(?:";
  size_t index = 0;
  for (const Entry& e : kEntries) {
    Impl::Item item;
    item.format = e.format;
    item.pattern = Expand(e.pattern, &item.groups, false);
    item.code = Compile(item.pattern);
    if (std::string_view(e.pattern).find("{TZ}") != std::string_view::npos) {
      item.locator = Compile(Expand(e.pattern, nullptr, true));
      int n = pcre2_substring_number_from_name(item.locator.get(), reinterpret_cast<PCRE2_SPTR>("TZR"));
      item.tzGroup = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    if (index) combined += "|";
    combined += WithoutCaptures(item.pattern) + "(*MARK:" + std::to_string(index) + ")";
    impl_->byName.emplace(item.format, index);
    impl_->items.push_back(std::move(item));
    ++index;
  }
  combined += ")";
  // Every branch begins with ^, so only the start of the text can match; saying so keeps the
  // engine from retrying all branches at every later position of a value that fails.
  impl_->combined = Compile(combined, PCRE2_ANCHORED);
}

TDatePatternTable::~TDatePatternTable() { delete impl_; }

const TDatePatternTable& TDatePatternTable::Instance() {
  static const TDatePatternTable table;
  return table;
}

size_t TDatePatternTable::Count() const { return impl_->items.size(); }
const std::string& TDatePatternTable::Format(size_t i) const { return impl_->items.at(i).format; }
const std::string& TDatePatternTable::Pattern(size_t i) const { return impl_->items.at(i).pattern; }
const std::vector<TDateToken>& TDatePatternTable::Groups(size_t i) const { return impl_->items.at(i).groups; }
bool TDatePatternTable::HasTimeZone(size_t i) const { return impl_->items.at(i).locator != nullptr; }

int TDatePatternTable::IndexOf(std::string_view format) const {
  auto it = impl_->byName.find(format);
  return it == impl_->byName.end() ? -1 : static_cast<int>(it->second);
}

int TDatePatternTable::FirstMatch(std::string_view subject) const {
  pcre2_match_data* md = ThreadMatchData();
  int rc = pcre2_match(impl_->combined.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                       0, md, nullptr);
  if (rc < 0) return -1;  // rc == 0 only says the capture vector is short, which is fine here
  PCRE2_SPTR mark = pcre2_get_mark(md);
  if (!mark) return -1;
  return std::atoi(reinterpret_cast<const char*>(mark));
}

bool TDatePatternTable::Match(size_t index, std::string_view subject,
                              std::vector<TDateCapture>& captures) const {
  const auto& item = impl_->items.at(index);
  pcre2_match_data* md = ThreadMatchData();
  int rc = pcre2_match(item.code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md,
                       nullptr);
  if (rc < 0) return false;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  uint32_t pairs = pcre2_get_ovector_count(md);
  captures.assign(item.groups.size(), TDateCapture{});
  for (size_t g = 0; g < item.groups.size() && g + 1 < pairs; ++g) {
    PCRE2_SIZE b = ov[2 * (g + 1)], e = ov[2 * (g + 1) + 1];
    if (b != PCRE2_UNSET) captures[g] = {b, e};
  }
  return true;
}

bool TDatePatternTable::LocateTimeZone(size_t index, std::string_view subject, TDateCapture& zone) const {
  const auto& item = impl_->items.at(index);
  if (!item.locator || !item.tzGroup) return false;
  pcre2_match_data* md = ThreadMatchData();
  int rc = pcre2_match(item.locator.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                       md, nullptr);
  if (rc < 0) return false;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  if (ov[2 * item.tzGroup] == PCRE2_UNSET) return false;
  zone = {ov[2 * item.tzGroup], ov[2 * item.tzGroup + 1]};
  return true;
}

std::string NormalizeDateText(std::string_view value) {
  std::string t = Trim(value);
  for (char quote : {'"', '\''}) {
    if (t.empty() || t[0] != quote) continue;
    std::string inner;
    size_t i = 1;
    bool closed = false;
    while (i < t.size()) {
      if (t[i] == quote) {
        if (i + 1 < t.size() && t[i + 1] == quote) {
          inner += quote;
          i += 2;
          continue;
        }
        closed = true;
        break;
      }
      inner += t[i++];
    }
    if (closed) t = std::move(inner);  // an unterminated quote is left as written
  }
  return t;
}

int TDateFormatDetector::DetectIndex(std::string_view value) const {
  // Detection runs over whole sample columns: the common unquoted value is trimmed and upper-cased
  // into a reused buffer instead of through fresh strings.
  size_t b = 0, e = value.size();
  while (b < e && static_cast<unsigned char>(value[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(value[e - 1]) <= ' ') --e;
  thread_local std::string upper;
  if (b < e && (value[b] == '"' || value[b] == '\'')) {
    upper = UpperCase(NormalizeDateText(value));
  } else {
    upper.assign(value.data() + b, e - b);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return TDatePatternTable::Instance().FirstMatch(upper);
}

std::string TDateFormatDetector::Detect(std::string_view value) const {
  int i = DetectIndex(value);
  return i < 0 ? std::string(CannotDetect) : TDatePatternTable::Instance().Format(static_cast<size_t>(i));
}

std::vector<std::string> TDateFormatDetector::Formats() const {
  const auto& table = TDatePatternTable::Instance();
  std::vector<std::string> out;
  for (size_t i = 0; i < table.Count(); ++i) out.push_back(table.Format(i));
  return out;
}

std::string TDateFormatDetector::PatternOf(std::string_view format) const {
  const auto& table = TDatePatternTable::Instance();
  int i = table.IndexOf(format);
  return i < 0 ? std::string() : table.Pattern(static_cast<size_t>(i));
}

}  // namespace pelmora
