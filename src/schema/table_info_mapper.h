#pragma once
// Prepares a source table's description for creating the same table on the target: target
// schema and name, target column types, and defaults, keys and flags adjusted to the pair of
// database kinds.
#include <memory>
#include <string>

#include "db/table_info.h"
#include "schema/field_type_map.h"

namespace pelmora {

class TDBDictionary;

class TTableInfoMapper {
public:
  // sourceDictionary: the catalogue reader of the source database (not owned).
  explicit TTableInfoMapper(TDBDictionary* sourceDictionary);

  // A new table description (owned by the caller), ready for a table creator.
  std::unique_ptr<TTableInfo> Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                  const std::string& sourceTable, const std::string& destDBType,
                                  const std::string& destSchema, const std::string& destTable);

  // 'abc' -> abc, (datetime('now')) -> now, 'x'::character varying -> x, nextval(...seq...) -> "".
  static std::string SimplifyDefaultValue(const std::string& defaultValue);

private:
  void MarkRowidAlias(TTableInfo& info) const;
  // SQLite to PostgreSQL: what the source's own rules allowed must still fit (see the .cpp).
  void FitTypesToValues(TTableInfo& info, const TNameValueList& declared, const std::string& sourceSchema,
                        const std::string& sourceTable);
  void ConvertSqliteDefaults(TTableInfo& info);
  void ConvertSqliteChecks(TTableInfo& info);
  void ConvertDefaultValuesBySourceDBType(TTableInfo& info);
  void ConvertDefaultValuesByDestDBType(TTableInfo& info);
  bool KindsDiffer() const { return sourceDBTypeNorm_ != destDBTypeNorm_; }

  TDBDictionary* sourceDictionary_;
  TDBFieldTypeMap typeMap_;
  std::string sourceDBType_, destDBType_;
  std::string sourceDBTypeNorm_, destDBTypeNorm_;
};

}  // namespace pelmora
