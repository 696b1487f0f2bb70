#include "write/sql_creator.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/field_kind_class.h"
#include "db/table_struct.h"
#include "db/unique_name.h"
#include "log/log.h"
#include "parse/date_format_parser.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

const std::string kEmpty;

bool IsIdentChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_';
}

// Replaces every occurrence of search that starts outside quoted text ('...' literals and
// "..." names) and does not run on into a longer name. A literal written by an earlier column
// can therefore never be mistaken for a parameter, and ":p_a_0" leaves ":p_a_0_001" alone.
std::string ReplaceToken(const std::string& statement, const std::string& search,
                         const std::string& replacement) {
  if (search.empty()) return statement;
  std::string out;
  out.reserve(statement.size() + replacement.size());
  const bool identEnd = IsIdentChar(search.back());
  char quote = 0;
  for (size_t i = 0; i < statement.size();) {
    const char c = statement[i];
    if (quote) {
      out += c;
      ++i;
      if (c == quote) quote = 0;  // a doubled quote re-enters at once, which is the same thing
      continue;
    }
    if (statement.compare(i, search.size(), search) == 0 &&
        !(identEnd && i + search.size() < statement.size() && IsIdentChar(statement[i + search.size()]))) {
      out += replacement;
      i += search.size();
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    out += c;
    ++i;
  }
  return out;
}

// A plain decimal or exponent number, the only text a numeric value may be inlined as.
bool IsNumberLiteral(const std::string& s) {
  static const std::regex re(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
  return std::regex_match(s, re);
}

std::string QuoteLiteral(const std::string& v) {
  std::string out(1, '\'');
  out.append(ReplaceAll(v, "'", "''")).push_back('\'');
  return out;
}

std::string LineBreaksToBlanks(const std::string& v) {
  return ReplaceAll(ReplaceAll(v, "\r", " "), "\n", " ");
}

// The text between the first "(" and the next ")", or the text after "(" when none closes it.
std::string InsideParentheses(const std::string& s) {
  const size_t open = s.find('(');
  if (open == std::string::npos) return s;
  const size_t close = s.find(')', open + 1);
  return s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

bool ReadBooleanText(const std::string& text, bool& result) {
  const std::string t = LowerCase(Trim(text));
  static constexpr std::string_view kTrue[] = {"true", "t", "yes", "y", "on", "1", "是"};
  static constexpr std::string_view kFalse[] = {"false", "f", "no", "n", "off", "0", "否"};
  for (std::string_view s : kTrue)
    if (t == s) return result = true, true;
  for (std::string_view s : kFalse)
    if (t == s) return result = false, true;
  // Any other integer: non-zero is true.
  static const std::regex intRe(R"(^[+-]?\d+$)");
  if (std::regex_match(t, intRe)) {
    result = t.find_first_not_of("+-0") != std::string::npos;
    return true;
  }
  return false;
}

TSqlCreator::TSqlCreator() : numberParser_(std::make_unique<TNumberFormatParser>()) {}
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  helper_.reset();
  if (tableStruct_) helper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(tableStruct_->GetDBType(), "DBHelper"), "TDBHelper");
}

const std::vector<std::string>& TSqlCreator::TargetColumns() const {
  static const std::vector<std::string> none;
  return tableStruct_ ? tableStruct_->SelectedFields : none;
}

int TSqlCreator::ColumnCount() const { return static_cast<int>(TargetColumns().size()); }

std::string TSqlCreator::ColumnName(int columnIndex) const {
  const auto& cols = TargetColumns();
  return columnIndex >= 0 && columnIndex < static_cast<int>(cols.size()) ? cols[columnIndex] : std::string();
}

std::string TSqlCreator::ColumnDBType(int columnIndex) const {
  return tableStruct_ ? tableStruct_->FieldDBTypes.Value(ColumnName(columnIndex)) : std::string();
}

std::string TSqlCreator::DateFormatOf(int columnIndex) const {
  return tableStruct_ ? tableStruct_->DateFormats.Value(ColumnName(columnIndex)) : std::string();
}

const std::string& TSqlCreator::GetParamName(int columnIndex) const {
  return columnIndex >= 0 && columnIndex < static_cast<int>(ParamNames.size()) ? ParamNames[columnIndex]
                                                                                : kEmpty;
}

TFieldType TSqlCreator::GetColumnKind(int columnIndex) const {
  return tableStruct_ ? tableStruct_->GetFieldKind(ColumnName(columnIndex)) : ftUnknown;
}

void TSqlCreator::Prepare() {
  if (!tableStruct_) throw EPelmoraError("TSqlCreator.Prepare: table structure is not set.");
  if (auto* parser = tableStruct_->GetDateFormatParser()) parser->ClearCaches();
  BuildParamNames();
  Classify();
  NumberFormats.assign(TargetColumns().size(), nfUndefined);
  BuildValueRefs();
}

void TSqlCreator::BuildParamNames() {
  ParamNames.clear();
  static const std::string kReplaced = ".-:\"\\?|`~!@#$%^&*()[]<>'";
  for (const std::string& column : TargetColumns()) {
    std::string name;
    for (char c : column) {
      if (c == '\r' || c == '\n') continue;
      if (c == ' ' || kReplaced.find(c) != std::string::npos) {
        name += '_';
      } else {
        name += c;
      }
    }
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name.resize(slash);
    // Any other character that cannot stand in a parameter name (",", "+", "=", letters beyond
    // ASCII, ...) would end the name early and break the statement; it becomes "_" as well.
    for (char& c : name)
      if (!IsIdentChar(c)) c = '_';
    name = "p_" + name;
    if (name.size() > 28) name.resize(28);
    name += "_0";
    auto taken = [&](const std::string& n) {
      for (const auto& p : ParamNames)
        if (SameText(p, n)) return true;
      return false;
    };
    while (taken(name)) name = MakeUniqueName(name, 30, 4);
    ParamNames.push_back(name);
  }
}

void TSqlCreator::Classify() {
  DateColumns.clear();
  NumericColumns.clear();
  LobColumns.clear();
  HasBinaryColumn = false;
  const int n = ColumnCount();
  if (!tableStruct_->FieldKinds.empty()) {
    for (int i = 0; i < n; ++i) {
      const TFieldType k = GetColumnKind(i);
      if (IsDateTimeFieldKind(k)) {
        DateColumns.insert(i);
      } else if (IsNumericFieldKind(k)) {
        NumericColumns.insert(i);
      } else if (IsLargeObjectFieldKind(k)) {
        LobColumns.insert(i);
        if (IsBinaryFieldKind(k)) HasBinaryColumn = true;
      }
    }
    return;
  }
  for (int i = 0; i < n; ++i)
    if (!DateFormatOf(i).empty()) DateColumns.insert(i);
  if (!SourceNumericColumns.empty()) {
    for (int i : SourceNumericColumns)
      if (i < n) NumericColumns.insert(i);
  } else {
    for (int i = 0; i < n; ++i)
      for (const auto& f : tableStruct_->NumericFields)
        if (SameText(f, ColumnName(i))) NumericColumns.insert(i);
  }
}

void TSqlCreator::BuildValueRefs() {
  ValueRefs.clear();
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i) {
    const std::string& p = ParamNames[i];
    const std::string dbType = ColumnDBType(i);
    if (IsLobColumn(i)) {
      ValueRefs.push_back(helper_->GetLobParamRef(p, dbType));
    } else if (IsDateColumn(i)) {
      // A format the parser cannot read values with is refused before any row is sent: the
      // server would read letters it does not know as literals and write made-up dates.
      if (auto* parser = tableStruct_->GetDateFormatParser()) {
        const TFieldType known = tableStruct_->FieldKinds.empty() ? ftUnknown : GetColumnKind(i);
        const std::string why = parser->DateFormatError(DateFormatOf(i), known);
        if (!why.empty()) throw EPelmoraError("Column \"" + ColumnName(i) + "\": " + why);
      }
      if (!helper_->NeedsStringToDate()) {
        ValueRefs.push_back(":" + p);
        continue;
      }
      const TFieldType kind = tableStruct_->FieldKinds.empty() ? ftDateTime : GetColumnKind(i);
      auto* parser = tableStruct_->GetDateFormatParser();
      // The parser gives the whole value expression ("ParamName" standing for the parameter):
      // it reads the text at a fixed UTC offset so that the server's time zone cannot shift a
      // wall-clock time (daylight-saving gaps included). Empty: the parameter is bound as it is.
      std::string expression = parser ? parser->GetDBDateExpression(DateFormatOf(i), kind) : std::string();
      const size_t at = expression.find("ParamName");
      if (Trim(expression).empty() || SameText(expression, "auto detect") || at == std::string::npos) {
        ValueRefs.push_back(":" + p);
      } else {
        ValueRefs.push_back(expression.replace(at, 9, ":" + p));
      }
    } else {
      ValueRefs.push_back(helper_->GetParamRef(p, dbType));
    }
  }
}

