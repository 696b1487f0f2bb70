#pragma once
// Written forms of numbers and yes/no values in source texts, and their rewriting into plain
// number text for a statement parameter (target "DB") or an SQL literal (any other target).
#include <string>
#include <string_view>

namespace pelmora {

enum TNumberFormat {
  nfUndefined,   // not yet detected; detection never answers it
  nfNethedland,  // decimal comma and thousands points, or a trailing minus
  nfBoolean,     // a yes/no word
  nfHex,         // upper-case hexadecimal digits
  nfDollar,      // a dollar amount
  nfNumberInt,   // NumberInt(...)
  nfNumberLong,  // NumberLong(...)
  nfNormal,      // anything else
};

// "nfNormal" and so on, as the statement builder logs it.
const char* NumberFormatName(TNumberFormat format);

class TNumberFormatParser {
public:
  // Reads DecimalSeparator from the user's locale (the environment's LC_NUMERIC).
  TNumberFormatParser();
  explicit TNumberFormatParser(char decimalSeparator) : DecimalSeparator(decimalSeparator) {}

  TNumberFormat DetectNumberFormat(std::string_view s) const;
  // Raises EPelmoraError ("'...' is not a valid integer value") for hexadecimal text beyond 64 bits.
  std::string ConvertNumber(std::string_view s, TNumberFormat format, std::string_view target) const;

  char DecimalSeparator = '.';
};

}  // namespace pelmora
