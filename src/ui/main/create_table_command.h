#pragma once
// The flows around the create-table dialog: TCreateTableCommand shows it for a table description
// or a field list; TNewTableCreator makes a new table in a browsed database; TDestTableCreator
// makes the target table of a wizard page from its source (a table or a query); and the two entries
// of the object browser (create a table, view a table's structure).
#include <memory>
#include <string>

#include "db/table_info.h"

class QWidget;

namespace pelmora {

class TCreateTableDlg;
class TDBDictionary;
class TDBObjectFactory;
class TSourceOptions;
class TTableCreateHelper;
class TTableCreator;

class TCreateTableCommand {
public:
  explicit TCreateTableCommand(QWidget* parent = nullptr);
  ~TCreateTableCommand();

  void SetDictionary(TDBDictionary* dictionary) { dictionary_ = dictionary; }  // not owned
  void SetCreator(TTableCreator* creator);                                     // not owned
  void SetHelper(TTableCreateHelper* helper) { helper_ = helper; }             // not owned
  // A schema to select in the dialog instead of the catalogue's current one (when listed).
  void SetSchema(const std::string& schema) { schema_ = schema; }
  std::string GetTableName() const;
  // Shows the dialog for the description; true when it created the table.
  bool ShowForTableInfo(const TTableInfo& info);
  // Shows the dialog for the helper's table name and mapped fields; true when it created the table.
  bool ShowForFields();
  TCreateTableDlg& Dialog() { return *dlg_; }

private:
  std::unique_ptr<TCreateTableDlg> dlg_;
  TNameValueList fields_;
  std::string schema_;
  TDBDictionary* dictionary_ = nullptr;
  TTableCreator* creator_ = nullptr;
  TTableCreateHelper* helper_ = nullptr;
};

// A new table in the database of a kind factory (the object browser's "Create Table").
class TNewTableCreator {
public:
  TDBObjectFactory* Factory = nullptr;  // not owned; set before Execute
  QWidget* Parent = nullptr;
  bool Execute();
  std::string CreatedTableName;
};

// The New Table of a wizard's target page: the dialog prefilled from the source (a table's
// description mapped to the target kind, or a query's columns mapped from their field kinds).
class TDestTableCreator {
public:
  explicit TDestTableCreator(TDBObjectFactory& targetFactory, QWidget* parent = nullptr);
  ~TDestTableCreator();
  void SetSourceOptions(TSourceOptions* source) { source_ = source; }  // not owned
  void SetTargetSchema(const std::string& schema) { targetSchema_ = schema; }
  // True when the dialog created a table.
  bool Execute();
  // The table name of the dialog (the created table after a successful Execute).
  std::string GetCreatedTableName() const;
  TCreateTableCommand& Command() { return *command_; }

private:
  TDBObjectFactory& target_;
  TSourceOptions* source_ = nullptr;
  std::string targetSchema_;
  std::unique_ptr<TTableCreateHelper> helper_;
  std::unique_ptr<TTableCreator> creator_;
  std::unique_ptr<TCreateTableCommand> command_;
};

// The table a query reads first (after its first FROM, without schema or quotes); "" when it reads
// none by name (a subquery, no FROM).
std::string FirstTableOfQuery(const std::string& sql);

// The object browser's "Create Table": true when a table was created, its name in createdName.
bool ShowNewTableDialog(TDBObjectFactory& factory, std::string* createdName = nullptr, QWidget* parent = nullptr);
// The object browser's "View Table Struct": the table's description in a view-only dialog.
void ShowTableStructure(TDBObjectFactory& factory, const std::string& schema, const std::string& table,
                        QWidget* parent = nullptr);

}  // namespace pelmora
