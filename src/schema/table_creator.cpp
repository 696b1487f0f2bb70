#include "schema/table_creator.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "db/dialect_helper.h"
#include "db/import_settings.h"
#include "db/sql_executor.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "schema/field_type_map.h"
#include "schema/schema_notice.h"

namespace pelmora {

namespace {

const char* const kCrLf = "\r\n";

bool ContainsText(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

// The columns of an index as the table description joins them with ",". A column whose own name
// holds a comma is found whole: pieces are joined again while they make a column of the table.
std::vector<std::string> IndexColumnNames(const std::string& columnText, const std::vector<std::string>& columns) {
  const std::vector<std::string> pieces = SplitString(columnText, ",");
  std::vector<std::string> names;
  for (size_t i = 0; i < pieces.size();) {
    size_t used = 1;
    std::string name = Trim(pieces[i]);
    std::string joined = pieces[i];
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      joined += "," + pieces[j];
      if (ContainsText(columns, joined) || ContainsText(columns, Trim(joined))) {
        used = j - i + 1;
        name = ContainsText(columns, joined) ? joined : Trim(joined);
      }
    }
    if (used == 1 && ContainsText(columns, pieces[i])) name = pieces[i];
    names.push_back(name);
    i += used;
  }
  return names;
}

// Position of a key column: SQLite reports 1, 2, ... ; other catalogues only "-1".
int KeyPosition(const std::string& flag) {
  int n = 0;
  std::string t = Trim(flag);
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return (ec == std::errc() && ptr == t.data() + t.size() && n > 0) ? n : 0;
}

bool IsPostgresSerialType(const std::string& type) {
  const std::string t = LowerCase(Trim(type));
  return t == "serial" || t == "bigserial" || t == "smallserial" || t == "serial4" || t == "serial8" || t == "serial2";
}

bool IsPostgresTimeType(const std::string& lowerType) {
  return lowerType == "time" || StartsText("time(", lowerType) || StartsText("time ", lowerType);
}

// The database's own message of a failed statement, without the statement.
std::string ServerMessage(const std::exception& e) {
  if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) return Trim(db->DBMessage());
  return e.what();
}

// 'text' with its inner quotes doubled, as one whole literal.
bool IsCompleteLiteral(const std::string& v) {
  if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') return false;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] != '\'') continue;
    if (v[i + 1] != '\'' || i + 2 == v.size()) return false;
    ++i;
  }
  return true;
}

}  // namespace

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  FillDataTypes();
  FillNonKeyDataTypes();
  removedQuoteChars_ = {"\"", "[", "]"};
  removedChars_ = {"(", ")", "'", "#", "$"};
  // Replaced one after another in this order: "/" goes before "<br/>" gets its turn.
  replacedTexts_ = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  replacedWideChars_ = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // U+FF08, U+FF09
  DBHelper = CreateDBHelper();
  std::string configured = DefaultFieldType();
  if (!configured.empty()) DefaultDataType = configured;
}

std::string TTableCreator::GetQualifiedTableName() const {
  return DBHelper->QualifiedName(tableInfo_->SchemaName, tableInfo_->TableName);
}

std::string TTableCreator::QuotedDefault() const {
  // Quotes inside the value are doubled, so a default such as O'Brien stays one literal.
  return "'" + DBHelper->EscapeString(FieldInfo.DefaultValue) + "'";
}

// ---------------------------------------------------------------------------------------------
// Statements

void TTableCreator::BuildSql() {
  if (!tableInfo_) throw EPelmoraError("TTableCreator.BuildSql TableInfo Empty Error");
  PrepareNotNullFlags();
  BuildUniqueFieldNames();
  BuildCreateTableSql();
  BuildIndexSqls();
  BuildCheckSqls();
}

std::string TTableCreator::GetSql() const {
  std::string text = sql_ + kCrLf;
  for (const auto& s : indexSqls_) text += s + kCrLf;
  for (const auto& s : checkSqls_) text += s + kCrLf;
  return text;
}

void TTableCreator::PrepareNotNullFlags() {
  // The flags stay as the table description gives them (the catalogue's, or the dialog's): the
  // source's rows satisfy them. Key columns are NOT NULL in any case. A unique index adds nothing:
  // it allows any number of NULLs.
  TTableInfo& info = *tableInfo_;
  for (const auto& [column, flag] : info.PrimaryKeyFlags.Items())
    if (FlagIsSet(flag)) info.NotNullFlags.SetValue(column, "-1");
}

