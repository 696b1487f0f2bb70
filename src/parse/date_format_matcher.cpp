/*
 * Picks the date format of a destination column from sample rows. Match asks the subclass hooks
 * (enabled, date column, parser), then calls the virtual DetectFormat. The base version uses the
 * parser's sample-wide choice; the file matcher uses the raw detection.
 */
#include "parse/date_format_matcher.h"

namespace pelmora {

bool IsDateFieldKind(TFieldType kind) {
  return kind == ftDate || kind == ftTime || kind == ftDateTime || kind == ftTimeStamp ||
         kind == ftTimeStampOffset;
}

std::string TDateFormatMatcher::Match(const std::string& columnName, size_t columnIndex,
                                      const TSampleRows& samples) {
  if (!IsEnabled() || !IsDateColumn(columnName) || !GetParser()) return {};
  return DetectFormat(columnIndex, samples);
}

std::vector<std::string> TDateFormatMatcher::GetFormatList() {
  TDateFormatParser* parser = GetParser();
  return parser ? parser->FormatList() : std::vector<std::string>{};
}

std::string TDateFormatMatcher::DetectFormat(size_t columnIndex, const TSampleRows& samples) {
  TDateFormatParser* parser = GetParser();
  return parser ? parser->DetectFromSamples(samples, columnIndex) : std::string();
}

std::string TFileDateFormatMatcher::DetectFormat(size_t columnIndex, const TSampleRows& samples) {
  if (!parser_) return {};
  // The raw result is the format of the last non-empty cell, or "CANNOT DETECT" when no such cell
  // exists.
  std::string f = parser_->DetectFromSamplesRaw(samples, columnIndex);
  std::string upper = UpperCase(f);
  // Undetectable, Excel serial and "yyyymm" results give an empty format, not a database template.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || f == "yyyymm") return {};
  return parser_->ToDBFormat(f);
}

}  // namespace pelmora
