/*
 * Creates a database type's date format parser by class name and keeps one per structure, made
 * lazily and shared by the sampling methods and callers. ReadSourceSample resolves "auto detect"
 * date formats in place from sample columns matched by position in SelectedFields.
 * ReadSourceSampleForToFile rebuilds DateFormats and NumericFields from scratch for every selected
 * field. In both, a column index beyond the first sample row's width raises EPelmoraError.
 */
#include "db/table_struct.h"

#include <cctype>
#include <cstdlib>

#include "db/db_kind.h"
#include "parse/date_format_parser.h"
#include "platform/error.h"

namespace pelmora {

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& dbType) {
  if (dbType.empty()) return std::make_unique<TDateFormatParser>();
  return TRttiUtil::CreateAs<TDateFormatParser>(KindClassName(dbType, "DateFormatParser"), "TDateFormatParser");
}

TTableStruct::TTableStruct() = default;
TTableStruct::~TTableStruct() = default;

void TTableStruct::SetDBType(const std::string& dbType) {
  // parserMade_ lets the first call create a parser even when the type equals the default empty
  // dbType_; after that, the same type again keeps the existing parser.
  if (parserMade_ && dbType == dbType_) return;
  dbType_ = dbType;
  parser_ = CreateDateFormatParser(dbType_);
  parserMade_ = true;
}

TDateFormatParser* TTableStruct::GetDateFormatParser() {
  // A structure whose type was never set gets the plain parser for "" on first use.
  if (!parserMade_) SetDBType(dbType_);
  return parser_.get();
}

void TTableStruct::Reset() {
  Schema.clear();
  Table.clear();
  LoadType = "Replace";
  UpdateKey.clear();
  FieldNames.clear();
  FieldDBTypes.Clear();
  FieldKinds.clear();
  SelectedFields.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericFields.clear();
}

void TTableStruct::SetSelectedFields(const std::vector<std::string>& names) { SelectedFields = names; }

TFieldType TTableStruct::GetFieldKind(const std::string& name) const {
  auto it = FieldKinds.find(name);
  return it == FieldKinds.end() ? ftUnknown : it->second;
}

// Names missing from FieldKinds still get an entry holding ftUnknown's name; SetValue merges names
// that differ only in case into one entry.
TNameValueList TTableStruct::GetSelectedFieldKinds() const {
  TNameValueList kinds;
  for (const std::string& name : SelectedFields) kinds.SetValue(name, FieldTypeName(GetFieldKind(name)));
  return kinds;
}

bool TTableStruct::IsDateField(const std::string& name) const {
  switch (GetFieldKind(name)) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset:
      return true;
    default:
      return false;
  }
}

bool TTableStruct::HasAutoDetectDateFormat() const {
  for (const auto& [name, format] : DateFormats.Items())
    if (SameText(format, TDateFormatParser::AutoDetect)) return true;
  return false;
}

int TTableStruct::IndexOfSelectedField(const std::string& name) const {
  for (size_t i = 0; i < SelectedFields.size(); ++i)
    if (SameText(SelectedFields[i], name)) return static_cast<int>(i);
  return -1;
}

namespace {

[[noreturn]] void RaiseColumnError(const char* operation, const std::string& name, int index, size_t count) {
  throw EPelmoraError(std::string(operation) + ", FieldName: " + name + " FieldIndex: " + std::to_string(index) +
                      " > " + " Source Column Count: " + std::to_string(count) + " - 1");
}

// Requires strtod to consume the whole trimmed text and every character to be a digit, sign, point
// or exponent letter: "1e5" and "-3.2" pass, while "0x1A", "inf" and "12 kg" fail.
bool IsNumberText(const std::string& value) {
  std::string t = Trim(value);
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  // strtod also takes "inf", "nan" and hexadecimal forms; a number here is written in decimals.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
      return false;
  return true;
}

}  // namespace

void TTableStruct::ReadSourceSample(const TSampleRows& sampleRows) {
  if (sampleRows.empty()) return;  // nothing to detect from: an empty source writes no values
  size_t count = sampleRows.front().size();
  TDateFormatParser* parser = GetDateFormatParser();
  // Loops over a copy of the items, so the SetValue writes below cannot disturb the entries being
  // iterated.
  for (const auto& [name, format] : std::vector<TNameValueList::Item>(DateFormats.Items())) {
    if (!SameText(format, TDateFormatParser::AutoDetect)) continue;
    int index = IndexOfSelectedField(name);
    // The width comes from the first sample row only. An unselected field gives index -1 and also
    // raises, and entries replaced before it stay replaced.
    if (index < 0 || static_cast<size_t>(index) >= count)
      RaiseColumnError("TTableStruct.ReadSourceSample", name, index, count);
    DateFormats.SetValue(name, parser->DetectFromSamples(sampleRows, static_cast<size_t>(index)));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& sampleRows) {
  DateFormats.Clear();
  NumericFields.clear();
  if (sampleRows.empty()) return;
  size_t count = sampleRows.front().size();
  TDateFormatParser* parser = GetDateFormatParser();
  for (size_t i = 0; i < SelectedFields.size(); ++i) {
    const std::string& name = SelectedFields[i];
    // SelectedFields may not be wider than the first sample row; the error names the field and its
    // position.
    if (i >= count) RaiseColumnError("TTableStruct.ReadSourceSampleForToFile", name, static_cast<int>(i), count);
    std::string raw = parser->DetectFromSamplesRaw(sampleRows, i);
    // Any raw result except "Cannot detect" (any case), an Excel form, yyyymm or yymmdd is stored
    // in database form. Those exceptions fall through to the numeric test, so such columns can
    // still be listed as numeric.
    if (UpperCase(raw) != "CANNOT DETECT" && UpperCase(raw).find("EXCEL") == std::string::npos && raw != "yyyymm" &&
        raw != "yymmdd") {
      DateFormats.SetValue(name, parser->ToDBFormat(raw));
      continue;
    }
    // All-empty samples prove nothing: a column counts as numeric only with a number in it.
    bool numeric = true, anyNumber = false;
    for (const auto& row : sampleRows) {
      // Rows shorter than column i count as an empty cell rather than failing.
      const std::string value = i < row.size() ? row[i] : std::string();
      // Blank and "N/A" cells are skipped, so they neither prove nor disprove a number.
      if (Trim(value).empty() || SameText(Trim(value), "N/A")) continue;
      if (!IsNumberText(value)) {
        numeric = false;
        break;
      }
      anyNumber = true;
    }
    if (numeric && anyNumber) NumericFields.push_back(name);
  }
}

std::string TTableStruct::GetDescription() const {
  // The schema and its dot appear only when Schema is non-empty.
  std::string text = "TableStruct DBType: " + dbType_ + ", Table: " + (Schema.empty() ? "" : Schema + ".") + Table +
                     ", LoadType: " + LoadType + ", SelectedFields: ";
  text += JoinStrings(SelectedFields, ",");
  return text;
}

}  // namespace pelmora
