#pragma once
// Catalogue readers: what a database contains (schemas, tables, views, the columns of a table with
// type texts, nullability, defaults, primary key, auto-increment and indexes). One dictionary per
// kind factory, bound to its connection; created by name ("USqliteDBDictionary.TSqliteDBDictionary",
// "UPostgresDBDictionary.TPostgresDBDictionary").
//
// Callers pass schema and table names as the user sees them (unquoted); the dictionary quotes or
// escapes them itself. Every list and TTableInfo returned belongs to the caller.
#include <memory>
#include <string>
#include <vector>

#include "db/table_info.h"
#include "platform/class_registry.h"

namespace pelmora {

class TUniConnection;
class TDBHelper;

// A foreign key as the catalogue keeps it: enough to drop it and make it again as it was.
struct TStoredForeignKey {
  std::string Schema, Table;  // the table that holds the key
  std::string Name;
  std::string Definition;  // "FOREIGN KEY (...) REFERENCES ..." as the server writes it
  std::string RefSchema, RefTable;
  std::string OnDelete;  // "NO ACTION", "RESTRICT", "CASCADE", "SET NULL" or "SET DEFAULT"
};

// A schema object besides tables: a view with its statement, or a trigger with its table.
struct TSchemaObjectInfo {
  std::string Name;
  std::string Table;  // a trigger's table
  std::string Sql;    // the statement that made it
};

class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Keeps the connection (not owned) and creates the dialect helper of its provider name.
  void SetConnection(TUniConnection* connection);
  TUniConnection* GetConnection() const { return connection_; }
  TDBHelper& GetHelper() const;

  virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& tableInfo);
  virtual void GetConstraints(const std::string& schema, const std::string& table,
                              TTableInfo& tableInfo);
  // The name as a catalogue restriction that matches exactly this name.
  virtual std::string PrepareName(const std::string& name) const;
  virtual std::string GetConnectionTitle() const = 0;
  virtual std::vector<std::string> GetSchemas() = 0;
  virtual std::string GetDefaultSchema() = 0;
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  // column = type text, in catalogue order.
  virtual TNameValueList GetFieldDBTypes(const std::string& schema, const std::string& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
  virtual std::vector<std::string> GetUniqueIndexFields(const std::string& schema,
                                                        const std::string& table);
  virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);
  // The table's foreign keys, in declaration order where the catalogue knows it; none by default.
  virtual std::vector<TForeignKeyInfo> GetForeignKeys(const std::string& schema, const std::string& table);
  // Every foreign key that a table of the schema holds or that references a table of it; none
  // by default.
  virtual std::vector<TStoredForeignKey> GetForeignKeysTouching(const std::string& schema);
  // The schema's views in the order they were made, and its triggers; none by default.
  virtual std::vector<TSchemaObjectInfo> GetViewDefinitions(const std::string& schema);
  virtual std::vector<TSchemaObjectInfo> GetTriggers(const std::string& schema);

  std::string GetProviderName() const;
  bool IsServerDatabase() const;  // false for "access", "sqlite" and "dbf"
  std::string GetDatabaseName() const;
  std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
  std::string GetSelectSql(const std::string& schema, const std::string& table) const;
  std::string GetCountSql(const std::string& schema, const std::string& table) const;
  // Names of the columns of "select * from <table> where 1=0"; on an error the names read so far.
  std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
  bool CanUseRecordCount(const std::string& sql) const;

  // The schema and table the user is working in on this side: the object browser sets them, the
  // wizard pages and dialogs start from them. The current schema is the default schema until one
  // is set (read from the catalogue on first use); a new connection forgets both.
  std::string GetCurrentSchema();
  void SetCurrentSchema(const std::string& schema);
  const std::string& GetCurrentTable() const { return currentTable_; }
  void SetCurrentTable(const std::string& table) { currentTable_ = table; }

protected:
  TUniConnection& Connection() const;
  // Rows of metadata kind "Tables" of the given TABLE_TYPE.
  std::vector<std::string> ReadTableNames(const std::string& schema, const std::string& tableType);

private:
  TUniConnection* connection_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::string currentSchema_;
  bool currentSchemaSet_ = false;
  std::string currentTable_;
};

class TUniDBDictionary : public TDBDictionary {
public:
  std::string GetConnectionTitle() const override;
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
};

class TSqliteDBDictionary : public TUniDBDictionary {
public:
  void GetConstraints(const std::string& schema, const std::string& table,
                      TTableInfo& tableInfo) override;
  std::vector<std::string> GetSchemas() override { return {}; }
  std::string GetDefaultSchema() override { return {}; }
  std::vector<std::string> GetTables(const std::string& schema) override;  // never "sqlite_sequence"
  std::vector<std::string> GetUniqueIndexFields(const std::string& schema,
                                                const std::string& table) override;
  // From PRAGMA foreign_key_list; a key without referenced columns points at the referenced
  // table's primary key. Deferral is only in the table's CREATE statement and is read from there.
  std::vector<TForeignKeyInfo> GetForeignKeys(const std::string& schema, const std::string& table) override;
  // From sqlite_master.
  std::vector<TSchemaObjectInfo> GetViewDefinitions(const std::string& schema) override;
  std::vector<TSchemaObjectInfo> GetTriggers(const std::string& schema) override;

private:
  std::vector<std::string> KeyColumnsInOrder(const std::string& table);
};

class TPostgresDBDictionary : public TUniDBDictionary {
public:
  // Names that are not all lower case are double-quoted, so the catalogue matches them exactly.
  std::string PrepareName(const std::string& name) const override;
  std::vector<std::string> GetSchemas() override;
  std::string GetDefaultSchema() override;
  TNameValueList GetFieldDBTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
  std::vector<TForeignKeyInfo> GetForeignKeys(const std::string& schema, const std::string& table) override;
  std::vector<TStoredForeignKey> GetForeignKeysTouching(const std::string& schema) override;
  std::vector<std::string> GetDatabases();
};

// The catalogue statements of the PostgreSQL dictionary (schema and table are bound parameters).
namespace postgres_catalog {
extern const char* const kColumnsSql;
extern const char* const kFieldTypesSql;
extern const char* const kIndexesSql;
extern const char* const kSchemasSql;
extern const char* const kDefaultSchemaSql;
extern const char* const kDatabasesSql;
extern const char* const kForeignKeysSql;
extern const char* const kKeysTouchingSql;
}  // namespace postgres_catalog

}  // namespace pelmora