std::string TSqlCreator::GetWriteSql() {
  Prepare();
  const std::string mode = LowerCase(tableStruct_->LoadType);
  if (mode == "update") return GetUpdateSql();
  if (mode == "upsert") return GetUpsertSql();
  return GetInsertSql();
}

std::string TSqlCreator::GetTruncateSql() const {
  return "truncate table " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table);
}

std::string TSqlCreator::GetDeleteSql() const {
  return "delete from " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table);
}

std::string TSqlCreator::GetInsertSql() const {
  std::vector<std::string> quoted;
  for (const auto& c : TargetColumns()) quoted.push_back(helper_->QuoteName(c));
  return "insert into " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table) + " (" +
         JoinStrings(quoted, ",") + ") \r\n  values (" + JoinStrings(ValueRefs, ",") + ") ";
}

std::string TSqlCreator::GetCopySql() const {
  std::vector<std::string> quoted;
  for (const auto& c : TargetColumns()) quoted.push_back(helper_->QuoteName(c));
  return "copy " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table) + " (" +
         JoinStrings(quoted, ",") + ") from stdin";
}

bool TSqlCreator::HasOnlyPlainValueRefs() const {
  for (size_t i = 0; i < ValueRefs.size(); ++i)
    if (i >= ParamNames.size() || ValueRefs[i] != ":" + ParamNames[i]) return false;
  return true;
}

