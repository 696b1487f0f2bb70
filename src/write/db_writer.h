#pragma once
// Database writers: each row of a conversion is written by one parameterised statement of the
// import mode, prepared once per item and executed per row by a write strategy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/field_type.h"
#include "write/data_writer.h"
#include "write/sql_creator.h"

namespace pelmora {

class TDBHelper;
class TUniConnection;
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
  virtual void SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) = 0;
  virtual void SetDataSet(TUniQuery* query) { query_ = query; }

protected:
  TUniQuery* query_ = nullptr;      // the writer's
  TSqlCreator* creator_ = nullptr;  // the writer's
  std::vector<std::string> fieldNames_;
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

  int CommitCount() const { return commitCount_; }
  bool UseUnicode() const { return unicode_; }
  const std::string& DateTrace() const { return dateTrace_; }

private:
  void BindValue(int columnIndex, TUniParam& param, TFieldType kind, const std::string& value);
  // Number text for a parameter: the column's number-format conversion, with a decimal point.
  std::string NumberText(int columnIndex, const std::string& value);

  std::string providerName_;
  int commitCount_ = 1000;
  bool unicode_ = false;
  bool useTransaction_ = false;
  std::vector<TUniParam*> params_;
  std::vector<TFieldType> kinds_;
  int rowIndex_ = 0;
  std::string dateTrace_;
  std::unique_ptr<TDBHelper> helper_;
};

class TUniDBWriter : public TDBWriter {
public:
  using TDataWriter::SetValue;
  TUniDBWriter();
  ~TUniDBWriter() override;

  // Binds the writer's query to the connection (not owned).
  void SetConnection(TUniConnection* connection);
  TUniConnection* GetConnection() const;
  TUniQuery* Query() const { return query_.get(); }

  void BeginWrite() override;
  void EndWrite() override;
  void SetValue(int columnIndex, const std::string& value, bool isNull) override;
  void WriteRow() override;
  std::string GetDescription() const override;

  int RowCount() const { return rowCount_; }
  const std::string& StrategyName() const { return strategyName_; }
  TDBWriteExecutor* Strategy() const { return strategy_.get(); }

protected:
  virtual void ChooseStrategy() { strategyName_ = "one_by_one"; }
  virtual void BeforeEmpty() {}
  virtual void AfterEmpty() {}
  virtual void AfterEndWrite() {}

  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TDBWriteExecutor> strategy_;
  int rowCount_ = 0;
  bool skip_ = false;
  std::string strategyName_;

private:
  void EmptyTable();
};

class TPostgresWriter : public TUniDBWriter {
protected:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
};

class TSqliteWriter : public TUniDBWriter {
protected:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
};

}  // namespace pelmora
