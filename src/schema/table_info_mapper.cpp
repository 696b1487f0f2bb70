#include "schema/table_info_mapper.h"

#include <charconv>
#include <regex>

#include "db/db_kind.h"
#include "db/db_dictionary.h"
#include "db/import_settings.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "schema/schema_notice.h"

namespace pelmora {

namespace {

// Kind name normalized ("PostgreSQL" -> "Postgres") and lower-cased: the key of every decision.
std::string KindKey(const std::string& kind) { return LowerCase(NormalizeDBType(kind)); }

// A quoted literal up to its closing quote with doubled quotes made single; false when the text
// does not start with a quote or the quote is never closed.
bool Dequote(const std::string& d, std::string& out) {
  if (d.empty() || d[0] != '\'') return false;
  std::string text;
  for (size_t i = 1; i < d.size(); ++i) {
    if (d[i] == '\'') {
      if (i + 1 < d.size() && d[i + 1] == '\'') {
        text += '\'';
        ++i;
        continue;
      }
      out = text;
      return true;
    }
    text += d[i];
  }
  return false;
}

// Declared SQLite types that become PostgreSQL boolean columns.
bool IsBooleanSourceType(const std::string& type) {
  return SameText(Trim(type), "boolean") || SameText(Trim(type), "bit");
}

// A SQLite boolean default as "1" or "0"; empty when it has no truth value.
std::string BooleanDefault(const std::string& simplified) {
  std::string t = LowerCase(Trim(simplified));
  for (const char* yes : {"true", "t", "yes", "y", "on"})
    if (t == yes) return "1";
  for (const char* no : {"false", "f", "no", "n", "off"})
    if (t == no) return "0";
  double number = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
  if (!t.empty() && ec == std::errc() && ptr == t.data() + t.size()) return number != 0 ? "1" : "0";
  return {};
}

// A name quoted for SQLite (and PostgreSQL): double quotes, inner ones doubled.
std::string QuotedName(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

// A text as a PostgreSQL string literal.
std::string Literal(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

// A whole text in the given quotes, with doubled inner quotes made single; false otherwise.
bool Unquoted(const std::string& d, char quote, std::string& out) {
  if (d.size() < 2 || d.front() != quote || d.back() != quote) return false;
  std::string text;
  for (size_t i = 1; i + 1 < d.size(); ++i) {
    if (d[i] == quote) {
      if (d[i + 1] != quote || i + 2 == d.size()) return false;
      ++i;
    }
    text += d[i];
  }
  out = text;
  return true;
}

// Brackets around the whole text removed: "((0))" gives 0, "(a)+(b)" stays.
std::string WithoutOuterBrackets(std::string d) {
  for (;;) {
    d = Trim(d);
    if (d.size() < 2 || d.front() != '(' || d.back() != ')') return d;
    int depth = 0;
    char quote = 0;
    size_t i = 0;
    for (; i < d.size(); ++i) {
      const char c = d[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    if (i != d.size() - 1) return d;
    d = d.substr(1, d.size() - 2);
  }
}

bool IsDateOrTimeType(const std::string& lowerType) {
  return lowerType == "date" || StartsText("time", lowerType);
}

// The current date or time for a column of this type, as PostgreSQL writes it.
std::string CurrentTimeFor(const std::string& lowerType, const std::string& sqliteFunction) {
  if (sqliteFunction == "date" || lowerType == "date") return "CURRENT_DATE";
  if (sqliteFunction == "time" || (StartsText("time", lowerType) && !StartsText("timestamp", lowerType)))
    return "CURRENT_TIME";
  return "CURRENT_TIMESTAMP";
}

// A SQLite default (the expression as PRAGMA table_info gives it) as a PostgreSQL default
// expression for a column of the given target type. Empty with a reason when it has none; empty
// without one for DEFAULT NULL, which is what no default means.
std::string PostgresDefault(const std::string& raw, const std::string& targetType, std::string& reason) {
  reason.clear();
  const std::string d = WithoutOuterBrackets(raw);
  const std::string upper = UpperCase(d);
  const std::string type = LowerCase(Trim(targetType));
  const bool boolean = type == "boolean";
  std::string text;
  if (d.empty() || upper == "NULL") return {};
  if (Unquoted(d, '\'', text) || Unquoted(d, '"', text)) {
    // SQLite reads a double-quoted word in a default as a string, "" as the empty string.
    if (boolean) {
      const std::string truth = BooleanDefault(text);
      if (!truth.empty()) return Literal(truth);
    }
    return Literal(text);
  }
  if (upper == "TRUE" || upper == "FALSE") return boolean ? upper : Literal(upper == "TRUE" ? "1" : "0");
  if (upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_DATE" || upper == "CURRENT_TIME") return upper;
  static const std::regex number(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)");
  if (std::regex_match(d, number)) {
    if (boolean) return Literal(BooleanDefault(d).empty() ? d : BooleanDefault(d));
    return Literal(d[0] == '+' ? d.substr(1) : d);
  }
  static const std::regex hexNumber(R"(^[+-]?0[xX][0-9a-fA-F]{1,15}$)");
  if (std::regex_match(d, hexNumber)) {
    const bool negative = d[0] == '-';
    const long long v = std::stoll(d.substr(d.find_first_of("xX") + 1), nullptr, 16);
    return Literal(std::to_string(negative ? -v : v));
  }
  static const std::regex blob(R"(^[xX]'([0-9a-fA-F]*)'$)");
  std::smatch m;
  if (std::regex_match(d, m, blob)) return Literal("\\x" + m[1].str());
  // datetime('now'), date('now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now') ...
  static const std::regex now(R"(^(datetime|date|time|strftime)\s*\((.*'now'.*)\)$)", std::regex::icase);
  if (std::regex_match(d, m, now)) {
    const std::string function = LowerCase(m[1].str());
    if (function != "strftime" || IsDateOrTimeType(type)) return CurrentTimeFor(type, function);
    reason = "it computes a text from the current time, which PostgreSQL writes differently";
    return {};
  }
  static const std::regex word(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
  if (std::regex_match(d, word)) return Literal(d);  // SQLite takes a bare word as a string
  reason = "it is an expression PostgreSQL has no equivalent for";
  return {};
}

// A CHECK expression (or a partial index's condition) as PostgreSQL reads it: names in brackets or backquotes, and names of
// columns written bare, become double-quoted names (so letter case is kept); a double-quoted text
// that names no column is a string to SQLite and becomes one; "==" becomes "=".
std::string PostgresCheckExpression(const std::string& expression, const std::vector<std::string>& columns) {
  auto column = [&](const std::string& name) -> const std::string* {
    for (const auto& c : columns)
      if (SameText(c, name)) return &c;
    return nullptr;
  };
  auto isWord = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  std::string out;
  const std::string& e = expression;
  size_t i = 0;
  while (i < e.size()) {
    const char c = e[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::string text;
      size_t j = i + 1;
      for (; j < e.size(); ++j) {
        if (e[j] == close) {
          if (close != ']' && j + 1 < e.size() && e[j + 1] == close) {
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += e[j];
      }
      if (c == '\'') out += Literal(text);
      else if (c == '"' && !column(text)) out += Literal(text);
      else out += QuotedName(column(text) ? *column(text) : text);
      i = j + 1;
    } else if (isWord(c)) {
      size_t j = i;
      while (j < e.size() && isWord(e[j])) ++j;
      const std::string w = e.substr(i, j - i);
      const bool call = e.find_first_not_of(" \t\r\n", j) != std::string::npos && e[e.find_first_not_of(" \t\r\n", j)] == '(';
      out += column(w) && !call ? QuotedName(*column(w)) : w;
      i = j;
    } else if (c == '=' && i + 1 < e.size() && e[i + 1] == '=') {
      out += '=';
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// What a column's values demand of its target type, measured in one pass over the source table.
enum class TFit { Length, Scale, Boolean, Storage };

struct TColumnFit {
  std::string Column;
  TFit Fit;
  int Length = 0;  // Length: the declared length
  int Precision = 0, Scale = 0;
  std::string Declared;  // Storage: the declared type ("" for none)
};

bool ReadTypeArgs(const std::string& type, const std::string& head, int& a, int& b, bool two) {
  static const std::regex one(R"(^([a-z ]+)\(\s*(\d+)\s*\)$)");
  static const std::regex pair(R"(^([a-z ]+)\(\s*(\d+)\s*,\s*(\d+)\s*\)$)");
  std::smatch m;
  const std::string t = LowerCase(Trim(type));
  if (!std::regex_match(t, m, two ? pair : one) || Trim(m[1].str()) != head) return false;
  a = std::stoi(m[2].str());
  if (two) b = std::stoi(m[3].str());
  return true;
}

}  // namespace

TTableInfoMapper::TTableInfoMapper(TDBDictionary* sourceDictionary) : sourceDictionary_(sourceDictionary) {}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& defaultValue) {
  std::string d = defaultValue;
  // An N'...' literal is a plain literal.
  if (d.rfind("N'", 0) == 0) d = d.substr(1);
  // A quoted literal is only dequoted: brackets, "::" or "N'" inside it are part of the value.
  if (d.empty() || d[0] != '\'') {
    if (d.find("()") == std::string::npos && d.find('(') != std::string::npos &&
        d.find(')') != std::string::npos) {
      size_t open = d.find('(');
      size_t close = d.find(')', open + 1);
      d = close == std::string::npos ? d.substr(open + 1) : d.substr(open + 1, close - open - 1);
    }
    if (d.find('(') != std::string::npos) d = d.substr(d.find('(') + 1);
    if (d.find("::") != std::string::npos) {
      if (d.find("seq") != std::string::npos)
        d.clear();
      else
        d = d.substr(0, d.find("::"));
    }
    if (d.rfind("N'", 0) == 0) d = d.substr(1);
  }
  std::string unquoted;
  if (Dequote(d, unquoted)) d = unquoted;
  TLog::GetLogger()->Debug("TTableInfoMapper.SimplifyDefaultValue: " + defaultValue + " => " + d);
  return d;
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo& info) {
  const auto items = info.DefaultValues.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& [column, old] = *it;
    std::string value = SimplifyDefaultValue(old);
    // SQLite booleans keep their truth value (1 and TRUE alike); a default without one is dropped
    // rather than handed to the target as a text it cannot read as a boolean.
    if (KindsDiffer() && sourceDBTypeNorm_ == "sqlite" && IsBooleanSourceType(info.ColumnTypes.Value(column)) &&
        !value.empty() && !SameText(Trim(value), "null"))
      value = BooleanDefault(value);
    if (value != old) {
      TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + old + " => " + value);
      info.DefaultValues.SetValue(column, value);
    }
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo& info) {
  if (!KindsDiffer()) return;
  const auto items = info.DefaultValues.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& [column, old] = *it;
    if (LowerCase(Trim(old)) != "null") continue;
    // DEFAULT NULL is what no default means; a 0 would break a foreign key of such a column.
    const std::string value;
    TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => " + value);
    info.DefaultValues.SetValue(column, value);
  }
}

void TTableInfoMapper::MarkRowidAlias(TTableInfo& info) const {
  // SQLite numbers a single-column INTEGER key by itself (it is the rowid): on PostgreSQL it
  // becomes an identity column like an AUTOINCREMENT key, so the application can go on inserting.
  if (!KindsDiffer() || sourceDBTypeNorm_ != "sqlite" || destDBTypeNorm_ != "postgres" ||
      !TDBImportSettings::IdentityColumns())
    return;
  std::string key;
  for (const auto& [column, flag] : info.PrimaryKeyFlags.Items()) {
    if (!FlagIsSet(flag)) continue;
    if (!key.empty()) return;  // a composite key is no rowid
    key = column;
  }
  if (!key.empty() && SameText(Trim(info.ColumnTypes.Value(key)), "integer"))
    info.AutoIncrementFlags.SetValue(key, "-1");
}

// SQLite enforces no declared length, precision or type: a varchar(10) column may hold 40
// characters, a numeric(5,2) column 1.2345, a bool column 2, a column without a type anything.
// Before a PostgreSQL table is created, one pass over the source table measures what each such
// column holds, and a type its values would not fit is widened (with a log line) so that every
// value arrives as it is:
//   varchar(n)                      text, when a value is longer than n characters
//   numeric(p,s)                    numeric, when a value has more digits than p,s allow
//   boolean                         text, when a value is not 0, 1 or a true/false word
//   no type                         bytea when it holds bytes, else text when it holds text,
//                                   else bigint (integers only), double precision (reals only)
//                                   or numeric (both); text when it holds nothing
//   blob                            bytea, unless it holds only text and numbers (then as above)
//   a guessed numeric               text (bytea) when it holds text (bytes)
// The same pass tells whether a primary key that is no rowid holds NULL (SQLite allows it).
void TTableInfoMapper::FitTypesToValues(TTableInfo& info, const TNameValueList& declared,
                                        const std::string& sourceSchema, const std::string& sourceTable) {
  TUniConnection* connection = sourceDictionary_->GetConnection();
  if (!connection || !connection->Connected()) return;
  std::vector<TColumnFit> fits;
  for (const std::string& column : info.Columns) {
    const std::string type = info.ColumnTypes.Value(column);
    const std::string decl = LowerCase(Trim(declared.Value(column)));
    const std::string declBase = Trim(decl.substr(0, decl.find('(')));
    TColumnFit fit;
    fit.Column = column;
    if (ReadTypeArgs(type, "varchar", fit.Length, fit.Length, false) ||
        ReadTypeArgs(type, "character varying", fit.Length, fit.Length, false)) {
      fit.Fit = TFit::Length;
    } else if (ReadTypeArgs(type, "numeric", fit.Precision, fit.Scale, true) ||
               ReadTypeArgs(type, "decimal", fit.Precision, fit.Scale, true)) {
      fit.Fit = TFit::Scale;
    } else if (LowerCase(Trim(type)) == "boolean") {
      fit.Fit = TFit::Boolean;
    } else if (declBase.empty() || declBase.find("blob") != std::string::npos ||
               (LowerCase(Trim(type)) == "numeric" && declBase.find("numeric") == std::string::npos &&
                declBase.find("decimal") == std::string::npos)) {
      fit.Fit = TFit::Storage;
      fit.Declared = decl;
    } else {
      continue;
    }
    fits.push_back(fit);
  }
  // The key columns in key order, unless the key is the rowid (a single INTEGER column), which
  // can hold no NULL.
  std::vector<std::pair<int, std::string>> keyed;
  for (const auto& [column, flag] : info.PrimaryKeyFlags.Items())
    if (FlagIsSet(flag)) keyed.emplace_back(std::atoi(flag.c_str()), column);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> key;
  for (const auto& k : keyed) key.push_back(k.second);
  if (key.size() == 1 && SameText(Trim(declared.Value(key[0])), "integer")) key.clear();
  if (fits.empty() && key.empty()) return;

  std::vector<std::string> parts;
  for (const TColumnFit& f : fits) {
    const std::string c = QuotedName(f.Column);
    switch (f.Fit) {
      case TFit::Length:
        // A real comes as its shortest exact text, which may be longer than SQLite's own.
        parts.push_back("max(CASE typeof(" + c + ") WHEN 'real' THEN 25 ELSE length(" + c + ") END)");
        break;
      case TFit::Scale:
        parts.push_back("sum(CASE WHEN typeof(" + c + ") IN ('integer','real') AND (abs(" + c + ") >= 1e" +
                        std::to_string(f.Precision - f.Scale) + " OR round(" + c + ", " + std::to_string(f.Scale) +
                        ") <> " + c + ") THEN 1 ELSE 0 END)");
        break;
      case TFit::Boolean:
        parts.push_back("sum(CASE WHEN " + c + " IS NULL THEN 0 WHEN typeof(" + c + ") IN ('integer','real') AND " + c +
                        " IN (0,1) THEN 0 WHEN typeof(" + c + ") = 'text' AND lower(trim(" + c +
                        ")) IN ('true','false','t','f','yes','no','y','n','on','off','1','0') THEN 0 ELSE 1 END)");
        break;
      case TFit::Storage:
        for (const char* storage : {"blob", "text", "real", "integer"})
          parts.push_back("sum(typeof(" + c + ") = '" + std::string(storage) + "')");
        break;
    }
  }
  if (!key.empty()) {
    std::vector<std::string> nulls;
    for (const auto& k : key) nulls.push_back(QuotedName(k) + " IS NULL");
    parts.push_back("sum(CASE WHEN " + JoinStrings(nulls, " OR ") + " THEN 1 ELSE 0 END)");
  }
  const std::string from = (Trim(sourceSchema).empty() ? "" : QuotedName(sourceSchema) + ".") + QuotedName(sourceTable);
  std::vector<long long> values;
  try {
    TUniQuery q(connection);
    q.SetSQL("SELECT " + JoinStrings(parts, ", ") + " FROM " + from);
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i) values.push_back(q.Eof() || q.Fields(i).IsNull() ? 0 : q.Fields(i).AsLargeInt());
  } catch (const std::exception& e) {
    LogSchemaNotice("The values of table " + sourceTable + " could not be measured; its declared types are used: " +
                    e.what());
    return;
  }

  const std::string& table = info.TableName;
  size_t v = 0;
  for (const TColumnFit& f : fits) {
    const std::string& column = f.Column;
    const std::string before = info.ColumnTypes.Value(column);
    std::string after = before, why;
    switch (f.Fit) {
      case TFit::Length: {
        const long long longest = values[v++];
        if (longest > f.Length) {
          after = "text";
          why = "it holds values of up to " + std::to_string(longest) + " characters";
        }
        break;
      }
      case TFit::Scale:
        if (values[v++] > 0) {
          after = "numeric";
          why = "it holds numbers with more digits than " + before + " keeps";
        }
        break;
      case TFit::Boolean:
        if (values[v++] > 0) {
          after = "text";
          why = "it holds values other than true and false";
        }
        break;
      case TFit::Storage: {
        const long long blobs = values[v], texts = values[v + 1], reals = values[v + 2], integers = values[v + 3];
        v += 4;
        const bool declaredBlob = f.Declared.find("blob") != std::string::npos;
        if (blobs > 0 || (declaredBlob && texts + reals + integers == 0)) after = "bytea";
        else if (texts > 0 || (integers + reals == 0)) after = "text";
        else if (f.Declared.empty() || declaredBlob) after = reals == 0 ? "bigint" : integers == 0 ? "double precision" : "numeric";
        else after = "numeric";
        why = f.Declared.empty() ? "it has no declared type; this type holds what it holds"
                                 : "this type holds what it holds";
        break;
      }
    }
    if (after == before) continue;
    info.ColumnTypes.SetValue(column, after);
    LogSchemaNotice("Column " + column + " of table " + table + " (declared " +
                    (Trim(declared.Value(column)).empty() ? std::string("without a type") : Trim(declared.Value(column))) +
                    ") is created as " + after + ": " + why + ".");
  }
  if (!key.empty() && values[v] > 0) {
    // The key's rows stay apart as they did in SQLite; only a unique index allows the NULLs.
    for (const auto& k : key) info.PrimaryKeyFlags.SetValue(k, "");
    const std::string name = "pk_" + table;
    info.IndexColumns.SetValue(name, JoinStrings(key, ","));
    info.IndexKinds.SetValue(name, "UNIQUE");
    LogSchemaNotice("Primary key (" + JoinStrings(key, ",") + ") of table " + table + " holds NULL in " +
                    std::to_string(values[v]) + (values[v] == 1 ? " row" : " rows") +
                    ": it is created as a unique index, which allows them.");
  }
}

void TTableInfoMapper::ConvertSqliteDefaults(TTableInfo& info) {
  for (const auto& [column, old] : std::vector<TNameValueList::Item>(info.DefaultValues.Items())) {
    if (Trim(old).empty()) continue;
    std::string reason;
    const std::string value = PostgresDefault(old, info.ColumnTypes.Value(column), reason);
    if (!reason.empty())
      LogSchemaNotice("Default " + Trim(old) + " of column " + column + " of table " + info.TableName +
                      " left out: " + reason + ".");
    if (value != old) {
      TLog::GetLogger()->Debug("TTableInfoMapper.ConvertSqliteDefaults: " + old + " => " + value);
      info.DefaultValues.SetValue(column, value);
    }
  }
}

void TTableInfoMapper::ConvertSqliteChecks(TTableInfo& info) {
  for (TCheckInfo& check : info.Checks) check.Expression = PostgresCheckExpression(check.Expression, info.Columns);
  for (const auto& [index, where] : std::vector<TNameValueList::Item>(info.IndexPredicates.Items()))
    info.IndexPredicates.SetValue(index, PostgresCheckExpression(where, info.Columns));
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                                  const std::string& sourceTable, const std::string& destDBType,
                                                  const std::string& destSchema, const std::string& destTable) {
  TLog::GetLogger()->Debug("TTableInfoMapper.Map: " + sourceDBType + " " + sourceSchema + "." + sourceTable +
                           " to " + destDBType + " " + destSchema + "." + destTable);
  if (!sourceDictionary_) throw EPelmoraError("TTableInfoMapper.Map Source Dictionary Empty Error");
  sourceDBType_ = sourceDBType;
  destDBType_ = destDBType;
  sourceDBTypeNorm_ = KindKey(sourceDBType);
  destDBTypeNorm_ = KindKey(destDBType);

  std::unique_ptr<TTableInfo> info = sourceDictionary_->GetTableInfo(sourceSchema, sourceTable);
  info->SchemaName = destSchema;
  info->TableName = destTable;

  MarkRowidAlias(*info);
  const bool sqliteToPostgres = KindsDiffer() && sourceDBTypeNorm_ == "sqlite" && destDBTypeNorm_ == "postgres";
  if (!sqliteToPostgres) ConvertDefaultValuesBySourceDBType(*info);

  const TNameValueList declared = info->ColumnTypes;
  typeMap_.SetSourceDBType(sourceDBType);
  typeMap_.SetDestDBType(destDBType);
  info->ColumnTypes = typeMap_.ConvertTypes(info->ColumnTypes);

  if (KindsDiffer())
    for (const auto& [column, flag] : info->AutoIncrementFlags.Items())
      if (FlagIsSet(flag) && info->ColumnTypes.Value(column) == "numeric(18,0)")
        info->ColumnTypes.SetValue(column, "bigint");

  if (sqliteToPostgres) {
    FitTypesToValues(*info, declared, sourceSchema, sourceTable);
    ConvertSqliteDefaults(*info);
    ConvertSqliteChecks(*info);
  } else {
    ConvertDefaultValuesByDestDBType(*info);
  }
  if (KindsDiffer() && !TDBImportSettings::NotNullColumns())
    for (const std::string& column : info->Columns)
      if (!FlagIsSet(info->PrimaryKeyFlags.Value(column))) info->NotNullFlags.SetValue(column, "0");

  for (const auto& [column, flag] : info->AutoIncrementFlags.Items())
    if (FlagIsSet(flag) && !FlagIsSet(info->PrimaryKeyFlags.Value(column))) info->PrimaryKeyFlags.SetValue(column, "-1");
  return info;
}

}  // namespace pelmora