std::vector<std::string> TTableCreator::KeyColumnsInOrder() const {
  std::vector<std::pair<int, std::string>> keys;
  for (const auto& [column, flag] : tableInfo_->PrimaryKeyFlags.Items())
    if (FlagIsSet(flag)) keys.emplace_back(KeyPosition(flag), column);
  if (std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.first > 0; }))
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& k : keys) names.push_back(k.second);
  return names;
}

void TTableCreator::BuildUniqueFieldNames() {
  const int maxLength = MaxFieldNameLength();
  uniqueFieldNames_.clear();
  sourceFieldNames_.clear();
  for (const auto& column : tableInfo_->Columns) {
    std::string name = CutName(column, maxLength);
    if (ContainsText(uniqueFieldNames_, name)) {
      std::string candidate;
      for (int n = 2;; ++n) {
        std::string suffix = "_" + std::to_string(n);
        // The number replaces the end of a name that would otherwise pass the limit.
        candidate = CutName(name, maxLength - static_cast<int>(suffix.size())) + suffix;
        if (!ContainsText(uniqueFieldNames_, candidate)) break;
      }
      name = candidate;
    }
    uniqueFieldNames_.push_back(name);
    sourceFieldNames_.push_back(column);
  }
}

std::string TTableCreator::FinalColumnName(const std::string& column) const {
  for (size_t i = 0; i < sourceFieldNames_.size(); ++i)
    if (sourceFieldNames_[i] == column) return uniqueFieldNames_[i];
  for (size_t i = 0; i < sourceFieldNames_.size(); ++i)
    if (SameText(sourceFieldNames_[i], column)) return uniqueFieldNames_[i];
  return column;
}

void TTableCreator::LoadFieldInfo(size_t i) {
  // A column renamed to stay unique (or cut to the length limit) keeps its own type, flags and
  // default: they are found under the name the catalogue gave it.
  const TTableInfo& info = *tableInfo_;
  const std::string& source = sourceFieldNames_[i];
  FieldInfo = TFieldInfo();
  FieldInfo.Name = uniqueFieldNames_[i];
  FieldInfo.TypeName = info.ColumnTypes.Value(source);
  if (Trim(FieldInfo.TypeName).empty()) FieldInfo.TypeName = DefaultDataType;
  FieldInfo.NotNull = FlagIsSet(info.NotNullFlags.Value(source));
  FieldInfo.PrimaryKey = FlagIsSet(info.PrimaryKeyFlags.Value(source));
  FieldInfo.AutoIncrement = FlagIsSet(info.AutoIncrementFlags.Value(source));
  FieldInfo.SetDefaultValue(info.DefaultValues.Value(source));
}

void TTableCreator::BuildCreateTableSql() {
  const TTableInfo& info = *tableInfo_;
  std::string sql = "create table " + GetQualifiedTableName() + " (" + kCrLf;
  std::vector<std::pair<int, std::string>> keys;  // position, quoted name
  for (size_t i = 0; i < uniqueFieldNames_.size(); ++i) {
    const std::string& source = sourceFieldNames_[i];
    LoadFieldInfo(i);

    std::string quoted = DBHelper->QuoteName(FieldInfo.Name);
    std::string line = quoted + " " + FormatDataType(FieldInfo.TypeName);
    if (!FieldInfo.DefaultValue.empty()) line += GetDefaultClause();
    if (FieldInfo.NotNull) line += " not null ";
    if (FieldInfo.AutoIncrement) line += GetAutoIncrementClause();
    if (FieldInfo.PrimaryKey) keys.emplace_back(KeyPosition(info.PrimaryKeyFlags.Value(source)), quoted);
    sql += line + "," + kCrLf;
  }

  if (!keys.empty() && UpperCase(sql).find("PRIMARY KEY") == std::string::npos) {
    // A composite key keeps the column order of its declaration when the catalogue gives it.
    if (std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.first > 0; }))
      std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keyNames;
    for (const auto& k : keys) keyNames.push_back(k.second);
    // The key's name is quoted like any other (the table name it is made of may hold anything),
    // in the letter case an unquoted name would get, so that ordinary names read as before.
    std::string constraint = FitName(
        AdjustNameCase("pk_" + ReplaceAll(ReplaceAll(info.TableName, " ", ""), "-", "_")), MaxFieldNameLength());
    sql += "CONSTRAINT " + DBHelper->QuoteName(constraint) + " PRIMARY KEY(" + JoinStrings(keyNames, ",") + ")";
  } else {
    sql = Trim(sql);
    if (!sql.empty() && sql.back() == ',') sql.pop_back();
  }
  sql += std::string(kCrLf) + ")" + GetTableSuffix();
  sql_ = sql;
}

