/*
 * Provides the base dialect defaults and the SQLite and PostgreSQL variants, each building SQL
 * text from names and value expressions. QuoteName is the one virtual step that the shared
 * QualifiedName and QuoteNameList build on. CutName and FitName shorten identifiers to a byte
 * limit such as MaxNameBytes gives.
 */
#include "db/dialect_helper.h"

#include <cstdint>
#include <cstdio>

#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

// Example: O'Brien becomes O''Brien.
std::string TDBHelper::EscapeString(const std::string& text) const { return ReplaceAll(text, "'", "''"); }

std::string TDBHelper::GetParamRef(const std::string& paramName, const std::string& dbTypeName) const {
  (void)dbTypeName;
  // Every kind uses ":name" here, and the type name is not looked at.
  return ":" + paramName;
}

std::string TDBHelper::GetLobParamRef(const std::string& paramName, const std::string& dbTypeName) const {
  (void)dbTypeName;
  return ":" + paramName;
}

std::string TDBHelper::GetStringToDateFunction(TFieldType fieldKind) const {
  (void)fieldKind;
  // A kind that declares it needs a string-to-date function but does not override this fails here
  // with its own class name, instead of producing SQL with no function.
  if (NeedsStringToDate()) throw EPelmoraError("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return {};
}

bool TDBHelper::CanUseRecordCount(TUniConnection* connection, const std::string& sql) const {
  (void)connection;
  (void)sql;
  return true;
}

// Names are quoted as they are: blanks around a catalogue's name are part of it, and trimming
// them would name another table (" canary" is not canary). Only a blank schema means none.
std::string TDBHelper::QualifiedName(const std::string& schema, const std::string& table) const {
  std::string t = QuoteName(table);
  // Example with PostgreSQL quoting: schema "s" and table "t" give "s"."t", while a schema of
  // blanks gives "t" alone.
  return Trim(schema).empty() ? t : QuoteName(schema) + "." + t;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const std::string& n : names) quoted.push_back(QuoteName(n));
  return JoinStrings(quoted, ",");
}

std::string CutName(const std::string& name, int maxBytes) {
  if (maxBytes < 0) maxBytes = 0;
  if (name.size() <= static_cast<size_t>(maxBytes)) return name;
  size_t n = static_cast<size_t>(maxBytes);
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

std::string FitName(const std::string& name, int maxBytes) {
  constexpr int kSuffixBytes = 9;  // "_" and eight hex digits
  // Names that fit, and limits too small to leave room for a head before the suffix, come back
  // unchanged.
  if (maxBytes <= kSuffixBytes || name.size() <= static_cast<size_t>(maxBytes)) return name;
  uint32_t hash = 2166136261u;  // FNV-1a: stable across runs and builds, unlike std::hash
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  char suffix[kSuffixBytes + 1];
  std::snprintf(suffix, sizeof suffix, "_%08x", hash);
  // Example: maxBytes 63 and a 70-byte name give a 54-byte head plus "_" and eight hex digits, 63
  // bytes in all.
  return CutName(name, maxBytes - kSuffixBytes) + suffix;
}

// ---- SQLite ------------------------------------------------------------------------------------

std::string TSqliteDBHelper::QuoteName(const std::string& name) const {
  // Example: a]b becomes "a]b", while plain t becomes [t].
  if (name.find(']') != std::string::npos) return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
  return "[" + name + "]";
}

std::string TSqliteDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                          const std::vector<std::string>& valueRefs,
                                          const std::vector<std::string>& columns, const std::string& keyColumn) const {
  (void)keyColumn;  // INSERT OR REPLACE finds the row by the table's own unique keys
  return "INSERT OR REPLACE INTO " + QualifiedName(schema, table) + " (" + QuoteNameList(columns) + ")\r\nVALUES (" +
         JoinStrings(valueRefs, ",") + ")";
}

std::string TSqliteDBHelper::AddLimit(const std::string& sql, int count) const {
  return sql + " limit " + std::to_string(count);
}

// ---- PostgreSQL --------------------------------------------------------------------------------

std::string TPostgresDBHelper::QuoteName(const std::string& name) const {
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& valueRefs,
                                            const std::vector<std::string>& columns,
                                            const std::string& keyColumn) const {
  std::string qualified = QualifiedName(schema, table);
  std::vector<std::string> sets;
  std::string keyRef;
  // The key column's value expression goes into the WHERE clause, and every other column goes into
  // SET.
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string ref = i < valueRefs.size() ? valueRefs[i] : std::string();
    if (columns[i] == keyColumn) keyRef = ref;
    else sets.push_back(QuoteName(columns[i]) + "=" + ref);
  }
  // The keyed row is updated first, and the insert runs only when the update returned no row.
  // Example: columns id,name, refs :id,:name and key id give UPDATE ... SET "name"=:name WHERE
  // "id"=:id, then INSERT ... SELECT :id,:name WHERE NOT EXISTS.
  return "WITH upsert AS (UPDATE " + qualified + " SET " + JoinStrings(sets, ",") + " WHERE " + QuoteName(keyColumn) +
         "=" + keyRef + " RETURNING *)\r\nINSERT INTO " + qualified + " (" + QuoteNameList(columns) + ") SELECT " +
         JoinStrings(valueRefs, ",") + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::GetStringToDateFunction(TFieldType fieldKind) const {
  (void)fieldKind;
  return "to_timestamp";
}

std::string TPostgresDBHelper::AddLimit(const std::string& sql, int count) const {
  return sql + " limit " + std::to_string(count);
}

std::string TPostgresDBHelper::GetScriptSettings(bool utf8File) const {
  std::string settings = "SET standard_conforming_strings = on;\r\n";
  // client_encoding is set only for UTF-8 files, so a UTF-16 file gets just
  // standard_conforming_strings.
  if (utf8File) settings += "SET client_encoding = 'UTF8';\r\n";
  return settings;
}

}  // namespace pelmora
