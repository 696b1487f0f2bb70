#pragma once
// Date format settings of target columns: detection from sample rows, the target database's
// template for a format, the per-value preparation before binding, and client-side parsing for
// loaders that send ready date-times.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "parse/date_format_detector.h"
#include "parse/date_locale_translator.h"
#include "platform/class_registry.h"
#include "platform/field_type.h"
#include "platform/strings.h"

namespace pelmora {

// A calendar date and wall-clock time without time zone, to nanoseconds.
struct TParsedDateTime {
  int Year = 1900, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0;
  int Nanosecond = 0;

  // "yyyy-mm-dd hh:mi:ss" plus ".ffffff" (microseconds, trailing zeros dropped) when there is a
  // fraction (always six digits with fixedMicroseconds): the form PostgreSQL's timestamp input
  // reads in every DateStyle.
  std::string ToIsoText(bool fixedMicroseconds = false) const;
  bool operator==(const TParsedDateTime&) const = default;
};

// Sample rows: a list of rows, each a list of cell texts by source column index.
using TSampleRows = std::vector<std::vector<std::string>>;

class TDateFormatParser : public TObject {
public:
  static constexpr const char* AutoDetect = "auto detect";
  static constexpr const char* DetectPerRecord = "detect per record";

  TDateFormatParser();
  ~TDateFormatParser() override;

  // The ToDBFormat of "yyyy-mm-dd hh24:mi:ss".
  std::string GetDefaultFormat() const;
  void ClearCaches();
  // Clears the caches and answers the detector's format name (or "Cannot Detect").
  std::string Detect(std::string_view value);
  // Database format of a sample column: the last non-empty, non-"N/A" cell decides; the default
  // format when nothing is detected.
  std::string DetectFromSamples(const TSampleRows& rows, size_t column);
  // The detector's own answer for the last non-empty cell of a column, "CANNOT DETECT" when none.
  std::string DetectFromSamplesRaw(const TSampleRows& rows, size_t column);
  // The text to bind for value under a column's format setting.
  virtual std::string PrepareValue(std::string_view value, std::string_view setting);
  // Reads value as a date-time in format (a detector format name or a database format; for a
  // setting that names no format, such as "auto detect", the value's own detected format).
  // Raises EPelmoraError when the value does not have the format or its parts are out of range.
  TParsedDateTime ParseDateTime(std::string_view value, std::string_view format) const;
  // Empty when setting is a format this parser can read values with for a column of fieldKind
  // (ftUnknown: any kind); otherwise why it cannot, for an error message. Besides the listed
  // formats and the auto settings, a format may be written with the parts yyyy, yy, mm, mon,
  // month, dd, dy, day, hh24, hh12, hh, mi, ss, f..., ms, us, am, pm, tz... and separators; a
  // column holding dates needs a format with a year, or the database makes one up.
  virtual std::string DateFormatError(std::string_view setting, TFieldType fieldKind = ftUnknown) const;
  // "Auto Detect" followed by the database formats in detector order.
  const std::vector<std::string>& FormatList() const { return formatList_; }

  // Kind-specific steps (see the subclasses).
  virtual void InitKindFormats() {}
  virtual std::string ConvertValue(std::string_view value) { return std::string(value); }
  virtual std::string PostProcessValue(std::string value) { return value; }
  virtual std::string ToDBFormat(std::string_view format) const { return std::string(format); }
  virtual std::string DetectForDB(std::string_view value);
  virtual std::string GetDBDateFormat(std::string_view setting, TFieldType fieldKind) const;
  // The value expression of a date column in the target's SQL with "ParamName" standing for the
  // parameter reference, or empty when the parameter is bound as it is.
  virtual std::string GetDBDateExpression(std::string_view setting, TFieldType fieldKind) const;

  // Replaces the names read from the user's locale (callers that know other names; tests).
  void SetLocaleTranslator(TDateLocaleTranslator translator) { translator_ = std::move(translator); }

  // The detector format a setting stands for (database-format table entry, or the setting itself).
  std::string EffectiveFormat(std::string_view setting) const;

protected:
  // Builds the format tables; each concrete class calls it from its constructor so that the
  // kind's ToDBFormat and InitKindFormats take part.
  void BuildTables();
  // Detector entries a format name or database format stands for, in detector order.
  const std::vector<size_t>& EntriesOf(std::string_view format) const;
  // Matches value against the entries of format; answers the entry index or -1.
  int MatchEntries(const std::vector<size_t>& entries, std::string_view value,
                   std::vector<TDateCapture>& captures, std::string* matchedText = nullptr) const;
  // The parts of a value as its entry's groups captured them.
  struct TDateParts {
    std::string Year, Month, Day, Hour, Minute, Second, Fraction;  // as written; empty when absent
    TParsedDateTime Value;  // read, with the two-digit year, month name and AM/PM resolved
    bool MonthValid = true;
  };
  TDateParts ReadParts(size_t entry, const std::string& text, const std::vector<TDateCapture>& captures) const;
  TParsedDateTime ParseWithEntries(const std::vector<size_t>& entries, std::string_view value,
                                  std::string_view format) const;
  // Spreadsheet serial number to text; false when the number cannot be read.
  bool ConvertExcelValue(std::string_view value, std::string_view format, std::string& out) const;

  TDateFormatDetector detector_;
  TDateLocaleTranslator translator_;
  // Database format -> detector format (later names win, earlier positions stay).
  std::vector<std::pair<std::string, std::string>> dbFormats_;
  std::map<std::string, size_t, TextLess> dbFormatIndex_;
  std::map<std::string, std::vector<size_t>, TextLess> entriesByFormat_;
  std::vector<std::string> formatList_;
  std::set<std::string, TextLess> kindFormats_;
  std::set<std::string> amPmCache_, monthCache_;
  char decimalSeparator_ = '.';

  // What the effective format asks of a value, worked out once per format rather than per value.
  struct TFormatFlags {
    bool Convert = false;       // in the kind's ConvertValue list
    bool Excel = false;         // a spreadsheet serial number
    bool AmPm = false;          // the name holds "AM"
    bool Month = false;         // the name holds "MON" (any case)
    bool LongFraction = false;  // four or more fraction digits
    bool IsoDate = false;
    bool TimeZone = false;      // the name holds "TZR"
  };
  void SetEffectiveFormat(std::string_view format);

  // State while preparing a value.
  std::string setting_, effectiveFormat_;
  TFormatFlags flags_;

  // One-entry memo of the last setting's effective format: PrepareValue runs once per value.
  std::string memoSetting_;
  bool memoValid_ = false;
};

class TPostgresDateFormatParser : public TDateFormatParser {
public:
  TPostgresDateFormatParser();
  std::string PrepareValue(std::string_view value, std::string_view setting) override;
  std::string PostProcessValue(std::string value) override;
  std::string ToDBFormat(std::string_view format) const override;
  std::string GetDBDateFormat(std::string_view setting, TFieldType fieldKind) const override;
  std::string GetDBDateExpression(std::string_view setting, TFieldType fieldKind) const override;
};

class TSqliteDateFormatParser : public TDateFormatParser {
public:
  TSqliteDateFormatParser();
  void InitKindFormats() override;
  std::string ConvertValue(std::string_view value) override;
  std::string PostProcessValue(std::string value) override;
};

}  // namespace pelmora
