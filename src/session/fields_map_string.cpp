/*
 * Converts between the text form of a field map and live options objects, and builds a default map
 * when none is stored. ParseFieldMapString and FieldMapStringText are the two directions of the
 * text form. The translator reaches the source and destination options through Source() and
 * Dest(), so both pointers must be set before any call. BuildMapString reads the source's column
 * selection and the destination's field list; ApplyMapString writes them back.
 * BuildDefaultMapString runs DefaultMatchFields against the target table's fields, detecting date
 * formats from the table structure and the source's sample rows, then drops positional pairings
 * that clash with name matches.
 */
#include "session/fields_map_string.h"

#include "db/table_struct.h"
#include "parse/date_format_matcher.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/source_options.h"

namespace pelmora {

namespace {

// The destination table structure as the date format matcher asks it.
class TStructDateColumns : public TDateColumnSource {
public:
  // Holds only a reference, so each instance lives inside one Detect or FormatList call, built
  // from the destination's current table structure.
  explicit TStructDateColumns(TTableStruct& tableStruct) : struct_(tableStruct) {}
  TDateFormatParser* GetDateFormatParser() const override { return struct_.GetDateFormatParser(); }
  bool IsDateField(const std::string& fieldName) const override { return struct_.IsDateField(fieldName); }

private:
  TTableStruct& struct_;
};

// "-1" for true, which TryReadComposedBool reads back as true.
std::string BoolText(bool value) { return value ? "-1" : "0"; }

// The destination field named like name (without regard to case), spelt as the table spells it.
std::string FindField(const std::vector<std::string>& fields, const std::string& name) {
  // The first case-insensitive match wins; an empty result means no match, and callers test for
  // that.
  for (const std::string& field : fields)
    if (SameText(field, name)) return field;
  return {};
}

}  // namespace

bool TryReadComposedBool(const std::string& text, bool& value) {
  // Trimmed and lower-cased, so " TRUE " reads as true; on an unknown text, value is left
  // untouched.
  const std::string t = LowerCase(Trim(text));
  if (t == "-1" || t == "1" || t == "true") {
    value = true;
    return true;
  }
  if (t == "0" || t == "false") {
    value = false;
    return true;
  }
  return false;
}

std::vector<TFieldMapEntry> ParseFieldMapString(const std::string& text) {
  std::vector<TFieldMapEntry> entries;
  // A blank text gives no entries, rather than one empty entry that would fail the three-part
  // check.
  if (Trim(text).empty()) return entries;
  const std::vector<std::string> pieces = SplitString(text, "|");
  for (size_t i = 0; i < pieces.size(); ++i) {
    // "-1;Name;CUST_NAME" has exactly three parts: the date format stays empty and the mark stays
    // false.
    const std::vector<std::string> parts = SplitString(pieces[i], ";");
    if (parts.size() < 3)
      throw EPelmoraError("Field map entry " + std::to_string(i + 1) + " \"" + pieces[i] +
                          "\" has fewer than 3 parts.");
    TFieldMapEntry entry;
    // Only the first part must be a Boolean. An unreadable mark in the fifth part is ignored and
    // leaves Mark false.
    if (!TryReadComposedBool(parts[0], entry.Selected))
      throw EPelmoraError("'" + parts[0] + "' is not a valid boolean value");
    entry.SourceField = parts[1];
    entry.DestField = parts[2];
    if (parts.size() > 3) entry.DateFormat = parts[3];
    bool mark = false;
    if (parts.size() > 4 && TryReadComposedBool(parts[4], mark)) entry.Mark = mark;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string FieldMapStringText(const std::vector<TFieldMapEntry>& entries) {
  std::vector<std::string> pieces;
  pieces.reserve(entries.size());
  for (const TFieldMapEntry& e : entries)
    pieces.push_back(BoolText(e.Selected) + ";" + e.SourceField + ";" + e.DestField + ";" + e.DateFormat + ";" +
                     BoolText(e.Mark));
  return JoinStrings(pieces, "|");
}

void DefaultMatchFields(std::vector<TFieldMatchRow>& rows, int sourceColumnCount,
                        const std::vector<std::string>& destFields, const TDetectDateFormat& detect) {
  // With no table fields, no rows, or fewer source columns than rows, the rows are left exactly as
  // they were.
  if (destFields.empty() || rows.empty() || sourceColumnCount < static_cast<int>(rows.size())) return;
  // The positional fallback only applies when every row can have its own field at the same index.
  const bool samePositions = destFields.size() == rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    TFieldMatchRow& row = rows[i];
    // Clears each row first, so a match from an earlier run never survives.
    row.DestField.clear();
    row.DateFormat.clear();
    row.NullIf.clear();
    const std::string name = Trim(row.SourceField);
    std::string field = FindField(destFields, name);
    if (field.empty()) {
      // A second try with separators made safe: "Order.Date" finds "Order_Date".
      std::string cleaned = name;
      for (char& c : cleaned)
        if (c == '.' || c == ':' || c == '\\') c = '_';
      field = FindField(destFields, cleaned);
    }
    if (!field.empty()) {
      // The "NULL" marker is also how BuildDefaultMapString tells name matches from positional
      // ones.
      row.NullIf = "NULL";
    } else if (samePositions) {
      field = destFields[i];
    }
    row.DestField = field;
    // Only rows that found a field are asked for a date format, and only when a detector is given.
    if (!field.empty() && detect) row.DateFormat = detect(field, static_cast<int>(i));
  }
}

// ---------------------------------------------------------------------------------------------

TSourceOptions& TFieldsMapStringTranslator::Source() const {
  if (!sourceOptions_) throw EPelmoraError("TFieldsMapStringTranslator: no source options");
  return *sourceOptions_;
}

TDestOptions& TFieldsMapStringTranslator::Dest() const {
  if (!destOptions_) throw EPelmoraError("TFieldsMapStringTranslator: no destination options");
  return *destOptions_;
}

std::string TFieldsMapStringTranslator::BuildMapString() const {
  TSourceOptions& source = Source();
  TDestOptions& dest = Dest();
  std::vector<TFieldMapEntry> entries;
  // Every origin column gets an entry, selected or not, so the string keeps the source's column
  // order.
  for (int i = 0; i < source.GetOriginColumnCount(); ++i) {
    TFieldMapEntry entry;
    entry.SourceField = source.OriginColumnNames[i];
    // The selection position, not the column number, finds the field: the two differ as soon as
    // a column before it is left out or the columns were reordered.
    const int position = source.PositionOfColumn(i);
    // A negative position means the column is not in the selection.
    entry.Selected = position >= 0;
    if (entry.Selected) {
      // If columns A, B and C exist and B is left out, C is column 2 but position 1 in the
      // destination field list.
      entry.DestField = dest.GetDestField(position);
      entry.DateFormat = dest.GetDateFormat(position);
      entry.Mark = dest.IsMarked(position);
    }
    entries.push_back(std::move(entry));
  }
  return FieldMapStringText(entries);
}

void TFieldsMapStringTranslator::ApplyMapString(const std::string& text) {
  TSourceOptions& source = Source();
  TDestOptions& dest = Dest();
  // Parsing and validation both come before anything is cleared, so a bad string leaves the
  // current selection and fields in place.
  const std::vector<TFieldMapEntry> entries = ParseFieldMapString(text);
  // A column the source no longer has would be read as nothing, and its field filled with NULL
  // (or with a neighbour's values) on every row. Unknown columns (the source not read yet) are
  // taken by their entry number.
  if (source.GetOriginColumnCount() > 0) {
    for (const TFieldMapEntry& entry : entries)
      if (entry.Selected && source.IndexOfOriginColumn(entry.SourceField) < 0)
        throw EPelmoraError("Source \"" + source.ItemTitle + "\" has no column \"" + entry.SourceField +
                            "\" (named in its field map).");
  }
  source.ClearColumnSelection();
  dest.ClearFields();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TFieldMapEntry& entry = entries[i];
    if (!entry.Selected) continue;
    // The column's current position when the source still has it; the entry number otherwise.
    int index = source.IndexOfOriginColumn(entry.SourceField);
    // The entry number counts every entry, selected or not, so it is the column's place in the
    // stored source order.
    if (index < 0) index = static_cast<int>(i);
    source.AddColumnSelection(index, entry.SourceField);
    TDestItemInfo info;
    info.DestField = entry.DestField;
    info.DateFormat = entry.DateFormat;
    info.Mark = entry.Mark;
    // AddField drops the date format unless the target field is a date field.
    dest.AddField(info);
  }
}

TTableDestDateFormats::TTableDestDateFormats(TTableDestOptions& dest) : dest_(dest) {}

std::string TTableDestDateFormats::Detect(const std::string& destField, int row, const TSampleRows& samples) const {
  TStructDateColumns dateColumns(*dest_.TableStruct());
  TTableDateFormatMatcher matcher(&dateColumns);
  // Without sample rows the writer's own sample decides later.
  if (samples.empty()) return matcher.IsDateColumn(destField) ? "auto detect" : "";
  // The row index selects the source column within each sample row.
  return matcher.Match(destField, static_cast<size_t>(row), samples);
}

std::vector<std::string> TTableDestDateFormats::FormatList() const {
  TStructDateColumns dateColumns(*dest_.TableStruct());
  TTableDateFormatMatcher matcher(&dateColumns);
  return matcher.GetFormatList();
}

std::string TFieldsMapStringTranslator::BuildDefaultMapString() const {
  TSourceOptions& source = Source();
  // Default matching needs the table's field names and structure, which only table destination
  // options have.
  auto* dest = dynamic_cast<TTableDestOptions*>(&Dest());
  if (!dest) throw EPelmoraError("TFieldsMapStringTranslator.BuildDefaultMapString: table destination options expected");
  std::vector<TFieldMatchRow> rows;
  for (const std::string& name : source.OriginColumnNames) rows.push_back({name, "", "", ""});

  TTableDestDateFormats dateFormats(*dest);
  // sourceColumnCount equals the row count here, so matching only stops early when there are no
  // columns or no table fields.
  DefaultMatchFields(rows, source.GetOriginColumnCount(), dest->GetTableFieldNames(),
                     [&](const std::string& field, int row) { return dateFormats.Detect(field, row, source.SampleRows); });

  // A field taken by position that another column found by name would receive two columns and
  // fail every row; the positional pairing gives way (rows found by name carry the NULL marker).
  std::vector<std::string> byName;
  for (const TFieldMatchRow& row : rows)
    if (!row.DestField.empty() && !row.NullIf.empty()) byName.push_back(row.DestField);
  std::vector<TFieldMapEntry> entries;
  for (const TFieldMatchRow& row : rows) {
    TFieldMapEntry entry;
    entry.SourceField = row.SourceField;
    // With source columns ID, X and Name and table fields ID, Name and Extra, X takes Name by
    // position. Name is already claimed by name, so X is left unselected.
    const bool clash = row.NullIf.empty() && !FindField(byName, row.DestField).empty();
    entry.Selected = !row.DestField.empty() && !clash;
    // An unselected entry keeps only its source column, so it is written with an empty field and
    // date format.
    if (!entry.Selected) {
      entries.push_back(std::move(entry));
      continue;
    }
    entry.DestField = row.DestField;
    entry.DateFormat = row.DateFormat;
    entries.push_back(std::move(entry));
  }
  return FieldMapStringText(entries);
}

}  // namespace pelmora
