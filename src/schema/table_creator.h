#pragma once
// CREATE TABLE and CREATE INDEX statements for one database kind, built from a TTableInfo and run
// through the kind's SQL executor; also the rules that clean and check table, column and index
// names, and the data types the create-table dialog offers.
#include <memory>
#include <string>
#include <vector>

#include "db/table_info.h"
#include "platform/class_registry.h"

namespace pelmora {

class TDBHelper;
class TSqlExecutor;

class TTableCreator : public TObject {
public:
  ~TTableCreator() override;

  void SetTableInfo(TTableInfo* tableInfo) { tableInfo_ = tableInfo; }
  virtual void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }

  // Prepares the not-null flags and builds the statements; executes nothing.
  void BuildSql();
  // The CREATE TABLE statement, a line break, then the index statements one per line.
  std::string GetSql() const;
  // Builds and runs the CREATE TABLE statement; its index statements are kept for CreateIndexes
  // when it succeeded.
  bool CreateTable();
  // Runs the index statements kept by the last successful CreateTable, once.
  void CreateIndexes();
  // Builds and runs the CREATE TABLE statement and, when it succeeded, the index statements.
  bool CreateTableAndIndexes();

  // "alter table ... add constraint ... foreign key ... references ..." for a key whose names are
  // already the target's (Name as the source gave it, possibly empty). The constraint's name
  // follows the rules of index names and stays apart from usedNames, which it joins.
  std::string ForeignKeySql(const std::string& schema, const std::string& table, const TForeignKeyInfo& key,
                            std::vector<std::string>& usedNames) const;

  std::string NormalizeTableName(const std::string& name) const;
  std::string NormalizeFieldName(const std::string& name) const;
  // An error message, or empty when the name is acceptable.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;

  const std::string& CreateTableSql() const { return sql_; }
  const std::vector<std::string>& IndexSqls() const { return indexSqls_; }
  const std::vector<std::string>& UniqueFieldNames() const { return uniqueFieldNames_; }

  std::string DefaultDataType;
  std::vector<std::string> DataTypes;        // offered in the create-table dialog
  std::vector<std::string> NonKeyDataTypes;  // refused for primary-key columns

  virtual int MaxTableNameLength() const { return 255; }
  // Also the limit of index and key-constraint names.
  virtual int MaxFieldNameLength() const { return 255; }
  virtual std::string AdjustNameCase(const std::string& name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValue() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

protected:
  TTableCreator();
  // Runs the constructor steps that call the kind's overrides; each subclass constructor calls it.
  void Initialize();

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual std::unique_ptr<TDBHelper> CreateDBHelper() = 0;
  virtual std::string GetQualifiedTableName() const;
  virtual std::string FormatDataType(const std::string& type) const { return type; }
  // Default clause of the working column (FieldInfo).
  virtual std::string GetDefaultClause() const = 0;
  // A statement that fails when the working column cannot take its default; empty when the kind
  // has none (the CREATE TABLE statement then reports such a default).
  virtual std::string DefaultProbeSql() const { return {}; }
  virtual std::string GetAutoIncrementClause() const = 0;
  virtual std::string GetTableSuffix() const { return {}; }
  virtual bool IndexNamesPerTable() const { return true; }
  virtual void FillDataTypes() = 0;
  virtual void FillNonKeyDataTypes() = 0;

  // The default value of the working column as a quoted SQL literal.
  std::string QuotedDefault() const;

  TFieldInfo FieldInfo;  // the column being written
  std::unique_ptr<TDBHelper> DBHelper;

private:
  void PrepareNotNullFlags();
  void BuildUniqueFieldNames();
  void BuildCreateTableSql();
  // The working FieldInfo from column i of the statement.
  void LoadFieldInfo(size_t i);
  void BuildIndexSqls();
  void BuildCheckSqls();
  void ExecuteCheckSqls(const std::vector<std::string>& statements);
  // Removes every default the target column refuses (with a log line); true when one was removed.
  bool LeaveOutUnreadableDefaults();
  std::vector<std::string> KeyColumnsInOrder() const;
  bool ExecuteCreateTable();
  std::string FinalColumnName(const std::string& column) const;
  // An index or constraint name for a table: cleaned, fitted to MaxFieldNameLength and kept apart
  // from usedNames (which it joins).
  std::string ObjectName(const std::string& name, const std::string& table, std::vector<std::string>& usedNames) const;
  std::string NormalizeName(const std::string& name, int maxLength) const;
  std::string CheckName(const std::string& what, const std::string& name, int maxLength) const;

  TTableInfo* tableInfo_ = nullptr;
  TSqlExecutor* executor_ = nullptr;
  std::string sql_;
  std::vector<std::string> indexSqls_;      // of the last build
  std::vector<std::string> keptIndexSqls_;  // of the last successful CreateTable
  std::vector<std::string> checkSqls_;      // CHECK constraints of the last build
  std::vector<std::string> keptCheckSqls_;  // made with the kept indexes
  std::vector<std::string> uniqueFieldNames_;
  std::vector<std::string> sourceFieldNames_;  // column list entry of each unique name

  std::vector<std::string> removedQuoteChars_;
  std::vector<std::string> removedChars_;
  std::vector<std::string> replacedTexts_;
  std::vector<std::string> replacedWideChars_;
};

class TSqliteTableCreator : public TTableCreator {
public:
  TSqliteTableCreator();
  bool SupportsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() override;
  std::string GetDefaultClause() const override;
  std::string GetAutoIncrementClause() const override { return " PRIMARY KEY AUTOINCREMENT"; }
  bool IndexNamesPerTable() const override { return false; }
  void FillDataTypes() override;
  void FillNonKeyDataTypes() override;
};

class TPostgresTableCreator : public TTableCreator {
public:
  TPostgresTableCreator();
  int MaxFieldNameLength() const override { return 63; }
  std::string AdjustNameCase(const std::string& name) const override;
  // Auto-increment keys become identity columns unless config.ini turns them off.
  bool SupportsAutoIncrement() const override;

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() override;
  std::string GetDefaultClause() const override;
  std::string DefaultProbeSql() const override;
  std::string GetAutoIncrementClause() const override;
  bool IndexNamesPerTable() const override { return false; }
  void FillDataTypes() override;
  void FillNonKeyDataTypes() override;

private:
  std::string DefaultExpression() const;
};

}  // namespace pelmora
