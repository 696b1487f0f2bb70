#pragma once
// Turns the user's local month names and AM/PM designators into English ones, so that the target
// database's English-only date templates can read values written in the user's language.
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class TDateLocaleTranslator {
public:
  // Reads the designators and the twelve short month names of the user's locale (the environment's
  // LC_TIME, read without changing the process-wide C locale).
  TDateLocaleTranslator();
  // Explicit local names, for callers that know them (and for tests of foreign locales).
  TDateLocaleTranslator(std::string localAm, std::string localPm, std::vector<std::string> localMonths);

  // All comparisons keep letter case, as the regional settings write the names.
  bool ContainsLocalAmPm(std::string_view value) const;
  std::string TranslateAmPm(std::string_view value) const;
  bool ContainsLocalMonth(std::string_view value) const;
  std::string TranslateMonths(std::string_view value) const;
  // The month number (as text, "1".."12") of a month name written in the local or English form;
  // text that names no month comes back translated and lower-cased, for the caller to reject.
  std::string MonthNumber(std::string_view monthName) const;

  const std::string& LocalAm() const { return am_; }
  const std::string& LocalPm() const { return pm_; }
  const std::vector<std::string>& LocalMonths() const { return months_; }
  static const std::vector<std::string>& EnglishMonths();

private:
  std::string am_, pm_;
  std::vector<std::string> months_;
};

}  // namespace pelmora
