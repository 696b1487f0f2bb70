#pragma once
// Small text helpers shared by every subsystem. All strings are UTF-8; case rules are ASCII only,
// matching the case-insensitive comparisons of section, key, logger and class names.
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// Strict weak ordering without case, for maps keyed by names.
struct TextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
std::string Trim(std::string_view s);
// Trim without a copy: the part of s between its leading and trailing blanks.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
bool StartsText(std::string_view prefix, std::string_view s);  // without case
bool EndsText(std::string_view suffix, std::string_view s);     // without case
// Splits at every occurrence of sep; an empty input gives one empty part.
std::vector<std::string> SplitString(std::string_view s, std::string_view sep);
std::string JoinStrings(const std::vector<std::string>& parts, std::string_view sep);
// Replaces every occurrence of from (exact case) by to.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Replaces every occurrence of from, compared without case, by to.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to);
// Position of needle in s compared without case, or npos.
size_t PosText(std::string_view needle, std::string_view s);
// Value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);
// The bytes as upper-case hexadecimal, two digits per byte, no separator.
std::string HexText(std::string_view bytes);
// Writes value (0 when negative) in width decimal digits, zero-padded, at p; returns the end.
char* PutDigits(char* p, int value, int width);

// Delimited-text form of a string list as session files write it: items joined with the
// delimiter; an item with a space, a control character, the delimiter or a double quote is
// wrapped in double quotes with inner quotes doubled.
std::string DelimitedText(const std::vector<std::string>& items, char delimiter = ',');
std::vector<std::string> ParseDelimitedText(std::string_view text, char delimiter = ',');

// Local time as "yyyy-mm-dd hh:mm:ss:zzz" (zzz: milliseconds), the form of log lines.
std::string LogTimestamp();

}  // namespace pelmora