int TSqlCreator::KeyIndex() const {
  const auto& cols = TargetColumns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == tableStruct_->UpdateKey) return static_cast<int>(i);
  // The key as written may differ in case from the target column.
  for (size_t i = 0; i < cols.size(); ++i)
    if (SameText(cols[i], tableStruct_->UpdateKey)) return static_cast<int>(i);
  return -1;
}

std::string TSqlCreator::GetUpdateSql() const {
  const int key = KeyIndex();
  // Without the key among the written columns the statement would update every row of the
  // table with each source row.
  if (key < 0) throw EPelmoraError("Please check Update Key: " + tableStruct_->UpdateKey);
  std::vector<std::string> items;
  const auto& cols = TargetColumns();
  const std::string keyUpper = UpperCase(tableStruct_->UpdateKey);
  for (size_t i = 0; i < cols.size(); ++i)
    if (UpperCase(cols[i]) != keyUpper) items.push_back(helper_->QuoteName(cols[i]) + "=" + ValueRefs[i]);
  // The key is written as the target column is named: a quoted name that differs in case from
  // the column would name no column at all.
  return "update " + helper_->QualifiedName(tableStruct_->Schema, tableStruct_->Table) + " set " +
         JoinStrings(items, ",") + "\r\nwhere " + helper_->QuoteName(cols[key]) + "=" + ValueRefs[key] + " ";
}

