#include "db/db_dictionary.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/logon_option.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_metadata.h"
#include "platform/uni_query.h"

namespace pelmora {

namespace postgres_catalog {
// The names are bound as parameters rather than pasted into the text: a schema or table name
// holding a single quote must neither break the statement nor change what it does.
// Columns are read in table order; the catalogue gives no order of its own.
const char* const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
    "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema "
    "and TABLE_NAME =:table ORDER BY ORDINAL_POSITION";
// The same columns as kColumnsSql without default and nullability, which the field-type list does
// not need.
const char* const kFieldTypesSql =
    "SELECT COLUMN_NAME, DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION, NUMERIC_SCALE FROM "
    "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
    "ORDER BY ORDINAL_POSITION";
// One row per column of each index of an ordinary table (relkind 'r'). There is no ORDER BY, so
// the order of columns within an index follows whatever order the server returns the rows in.
const char* const kIndexesSql =
    "select i.relname as index_name, a.attname as column_name,  ix.indisunique, ix.indisprimary  "
    "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n  where t.oid = "
    "ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid  and a.attnum = ANY(ix.indkey) "
    "and n.oid=t.relnamespace and t.relkind = 'r'  and t.relname=:table and n.nspname=:schema";
const char* const kSchemasSql = "select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA";
// The first schema on the session's search path.
const char* const kDefaultSchemaSql = "select current_schema()";
// Template databases are left out of the database list.
const char* const kDatabasesSql = "SELECT datname FROM pg_database WHERE datistemplate = false";
// One row per column pair of every foreign key of the table, in key order.
const char* const kForeignKeysSql =
    "select c.conname, rn.nspname as ref_schema, rt.relname as ref_table, c.confdeltype, c.confupdtype, "
    "c.condeferrable, c.condeferred, a.attname as column_name, ra.attname as ref_column "
    "from pg_constraint c join pg_class t on t.oid = c.conrelid join pg_namespace n on n.oid = t.relnamespace "
    "join pg_class rt on rt.oid = c.confrelid join pg_namespace rn on rn.oid = rt.relnamespace "
    "cross join lateral unnest(c.conkey, c.confkey) with ordinality as k(attnum, refattnum, pos) "
    "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum "
    "join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = k.refattnum "
    "where c.contype = 'f' and n.nspname = :schema and t.relname = :table order by c.conname, k.pos";
// Every foreign key whose own table or referenced table lies in the schema, with its full
// definition text from pg_get_constraintdef, ordered so that the keys of one table come together.
const char* const kKeysTouchingSql =
    "select n.nspname, t.relname, c.conname, pg_get_constraintdef(c.oid) as definition, "
    "rn.nspname as ref_schema, rt.relname as ref_table, c.confdeltype "
    "from pg_constraint c join pg_class t on t.oid = c.conrelid join pg_namespace n on n.oid = t.relnamespace "
    "join pg_class rt on rt.oid = c.confrelid join pg_namespace rn on rn.oid = rt.relnamespace "
    "where c.contype = 'f' and (n.nspname = :schema or rn.nspname = :schema) "
    "order by n.nspname, t.relname, c.conname";
}  // namespace postgres_catalog

namespace {

bool IsOneOf(const std::string& t, std::initializer_list<const char*> names) {
  // The comparison is exact and case-sensitive, so callers lower-case the type first.
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return t == n; });
}

std::string WithArgs(const std::string& t, const std::string& a) { return t + "(" + a + ")"; }
// A length the catalogue does not know (SQLite "varchar", PostgreSQL "character varying") leaves
// the type bare: "varchar()" is no type any database accepts.
std::string WithLength(const std::string& t, const std::string& length) {
  return length.empty() ? t : WithArgs(t, length);
}
std::string WithArgs(const std::string& t, const std::string& a, const std::string& b) {
  // numeric with precision 10 and scale 2 gives "numeric(10,2)".
  return t + "(" + a + "," + b + ")";
}

