#pragma once
// The field-map string: the compact per-table mapping of source columns to destination fields
// that tables-to-tables sessions store per source table. One entry per source column, in source
// order, joined by "|"; each entry "selected;source column;destination field;date format;mark",
// Booleans written "-1"/"0". Also the default field matching used when no map is stored.
#include <functional>
#include <string>
#include <vector>

namespace pelmora {

class TSourceOptions;
class TDestOptions;
class TTableDestOptions;

struct TFieldMapEntry {
  bool Selected = false;
  std::string SourceField;
  std::string DestField;
  std::string DateFormat;
  bool Mark = false;
};

// Booleans inside composed strings: "-1", "1" and "true" are true, "0" and "false" false (any
// case); false is answered for anything else.
bool TryReadComposedBool(const std::string& text, bool& value);

// Entries of a field-map string. Entries need at least three parts and a Boolean first part,
// otherwise EPelmoraError; the date format and mark parts may be missing. A blank text has no
// entries.
std::vector<TFieldMapEntry> ParseFieldMapString(const std::string& text);
std::string FieldMapStringText(const std::vector<TFieldMapEntry>& entries);

// One row of a column map as the field pages and the default matching see it.
struct TFieldMatchRow {
  std::string SourceField;
  std::string DestField;
  std::string DateFormat;
  std::string NullIf;
};

// detect(destination field, row) gives the date format found for the row's source column in the
// source sample ("" when the field is no date field).
using TDetectDateFormat = std::function<std::string(const std::string& destField, int row)>;

// Default field matching. For each row in order, provided there are destination fields and at
// least as many source columns as rows: the row is cleared; it takes the destination field named
// like its trimmed source column (without regard to case), or else like the name with ".", ":"
// and "\" turned into "_", each time with the NULL marker "NULL"; or else, when there are exactly
// as many destination fields as rows, the field at its position. A row that found a field gets the
// detected date format.
void DefaultMatchFields(std::vector<TFieldMatchRow>& rows, int sourceColumnCount,
                        const std::vector<std::string>& destFields, const TDetectDateFormat& detect);

// The date-format matcher of a table destination: the target table's structure says which fields
// hold dates, its parser which format a source column's sample shows.
class TTableDestDateFormats {
public:
  explicit TTableDestDateFormats(TTableDestOptions& dest);
  // The format of source column row in the samples for destField ("" when it is no date field;
  // "auto detect" for a date field when there are no samples).
  std::string Detect(const std::string& destField, int row, const std::vector<std::vector<std::string>>& samples) const;
  // The formats the target's parser knows.
  std::vector<std::string> FormatList() const;

private:
  TTableDestOptions& dest_;
};

// Converts between a field-map string and the column selection of a source options object plus
// the field list of a destination options object (both set before each use, not owned).
class TFieldsMapStringTranslator {
public:
  void SetSourceOptions(TSourceOptions* sourceOptions) { sourceOptions_ = sourceOptions; }
  void SetDestOptions(TDestOptions* destOptions) { destOptions_ = destOptions; }

  // One entry per source column in source order; a selected column carries the destination
  // field at its position in the selection.
  std::string BuildMapString() const;
  // Clears the column selection and the destination fields, then selects every column the string
  // marks as selected and adds its destination field. A malformed string, or one selecting a
  // column the source does not have (when its columns are known), raises EPelmoraError before
  // anything is changed.
  void ApplyMapString(const std::string& text);
  // The map string default matching gives for the source columns and the fields of the
  // destination table (a TTableDestOptions); unmatched columns are left out.
  std::string BuildDefaultMapString() const;

private:
  TSourceOptions& Source() const;
  TDestOptions& Dest() const;

  TSourceOptions* sourceOptions_ = nullptr;
  TDestOptions* destOptions_ = nullptr;
};

}  // namespace pelmora
