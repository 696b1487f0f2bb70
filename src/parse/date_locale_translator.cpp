/*
 * Turns local AM/PM designators and abbreviated month names into English ones by plain text
 * replacement. The constructor reads the names from the user's locale, and the explicit
 * constructor takes them as given. The translate and month-number methods then replace the first
 * occurrence of each name.
 */
#include "parse/date_locale_translator.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/strings.h"

namespace pelmora {

namespace {

// Only the first occurrence is replaced. An empty from is skipped because find would match it at
// position 0 and insert to at the front.
void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
}

bool Contains(std::string_view s, const std::string& part) {
  // An empty designator (many locales have none) must not count as found everywhere.
  return !part.empty() && s.find(part) != std::string_view::npos;
}

}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator() {
  // The user's locale is read into a private locale object: switching the global C locale would
  // change number formatting for the whole process.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  // Falls back to the C locale when the environment names a locale that cannot be loaded.
  if (!loc) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  am_ = nl_langinfo_l(AM_STR, loc);
  pm_ = nl_langinfo_l(PM_STR, loc);
  static const nl_item kMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                      ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  // Each name is copied into a std::string before freelocale, which invalidates the texts
  // nl_langinfo_l returned.
  for (nl_item m : kMonths) months_.emplace_back(nl_langinfo_l(m, loc));
  freelocale(loc);
}

TDateLocaleTranslator::TDateLocaleTranslator(std::string localAm, std::string localPm,
                                             std::vector<std::string> localMonths)
    : am_(std::move(localAm)), pm_(std::move(localPm)), months_(std::move(localMonths)) {
  // Keeps exactly twelve names so index i pairs with EnglishMonths()[i]. Missing names become
  // empty, and ReplaceFirst skips them.
  months_.resize(12);
}

const std::vector<std::string>& TDateLocaleTranslator::EnglishMonths() {
  static const std::vector<std::string> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  return names;
}

bool TDateLocaleTranslator::ContainsLocalAmPm(std::string_view value) const {
  return Contains(value, am_) || Contains(value, pm_);
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view value) const {
  std::string s(value);
  ReplaceFirst(s, am_, "AM");
  ReplaceFirst(s, pm_, "PM");
  return s;
}

bool TDateLocaleTranslator::ContainsLocalMonth(std::string_view value) const {
  for (const auto& m : months_)
    if (Contains(value, m)) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateMonths(std::string_view value) const {
  std::string s(value);
  for (size_t i = 0; i < months_.size(); ++i) ReplaceFirst(s, months_[i], EnglishMonths()[i]);
  return s;
}

std::string TDateLocaleTranslator::MonthNumber(std::string_view monthName) const {
  std::string s = TranslateMonths(monthName);
  for (size_t i = 0; i < 12; ++i) {
    s = LowerCase(s);
    // Lower-casing on every pass lets English names in any case match, for example "Mar" to "mar"
    // to "3".
    ReplaceFirst(s, EnglishMonths()[i], std::to_string(i + 1));
  }
  return s;
}

}  // namespace pelmora
