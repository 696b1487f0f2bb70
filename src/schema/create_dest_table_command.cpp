/*
 * Creates a target table, either from a source table's catalogue description or from a list of
 * column names and target types. A TTableCreator chosen by the target database kind builds and
 * runs the statements through the target executor. The table description is owned in tableInfo_
 * and lent to the creator, so each Create or Build call replaces the one the creator works from.
 * After CreateFromTable, CreateIndexes runs the index statements separately, once rows are
 * written.
 */
#include "schema/create_dest_table_command.h"

#include <algorithm>

#include "db/object_factory.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "schema/table_creator.h"
#include "schema/table_info_mapper.h"

namespace pelmora {

TCreateDestTableCommand::TCreateDestTableCommand(TDBObjectFactory& targetFactory, TDBDictionary* sourceDictionary)
    : TCreateDestTableCommand(targetFactory.GetSqlExecutor(), targetFactory.GetDBType(), sourceDictionary) {}

TCreateDestTableCommand::TCreateDestTableCommand(TSqlExecutor* targetExecutor, const std::string& destDBType,
                                                 TDBDictionary* sourceDictionary)
    : executor_(targetExecutor), sourceDictionary_(sourceDictionary) {
  // The creator's dialect follows the target kind, and it runs its statements on the same
  // executor.
  creator_ = TDBObjectFactory::CreateTableCreator<TTableCreator>(destDBType);
  creator_->SetExecutor(executor_);
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

std::string TCreateDestTableCommand::CreateFromTable(const std::string& sourceDBType, const std::string& sourceSchema,
                                                     const std::string& sourceTable, const std::string& destDBType,
                                                     const std::string& destSchema, const std::string& destTable) {
  TTableInfoMapper mapper(sourceDictionary_);
  // Replacing tableInfo_ frees the previous description only after the creator is pointed at the
  // new one on the next line.
  tableInfo_ = mapper.Map(sourceDBType, sourceSchema, sourceTable, destDBType, destSchema, destTable);
  creator_->SetTableInfo(tableInfo_.get());
  // A false result without an exception still becomes an error carrying the statement text.
  if (!creator_->CreateTable()) throw EPelmoraError(CreateFailedMessage());
  return destTable;
}

// An executor that reports failure without raising gives no message of its own: the statement
// says which table it was.
std::string TCreateDestTableCommand::CreateFailedMessage() const {
  return creator_->CreateTableSql() + "\nThe table could not be created.";
}

void TCreateDestTableCommand::CreateIndexes() { creator_->CreateIndexes(); }

std::string TCreateDestTableCommand::CreateFromFields(const std::string& destSchema, const std::string& tableName,
                                                      const TNameValueList& fields) {
  const std::string name = BuildFromFields(destSchema, tableName, fields);
  if (!creator_->CreateTableAndIndexes()) throw EPelmoraError(CreateFailedMessage());
  return name;
}

std::string TCreateDestTableCommand::BuildFromFields(const std::string& destSchema, const std::string& tableName,
                                                     const TNameValueList& fields) {
  // The table name is cleaned for the target kind before any column is added.
  auto info = std::make_unique<TTableInfo>(destSchema, creator_->NormalizeTableName(tableName));
  for (const auto& [name, type] : fields.Items()) {
    std::string column = creator_->NormalizeFieldName(name);
    // Two source names can clean to one ("Order Date", "order_date"); the later one is numbered
    // here so that each keeps its own type.
    if (info->ColumnTypes.Contains(column) ||
        std::find_if(info->Columns.begin(), info->Columns.end(),
                     [&](const std::string& c) { return SameText(c, column); }) != info->Columns.end()) {
      std::string candidate;
      // Numbering starts at 2 and skips any taken name: if "order_date" and "order_date_2" exist,
      // the new column becomes "order_date_3".
      for (int n = 2;; ++n) {
        candidate = column + "_" + std::to_string(n);
        bool taken = false;
        for (const auto& c : info->Columns) taken = taken || SameText(c, candidate);
        if (!taken) break;
      }
      column = candidate;
    }
    info->Columns.push_back(column);
    info->ColumnTypes.SetValue(column, type);
    // Every column built from a field list is marked as allowing nulls.
    info->NotNullFlags.SetValue(column, "0");
  }
  tableInfo_ = std::move(info);
  creator_->SetTableInfo(tableInfo_.get());
  // Only builds the statements; CreateFromFields runs them afterwards with CreateTableAndIndexes.
  creator_->BuildSql();
  return tableInfo_->TableName;
}

}  // namespace pelmora
