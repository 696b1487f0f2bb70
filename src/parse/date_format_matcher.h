#pragma once
// Which columns of a destination are date columns and which date format their source sample
// shows; asked by the field-mapping page.
#include <string>
#include <vector>

#include "parse/date_format_parser.h"

namespace pelmora {

// What a table matcher needs of a table structure: its date-format parser and whether a field
// holds dates (its field kind is date, time, date-time, timestamp or timestamp with offset).
class TDateColumnSource {
public:
  virtual ~TDateColumnSource() = default;
  virtual TDateFormatParser* GetDateFormatParser() const = 0;
  virtual bool IsDateField(const std::string& fieldName) const = 0;
};

// True for the field kinds that carry a date format.
bool IsDateFieldKind(TFieldType kind);

class TDateFormatMatcher {
public:
  virtual ~TDateFormatMatcher() = default;

  // The database format detected for a column, or empty when the matcher is disabled, the column
  // is no date column or there is no parser.
  std::string Match(const std::string& columnName, size_t columnIndex, const TSampleRows& samples);
  // The parser's FormatList; empty without a parser.
  std::vector<std::string> GetFormatList();

  virtual TDateFormatParser* GetParser() { return nullptr; }
  virtual std::string DetectFormat(size_t columnIndex, const TSampleRows& samples);
  virtual bool IsEnabled() { return false; }
  virtual bool IsDateColumn(const std::string&) { return false; }
};

// The matcher of table destinations: the target table structure says which fields hold dates.
class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
  // source is a reference, never freed; it may be null until the structure exists.
  explicit TTableDateFormatMatcher(const TDateColumnSource* source) : source_(source) {}
  void SetSource(const TDateColumnSource* source) { source_ = source; }

  TDateFormatParser* GetParser() override { return source_ ? source_->GetDateFormatParser() : nullptr; }
  bool IsEnabled() override { return true; }
  bool IsDateColumn(const std::string& name) override { return source_ && source_->IsDateField(name); }

private:
  const TDateColumnSource* source_;
};

// The matcher of file destinations: every column may hold dates, and only real date formats count.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
  // parser is the file options' parser, a reference, never freed.
  explicit TFileDateFormatMatcher(TDateFormatParser* parser) : parser_(parser) {}

  TDateFormatParser* GetParser() override { return parser_; }
  std::string DetectFormat(size_t columnIndex, const TSampleRows& samples) override;
  bool IsEnabled() override { return true; }
  bool IsDateColumn(const std::string&) override { return true; }

private:
  TDateFormatParser* parser_;
};

}  // namespace pelmora