std::string TSqlCreator::GetUpsertSql() const {
  // Sessions of both modes must name a key among the written columns (the field page refuses
  // others), so a key that went missing is refused here as well.
  const int key = KeyIndex();
  if (key < 0) throw EPelmoraError("Please check Update Key: " + tableStruct_->UpdateKey);
  return helper_->GetUpsertSql(tableStruct_->Schema, tableStruct_->Table, ValueRefs, TargetColumns(),
                               TargetColumns()[key]);
}

bool TSqlCreator::IsNullIf(int columnIndex, const std::string& value) const {
  // Asked for every value written: most tables have no NULLIF texts at all, and the lookup
  // itself copies nothing.
  if (!tableStruct_ || tableStruct_->NullIfs.Empty()) return false;
  const auto& cols = TargetColumns();
  const std::string_view name =
      columnIndex >= 0 && columnIndex < static_cast<int>(cols.size()) ? std::string_view(cols[columnIndex]) : std::string_view();
  const int at = tableStruct_->NullIfs.IndexOfName(name);
  if (at < 0) return false;
  const std::string& nullIf = tableStruct_->NullIfs.Items()[at].second;
  return !nullIf.empty() && SameText(value, nullIf);  // no copy of a value that may be large
}

bool TSqlCreator::IsNullDate(const std::string& value) {
  static constexpr std::string_view kNullDates[] = {"",
                                           "-",
                                           "--",
                                           "null",
                                           "1899-12-31",
                                           "1899-12-31 00:00:00",
                                           "1900-01-01",
                                           "1900-01-01 00:00:00",
                                           "0000-00-00 00:00:00.0",
                                           "00-00-0000",
                                           "0/0/0 0:0:0.0"};
  for (std::string_view s : kNullDates)
    if (value == s) return true;
  return SameText(value, "N/A");
}

std::string TSqlCreator::ParseNumber(int columnIndex, std::string_view value, std::string_view target) {
  if (columnIndex < 0) throw EPelmoraError("TSqlCreator.ParseNumber: column index out of range.");
  if (static_cast<size_t>(columnIndex) >= NumberFormats.size())
    NumberFormats.resize(columnIndex + 1, nfUndefined);
  TNumberFormat& format = NumberFormats[columnIndex];
  if (format == nfUndefined) {
    format = numberParser_->DetectNumberFormat(value);
    TLog::GetLogger()->Debug("In TSqlCreator.ParseNumber, " + ColumnName(columnIndex) + " => " +
                             NumberFormatName(format));
  }
  // A literal of the plain form only loses thousands commas, enclosing quotes and blanks: a text
  // with none of them is its own result (the common case, taken without the parser's copies).
  if (format == nfNormal && target == "SQL" && !value.empty() && static_cast<unsigned char>(value.front()) > ' ' &&
      static_cast<unsigned char>(value.back()) > ' ' &&
      std::none_of(value.begin(), value.end(), [](char c) { return c == ',' || c == '\'' || c == '"'; }))
    return std::string(value);
  return numberParser_->ConvertNumber(value, format, target);
}

std::string TSqlCreator::ConvertDate(int columnIndex, const std::string& value) {
  auto* parser = tableStruct_ ? tableStruct_->GetDateFormatParser() : nullptr;
  if (!parser) return value;
  // Asked for every date written: the column's setting is looked up without copying it.
  const auto& cols = TargetColumns();
  const int at = columnIndex >= 0 && columnIndex < static_cast<int>(cols.size())
                     ? tableStruct_->DateFormats.IndexOfName(cols[columnIndex])
                     : -1;
  return parser->PrepareValue(value, at < 0 ? std::string_view() : std::string_view(tableStruct_->DateFormats.Items()[at].second));
}

