/*
 * Drives the database object tree together with a schema combo box and a popup menu. Connect binds
 * a factory, fills the schema list, builds a root with Tables and Views folders and loads their
 * names from the dictionary; Disconnect empties all of it. Tree selection keeps the dictionary's
 * current table and the enabled state of the five actions in step. The actions call the On...
 * callbacks or do their own work inside Guarded. Object names sit two levels under the root, and
 * the selection and double-click tests rely on that depth.
 */
#include "ui/main/db_object_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/uni_connection.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

namespace {
// Child positions of the two folders under the root, in the order BuildTree adds them.
enum { kTables = 0, kViews = 1 };
QIcon Icon(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }
}  // namespace

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schema, QMenu* popup, QObject* parent)
    : QObject(parent), tree_(tree), schemaLabel_(schemaLabel), schema_(schema), popup_(popup) {
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  schema_->setEnabled(false);

  auto make = [this](const char* name, const char* caption, const char* hint) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setEnabled(false);
    return action;
  };
  actRefresh_ = make("actRefresh", "Refresh", "Refresh Object Tree");
  actCreateTable_ = make("actCreateTable", "Create Table", "Create New Table");
  actDropTable_ = make("actDropTable", "Drop Table", "Drop Table");
  actViewTableStruct_ = make("actViewTableStruct", "View Table Struct", "View Table Struct");
  actViewTableData_ = make("actViewTableData", "View Table Data", "View Table Data");
  actRefresh_->setShortcut(QKeySequence::Refresh);
  actRefresh_->setShortcutContext(Qt::WidgetShortcut);
  tree_->addAction(actRefresh_);
  // The new actions go before the popup's existing first item, with a separator between them and
  // it; an empty popup just gets them appended.
  QAction* first = popup_->actions().isEmpty() ? nullptr : popup_->actions().first();
  popup_->insertActions(first, {actRefresh_, actCreateTable_, actDropTable_, actViewTableStruct_, actViewTableData_});
  if (first) popup_->insertSeparator(first);

  connect(actRefresh_, &QAction::triggered, this, [this] { Guarded([this] { Refresh(); }); });
  connect(actDropTable_, &QAction::triggered, this, [this] { Guarded([this] { DropTable(); }); });
  // After the create callback the tree is reloaded so that a new table shows up.
  connect(actCreateTable_, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (OnCreateTable) OnCreateTable();
      Refresh();
    });
  });
  connect(actViewTableStruct_, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (GetSelectedTable().empty()) ShowMessage(tree_, "Please select a table.");
      else if (OnViewTableStruct) OnViewTableStruct();
    });
  });
  connect(actViewTableData_, &QAction::triggered, this, [this] { Guarded([this] { if (OnViewData) OnViewData(); }); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(tree_->viewport()->mapToGlobal(pos)); });
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { Guarded([this] { SelectionChanged(); }); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Only items two levels down, that is table or view names, emit objectActivated; the root and
    // the folders do not.
    if (item && item->parent() && item->parent()->parent()) emit objectActivated();
  });
  connect(schema_, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { SchemaChanged(); }); });
  // Starts from the unconnected state, with the combo empty and every action disabled.
  Disconnect();
}

void TDBObjectView::Connect(TDBObjectFactory* factory) {
  factory_ = factory;
  FillSchemas();
  BuildTree();
  Refresh();
  UpdateActions();
}

void TDBObjectView::Disconnect() {
  factory_ = nullptr;
  {
    // Blocks the combo's signals so that clearing it does not run SchemaChanged.
    QSignalBlocker block(schema_);
    schema_->clear();
  }
  schema_->setEnabled(false);
  tree_->clear();
  UpdateActions();
}

void TDBObjectView::FillSchemas() {
  TDBDictionary* dictionary = factory_->GetDictionary();
  // Schemas are listed only for server databases; for other databases the label and combo are
  // hidden and the combo stays empty.
  const bool hasSchemas = dictionary->IsServerDatabase();
  schemaLabel_->setVisible(hasSchemas);
  schema_->setVisible(hasSchemas);
  QSignalBlocker block(schema_);
  schema_->clear();
  if (!hasSchemas) return;
  TBusyCursor busy;
  for (const std::string& s : dictionary->GetSchemas()) schema_->addItem(QString::fromStdString(s));
  const QString current = QString::fromStdString(dictionary->GetCurrentSchema());
  // The dictionary's current schema is added when the list lacks it, so that it can be selected.
  if (schema_->findText(current) < 0) schema_->addItem(current);
  schema_->setCurrentIndex(schema_->findText(current));
  schema_->setEnabled(true);
}

std::string TDBObjectView::GetSchema() const { return schema_->currentText().toStdString(); }

// Non-server databases and an unconnected view get an empty schema, so catalogue calls never
// receive the hidden combo's text.
std::string TDBObjectView::CatalogSchema() const {
  return factory_ && factory_->GetDictionary()->IsServerDatabase() ? GetSchema() : std::string();
}

