#pragma once
// Creates a missing target table without asking (tables-to-tables transfers): from a source
// table's description before its rows are copied, or from a query's mapped field list; the
// indexes of a table made from a source table are created after its rows are written.
#include <memory>
#include <string>

#include "db/table_info.h"

namespace pelmora {

class TDBDictionary;
class TDBObjectFactory;
class TSqlExecutor;
class TTableCreator;

class TCreateDestTableCommand {
public:
  // Target side from its kind factory (executor, kind); the source catalogue reader for tables.
  TCreateDestTableCommand(TDBObjectFactory& targetFactory, TDBDictionary* sourceDictionary);
  TCreateDestTableCommand(TSqlExecutor* targetExecutor, const std::string& destDBType,
                          TDBDictionary* sourceDictionary);
  ~TCreateDestTableCommand();

  // Maps and creates the table; returns destTable as passed. Its indexes wait for CreateIndexes.
  // A table that cannot be created raises the statement and the server's message (both creators).
  std::string CreateFromTable(const std::string& sourceDBType, const std::string& sourceSchema,
                              const std::string& sourceTable, const std::string& destDBType,
                              const std::string& destSchema, const std::string& destTable);
  // Runs the index statements kept by the last CreateFromTable (once).
  void CreateIndexes();
  // fields: column name = target type (TTableCreateHelper::MappedFields). Names are cleaned for
  // the target kind; returns the cleaned table name.
  std::string CreateFromFields(const std::string& destSchema, const std::string& tableName,
                               const TNameValueList& fields);
  // The same table description and statements (Creator's CreateTableSql and IndexSqls), built
  // without running them; returns the cleaned table name.
  std::string BuildFromFields(const std::string& destSchema, const std::string& tableName,
                              const TNameValueList& fields);

  TTableCreator& Creator() const { return *creator_; }

private:
  std::string CreateFailedMessage() const;

  TSqlExecutor* executor_;
  TDBDictionary* sourceDictionary_;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TTableInfo> tableInfo_;  // the description the creator last built from
};

}  // namespace pelmora
