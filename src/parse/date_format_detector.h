#pragma once
// Recognising the written form of a date-time text. The pattern=format pairs are tried in a
// fixed order, so an ambiguous value takes the earlier entry (01/02/2020 is "mm/dd/yyyy").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// What one capturing group of a date pattern holds.
enum class TDateToken : unsigned char {
  None,       // a group without meaning for the value ((GMT), (UTC), the Excel groups)
  Year4,      // YEAR_4_REG
  Year2,      // YEAR_2_REG
  Month,      // MONTH_D_REG
  Month2,     // MONTH_D_2_REG
  MonthWord,  // MONTH_W_REG
  Day,        // DAY_REG
  Day2,       // DAY_2_REG
  Hour,       // HOUR_REG
  Minute,     // MINUTE_REG
  Second,     // SECOND_REG
  Fraction,   // F1, F3, F6, F7, F9 and the two-digit fraction of "ss.ff": digits after the point
  Century,    // the (19|20) group of "yyyymmdd"
  AmPm,       // the AM/PM designator
  TzHour,     // the hour and minute of a time-zone offset; never part of the value's time
  TzMinute,
};

const char* DateTokenName(TDateToken token);

// Byte range of one capture in the matched text; Begin == npos when the group took no part.
struct TDateCapture {
  size_t Begin = std::string::npos;
  size_t End = std::string::npos;
  bool Matched() const { return Begin != std::string::npos; }
};

// The detector table, compiled once per process (PCRE2 with JIT) and shared by every detector and
// parser. Read-only after construction, so it may be used from any thread.
class TDatePatternTable {
public:
  static const TDatePatternTable& Instance();

  size_t Count() const;
  const std::string& Format(size_t index) const;
  const std::string& Pattern(size_t index) const;
  const std::vector<TDateToken>& Groups(size_t index) const;
  bool HasTimeZone(size_t index) const;
  // Index of the entry named format (letter case ignored), or -1.
  int IndexOf(std::string_view format) const;

  // Index of the first entry whose pattern matches subject, or -1. One JIT match over all patterns.
  int FirstMatch(std::string_view subject) const;
  // Matches entry index against subject; on success captures holds one range per group.
  bool Match(size_t index, std::string_view subject, std::vector<TDateCapture>& captures) const;
  // Range of the whole time-zone block (sign, hours, minutes) of a TZ entry in subject.
  bool LocateTimeZone(size_t index, std::string_view subject, TDateCapture& zone) const;

  ~TDatePatternTable();
  TDatePatternTable(const TDatePatternTable&) = delete;
  TDatePatternTable& operator=(const TDatePatternTable&) = delete;

private:
  TDatePatternTable();
  struct Impl;
  Impl* impl_;
};

class TDateFormatDetector {
public:
  static constexpr const char* CannotDetect = "Cannot Detect";

  // Trims, upper-cases and dequotes value, then answers the format of the first matching entry,
  // or "Cannot Detect".
  std::string Detect(std::string_view value) const;
  // Same as Detect, as an index into the table (-1 for "Cannot Detect").
  int DetectIndex(std::string_view value) const;

  // Ordered format names of the table.
  std::vector<std::string> Formats() const;
  // Pattern of a format name (letter case ignored); empty when unknown.
  std::string PatternOf(std::string_view format) const;
};

// The text detection works on: trimmed, then dequoted from double and then single quotes.
std::string NormalizeDateText(std::string_view value);

}  // namespace pelmora