// Type text of a metadata "Columns" row as the table description gives it.
std::string TableInfoTypeText(const TUniMetaData& md) {
  // Decimal types get precision and scale, the listed variable types get their length with -1 read
  // as MAX (nvarchar of length -1 gives "nvarchar(MAX)"), and any remaining type containing "char"
  // gets its length as well.
  std::string t = LowerCase(md.AsString("DATA_TYPE"));
  if (IsOneOf(t, {"decimal", "numeric"}))
    return WithArgs(t, md.AsString("DATA_PRECISION"), md.AsString("DATA_SCALE"));
  if (IsOneOf(t, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary"})) {
    std::string len = md.AsString("DATA_LENGTH");
    return WithLength(t, len == "-1" ? "MAX" : len);
  }
  // Every other character type keeps its length too: character(20) is char(20) by another name.
  if (t.find("char") != std::string::npos) return WithLength(t, md.AsString("DATA_LENGTH"));
  return t;
}

// Type text of a metadata "Columns" row as the field-type list gives it.
std::string FieldTypeText(const TUniMetaData& md) {
  // Narrower than the table-description text: -1 is not turned into MAX, and only the listed
  // character types get a length, so for example "character" stays bare here.
  std::string t = LowerCase(md.AsString("DATA_TYPE"));
  if (IsOneOf(t, {"decimal", "numeric"}))
    return WithArgs(t, md.AsString("DATA_PRECISION"), md.AsString("DATA_SCALE"));
  if (IsOneOf(t, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"}))
    return WithLength(t, md.AsString("DATA_LENGTH"));
  return t;
}

// PostgreSQL INFORMATION_SCHEMA.COLUMNS type text; the table description also takes types that
// merely contain "numeric" or "decimal".
std::string PostgresTypeText(TUniQuery& q, bool forTableInfo) {
  std::string t = LowerCase(q.FieldByName("DATA_TYPE").AsString());
  // For the table description, any type whose text contains "decimal" or "numeric" gets precision
  // and scale; the field-type list takes only those exact names.
  bool numeric = forTableInfo ? (t.find("decimal") != std::string::npos ||
                                 t.find("numeric") != std::string::npos)
                              : IsOneOf(t, {"decimal", "numeric"});
  if (numeric)
    return WithArgs(t, q.FieldByName("NUMERIC_PRECISION").AsString(),
                    q.FieldByName("NUMERIC_SCALE").AsString());
  // A type with a known length such as "character varying" of 50 gives "character varying(50)";
  // with no length it stays bare.
  if (IsOneOf(t, {"char", "varchar", "character varying"}))
    return WithLength(t, q.FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString());
  return t;
}

bool BoolText(const std::string& text) {
  std::string t = LowerCase(Trim(text));
  // Accepts the spellings of truth that different drivers return, such as PostgreSQL's "t" for
  // booleans. Anything else, including empty text, reads as false.
  return t == "true" || t == "t" || t == "1" || t == "-1" || t == "yes";
}

void OpenWithNames(TUniQuery& q, const std::string& sql, const std::string& schema,
                   const std::string& table) {
  q.SetSQL(sql);
  // Only the parameters that the statement declares are bound, so a statement without :table
  // simply ignores the table argument.
  if (TUniParam* p = q.FindParam("schema")) p->SetAsString(schema);
  if (TUniParam* p = q.FindParam("table")) p->SetAsString(table);
  q.Open();
}

std::vector<std::string> FirstColumn(TUniConnection& connection, const std::string& sql,
                                     const std::string& column) {
  TUniQuery q(&connection);
  q.SetSQL(sql);
  q.Open();
  std::vector<std::string> list;
  // Each row's value of the named column is collected, in the order the server returns them.
  for (; !q.Eof(); q.Next()) list.push_back(q.FieldByName(column).AsString());
  return list;
}

// A SQLite string literal: single quotes doubled (SQLite knows no other escape).
std::string SqliteLiteral(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

// A word or punctuation of a CREATE TABLE statement, comments left out. Quoted names and string
// literals come whole and dequoted, marked so that a name never reads as a keyword.
struct TSqlToken {
  // For quoted tokens this is the text without its quotes, with any doubled quote reduced to one.
  std::string Text;
  bool Quoted = false;
  // Offsets into the original statement, which let callers cut out source text between two tokens
  // exactly as written.
  size_t Begin = 0, End = 0;  // where it stands in the statement, quotes included
};

std::vector<TSqlToken> SqlTokens(const std::string& sql) {
  std::vector<TSqlToken> tokens;
  size_t i = 0;
  const size_t n = sql.size();
  auto isWord = [](char c) {
    // Bytes of 0x80 and above count as word characters, so a name in UTF-8 stays one token.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // Square brackets close with ']' and allow no doubling inside; the other three quote
      // characters close with themselves.
      char close = c == '[' ? ']' : c;
      std::string text;
      const size_t begin = i;
      for (++i; i < n; ++i) {
        if (sql[i] == close) {
          // A doubled closing quote stands for one quote character inside the text: 'it''s' gives
          // it's.
          if (close != ']' && i + 1 < n && sql[i + 1] == close) {
            text += close;  // doubled quote inside
            ++i;
            continue;
          }
          break;
        }
        text += sql[i];
      }
      // This steps over the closing quote. An unterminated quote runs to the end of the text, and
      // its End is clamped to the length of the statement.
      ++i;
      tokens.push_back({text, true, begin, std::min(i, n)});
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // A line comment is skipped up to its newline, which the next iteration drops as whitespace.
      // Without a newline the comment runs to the end and tokenizing stops.
      i = sql.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // An unterminated block comment ends the tokenizing.
      i = sql.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (isWord(c)) {
      size_t start = i;
      while (i < n && isWord(sql[i])) ++i;
      tokens.push_back({sql.substr(start, i - start), false, start, i});
    } else {
      // Every other non-space character is a one-character token, so an operator such as "<="
      // becomes two tokens. Whitespace produces no token.
      if (!std::isspace(static_cast<unsigned char>(c))) tokens.push_back({std::string(1, c), false, i, i + 1});
      ++i;
    }
  }
  return tokens;
}

bool IsKeyword(const std::vector<TSqlToken>& tokens, size_t i, const char* word) {
  // An index past the end answers false, so callers may look ahead without checking bounds. A
  // quoted token never counts as a keyword.
  return i < tokens.size() && !tokens[i].Quoted && SameText(tokens[i].Text, word);
}

// Whether a CREATE TABLE statement uses the keyword AUTOINCREMENT outside quotes and comments
// (a column or default text that merely contains the word does not count).
bool DeclaresAutoIncrement(const std::string& sql) {
  // A quoted column named "autoincrement", or the word inside a string literal or a comment, is
  // not taken for the keyword.
  const std::vector<TSqlToken> tokens = SqlTokens(sql);
  for (size_t i = 0; i < tokens.size(); ++i)
    if (IsKeyword(tokens, i, "AUTOINCREMENT")) return true;
  return false;
}

bool IsPunct(const std::vector<TSqlToken>& tokens, size_t i, char c) {
  return i < tokens.size() && !tokens[i].Quoted && tokens[i].Text.size() == 1 && tokens[i].Text[0] == c;
}

// The CHECK constraints of a CREATE TABLE statement, column and table constraints alike, in
// declaration order: the expression as written between its brackets, and the name a CONSTRAINT
// clause gives it.
std::vector<TCheckInfo> CheckClauses(const std::string& sql) {
  const std::vector<TSqlToken> t = SqlTokens(sql);
  std::vector<TCheckInfo> checks;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // Only CHECK directly followed by an opening bracket starts a constraint.
    if (!IsKeyword(t, i, "CHECK") || !IsPunct(t, i + 1, '(')) continue;
    int depth = 0;
    size_t close = i + 1;
    for (; close < t.size(); ++close) {
      if (IsPunct(t, close, '(')) ++depth;
      // Counting depth finds the bracket that closes the CHECK. For CHECK (a > (b + 1)) the depth
      // goes 1, 2, 1, 0, and the loop stops at the last bracket.
      if (IsPunct(t, close, ')') && --depth == 0) break;
    }
    if (close >= t.size()) break;  // an unbalanced statement: SQLite would not have taken it
    TCheckInfo check;
    // The expression is cut from the original text between the brackets, not rebuilt from tokens,
    // so the spacing and quoting stay as written: "a > (b + 1)".
    check.Expression = Trim(sql.substr(t[i + 1].End, t[close].Begin - t[i + 1].End));
    // In "CONSTRAINT name CHECK (...)" the name is the token just before CHECK. Without CONSTRAINT
    // the name stays empty.
    if (i >= 2 && IsKeyword(t, i - 2, "CONSTRAINT")) check.Name = t[i - 1].Text;
    checks.push_back(std::move(check));
    // Scanning resumes after the closing bracket, so anything inside the expression is never read
    // as another CHECK.
    i = close;
  }
  return checks;
}

// The condition of a partial index: what follows WHERE in its CREATE INDEX statement.
std::string IndexPredicate(const std::string& sql) {
  const std::vector<TSqlToken> t = SqlTokens(sql);
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')')) --depth;
    // Only a WHERE outside brackets counts, so a WHERE inside a parenthesised part of the
    // statement does not. Everything after it is returned as written: "CREATE INDEX i ON t(a)
    // WHERE a > 0" gives "a > 0".
    if (depth == 0 && IsKeyword(t, i, "WHERE")) return Trim(sql.substr(t[i].End));
  }
  return {};
}

