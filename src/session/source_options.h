#pragma once
// What a session reads: one table, the result of one query, or (through the source sets of
// source_set_options.h) a chosen set of tables of one schema; which of their columns are taken;
// and, for the run, the data reader and the source table structure.
#include <memory>
#include <string>
#include <vector>

#include "db/table_struct.h"
#include "read/data_reader.h"
#include "session/data_convert_model.h"

namespace pelmora {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBHelper;
class TDBReader;

// The schema whose tables are offered, and whether views are offered too.
class TSourceSchemaOptions : public TDataConvertModel {
public:
  TSourceSchemaOptions();  // the source catalogue's default schema, and its tables
  std::string SourceSchema;
  bool ShowViews = false;
  std::vector<std::string> Tables;  // the schema's tables, then its views when ShowViews

  void RefreshTables();
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
};

// The chosen tables of a multi-table session, in the user's order.
class TSourceItemsOptions : public TDataConvertModel {
public:
  std::vector<std::string> SelectedItems;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
};

class TSourceTableOptions : public TDataConvertModel {
public:
  std::string SourceTable;
  std::string SourceSchema;  // kept equal to the owner's schema options
  bool ShowViews = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
};

class TSourceQueryOptions : public TDataConvertModel {
public:
  std::string Sql;  // line breaks included

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
};

class TSourceOptions : public TDataConvertModel {
public:
  TSourceOptions();
  ~TSourceOptions() override;

  std::string SetType = "SetType1To1";
  std::string ItemName;
  std::string ItemTitle;
  bool MapColumns = false;
  std::vector<std::string> SelectedColumnIndexes;  // 0-based positions in OriginColumnNames
  std::vector<std::string> SelectedColumnNames;    // parallel to the indexes
  std::vector<std::string> OriginColumnNames;      // all columns of the current item (not persisted)
  TSampleRows SampleRows;                          // up to 10 rows of all columns (not persisted)

  // The source factories this object works with (by default the source factories of the global store).
  void BindFactories(TDBObjectFactory* objectFactory, TDBConvertObjectFactory* convertFactory);
  TDBObjectFactory* GetObjectFactory() const { return objectFactory_; }
  TDBConvertObjectFactory* GetConvertObjectFactory() const { return convertFactory_; }
  bool IsBound() const;

  virtual std::unique_ptr<TTableStruct> CreateTableStruct();
  // The reader of the selected columns: the raw reader, or a column-subset reader over it.
  virtual TDataReader* GetDataReader();
  virtual std::unique_ptr<TDBReader> CreateDataReader();
  virtual void OpenSelected() = 0;
  virtual void OpenAll() { OpenSelected(); }
  virtual void ReadTableStruct();
  virtual void ValidateColumnSelection();
  virtual bool MatchesByName() { return true; }
  virtual void BeforePrepare() {}
  virtual int IndexOfOriginColumn(const std::string& name) const;
  virtual void RefreshTableStruct() { ReadTableStruct(); }
  virtual std::string GetCaption() = 0;
  virtual std::string GetItemCaption() = 0;
  virtual void SetItem(const std::string& name) = 0;

  // Empties columns, sample and structure, then reads the column names and up to 10 sample rows.
  void Refresh() override;
  void PrepareConvert();

  std::vector<std::string> GetSelectedColumnNamesInOrder() const;
  int GetSelectedColumnCount() const { return static_cast<int>(SelectedColumnNames.size()); }
  int GetOriginColumnCount() const { return static_cast<int>(OriginColumnNames.size()); }
  void SelectAllColumns();
  void ClearColumnSelection();
  void AddColumnSelection(int index, const std::string& name);
  bool IsColumnSelected(int index) const;
  int PositionOfColumn(int index) const;
  // The sample rows as the reader of the selected columns delivers them: cell i of a row is the
  // value of selected column i (empty for a selected name no longer among the columns).
  TSampleRows GetSelectedSampleRows() const;

  TDBReader* RawReader() const { return dataReader_.get(); }
  TTableStruct* GetTableStruct() const { return tableStruct_.get(); }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  // Equality of the settings without the current item, which a multi-item set moves from table
  // to table during a run and sets back to its first chosen table on every load.
  virtual bool IsEqualApartFromItem(const TSourceOptions& other) const { return IsEqual(other); }
  std::string GetDescription() override;

protected:
  TDBReader* EnsureReader();
  // Origin positions of the selected names (-1 for a name no longer there).
  std::vector<int> SelectedOriginPositions() const;

  TDBObjectFactory* objectFactory_ = nullptr;            // not owned
  TDBConvertObjectFactory* convertFactory_ = nullptr;  // not owned
  std::unique_ptr<TDBReader> dataReader_;
  std::unique_ptr<TTableStruct> tableStruct_;
  TPartColumnDataReaderAdapter columnAdapter_;
};

class TTableSourceOptions : public TSourceOptions {
public:
  TTableSourceOptions();
  ~TTableSourceOptions() override;

  TSourceSchemaOptions SchemaOptions;
  TSourceTableOptions TableOptions;

  std::string GetSchema() const { return SchemaOptions.SourceSchema; }
  void SetSchema(const std::string& schema);
  std::string GetTable() const { return TableOptions.SourceTable; }
  void SetTable(const std::string& table);
  void SetShowViews(bool showViews);
  std::string GetDBType() const;
  std::string BuildSelectSql();

  TDataReader* GetDataReader() override;
  void OpenSelected() override;
  void OpenAll() override;
  void ReadTableStruct() override;
  std::string GetCaption() override;
  std::string GetItemCaption() override;
  void SetItem(const std::string& name) override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  bool IsEqualApartFromItem(const TSourceOptions& other) const override;

private:
  TDBHelper& Helper();
  std::string QualifiedTableName();
  std::unique_ptr<TDBHelper> helper_;
};

class TQuerySourceOptions : public TSourceOptions {
public:
  TQuerySourceOptions();

  TSourceQueryOptions QueryOptions;

  std::string GetSql() const { return QueryOptions.Sql; }
  void SetSql(const std::string& sql) { QueryOptions.Sql = sql; }
  // The trimmed query with one trailing ";" removed.
  std::string StatementText() const;

  void OpenSelected() override;
  void ReadTableStruct() override;
  std::string GetCaption() override;
  std::string GetItemCaption() override;
  void SetItem(const std::string& name) override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
};

}  // namespace pelmora
