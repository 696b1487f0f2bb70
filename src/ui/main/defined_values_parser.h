#pragma once
// Values a SQL text defines for itself: "DEFINE name = value" lines (anywhere in a line, also behind
// a comment mark) and "&&name" uses that are replaced by the defined values before the text runs.
// "&name" macros without a definition are asked of the user (AskValue).
#include <functional>
#include <string>
#include <vector>

#include "db/table_info.h"

namespace pelmora {

class TDefinedValuesParser {
public:
  // Works on lines (not owned): ParseDefines reads them, ApplyDefines rewrites them.
  explicit TDefinedValuesParser(std::vector<std::string>& lines) : lines_(lines) {}

  // Reads every DEFINE of the lines into Definitions (cleared first).
  void ParseDefines();
  // Replaces every &&name whose name is defined by its value; the DEFINE lines stay.
  void ApplyDefines();
  // Asks the user for a macro's value: "Set Value" / "Enter value for "name""; Cancel gives "".
  std::string AskValue(const std::string& name) const;

  const TNameValueList& Definitions() const { return definitions_; }

  // Replaces the input box (tests, or a caller that has the values at hand).
  std::function<std::string(const std::string& name)> ValueAsker;

  // The tokens of a text split by the command-line rule: blanks (codes 1 to 32) separate tokens,
  // double quotes group blanks into a token and are dropped.
  static std::vector<std::string> CommandLineTokens(const std::string& text);

private:
  std::vector<std::string>& lines_;
  TNameValueList definitions_;
};

}  // namespace pelmora
