#pragma once
// Target column types for new tables: from a source table's declared column types
// (TDBFieldTypeMap, through a small vocabulary of common type names) and from the field kinds of
// a query result (TFieldKindTypeMap).
#include <string>
#include <string_view>
#include <utility>

#include "db/table_info.h"

namespace pelmora {

// One static lookup table: keys compare without case, an absent key gives an empty value.
struct TTypeTable {
  const std::pair<const char*, const char*>* Entries;
  size_t Count;
  std::string Lookup(std::string_view key) const;
};

// The configured column type for new text columns ("config.ini", section "DBImport", key
// "DefaultFieldType"), empty when not configured; read once by TDBImportSettings.
std::string DefaultFieldType();

class TDBFieldTypeMap {
public:
  TDBFieldTypeMap();

  // Select the lookup table of a kind ("SQLite", "Sqlite", "PostgreSQL", ...); a kind without a
  // table keeps the previous selection.
  void SetSourceDBType(const std::string& kind);
  void SetDestDBType(const std::string& kind);

  // Same names in the same order, each declared type replaced by ConvertType of it.
  TNameValueList ConvertTypes(const TNameValueList& types) const;
  // Declared source type -> target column type; empty when either table is missing.
  std::string ConvertType(const std::string& declaredType) const;

  static std::string GetBaseType(const std::string& declaredType);
  std::string ApplyDestTypeLimits(const std::string& type) const;

  bool HasSourceTable() const { return sourceTable_ != nullptr; }
  bool HasDestTable() const { return destTable_ != nullptr; }

private:
  std::string sourceDBType_, destDBType_;          // as passed, for the log
  std::string sourceDBTypeNorm_, destDBTypeNorm_;  // normalized, lower case
  const TTypeTable* sourceTable_ = nullptr;
  const TTypeTable* destTable_ = nullptr;
};

class TFieldKindTypeMap {
public:
  TFieldKindTypeMap();
  void SetDestDBType(const std::string& kind);
  // "ftString" -> "varchar(255)" (or the DefaultFieldType setting) for PostgreSQL.
  std::string MapFieldKind(const std::string& fieldKindName) const;

private:
  std::string destDBType_;
  const TTypeTable* table_ = nullptr;
};

}  // namespace pelmora