std::string TSqlCreator::SubstituteValue(const std::string& statement, int columnIndex, const std::string& value,
                                         bool isNull) {
  const std::string search = ":" + GetParamName(columnIndex);
  if (isNull || IsNullIf(columnIndex, value)) {
    const std::string whole = IsDateColumn(columnIndex) && columnIndex < static_cast<int>(ValueRefs.size())
                                  ? ValueRefs[columnIndex]
                                  : search;
    return ReplaceToken(statement, whole, "null");
  }
  if (IsBinaryColumn(columnIndex)) {
    if (IsNullText(value)) return ReplaceToken(statement, search, "null");
    // Bytes never go into a text literal: a NUL would end the statement and other bytes could be
    // read as escapes or replaced as invalid text. A hex literal stores exactly these bytes.
    const bool postgres = PosText("postgres", tableStruct_->GetDBType()) != std::string::npos;
    return ReplaceToken(statement, search,
                        postgres ? "'\\x" + HexText(value) + "'::bytea" : "X'" + HexText(value) + "'");
  }
  if (IsDateColumn(columnIndex)) {
    std::string v = ReplaceAll(LineBreaksToBlanks(ReplaceAll(value, "'&", "&")), "'", "''");
    const std::string r = LowerCase(Trim(v));
    if (IsNullDate(r)) return ReplaceToken(statement, ValueRefs[columnIndex], "null");
    return ReplaceToken(statement, search, "'" + ConvertDate(columnIndex, v) + "'");
  }
  if (GetColumnKind(columnIndex) == ftBoolean) {
    if (value.empty()) return ReplaceToken(statement, search, "null");
    const std::string number = ParseNumber(columnIndex, value, "SQL");
    bool flag = false;
    if (!ReadBooleanText(number, flag))
      throw EPelmoraError("'" + value + "' is not a valid boolean value");
    const bool postgres = PosText("postgres", tableStruct_->GetDBType()) != std::string::npos;
    return ReplaceToken(statement, search, postgres ? (flag ? "True" : "False") : (flag ? "1" : "0"));
  }
  if (IsNumericColumn(columnIndex)) {
    const std::string v = LineBreaksToBlanks(ReplaceAll(value, "'&", "&"));
    const std::string r = LowerCase(Trim(v));
    const bool hasParen = r.find('(') != std::string::npos;
    if (r == "null" || r == "n/a" || r == "na" || r == "nan" || r.empty() || r == "-" || r == "--")
      return ReplaceToken(statement, search, "null");
    const std::string number = ParseNumber(columnIndex, hasParen ? InsideParentheses(Trim(v)) : v, "SQL");
    // Only a plain number is inlined bare; anything else goes in as a quoted text, which the
    // database refuses or casts, instead of becoming part of the statement.
    return ReplaceToken(statement, search, IsNumberLiteral(number) ? number : QuoteLiteral(number));
  }
  if (value == "null") return ReplaceToken(statement, search, "null");
  // The text exactly as read: only its quotes are doubled.
  return ReplaceToken(statement, search, QuoteLiteral(value));
}

void TSqlCreator::UseSourceNumericColumns(const TTableStruct& sourceStruct) {
  SourceNumericColumns.clear();
  SourceBinaryColumns.clear();
  const auto& fields = sourceStruct.SelectedFields;
  for (size_t i = 0; i < fields.size(); ++i) {
    auto it = sourceStruct.FieldKinds.find(fields[i]);
    if (it == sourceStruct.FieldKinds.end()) continue;
    if (IsNumericFieldKind(it->second)) SourceNumericColumns.insert(static_cast<int>(i));
    if (IsBinaryFieldKind(it->second)) SourceBinaryColumns.insert(static_cast<int>(i));
  }
}

bool TSqlCreator::IsBinaryColumn(int columnIndex) const {
  if (tableStruct_ && !tableStruct_->FieldKinds.empty()) return IsBinaryFieldKind(GetColumnKind(columnIndex));
  return SourceBinaryColumns.count(columnIndex) > 0;
}

void TSqlCreator::ReadSourceSample(const TWriterSampleRows& sampleRows) {
  if (tableStruct_) tableStruct_->ReadSourceSampleForToFile(sampleRows);
}

}  // namespace pelmora