std::string TTableCreator::ObjectName(const std::string& base, const std::string& table,
                                      std::vector<std::string>& usedNames) const {
  std::string name = base;
  if (!IndexNamesPerTable() && !EndsText(table, name)) name += "_" + table;
  name = FitName(AdjustNameCase(ReplaceAll(ReplaceAll(name, " ", ""), ".", "_")), MaxFieldNameLength());
  if (name.size() > 3 && ContainsText(usedNames, name)) {
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 99);
    std::string stem = CutName(name, static_cast<int>(name.size()) - 3);
    for (int attempt = 0; ContainsText(usedNames, name); ++attempt) {
      // Random numbers as the catalogue of names expects; counting on past 99 guarantees an end.
      int n = attempt < 1000 ? draw(random) : 100 + attempt;
      name = stem + "_" + std::to_string(n);
    }
  }
  usedNames.push_back(name);
  return name;
}

std::string TTableCreator::ForeignKeySql(const std::string& schema, const std::string& table,
                                         const TForeignKeyInfo& key, std::vector<std::string>& usedNames) const {
  // A key the source left unnamed is named after its table and columns, as the server would.
  const std::string base = key.Name.empty() ? "fk_" + JoinStrings(key.Columns, "_") : key.Name;
  const std::string name = ObjectName(base, table, usedNames);
  std::string sql = "alter table " + DBHelper->QualifiedName(schema, table) + " add constraint " +
                    DBHelper->QuoteName(name) + " foreign key (" + DBHelper->QuoteNameList(key.Columns) +
                    ") references " + DBHelper->QualifiedName(key.RefSchema, key.RefTable) + " (" +
                    DBHelper->QuoteNameList(key.RefColumns) + ")";
  // Only the actions SQL knows reach the statement; anything else reads as the default.
  auto action = [](const std::string& text) -> std::string {
    for (const char* known : {"CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT"})
      if (SameText(Trim(text), known)) return known;
    return {};
  };
  if (std::string a = action(key.OnDelete); !a.empty()) sql += " on delete " + a;
  if (std::string a = action(key.OnUpdate); !a.empty()) sql += " on update " + a;
  if (key.Deferrable) sql += key.InitiallyDeferred ? " deferrable initially deferred" : " deferrable";
  return sql;
}

void TTableCreator::BuildIndexSqls() {
  const TTableInfo& info = *tableInfo_;
  indexSqls_.clear();
  std::vector<std::string> usedNames;
  const std::vector<std::string> key = KeyColumnsInOrder();
  auto sameColumns = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const std::string& x, const std::string& y) { return SameText(x, y); });
  };
  for (const auto& [index, columnText] : info.IndexColumns.Items()) {
    const std::vector<std::string> columns = IndexColumnNames(columnText, info.Columns);
    // The key's own index would be made twice. Any other index is made, also one over key columns
    // (a lookup index of a join table, a unique index over part of the key and another column).
    if (sameColumns(columns, key)) continue;
    if (std::any_of(columns.begin(), columns.end(), [](const std::string& c) { return Trim(c).empty(); })) {
      LogSchemaNotice("Index " + index + " of table " + info.TableName +
                      " left out: it is over an expression, which is not copied.");
      continue;
    }

    const std::string name = ObjectName(index, info.TableName, usedNames);

    std::vector<std::string> quoted;
    for (const auto& c : columns) quoted.push_back(DBHelper->QuoteName(FinalColumnName(c)));
    indexSqls_.push_back("create " + std::string(info.IndexKinds.Value(index) == "UNIQUE" ? "unique " : "") +
                         "index " + DBHelper->QuoteName(name) + " on " + GetQualifiedTableName() + " (" + JoinStrings(quoted, ",") + ")" +
                         (Trim(info.IndexPredicates.Value(index)).empty() ? "" : " where " + Trim(info.IndexPredicates.Value(index))));
  }
}

void TTableCreator::BuildCheckSqls() {
  checkSqls_.clear();
  for (const TCheckInfo& check : tableInfo_->Checks) {
    if (Trim(check.Expression).empty()) continue;
    std::string sql = "alter table " + GetQualifiedTableName() + " add ";
    if (!Trim(check.Name).empty())
      sql += "constraint " + DBHelper->QuoteName(FitName(AdjustNameCase(Trim(check.Name)), MaxFieldNameLength())) + " ";
    checkSqls_.push_back(sql + "check (" + check.Expression + ")");
  }
}