// The REFERENCES clauses of a CREATE TABLE statement in declaration order: the referenced table
// and the clause's deferral. SQLite defers a key only when it says DEFERRABLE INITIALLY DEFERRED.
struct TReferenceClause {
  std::string Table;
  bool Deferrable = false;
  bool InitiallyDeferred = false;
};

std::vector<TReferenceClause> ReferenceClauses(const std::string& sql) {
  const std::vector<TSqlToken> t = SqlTokens(sql);
  std::vector<TReferenceClause> clauses;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!IsKeyword(t, i, "REFERENCES") || i + 1 >= t.size()) continue;
    TReferenceClause clause;
    // The token after REFERENCES is taken as the referenced table, dequoted when quoted.
    clause.Table = t[++i].Text;
    ++i;
    // An optional list of referenced columns is skipped up to its closing bracket.
    if (i < t.size() && !t[i].Quoted && t[i].Text == "(") {
      while (i < t.size() && !(!t[i].Quoted && t[i].Text == ")")) ++i;
      ++i;
    }
    for (;;) {
      if (IsKeyword(t, i, "ON")) {
        i += 2;  // ON DELETE|UPDATE
        // After ON DELETE or ON UPDATE, actions starting with SET or NO (SET NULL, NO ACTION) span
        // two words, while CASCADE and RESTRICT span one.
        i += IsKeyword(t, i, "SET") || IsKeyword(t, i, "NO") ? 2 : 1;
      } else if (IsKeyword(t, i, "MATCH")) {
        // MATCH and its name are passed over.
        i += 2;
      } else if (IsKeyword(t, i, "NOT") && IsKeyword(t, i + 1, "DEFERRABLE")) {
        clause.Deferrable = false;
        i += 2;
      } else if (IsKeyword(t, i, "DEFERRABLE")) {
        clause.Deferrable = true;
        ++i;
      } else if (IsKeyword(t, i, "INITIALLY")) {
        // INITIALLY IMMEDIATE sets the flag false; only INITIALLY DEFERRED sets it true.
        clause.InitiallyDeferred = IsKeyword(t, i + 1, "DEFERRED");
        i += 2;
      } else {
        break;
      }
    }
    // A key counts as initially deferred only when it is also deferrable.
    clause.InitiallyDeferred = clause.Deferrable && clause.InitiallyDeferred;
    clauses.push_back(clause);
    // Without this step back, the loop's own increment would skip the token that ended the clause,
    // which may be the next REFERENCES.
    --i;  // the loop steps onto the token that ended the clause
  }
  return clauses;
}