void TDBObjectView::BuildTree() {
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(factory_->GetDictionary()->GetDatabaseName())});
  root->setIcon(0, Icon(QStyle::SP_DriveHDIcon));
  root->setToolTip(0, root->text(0));  // a long file path is cut in the narrow tree
  auto* tables = new QTreeWidgetItem(root, {"Tables"});
  tables->setIcon(0, Icon(QStyle::SP_DirIcon));
  auto* views = new QTreeWidgetItem(root, {"Views"});
  views->setIcon(0, Icon(QStyle::SP_DirIcon));
  for (QTreeWidgetItem* folder : {tables, views})
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

QTreeWidgetItem* TDBObjectView::Folder(int index) const {
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  // Null when the tree is empty, as after Disconnect.
  return root ? root->child(index) : nullptr;
}

void TDBObjectView::Refresh() {
  if (!factory_) return;
  TBusyCursor busy;
  TDBDictionary* dictionary = factory_->GetDictionary();
  const std::string schema = CatalogSchema();
  const std::vector<std::string> tables = dictionary->GetTables(schema);
  const std::vector<std::string> views = dictionary->GetViews(schema);
  // Signals are blocked while items are deleted and re-added, so no selection change runs for each
  // step; UpdateActions at the end catches up.
  QSignalBlocker block(tree_);
  const std::pair<int, const std::vector<std::string>*> folders[] = {{kTables, &tables}, {kViews, &views}};
  for (auto [index, names] : folders) {
    QTreeWidgetItem* folder = Folder(index);
    // takeChildren detaches the old items and qDeleteAll frees them, since the folder no longer
    // owns them.
    qDeleteAll(folder->takeChildren());
    for (const std::string& name : *names) {
      auto* item = new QTreeWidgetItem(folder, {QString::fromStdString(name)});
      item->setIcon(0, Icon(index == kTables ? QStyle::SP_FileIcon : QStyle::SP_FileDialogContentsView));
    }
  }
  tree_->topLevelItem(0)->setExpanded(true);
  Folder(kTables)->setExpanded(true);
  tree_->scrollToTop();
  UpdateActions();
}

void TDBObjectView::SchemaChanged() {
  if (!factory_ || schema_->currentIndex() < 0) return;
  // The root caption becomes the schema name, replacing the database name that BuildTree set.
  if (QTreeWidgetItem* root = tree_->topLevelItem(0)) root->setText(0, schema_->currentText());
  factory_->GetDictionary()->SetCurrentSchema(GetSchema());
  Refresh();
}

std::string TDBObjectView::SelectedUnder(int folder) const {
  QTreeWidgetItem* item = tree_->currentItem();
  // Accepts only a selected current item at object level, two below the root. A folder of -1
  // accepts either folder; otherwise the parent must be that folder.
  if (!item || !item->isSelected() || !item->parent() || !item->parent()->parent()) return {};
  if (folder >= 0 && item->parent() != Folder(folder)) return {};
  return item->text(0).toStdString();
}

std::string TDBObjectView::GetSelectedTable() const { return SelectedUnder(kTables); }
std::string TDBObjectView::GetSelectedObject() const { return SelectedUnder(-1); }

void TDBObjectView::SelectionChanged() {
  UpdateActions();
  if (!factory_) return;
  const std::string table = GetSelectedTable();
  // An empty selection leaves the dictionary's current table as it was.
  if (!table.empty()) factory_->GetDictionary()->SetCurrentTable(table);
}

void TDBObjectView::UpdateActions() {
  const bool on = factory_ != nullptr;
  const bool table = on && !GetSelectedTable().empty();
  actRefresh_->setEnabled(on);
  // Actions whose callback is unset stay disabled even while connected.
  actCreateTable_->setEnabled(on && OnCreateTable != nullptr);
  actDropTable_->setEnabled(table);
  actViewTableStruct_->setEnabled(table && OnViewTableStruct != nullptr);
  actViewTableData_->setEnabled(on && OnViewData != nullptr);
}

void TDBObjectView::DropTable() {
  const std::string table = GetSelectedTable();
  if (!factory_ || table.empty()) {
    ShowMessage(tree_, "Please select a table.");
    return;
  }
  if (!ConfirmOkCancel(tree_, "Drop table " + table + "?")) return;
  TDBDictionary* dictionary = factory_->GetDictionary();
  // The drop statement comes from the dictionary, using the schema from CatalogSchema. An
  // exception from ExecSQL leaves DropTable before Refresh, so the tree is not reloaded then.
  const std::string sql = dictionary->GetDropTableSql(CatalogSchema(), table);
  {
    TBusyCursor busy;
    factory_->GetConnection()->ExecSQL(sql);
  }
  Refresh();
}

}  // namespace pelmora