// A CHECK constraint the target refuses (its expression uses what the target does not know, or
// a row reads differently there) is left out; the table and its rows stay as they are.
void TTableCreator::ExecuteCheckSqls(const std::vector<std::string>& statements) {
  for (const auto& statement : statements) {
    try {
      executor_->Execute(statement);
    } catch (const std::exception& e) {
      const size_t add = statement.find(" add ");
      LogSchemaNotice("CHECK constraint " + (add == std::string::npos ? statement : statement.substr(add + 5)) +
                      " of table " + tableInfo_->TableName + " left out: " + ServerMessage(e));
    }
  }
}

bool TTableCreator::ExecuteCreateTable() {
  if (!executor_) throw EPelmoraError("TTableCreator.CreateTable Executor Empty Error");
  return executor_->Execute(sql_);
}

bool TTableCreator::CreateTable() {
  keptIndexSqls_.clear();
  keptCheckSqls_.clear();
  BuildSql();
  if (LeaveOutUnreadableDefaults()) BuildSql();
  BeforeExecute();
  bool ok = ExecuteCreateTable();
  AfterExecute();
  if (ok) {
    keptIndexSqls_ = indexSqls_;
    keptCheckSqls_ = checkSqls_;
  }
  return ok;
}

bool TTableCreator::LeaveOutUnreadableDefaults() {
  if (!executor_) return false;
  TTableInfo& info = *tableInfo_;
  bool changed = false;
  for (size_t i = 0; i < uniqueFieldNames_.size(); ++i) {
    LoadFieldInfo(i);
    if (FieldInfo.DefaultValue.empty()) continue;
    const std::string probe = DefaultProbeSql();
    if (probe.empty()) continue;
    try {
      executor_->Execute(probe);
    } catch (const std::exception& e) {
      LogSchemaNotice("Default " + FieldInfo.DefaultValue + " of column " + FieldInfo.Name + " of table " +
                      info.TableName + " left out: the column cannot take it (" + ServerMessage(e) + ").");
      info.DefaultValues.SetValue(sourceFieldNames_[i], "");
      changed = true;
    }
  }
  return changed;
}

void TTableCreator::CreateIndexes() {
  std::vector<std::string> statements, checks;
  statements.swap(keptIndexSqls_);  // each statement runs once, whatever happens
  checks.swap(keptCheckSqls_);
  if (statements.empty() && checks.empty()) return;
  if (!executor_) throw EPelmoraError("TTableCreator.CreateIndexes Executor Empty Error");
  ExecuteCheckSqls(checks);
  // One failing index does not keep the others from being made; the first error is reported.
  std::string firstError;
  for (const auto& statement : statements) {
    try {
      executor_->Execute(statement);
    } catch (const std::exception& e) {
      TLog::GetLogger()->Error(std::string("TTableCreator.CreateIndexes: ") + e.what());
      if (firstError.empty()) firstError = e.what();
    }
  }
  if (!firstError.empty()) throw EPelmoraError(firstError);
}

