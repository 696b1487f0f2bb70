#pragma once
// Database writers: each row of a conversion is written by one parameterised statement of the
// import mode, prepared once per item and executed per row by a write strategy.
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/field_type.h"
#include "write/data_writer.h"
#include "write/sql_creator.h"

namespace pelmora {

class TCopyDateConversion;
class TDBHelper;
class TUniConnection;
class TUniCopyIn;
class TUniParam;
class TUniQuery;

class TDBWriter : public TDataWriter {
public:
  TDBWriter();
  ~TDBWriter() override;

  // The structure is the destination options'; it is not owned.
  virtual void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* GetTableStruct() const { return tableStruct_; }
  TSqlCreator* SqlCreator() const { return creator_.get(); }

  std::vector<std::string> GetFieldNames() const override;
  bool NeedsSourceTableStruct() const override { return false; }
  // True when some target column's date format is "auto detect".
  bool NeedsSourceSample() const override;
  void ReadSourceSample(const TWriterSampleRows& sampleRows) override;

protected:
  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TSqlCreator> creator_;
};

// A write strategy: how the prepared statement reaches the database.
class TDBWriteExecutor {
public:
  virtual ~TDBWriteExecutor();
  void Setup(TSqlCreator* creator, const std::vector<std::string>& fieldNames) {
    creator_ = creator;
    fieldNames_ = fieldNames;
  }
  virtual void Prepare() = 0;
  virtual void Finish() = 0;
  virtual void ExecuteRow(int rowIndex) = 0;
  // The value must stay unchanged until ExecuteRow returns (see TDataWriter::SetValue).
  virtual void SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) = 0;
  virtual void SetDataSet(TUniQuery* query) { query_ = query; }
  // Set by the writer when the whole write runs in one transaction of its own: a failing row then
  // rolls back to a savepoint of its own instead of ending that transaction.
  void SetInWriteTransaction(bool value) { inWriteTransaction_ = value; }
  // Rows sent in batches: see TDataWriter::DefersRows.
  virtual bool DefersRows() const { return false; }
  void SetRowOutcomeHandler(TDataWriter::TRowOutcomeHandler handler) { onOutcome_ = std::move(handler); }
  virtual void Flush() {}
  // Ends the write after a failure of its item: rows not settled yet are dropped.
  virtual void Abort() { Finish(); }
  // The strategy's name with the way it sends rows, for the log.
  virtual std::string Description() const = 0;

protected:
  TUniQuery* query_ = nullptr;      // the writer's
  TSqlCreator* creator_ = nullptr;  // the writer's
  std::vector<std::string> fieldNames_;
  bool inWriteTransaction_ = false;
  TDataWriter::TRowOutcomeHandler onOutcome_;
};

// Strategies by name, so that a writer's ChooseStrategy picks one among several.
using TWriteExecutorFactory = std::function<std::unique_ptr<TDBWriteExecutor>()>;
void RegisterWriteExecutor(const std::string& name, TWriteExecutorFactory factory);
// Raises "Unknown write strategy: " + name when none is registered under it.
std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string& name);

// Row by row: one execution of the prepared statement per row, with typed parameters.
class TOneByOneExecutor : public TDBWriteExecutor {
public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  void Prepare() override;
  void Finish() override;
  void ExecuteRow(int rowIndex) override;
  void SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) override;
  std::string Description() const override { return "one_by_one"; }

  int CommitCount() const { return commitCount_; }
  // The parameter of target column i (null when the statement has none for it).
  TUniParam* Param(int i) const { return i >= 0 && i < static_cast<int>(params_.size()) ? params_[i] : nullptr; }
  bool UseUnicode() const { return unicode_; }
  const std::string& DateTrace() const { return dateTrace_; }

private:
  // Every execution of the statement gets the generic plan, until Finish puts back the setting.
  void UseGenericPlans();
  void RestorePlans();
  void BindValue(int rowIndex, int columnIndex, TUniParam& param, TFieldType kind, const std::string& value);
  // Number text for a parameter: the column's number-format conversion, with a decimal point.
  std::string NumberText(int columnIndex, const std::string& value);

  std::string providerName_;
  int commitCount_ = 1000;
  bool unicode_ = false;
  bool useTransaction_ = false;
  std::vector<TUniParam*> params_;
  std::vector<TFieldType> kinds_;
  int rowIndex_ = 0;
  static constexpr int kDateTraceRows = 20;
  std::string dateTrace_;
  std::unique_ptr<TDBHelper> helper_;
  std::string planModeToRestore_;
};