// PostgreSQL's one-letter referential actions.
std::string PostgresAction(const std::string& code) {
  if (code == "r") return "RESTRICT";
  if (code == "c") return "CASCADE";
  if (code == "n") return "SET NULL";
  if (code == "d") return "SET DEFAULT";
  // "a" and any code not listed map to NO ACTION.
  return "NO ACTION";
}

}  // namespace

// ---- TDBDictionary ---------------------------------------------------------------------------

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection* connection) {
  // The cached schema and current table belong to the previous connection and are dropped. The
  // helper is created by a class name built from the provider name. A null connection leaves no
  // helper, so later calls raise "no connection".
  connection_ = connection;
  helper_.reset();
  currentSchema_.clear();
  currentSchemaSet_ = false;
  currentTable_.clear();
  if (connection_)
    helper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(connection_->ProviderName(), "DBHelper"),
                                             "TDBHelper");
}

std::string TDBDictionary::GetCurrentSchema() {
  if (!currentSchemaSet_) {
    // Not cached before it was read: a failed read is tried again on the next call.
    currentSchema_ = GetDefaultSchema();
    // A schema set through SetCurrentSchema is kept and never replaced by the server's default.
    currentSchemaSet_ = true;
  }
  return currentSchema_;
}

void TDBDictionary::SetCurrentSchema(const std::string& schema) {
  currentSchema_ = schema;
  currentSchemaSet_ = true;
}

TUniConnection& TDBDictionary::Connection() const {
  if (!connection_) throw EPelmoraError("TDBDictionary: no connection");
  return *connection_;
}

TDBHelper& TDBDictionary::GetHelper() const {
  if (!helper_) throw EPelmoraError("TDBDictionary: no connection");
  return *helper_;
}

// The base hands names to TUniMetaData::ExactName; the PostgreSQL override decides differently.
std::string TDBDictionary::PrepareName(const std::string& name) const { return TUniMetaData::ExactName(name); }

std::string TDBDictionary::GetProviderName() const { return Connection().ProviderName(); }

bool TDBDictionary::IsServerDatabase() const {
  std::string p = LowerCase(GetProviderName());
  // The provider name is lower-cased before comparing, and only these file-based kinds count as
  // non-server.
  return p != "access" && p != "sqlite" && p != "dbf";
}

std::string TDBDictionary::GetDatabaseName() const { return Connection().Database(); }

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
  return GetHelper().QualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
  return "select count(1) from " + GetQualifiedName(schema, table);
}

bool TDBDictionary::CanUseRecordCount(const std::string& sql) const {
  // The raw connection pointer is passed on, and the helper decides from the SQL text whether a
  // record count can be used.
  return GetHelper().CanUseRecordCount(connection_, sql);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
  return "drop table " + GetQualifiedName(schema, table);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema,
                                                      const std::string& table) {
  // "where 1=0" returns no rows but still describes every column, so the names come without
  // reading any data. The record count, one-way cursor and single-row fetch keep that open cheap.
  const std::string sql = GetSelectSql(schema, table) + " where 1=0";
  std::vector<std::string> names;
  try {
    TUniQuery q(&Connection());
    q.SetQueryRecCount(false);
    q.SetUniDirectional(true);
    q.SetFetchRows(1);
    q.SetSQL(sql);
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i) names.push_back(q.Fields(i).FieldName());
  } catch (const std::exception&) {
    // A table that cannot be read has no columns to offer; the caller shows an empty list.
  }
  // The statement is logged whether or not it succeeded.
  TLog::GetLogger()->Info("TDBDictionary.GetFieldNames: " + sql);
  return names;
}

std::vector<std::string> TDBDictionary::ReadTableNames(const std::string& schema,
                                                       const std::string& tableType) {
  TUniMetaData md(&Connection());
  md.SetMetaDataKind("Tables");
  // The list is restricted to the connection's database, the prepared schema name and the given
  // table type ("TABLE" or "VIEW").
  md.SetRestriction("TABLE_CATALOG", GetDatabaseName());
  md.SetRestriction("TABLE_SCHEMA", PrepareName(schema));
  md.SetRestriction("TABLE_TYPE", tableType);
  md.Open();
  std::vector<std::string> names;
  for (; !md.Eof(); md.Next()) names.push_back(md.AsString("TABLE_NAME"));
  return names;
}