bool TTableCreator::CreateTableAndIndexes() {
  keptIndexSqls_.clear();
  BuildSql();
  BeforeExecute();
  bool ok = ExecuteCreateTable();
  if (ok) {
    for (const auto& statement : indexSqls_) executor_->Execute(statement);
    ExecuteCheckSqls(checkSqls_);
  }
  AfterExecute();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Names

std::string TTableCreator::NormalizeName(const std::string& name, int maxLength) const {
  std::string n = Trim(name);
  for (const auto& c : removedQuoteChars_) n = ReplaceAll(n, c, "");
  for (const auto& c : removedChars_) n = ReplaceAll(n, c, "");
  for (const auto& t : replacedTexts_) n = ReplaceAll(n, t, "_");
  for (const auto& t : replacedWideChars_) n = ReplaceAll(n, t, "_");
  return AdjustNameCase(CutName(n, maxLength));
}

std::string TTableCreator::NormalizeTableName(const std::string& name) const {
  return NormalizeName(name, MaxTableNameLength());
}

std::string TTableCreator::NormalizeFieldName(const std::string& name) const {
  return NormalizeName(name, MaxFieldNameLength());
}

std::string TTableCreator::CheckName(const std::string& what, const std::string& name, int maxLength) const {
  if (name.size() > static_cast<size_t>(maxLength))
    return what + " length can not > " + std::to_string(maxLength) + ".";
  std::string found;
  for (const auto& c : removedChars_)
    if (name.find(c) != std::string::npos) found += c + " ";
  for (const auto& t : replacedTexts_)
    if (name.find(t) != std::string::npos) found += t + " ";
  if (found.empty()) return {};
  return what + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName("Table Name", name, MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName("Field Name", name, MaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName("Index Name", name, MaxFieldNameLength());
}

// ---------------------------------------------------------------------------------------------
// SQLite

TSqliteTableCreator::TSqliteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSqliteTableCreator::CreateDBHelper() { return std::make_unique<TSqliteDBHelper>(); }

std::string TSqliteTableCreator::GetDefaultClause() const { return " DEFAULT " + QuotedDefault() + " "; }

void TSqliteTableCreator::FillDataTypes() {
  DataTypes = {"NVARCHAR(255)", "VARCHAR(255)", "NCHAR(255)", "CHAR(255)", "DATE",  "DATETIME", "NUMERIC",
               "INTEGER",       "BOOLEAN",      "REAL",       "TEXT",      "NTEXT", "BLOB",     "CLOB"};
  DefaultDataType = "NVARCHAR(255)";
}

void TSqliteTableCreator::FillNonKeyDataTypes() { NonKeyDataTypes = {"BLOB", "CLOB", "TEXT", "NTEXT"}; }

// ---------------------------------------------------------------------------------------------
// PostgreSQL

TPostgresTableCreator::TPostgresTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateDBHelper() {
  return std::make_unique<TPostgresDBHelper>();
}

std::string TPostgresTableCreator::AdjustNameCase(const std::string& name) const { return LowerCase(name); }

bool TPostgresTableCreator::SupportsAutoIncrement() const { return TDBImportSettings::IdentityColumns(); }

// Copied ids are kept (BY DEFAULT) and rows inserted later without one are numbered; the loader
// moves the sequence past the copied ids. A serial type already numbers its rows; any other
// non-integer type is refused by the server with its own message.
std::string TPostgresTableCreator::GetAutoIncrementClause() const {
  if (!SupportsAutoIncrement() || IsPostgresSerialType(FieldInfo.TypeName)) return {};
  return " GENERATED BY DEFAULT AS IDENTITY";
}

// The default value as an expression: a complete quoted literal ('' included) and the current
// date and time words stand as they are, "now" on a date or time column is the current date or
// time, any other text is a literal of that text.
std::string TPostgresTableCreator::DefaultExpression() const {
  const std::string v = FieldInfo.DefaultValue;
  const std::string type = LowerCase(Trim(FieldInfo.TypeName));
  if (IsCompleteLiteral(v)) return v;
  for (const char* word : {"CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "LOCALTIMESTAMP", "LOCALTIME",
                           "now()", "TRUE", "FALSE"})
    if (SameText(v, word)) return word;
  if (SameText(v, "now")) {
    if (type == "date") return "CURRENT_DATE";
    if (IsPostgresTimeType(type)) return "LOCALTIME";
    if (type.find("timestamp") != std::string::npos) return "CURRENT_TIMESTAMP";
  }
  return QuotedDefault();
}

std::string TPostgresTableCreator::GetDefaultClause() const {
  // An identity column takes no other default.
  if (FieldInfo.AutoIncrement && !GetAutoIncrementClause().empty()) return {};
  return " DEFAULT " + DefaultExpression() + " ";
}

std::string TPostgresTableCreator::DefaultProbeSql() const {
  if (GetDefaultClause().empty() || IsPostgresSerialType(FieldInfo.TypeName)) return {};
  return "select cast(" + DefaultExpression() + " as " + FieldInfo.TypeName + ")";
}

void TPostgresTableCreator::FillDataTypes() {
  DataTypes = {"smallint", "integer", "bigint",  "decimal", "numeric", "real",   "double precision", "serial",
               "bigserial", "varchar(255)", "char(255)", "text", "timestamp", "interval", "date", "time",
               "boolean", "bit(n)", "bit varying(n)", "bytea", "xml", "point", "line", "lseg", "box", "path",
               "polygon", "circle", "cidr", "inet", "macaddr"};
  DefaultDataType = "varchar(255)";
}

void TPostgresTableCreator::FillNonKeyDataTypes() { NonKeyDataTypes = {"text", "bytea", "bit varying(n)"}; }

}  // namespace pelmora
