#pragma once
// Destination options: where a session writes (schema, table, import mode, key), which target
// field receives each selected source column with its date format and NULL marker, and whether
// rows go into the database or into an SQL script file. For a tables-to-tables session the
// destination set names the schema and mode of every table.
#include <memory>
#include <string>
#include <vector>

#include "db/table_info.h"
#include "session/session_parts.h"

namespace pelmora {

class TDataWriter;
class TDBObjectFactory;
class TDBTableStruct;
class TDBWriter;
class TSqlWriter;
class TTableStruct;

// One destination field as the field pages and the field-map string describe it.
struct TDestItemInfo {
  std::string DestField;
  std::string DateFormat;
  std::string NullIf;
  bool Mark = false;
};

class TDestSchemaOptions : public TDataConvertModel {
public:
  std::string DestSchema;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override { return "DestSchema: " + DestSchema; }
};

class TDestBatchDBOptions : public TDataConvertModel {
public:
  std::string LoadType;  // "Replace", "Append" or "Struct Only"

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override { return "LoadType: " + LoadType; }
};

class TDestTableOptions : public TDataConvertModel {
public:
  std::string DestSchema;  // a copy of the schema options' schema
  std::string DestTable;
  std::string LoadType;  // "Append", "Replace", "Update", "Upsert" or "Struct Only"
  std::string UpdateKey;
  std::string SaveToSqlFile;
  std::string SqlToSqlEncoding;

  // "LoadType" as a number (0 Append, 1 Replace, 2 Update, 3 Upsert; an empty mode becomes
  // "Replace" first), "UpdateKey" with Update and Upsert only, "SaveToSqlFile",
  // "SqlToSqlEncoding".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Table, mode, key, script file and encoding (not the schema).
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override;
};

class TDestOptions : public TSessionDestOptions {
public:
  ~TDestOptions() override;

  std::vector<std::string> DestFields;
  TNameValueList DateFormats;
  TNameValueList NullIfs;
  std::vector<std::string> Marks;

  virtual void CreateWriters() = 0;
  virtual void FreeWriters() { DataWriter = nullptr; }
  virtual void PrepareWriter() = 0;
  virtual void UseAllTableFields() = 0;

  void ClearFields();
  // Appends the field; its date format is kept only for a date field.
  void AddField(const TDestItemInfo& info);
  // The same, keeping any non-empty date format (loading a stored field list).
  void AddFieldAsStored(const TDestItemInfo& info);
  std::string GetDestField(int index) const;
  std::string GetDateFormat(int index) const;
  std::string GetNullIf(int index) const;
  bool IsMarked(int index) const;
  int GetFieldCount() const { return static_cast<int>(DestFields.size()); }

  TDataWriter* GetDataWriter() override { return DataWriter; }
  void PrepareConvert() override {
    Refresh();
    PrepareWriter();
  }

  // Compares DestFields, DateFormats and NullIfs.
  bool IsEqual(const TDataConvertModel& other) const override;

protected:
  // Whether the field is a date field of the target (the date format matcher's question).
  virtual bool IsDateField(const std::string& name) = 0;
  void AddFieldImpl(const TDestItemInfo& info, bool keepAnyDateFormat);

  TDataWriter* DataWriter = nullptr;  // one of the subclass's writers
};

class TTableDestOptions : public TDestOptions {
public:
  TTableDestOptions();
  ~TTableDestOptions() override;

  // The target side's kind factory; ConvertSides().TargetObjectFactory at construction.
  void SetTargetFactory(TDBObjectFactory* factory);
  TDBObjectFactory* GetTargetFactory() const;

  TDestSchemaOptions* SchemaOptions() const { return schemaOptions_.get(); }
  TDestTableOptions* TableOptions() const { return tableOptions_.get(); }
  TDBTableStruct* TableStruct() const { return tableStruct_.get(); }

  std::string GetSchema() const { return schemaOptions_->DestSchema; }
  void SetSchema(const std::string& schema);
  std::string GetTable() const { return tableOptions_->DestTable; }
  void SetTable(const std::string& table) { tableOptions_->DestTable = table; }
  std::string GetLoadType() const { return tableOptions_->LoadType; }
  void SetLoadType(const std::string& mode) { tableOptions_->LoadType = mode; }
  std::string GetUpdateKey() const { return tableOptions_->UpdateKey; }
  void SetUpdateKey(const std::string& key) { tableOptions_->UpdateKey = key; }
  std::string GetSaveToSqlFile() const { return tableOptions_->SaveToSqlFile; }
  void SetSaveToSqlFile(const std::string& file) { tableOptions_->SaveToSqlFile = file; }
  std::string GetSqlToSqlEncoding() const { return tableOptions_->SqlToSqlEncoding; }
  void SetSqlToSqlEncoding(const std::string& name) { tableOptions_->SqlToSqlEncoding = name; }
  // Field name = type name of the target table.
  TNameValueList GetTableFieldTypes() const;
  std::vector<std::string> GetTableFieldNames() const;