TNameValueList TDBDictionary::GetFieldDBTypes(const std::string& schema, const std::string& table) {
  TLog::GetLogger()->Info("TDBDictionary.GetDBFieldTypes: " + PrepareName(schema) + "." +
                          PrepareName(table));
  TUniMetaData md(&Connection());
  md.SetMetaDataKind("Columns");
  md.SetRestriction("TABLE_SCHEMA", PrepareName(schema));
  md.SetRestriction("TABLE_NAME", PrepareName(table));
  md.Open();
  TNameValueList types;
  // Column name maps to type text in the field-type form.
  for (; !md.Eof(); md.Next()) types.SetValue(md.AsString("COLUMN_NAME"), FieldTypeText(md));
  return types;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema,
                                                        const std::string& table) {
  TLog::GetLogger()->Info("TDBDictionary.GetTableInfo: " + PrepareName(schema) + "." +
                          PrepareName(table));
  auto info = std::make_unique<TTableInfo>(schema, table);
  TUniMetaData md(&Connection());
  md.SetMetaDataKind("Columns");
  md.SetRestriction("TABLE_SCHEMA", PrepareName(schema));
  md.SetRestriction("TABLE_NAME", PrepareName(table));
  md.Open();
  for (; !md.Eof(); md.Next()) {
    const std::string column = md.AsString("COLUMN_NAME");
    info->Columns.push_back(column);
    info->ColumnTypes.SetValue(column, TableInfoTypeText(md));
    // Flags use "-1" for true and "0" for false. A NULLABLE of "0" therefore gives a NotNull flag
    // of "-1".
    info->NotNullFlags.SetValue(column, md.AsString("NULLABLE") == "0" ? "-1" : "0");
    // Every column first gets the kind "No". GetIndexes then adds entries keyed by index name to
    // the same list.
    info->IndexKinds.SetValue(column, "No");
    info->DefaultValues.SetValue(column, md.AsString("DEFAULT_VALUE"));
  }
  md.Close();
  // The order matters: the columns come first, then indexes, then GetConstraints, which does
  // nothing in the base class and reads CHECKs, partial indexes, keys and AUTOINCREMENT for
  // SQLite.
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table,
                               TTableInfo& tableInfo) {
  {
    TUniMetaData md(&Connection());
    md.SetMetaDataKind("Indexes");
    md.SetRestriction("TABLE_SCHEMA", PrepareName(schema));
    md.SetRestriction("TABLE_NAME", PrepareName(table));
    md.Open();
    // The first pass records each index's kind; the second collects its columns.
    for (; !md.Eof(); md.Next())
      tableInfo.IndexKinds.SetValue(md.AsString("INDEX_NAME"),
                                    BoolText(md.AsString("UNIQUE")) ? "UNIQUE" : "NON_UNIQUE");
  }
  TUniMetaData md(&Connection());
  md.SetMetaDataKind("IndexColumns");
  md.SetRestriction("TABLE_SCHEMA", PrepareName(schema));
  md.SetRestriction("TABLE_NAME", PrepareName(table));
  md.Open();
  for (; !md.Eof(); md.Next()) {
    const std::string index = md.AsString("INDEX_NAME");
    std::string columns = tableInfo.IndexColumns.Value(index);
    // The columns of one index are joined with commas in the order the metadata returns them:
    // "a,b".
    columns += (columns.empty() ? "" : ",") + md.AsString("COLUMN_NAME");
    tableInfo.IndexColumns.SetValue(index, columns);
  }
}

void TDBDictionary::GetConstraints(const std::string&, const std::string&, TTableInfo&) {}

// Kinds that do not override these have no foreign keys, views or triggers to report, and the
// lists come back empty.
std::vector<TForeignKeyInfo> TDBDictionary::GetForeignKeys(const std::string&, const std::string&) { return {}; }
std::vector<TStoredForeignKey> TDBDictionary::GetForeignKeysTouching(const std::string&) { return {}; }
std::vector<TSchemaObjectInfo> TDBDictionary::GetViewDefinitions(const std::string&) { return {}; }
std::vector<TSchemaObjectInfo> TDBDictionary::GetTriggers(const std::string&) { return {}; }

std::vector<std::string> TDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                             const std::string& table) {
  TTableInfo info(schema, table);
  GetIndexes(schema, table, info);
  std::vector<std::string> fields;
  for (const auto& [index, kind] : info.IndexKinds.Items()) {
    if (kind != "UNIQUE") continue;
    const std::string columns = info.IndexColumns.Value(index);
    // Only unique indexes over exactly one column count: unique(a) gives "a", while unique(a, b)
    // is skipped.
    if (!columns.empty() && columns.find(',') == std::string::npos) fields.push_back(columns);
  }
  return fields;
}

// ---- TUniDBDictionary ------------------------------------------------------------------------

std::string TUniDBDictionary::GetConnectionTitle() const { return ConnectionTitleOf(Connection()); }

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
  return ReadTableNames(schema, "TABLE");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) {
  return ReadTableNames(schema, "VIEW");
}

// ---- TSqliteDBDictionary ---------------------------------------------------------------------

