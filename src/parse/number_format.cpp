#include "parse/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>

#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A text wrapped in the quote character loses the quotes; doubled inner quotes become single.
std::string Unquote(const std::string& s, char quote) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return s;
  std::string inner = s.substr(1, s.size() - 2);
  const std::string twice(2, quote);
  return ReplaceAll(inner, twice, std::string(1, quote));
}

// The text after the first opener (empty without one), without one closing parenthesis.
std::string WrappedNumber(std::string_view s, std::string_view opener) {
  size_t p = s.find(opener);
  if (p == std::string_view::npos) return {};
  std::string inner = TrimRight(s.substr(p + opener.size()));
  if (EndsWith(inner, ")")) inner.pop_back();
  return inner;
}

bool IsHexText(std::string_view s) {
  if (s.empty()) return false;
  bool letter = false;
  for (char c : s) {
    if (c >= 'A' && c <= 'F')
      letter = true;
    else if (c < '0' || c > '9')
      return false;
  }
  return letter;
}

std::string HexToDecimal(std::string_view s) {
  size_t first = s.find_first_not_of('0');
  std::string_view digits = first == std::string_view::npos ? std::string_view() : s.substr(first);
  if (digits.size() > 16) throw EPelmoraError("'" + std::string(s) + "' is not a valid integer value");
  uint64_t v = 0;
  for (char c : digits) v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  // Sixteen digits with the top bit set are a negative 64-bit number. The integer is written
  // exactly: a 15-digit floating-point text would change large values.
  return std::to_string(static_cast<int64_t>(v));
}

}  // namespace

const char* NumberFormatName(TNumberFormat format) {
  switch (format) {
    case nfUndefined: return "nfUndefined";
    case nfNethedland: return "nfNethedland";
    case nfBoolean: return "nfBoolean";
    case nfHex: return "nfHex";
    case nfDollar: return "nfDollar";
    case nfNumberInt: return "nfNumberInt";
    case nfNumberLong: return "nfNumberLong";
    case nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser() {
  // Read from a private locale object: the process-wide C locale stays "C" so that number
  // formatting elsewhere is not affected.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (loc) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix && radix[0] && !radix[1]) DecimalSeparator = radix[0];
    freelocale(loc);
  }
}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view s) const {
  if (EndsWith(s, "-")) return nfNethedland;
  size_t comma = s.find(',');
  if (comma != std::string_view::npos) {
    std::string_view b = s.substr(0, comma), a = s.substr(comma + 1);
    // A point after the comma makes the comma a thousands separator ("$1,234.50", "1,234.5"):
    // reading it as a decimal comma would turn 1234.50 into 1.2345.
    if (!a.empty() && a.find('.') == std::string_view::npos) {
      if (a.size() == 3) {
        if (b == "0" || DecimalSeparator == ',') return nfNethedland;
      } else if (a.find(',') == std::string_view::npos) {
        return nfNethedland;
      }
    }
  }
  std::string t = Trim(s);
  std::string lower = LowerCase(t);
  for (const char* word : {"true", "false", "y", "n", "yes", "no", "是", "否"})
    if (lower == word) return nfBoolean;
  if (IsHexText(s)) return nfHex;
  if (StartsWith(t, "$") || StartsWith(t, "US$")) return nfDollar;
  if (StartsWith(t, "NumberInt")) return nfNumberInt;
  if (StartsWith(t, "NumberLong")) return nfNumberLong;
  return nfNormal;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view s, TNumberFormat format,
                                               std::string_view target) const {
  // The parameter form ("DB") carries the user's decimal separator, as a number read with the
  // user's settings expects it; the literal form always has a decimal point.
  const bool db = target == "DB";
  const bool commaLocale = DecimalSeparator == ',';
  std::string r;
  switch (format) {
    case nfNethedland: {
      r.assign(s);
      if (db && commaLocale) break;
      if (EndsWith(r, "-")) r = std::string(1, '-').append(r, 0, r.find('-'));
      r = ReplaceAll(r, ".", "");
      r = ReplaceAll(r, ",", ".");
      break;
    }
    case nfBoolean: {
      std::string lower = LowerCase(Trim(s));
      r.assign(1, lower == "true" || lower == "y" || lower == "yes" || lower == "是" ? '1' : '0');
      break;
    }
    case nfHex: r = HexToDecimal(s); break;
    case nfDollar: {
      size_t p = s.find('$');
      r = p == std::string_view::npos ? std::string(s) : std::string(s.substr(p + 1));
      break;
    }
    case nfNumberInt: r = WrappedNumber(s, "NumberInt("); break;
    case nfNumberLong: r = WrappedNumber(s, "NumberLong("); break;
    case nfUndefined:
    case nfNormal: r = db && commaLocale ? ReplaceAll(s, ".", ",") : ReplaceAll(s, ",", ""); break;
  }
  if (db && !commaLocale && DecimalSeparator != ' ') r = ReplaceAll(r, ".", std::string(1, DecimalSeparator));
  r = Unquote(r, '\'');
  r = Unquote(r, '"');
  return Trim(r);
}

}  // namespace pelmora