// Rows and bytes of source values that make one batch of the bulk strategy. A row larger than
// the byte limit (or than a megabyte) goes alone, through the row-by-row statement, so that no
// batch holds more.
struct TBulkBatchLimits {
  int Rows = 20000;
  size_t Bytes = 8u << 20;
};

// config.ini [DBImport] "BulkBatchRows" and "BulkBatchBytes" over the defaults, unless set here.
TBulkBatchLimits BulkBatchLimits();
void SetBulkBatchLimits(const TBulkBatchLimits& limits);
// The write strategy the user chose: the command line's "write_strategy" (set here), else
// config.ini [DBImport] "WriteStrategy"; empty lets each writer choose. Raises "Unknown write
// strategy: " + name for a name that is not a strategy.
std::string ChosenWriteStrategy();
void SetWriteStrategyOverride(const std::string& name);
// Forgets what was read from config.ini (tests that rewrite it).
void ReloadWriteSettings();

class TUniDBWriter : public TDBWriter {
public:
  using TDataWriter::SetValue;
  TUniDBWriter();
  ~TUniDBWriter() override;

  // Binds the writer's query to the connection (not owned).
  void SetConnection(TUniConnection* connection);
  TUniConnection* GetConnection() const override;
  TUniQuery* Query() const { return query_.get(); }

  void BeginWrite() override;
  void EndWrite() override;
  void SetValue(int columnIndex, const std::string& value, bool isNull) override;
  // The value is read when the row is written (see TDataWriter::SetValue): no temporaries.
  void SetValue(int, std::string&&, bool) = delete;
  void SetValue(int, std::string&&) = delete;
  void WriteRow() override;
  std::string GetDescription() const override;
  bool DefersRows() const override { return strategy_ && strategy_->DefersRows(); }
  void SetRowOutcomeHandler(TRowOutcomeHandler handler) override;
  void FlushRows() override;
  bool AbortWrite() override;

  int RowCount() const { return rowCount_; }
  const std::string& StrategyName() const { return strategyName_; }
  TDBWriteExecutor* Strategy() const { return strategy_.get(); }

protected:
  virtual void ChooseStrategy() { strategyName_ = "one_by_one"; }
  virtual void BeforeEmpty() {}
  virtual void AfterEmpty() {}
  virtual void AfterEndWrite() {}
  // True when "Replace" empties the table and loads the rows in one transaction, so that the old
  // rows stay until the new ones are committed.
  virtual bool ReplaceInOneTransaction() const { return false; }
  // True while the write runs in the one transaction it opened.
  bool InWriteTransaction() const { return writeTransaction_; }
  // Run inside the write's transaction before a Replace empties the table with DELETE (TRUNCATE
  // refused): a lock that keeps another writer of the table waiting until this write commits, as
  // TRUNCATE's does. Empty: no such statement.
  virtual std::string LockBeforeDeleteSql() const { return {}; }

  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TDBWriteExecutor> strategy_;
  int rowCount_ = 0;
  bool skip_ = false;
  std::string strategyName_;
  TRowOutcomeHandler onOutcome_;

private:
  void EmptyTable();
  // Rolls back the transaction this write opened; true when there was one.
  bool RollbackWriteTransaction();
  bool writeTransaction_ = false;  // this write opened the transaction it runs in
};

class TPostgresWriter : public TUniDBWriter {
protected:
  // Replace empties only its own table: a table whose emptying would delete or change the rows
  // of another table through that table's foreign key (ON DELETE CASCADE, SET NULL, SET DEFAULT)
  // is not replaced, and says so.
  void BeforeEmpty() override;
  // Batches unless the user chose row by row.
  void ChooseStrategy() override;
  // Moves identity and serial sequences past the ids the load wrote.
  void AfterEndWrite() override;
  // In the write's own transaction, the table's deferrable constraints are checked after each
  // statement, as when each row is committed alone.
  void AfterEmpty() override;
  bool ReplaceInOneTransaction() const override { return true; }
  std::string LockBeforeDeleteSql() const override;
};

class TSqliteWriter : public TUniDBWriter {
protected:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
};

}  // namespace pelmora