  TDBWriter* DBWriter() const { return dbWriter_.get(); }
  TSqlWriter* SqlWriter() const { return sqlWriter_.get(); }

  void CreateWriters() override;
  void FreeWriters() override;
  void PrepareWriter() override;
  bool NeedsData() override;
  std::string GetCaption() override;
  std::string GetItemCaption() override;
  void UseAllTableFields() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override;
  std::string GetDescription() override;

  // "DestFields" entries: field;type;dateformat;nullif joined by "|".
  std::string FieldsText() const;
  // Raises "TTableDestOptions.LoadFromFile, Parse Fields Error." on an entry of fewer than 3
  // parts.
  void ParseFieldsText(const std::string& text);

protected:
  bool IsDateField(const std::string& name) override;

private:
  TDBObjectFactory* targetFactory_ = nullptr;
  std::unique_ptr<TDestSchemaOptions> schemaOptions_;
  std::unique_ptr<TDestTableOptions> tableOptions_;
  std::unique_ptr<TDBTableStruct> tableStruct_;
  std::unique_ptr<TDBWriter> dbWriter_;
  std::unique_ptr<TSqlWriter> sqlWriter_;
};

// ---------------------------------------------------------------------------------------------
// Destination sets.

class TDestSetContainOptions : public TDataConvertModel {
public:
  virtual void ConfigDestItem(TDestOptions& destOptions, const std::string& sourceItem,
                              const std::string& destItem) = 0;
  virtual bool IsNewItem(const std::string& name) {
    (void)name;
    return false;
  }
  // name with every "\" and "/" replaced by "_".
  virtual std::string ToItemName(const std::string& name) const;
};

class TSchemaContainOptions : public TDestSetContainOptions {
public:
  TSchemaContainOptions();
  ~TSchemaContainOptions() override;

  // Binds the target catalogue: an empty schema becomes its default schema, tables are re-read.
  void SetTargetFactory(TDBObjectFactory* factory);
  TDestSchemaOptions* DestSchemaOptions() const { return schemaOptions_.get(); }
  TDestBatchDBOptions* BatchOptions() const { return batchOptions_.get(); }
  const std::vector<std::string>& Tables() const { return tables_; }

  void ConfigDestItem(TDestOptions& destOptions, const std::string& sourceItem,
                      const std::string& destItem) override;
  bool IsNewItem(const std::string& name) override;
  // The destination schema, or the target database's name when the schema is empty.
  std::string GetDescription() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  // Re-reads the tables of the destination schema from the target catalogue.
  void Refresh() override;

private:
  TDBObjectFactory* GetTargetFactory() const;
  TDBObjectFactory* targetFactory_ = nullptr;
  std::unique_ptr<TDestSchemaOptions> schemaOptions_;
  std::unique_ptr<TDestBatchDBOptions> batchOptions_;
  std::vector<std::string> tables_;
};

class TDestSetOptions : public TSessionDestSet {
public:
  explicit TDestSetOptions(std::string destType = "Table");
  ~TDestSetOptions() override;

  const std::string& DestType() const { return destType_; }
  // Created right after construction by the session object factory (or by SetDestOptions).
  void SetDestOptions(std::unique_ptr<TDestOptions> options) { destOptions_ = std::move(options); }
  TDestOptions* DestOptions() const { return destOptions_.get(); }
  TSessionDestOptions* GetDestOptions() override { return destOptions_.get(); }

  // Makes the destination options those of the item (sourceItem written into destItem).
  virtual void ConfigItem(const std::string& sourceItem, const std::string& destItem) = 0;

protected:
  std::string destType_;
  std::unique_ptr<TDestOptions> destOptions_;
};

class T1ItemDestSetOptions : public TDestSetOptions {
public:
  using TDestSetOptions::TDestSetOptions;
  void ConfigItem(const std::string&, const std::string&) override {}
  std::string GetDescription() override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override;
};

class TNItemDestSetOptions : public TDestSetOptions {
public:
  explicit TNItemDestSetOptions(std::string destType = "Table");
  ~TNItemDestSetOptions() override;

  void SetContainOptions(std::unique_ptr<TDestSetContainOptions> options) {
    containOptions_ = std::move(options);
  }
  TDestSetContainOptions* ContainOptions() const { return containOptions_.get(); }

  void ConfigItem(const std::string& sourceItem, const std::string& destItem) override;
  std::string GetDescription() override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override;

private:
  std::unique_ptr<TDestSetContainOptions> containOptions_;
};

// Registers the option classes by category name: "DestOptions" "TableDestOptions" and
// "DestSetContainOptions" "SchemaContainOptions" become "UTableDestOptions.TTableDestOptions"
// and "USchemaContainOptions.TSchemaContainOptions".
void RegisterDestOptionClasses();

}  // namespace pelmora
