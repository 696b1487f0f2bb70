#pragma once
// The object browser of one database: the schema drop-down (for kinds with schemas) and a tree
// of the current schema's tables and views, with its popup menu items Refresh, Create Table,
// Drop Table, View Table Struct and View Table Data in front of the wizard actions. The
// selected schema and table become the dictionary's current schema and table.
#include <QObject>
#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelmora {

class TDBObjectFactory;
class TDBDictionary;

class TDBObjectView : public QObject {
  Q_OBJECT
public:
  // The controls belong to the form; the view adds its five items to the popup menu.
  TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schema, QMenu* popup, QObject* parent);

  // What the form does for View Table Data, Create Table and View Table Struct; an action
  // without a handler stays disabled.
  std::function<void()> OnViewData;
  std::function<void()> OnCreateTable;
  std::function<void()> OnViewTableStruct;

  // Binds the factory (not owned): fills the schemas, builds and refreshes the tree, enables the items.
  void Connect(TDBObjectFactory* factory);
  // Clears the schemas and the tree, disables the items.
  void Disconnect();
  bool IsConnected() const { return factory_ != nullptr; }
  TDBObjectFactory* Factory() const { return factory_; }

  std::string GetSchema() const;
  // The schema to hand the catalogue: the chosen one, "" for kinds without schemas.
  std::string CatalogSchema() const;
  // The selected node's text when it is a table (under "Tables"), else "".
  std::string GetSelectedTable() const;
  // The same for a table or a view.
  std::string GetSelectedObject() const;
  void Refresh();

  // The popup commands (also run by the menu items).
  void DropTable();
  QAction* RefreshAction() const { return actRefresh_; }
  QAction* CreateTableAction() const { return actCreateTable_; }
  QAction* DropTableAction() const { return actDropTable_; }
  QAction* ViewTableStructAction() const { return actViewTableStruct_; }
  QAction* ViewTableDataAction() const { return actViewTableData_; }

signals:
  // A table or view was double-clicked.
  void objectActivated();

private:
  void FillSchemas();
  void BuildTree();
  void SchemaChanged();
  void SelectionChanged();
  void UpdateActions();
  QTreeWidgetItem* Folder(int index) const;
  std::string SelectedUnder(int folder) const;

  QTreeWidget* tree_;
  QLabel* schemaLabel_;
  QComboBox* schema_;
  QMenu* popup_;
  TDBObjectFactory* factory_ = nullptr;
  QAction* actRefresh_;
  QAction* actCreateTable_;
  QAction* actDropTable_;
  QAction* actViewTableStruct_;
  QAction* actViewTableData_;
};

}  // namespace pelmora