std::vector<std::string> TSqliteDBDictionary::GetTables(const std::string& schema) {
  std::vector<std::string> tables = TUniDBDictionary::GetTables(schema);
  // sqlite_sequence is SQLite's own bookkeeping table, not a user table, so it is left out of any
  // transfer.
  std::erase_if(tables, [](const std::string& t) { return SameText(t, "sqlite_sequence"); });
  return tables;
}

void TSqliteDBDictionary::GetConstraints(const std::string& schema, const std::string& table,
                                         TTableInfo& tableInfo) {
  // sqlite_master is queried without the schema, which appears only in the log line.
  TLog::GetLogger()->Info("TSqliteDBDictionary.GetConstraints: " + schema + "." + table);
  // The CREATE statement says what no pragma tells: the CHECK constraints and AUTOINCREMENT.
  std::string createSql;
  try {
    TUniQuery q(&Connection());
    q.SetSQL("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + SqliteLiteral(table));
    q.Open();
    if (!q.Eof()) createSql = q.FieldByName("sql").AsString();
  } catch (const std::exception& e) {
    TLog::GetLogger()->Info(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
  tableInfo.Checks = CheckClauses(createSql);
  try {
    TUniQuery q(&Connection());
    q.SetSQL("SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=" +
             SqliteLiteral(table));
    q.Open();
    for (; !q.Eof(); q.Next())
      if (std::string where = IndexPredicate(q.FieldByName("sql").AsString()); !where.empty())
        tableInfo.IndexPredicates.SetValue(q.FieldByName("name").AsString(), where);
  } catch (const std::exception& e) {
    TLog::GetLogger()->Info(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
  std::string lastKeyColumn;
  {
    TUniQuery q(&Connection());
    q.SetSQL(" PRAGMA table_info(" + SqliteLiteral(table) + ")");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::string pk = q.FieldByName("pk").AsString();
      if (pk == "0") continue;
      // After the loop this holds the last key column in table order, the column that an
      // AUTOINCREMENT flag goes to.
      lastKeyColumn = q.FieldByName("name").AsString();
      // The value stored is the column's position in the key, such as "1" or "2", not "-1".
      tableInfo.PrimaryKeyFlags.SetValue(lastKeyColumn, pk);
    }
  }
  // Without a primary key no column can carry AUTOINCREMENT.
  if (lastKeyColumn.empty()) return;
  bool autoIncrement = false;
  try {
    TUniQuery q(&Connection());
    // A database where no table uses AUTOINCREMENT has no sqlite_sequence table at all, so this
    // query may fail; the failure is only logged.
    q.SetSQL("SELECT COUNT(1) c FROM sqlite_sequence WHERE name=" + SqliteLiteral(table));
    q.Open();
    autoIncrement = !q.Eof() && q.FieldByName("c").AsLargeInt() > 0;
  } catch (const std::exception& e) {
    TLog::GetLogger()->Info(std::string("TSqliteDBDictionary.GetConstraints: ") + e.what());
  }
  // sqlite_sequence holds a row only once a row has been inserted, so an empty AUTOINCREMENT
  // table would be missed by the count alone; its CREATE statement says it in any case.
  if (!autoIncrement) autoIncrement = DeclaresAutoIncrement(createSql);
  if (autoIncrement) tableInfo.AutoIncrementFlags.SetValue(lastKeyColumn, "-1");
}

std::vector<std::string> TSqliteDBDictionary::GetUniqueIndexFields(const std::string& schema,
                                                                   const std::string& table) {
  TLog::GetLogger()->Info("TSqliteDBDictionary.GetUniqueIndexFields: " + schema + "." + table);
  TUniQuery q(&Connection());
  q.SetSQL(" PRAGMA table_info(" + SqliteLiteral(table) + ")");
  q.Open();
  std::vector<std::string> fields;
  for (; !q.Eof(); q.Next())
    if (q.FieldByName("pk").AsString() != "0") fields.push_back(q.FieldByName("name").AsString());
  return fields;
}

// The primary-key columns of a table in key order (a key declared (b, a) answers b, a).
std::vector<std::string> TSqliteDBDictionary::KeyColumnsInOrder(const std::string& table) {
  TUniQuery q(&Connection());
  q.SetSQL("PRAGMA table_info(" + SqliteLiteral(table) + ")");
  q.Open();
  std::vector<std::pair<long long, std::string>> keyed;
  for (; !q.Eof(); q.Next())
    if (long long pk = q.FieldByName("pk").AsLargeInt(); pk > 0) keyed.emplace_back(pk, q.FieldByName("name").AsString());
  // Sorting by the pk value, which is the position in the key, gives the declared key order.
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  for (auto& k : keyed) names.push_back(std::move(k.second));
  return names;
}

namespace {

// name, tbl_name and sql of the schema's objects of one type, in the order they were made.
std::vector<TSchemaObjectInfo> SqliteSchemaObjects(TUniConnection& connection, const std::string& schema,
                                                   const std::string& type) {
  // An empty or "main" schema reads the main sqlite_master. Any other schema is taken as an
  // attached database name, with its double quotes doubled.
  const std::string master = Trim(schema).empty() || SameText(Trim(schema), "main")
                                 ? std::string("sqlite_master")
                                 : "\"" + ReplaceAll(schema, "\"", "\"\"") + "\".sqlite_master";
  TUniQuery q(&connection);
  // Objects without SQL text, such as indexes SQLite creates itself, are left out. rowid order is
  // the order of creation.
  q.SetSQL("SELECT name, tbl_name, sql FROM " + master + " WHERE type=" + SqliteLiteral(type) +
           " AND sql IS NOT NULL ORDER BY rowid");
  q.Open();
  std::vector<TSchemaObjectInfo> objects;
  for (; !q.Eof(); q.Next())
    objects.push_back({q.FieldByName("name").AsString(), q.FieldByName("tbl_name").AsString(),
                       q.FieldByName("sql").AsString()});
  return objects;
}

}  // namespace

std::vector<TSchemaObjectInfo> TSqliteDBDictionary::GetViewDefinitions(const std::string& schema) {
  return SqliteSchemaObjects(Connection(), schema, "view");
}

std::vector<TSchemaObjectInfo> TSqliteDBDictionary::GetTriggers(const std::string& schema) {
  return SqliteSchemaObjects(Connection(), schema, "trigger");
}

std::vector<TForeignKeyInfo> TSqliteDBDictionary::GetForeignKeys(const std::string& schema,
                                                                 const std::string& table) {
  TLog::GetLogger()->Info("TSqliteDBDictionary.GetForeignKeys: " + schema + "." + table);
  std::map<int, TForeignKeyInfo> byId;
  std::map<int, bool> toPrimaryKey;
  {
    TUniQuery q(&Connection());
    q.SetSQL("PRAGMA foreign_key_list(" + SqliteLiteral(table) + ")");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const int id = static_cast<int>(q.FieldByName("id").AsLargeInt());
      // foreign_key_list gives one row per column pair, and the rows of one key share an id, so
      // they are grouped under it.
      TForeignKeyInfo& key = byId[id];
      key.RefTable = q.FieldByName("table").AsString();
      key.OnDelete = UpperCase(q.FieldByName("on_delete").AsString());
      key.OnUpdate = UpperCase(q.FieldByName("on_update").AsString());
      key.Columns.push_back(q.FieldByName("from").AsString());
      TUniField& to = q.FieldByName("to");
      // An empty "to" column means the key points at the referenced table's primary key. Those
      // columns are filled in below from that table.
      if (to.IsNull() || to.AsString().empty()) toPrimaryKey[id] = true;
      else key.RefColumns.push_back(to.AsString());
    }
  }
  // SQLite numbers the keys from the last declared one.
  std::vector<TForeignKeyInfo> keys;
  // Walking the ids from highest to lowest yields declaration order, which the clause matching
  // below relies on.
  for (auto it = byId.rbegin(); it != byId.rend(); ++it) {
    if (toPrimaryKey[it->first]) it->second.RefColumns = KeyColumnsInOrder(it->second.RefTable);
    keys.push_back(std::move(it->second));
  }
  if (keys.empty()) return keys;

  std::string createSql;
  {
    TUniQuery q(&Connection());
    q.SetSQL("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + SqliteLiteral(table));
    q.Open();
    if (!q.Eof()) createSql = q.FieldByName("sql").AsString();
  }
  const std::vector<TReferenceClause> clauses = ReferenceClauses(createSql);
  // The deferral flags are taken from the CREATE statement only when it lists as many REFERENCES
  // clauses as there are keys and each names the same table in the same order. Otherwise the keys
  // stay not deferrable.
  bool matches = clauses.size() == keys.size();
  for (size_t i = 0; matches && i < keys.size(); ++i) matches = SameText(clauses[i].Table, keys[i].RefTable);
  if (!matches) {
    TLog::GetLogger()->Info("TSqliteDBDictionary.GetForeignKeys: the deferral of the keys of " + table +
                            " could not be read; they are taken as not deferrable");
    return keys;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].Deferrable = clauses[i].Deferrable;
    keys[i].InitiallyDeferred = clauses[i].InitiallyDeferred;
  }
  return keys;
}

// ---- TPostgresDBDictionary -------------------------------------------------------------------

std::string TPostgresDBDictionary::PrepareName(const std::string& name) const {
  // PostgreSQL folds unquoted names to lower case, so an all-lower-case name passes unchanged,
  // while a name such as "Orders" is quoted by the helper to keep its case.
  return name == LowerCase(name) ? TDBDictionary::PrepareName(name) : GetHelper().QuoteName(name);
}

std::vector<std::string> TPostgresDBDictionary::GetSchemas() {
  return FirstColumn(Connection(), postgres_catalog::kSchemasSql, "SCHEMA_NAME");
}

std::string TPostgresDBDictionary::GetDefaultSchema() {
  std::string schema = "public";
  try {
    TUniQuery q(&Connection());
    q.SetSQL(postgres_catalog::kDefaultSchemaSql);
    q.Open();
    if (!q.Eof() && q.FieldCount() > 0) schema = Trim(q.Fields(0).AsString());
  } catch (const std::exception&) {
    // Any failure, such as a lost connection or a refused query, falls back to "public".
    schema = "public";
  }
  return schema;
}

std::vector<std::string> TPostgresDBDictionary::GetDatabases() {
  return FirstColumn(Connection(), postgres_catalog::kDatabasesSql, "datname");
}

TNameValueList TPostgresDBDictionary::GetFieldDBTypes(const std::string& schema,
                                                      const std::string& table) {
  TUniQuery q(&Connection());
  // The schema and table are bound as given, without PrepareName, because they are compared as
  // values in the catalogue, not read as names.
  OpenWithNames(q, postgres_catalog::kFieldTypesSql, schema, table);
  TNameValueList types;
  for (; !q.Eof(); q.Next())
    types.SetValue(q.FieldByName("COLUMN_NAME").AsString(), PostgresTypeText(q, false));
  return types;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema,
                                                                const std::string& table) {
  // Columns and indexes are read here directly; GetIndexes and GetConstraints are not called.
  TLog::GetLogger()->Info("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>(schema, table);
  {
    TUniQuery q(&Connection());
    OpenWithNames(q, postgres_catalog::kColumnsSql, schema, table);
    for (; !q.Eof(); q.Next()) {
      const std::string column = q.FieldByName("COLUMN_NAME").AsString();
      info->Columns.push_back(column);
      info->ColumnTypes.SetValue(column, PostgresTypeText(q, true));
      // INFORMATION_SCHEMA answers "YES" or "NO"; only "NO" marks the column not-null.
      info->NotNullFlags.SetValue(column, q.FieldByName("IS_NULLABLE").AsString() == "NO" ? "-1" : "0");
      info->IndexKinds.SetValue(column, "No");
      info->DefaultValues.SetValue(column, q.FieldByName("COLUMN_DEFAULT").AsString());
    }
  }
  TUniQuery q(&Connection());
  OpenWithNames(q, postgres_catalog::kIndexesSql, schema, table);
  for (; !q.Eof(); q.Next()) {
    const std::string column = q.FieldByName("column_name").AsString();
    // Primary-key columns are flagged "-1" and are not listed as an index. Every other index
    // collects its columns and its kind by index name.
    if (BoolText(q.FieldByName("indisprimary").AsString())) {
      info->PrimaryKeyFlags.SetValue(column, "-1");
      continue;
    }
    const std::string index = q.FieldByName("index_name").AsString();
    std::string columns = info->IndexColumns.Value(index);
    columns += (columns.empty() ? "" : ",") + column;
    info->IndexColumns.SetValue(index, columns);
    info->IndexKinds.SetValue(index, BoolText(q.FieldByName("indisunique").AsString()) ? "UNIQUE"
                                                                                       : "NON_UNIQUE");
  }
  return info;
}

std::vector<TForeignKeyInfo> TPostgresDBDictionary::GetForeignKeys(const std::string& schema,
                                                                   const std::string& table) {
  TLog::GetLogger()->Info("TPostgresDBDictionary.GetForeignKeys: " + schema + "." + table);
  TUniQuery q(&Connection());
  OpenWithNames(q, postgres_catalog::kForeignKeysSql, schema, table);
  std::vector<TForeignKeyInfo> keys;
  for (; !q.Eof(); q.Next()) {
    const std::string name = q.FieldByName("conname").AsString();
    // The rows are ordered by constraint name and column position, so a key's rows are adjacent,
    // and a change of name starts a new key.
    if (keys.empty() || keys.back().Name != name) {
      TForeignKeyInfo key;
      key.Name = name;
      key.RefSchema = q.FieldByName("ref_schema").AsString();
      key.RefTable = q.FieldByName("ref_table").AsString();
      key.OnDelete = PostgresAction(q.FieldByName("confdeltype").AsString());
      key.OnUpdate = PostgresAction(q.FieldByName("confupdtype").AsString());
      key.Deferrable = BoolText(q.FieldByName("condeferrable").AsString());
      // As with SQLite, a key counts as initially deferred only when it is deferrable.
      key.InitiallyDeferred = key.Deferrable && BoolText(q.FieldByName("condeferred").AsString());
      keys.push_back(std::move(key));
    }
    keys.back().Columns.push_back(q.FieldByName("column_name").AsString());
    keys.back().RefColumns.push_back(q.FieldByName("ref_column").AsString());
  }
  return keys;
}

std::vector<TStoredForeignKey> TPostgresDBDictionary::GetForeignKeysTouching(const std::string& schema) {
  TUniQuery q(&Connection());
  // The statement has no :table parameter, so the empty table name is never bound.
  OpenWithNames(q, postgres_catalog::kKeysTouchingSql, schema, "");
  std::vector<TStoredForeignKey> keys;
  for (; !q.Eof(); q.Next()) {
    TStoredForeignKey key;
    key.Schema = q.FieldByName("nspname").AsString();
    key.Table = q.FieldByName("relname").AsString();
    key.Name = q.FieldByName("conname").AsString();
    key.Definition = q.FieldByName("definition").AsString();
    key.RefSchema = q.FieldByName("ref_schema").AsString();
    key.RefTable = q.FieldByName("ref_table").AsString();
    // Only the delete action is decoded; the full definition text carries everything else about
    // the key.
    key.OnDelete = PostgresAction(q.FieldByName("confdeltype").AsString());
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace pelmora
