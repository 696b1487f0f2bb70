/*
 * Implements the target table part. The view lists the tables of its own schema_, fills the
 * update-key box from the chosen table's unique-index and other columns, and shows that box only
 * for Update and Upsert. It can also run the create-table dialog for the current source. The
 * controller copies schema, table, load type and update key between the view and
 * TDestTableOptions. Loading must set them in that order, because the schema refills the tables
 * and the table refills the keys.
 */
#include "ui/wizard/dest_table_controller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/create_table_command.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

void TDestTableUIPackage::Bind(QWidget* owner) {
  cbbDestTable = FindRequired<QComboBox>(owner, "cbbDestTable", "TComboBox");
  btnNewTable = FindRequired<QAbstractButton>(owner, "btnNewTable", "TSpeedButton");
  btnRefreshTables = FindRequired<QAbstractButton>(owner, "btnRefreshTables", "TSpeedButton");
  cbbLoadType = FindRequired<QComboBox>(owner, "cbbLoadType", "TComboBox");
  lblUpdateKey = FindRequired<QLabel>(owner, "lblUpdateKey", "TLabel");
  cbbUpdateKey = FindRequired<QComboBox>(owner, "cbbUpdateKey", "TComboBox");
  btnShowTableData = FindOptional<QAbstractButton>(owner, "btnShowTableData", "TSpeedButton");
  btnShowTableCount = FindOptional<QAbstractButton>(owner, "btnShowTableCount", "TSpeedButton");
}

TDestTableView::TDestTableView(TDestTableUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(TargetSide())) {
  if (dictionary_) schema_ = dictionary_->GetCurrentSchema();
  for (QComboBox* box : {p_.cbbDestTable, p_.cbbLoadType, p_.cbbUpdateKey}) NoInsert(box);
  SetControlEvent(p_.btnNewTable, &QAbstractButton::clicked, "OnClick", [this](QObject*) { Guarded([this] { NewTable(); }); });
  SetControlEvent(p_.btnRefreshTables, &QAbstractButton::clicked, "OnClick", [this](QObject*) { RefreshTables(); });
  // Choosing a table reloads its update keys under a busy cursor before OnChange is raised.
  SetControlEvent(p_.cbbDestTable, &QComboBox::activated, "OnChange", [this](QObject* s) {
    {
      TBusyCursor busy;
      ReloadUpdateKeys();
    }
    DoChange(s);
  });
  // The key box is shown or hidden before the change is reported.
  SetControlEvent(p_.cbbLoadType, &QComboBox::activated, "OnChange", [this](QObject* s) {
    ShowUpdateKey();
    DoChange(s);
  });
  SetControlEvent(p_.cbbUpdateKey, &QComboBox::activated, "OnChange", [this](QObject* s) { DoChange(s); });
  // An editable key box re-emits activated when typing ends, so typed keys also raise OnChange.
  if (p_.cbbUpdateKey->isEditable() && p_.cbbUpdateKey->lineEdit())
    QObject::connect(p_.cbbUpdateKey->lineEdit(), &QLineEdit::editingFinished, p_.cbbUpdateKey,
                     [this] { emit p_.cbbUpdateKey->activated(p_.cbbUpdateKey->currentIndex()); });
  for (QObject* control : {static_cast<QObject*>(p_.btnNewTable), static_cast<QObject*>(p_.btnRefreshTables)})
    RegisterControlEvent(control, "OnClick");
  for (QObject* control : {p_.cbbDestTable, p_.cbbLoadType, p_.cbbUpdateKey}) RegisterControlEvent(control, "OnChange");
  // New Table is enabled only when a target side exists to build the dialog on; the dialog is
  // parented to the table box's window.
  if (TDBObjectFactory* target = TargetSide()) creator_ = std::make_unique<TDestTableCreator>(*target, p_.cbbDestTable->window());
  p_.btnNewTable->setEnabled(creator_ != nullptr);
  // The first fill uses the dictionary's current schema set above.
  FillTables();
  ShowUpdateKey();
}

void TDestTableView::FillTables() {
  QComboBox* box = p_.cbbDestTable;
  // The current text is reselected after the refill; a name missing from the new list gives index
  // -1, so the box shows no table.
  const QString remembered = box->currentText();
  std::vector<std::string> tables;
  if (dictionary_) {
    TBusyCursor busy;
    tables = dictionary_->GetTables(schema_);
  }
  // Signals are blocked so clearing and refilling fire no activated handlers.
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItems(ToQStringList(tables));
  box->setCurrentIndex(box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

std::string TDestTableView::GetTableName() const { return p_.cbbDestTable->currentText().toStdString(); }

void TDestTableView::SetSchema(const std::string& name) {
  // The same schema returns early, keeping the list and the selected update key untouched.
  if (name == schema_) return;
  schema_ = name;
  // The name is captured before the refill so it can be selected again with its keys reloaded.
  // Table "orders" stays selected if the new schema has it; otherwise the table and key boxes end
  // up empty.
  const std::string table = GetTableName();
  FillTables();
  SelectTable(table);
}

void TDestTableView::RefreshTables() {
  const std::string table = GetTableName();
  FillTables();
  SelectTable(table);
}

void TDestTableView::SelectTable(const std::string& name) {
  // A name not found gives index -1 and no table; the keys are then rebuilt for that, which leaves
  // them empty.
  p_.cbbDestTable->setCurrentIndex(FindExact(p_.cbbDestTable, name));
  ReloadUpdateKeys();
}

void TDestTableView::SelectTableAndNotify(const std::string& name) {
  SelectTable(name);
  // The change is reported with no sender, and only if a table ended up selected.
  if (!GetTableName().empty()) DoChange(nullptr);
}

void TDestTableView::ReloadUpdateKeys() {
  QComboBox* box = p_.cbbUpdateKey;
  const QSignalBlocker blocker(box);
  box->clear();
  // The box is emptied first, so an empty table or a missing dictionary leaves no stale keys.
  box->setEditText(QString());
  const std::string table = GetTableName();
  if (table.empty() || !dictionary_) return;
  // Single-column unique keys first: the likely keys of an update.
  QStringList keys = ToQStringList(dictionary_->GetUniqueIndexFields(schema_, table));
  // Remaining columns follow and are skipped if already listed: unique fields [id] with columns
  // [id, name] give [id, name].
  for (const std::string& column : dictionary_->GetFieldNames(schema_, table))
    if (!keys.contains(QString::fromStdString(column))) keys << QString::fromStdString(column);
  box->addItems(keys);
  // Nothing is preselected; a saved key is applied afterwards by SelectUpdateKey.
  box->setCurrentIndex(-1);
  box->setEditText(QString());
}

std::string TDestTableView::GetLoadType() const { return p_.cbbLoadType->currentText().toStdString(); }

void TDestTableView::SelectLoadType(const std::string& name) {
  p_.cbbLoadType->setCurrentIndex(FindExact(p_.cbbLoadType, name));
  ShowUpdateKey();
}

void TDestTableView::ShowUpdateKey() {
  const std::string type = GetLoadType();
  // Only these two exact texts show the key box.
  const bool show = type == "Update" || type == "Upsert";
  p_.lblUpdateKey->setVisible(show);
  p_.cbbUpdateKey->setVisible(show);
}

std::string TDestTableView::GetUpdateKey() const { return p_.cbbUpdateKey->currentText().toStdString(); }

void TDestTableView::SelectUpdateKey(const std::string& name) {
  const int index = FindExact(p_.cbbUpdateKey, name);
  p_.cbbUpdateKey->setCurrentIndex(index);
  // A key not in the list is kept as typed text when the box is editable; otherwise the box stays
  // blank.
  if (index < 0 && p_.cbbUpdateKey->isEditable()) p_.cbbUpdateKey->setEditText(QString::fromStdString(name));
}

bool TDestTableView::CheckInput() {
  QWidget* window = p_.cbbDestTable->window();
  // Checks stop at the first failure, with a message and focus on that box. Table and load type
  // are trimmed, but the update key is not.
  if (Trim(GetTableName()).empty()) {
    ShowMessage(window, "select table name");
    p_.cbbDestTable->setFocus();
    return false;
  }
  if (Trim(GetLoadType()).empty()) {
    ShowMessage(window, "select load type");
    p_.cbbLoadType->setFocus();
    return false;
  }
  const std::string type = GetLoadType();
  if ((type == "Update" || type == "Upsert") && GetUpdateKey().empty()) {
    ShowMessage(window, "select update key");
    p_.cbbUpdateKey->setFocus();
    return false;
  }
  return true;
}

// Defaulted here, where the forward-declared TDestTableCreator is complete, as destroying the
// unique_ptr member requires.
TDestTableView::~TDestTableView() = default;

void TDestTableView::NewTable() {
  // Needs both the dialog and a source. When Execute returns false nothing changes.
  if (!creator_ || !sourceOptions_) return;
  creator_->SetTargetSchema(schema_);
  creator_->SetSourceOptions(sourceOptions_);
  if (!creator_->Execute()) return;
  // The list is reread so the new table can be selected with its keys, then the change is reported
  // with the button as sender.
  FillTables();
  SelectTable(creator_->GetCreatedTableName());
  DoChange(p_.btnNewTable);
}

void TDestTableController::SetOptions(TDataConvertModel* model) {
  TDestController::SetOptions(model);
  TableOptions = &CheckedCast<TDestTableOptions>(model, "TDataConvertModel", "TDestTableOptions");
}

void TDestTableController::CreateView() {
  View = std::make_unique<TDestTableView>(
      CheckedCast<TDestTableUIPackage>(UIPackage, "TPartUIPackage", "TDestTableUIPackage"));
}

void TDestTableController::LoadOptions() {
  if (!View || !TableOptions) return;
  // Order matters: SetSchema refills the tables, SelectTable refills the keys and SelectLoadType
  // shows the key box, so the saved key can be found last.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  TableView().SetSchema(TableOptions->DestSchema);
  TableView().SelectTable(TableOptions->DestTable);
  TableView().SelectLoadType(TableOptions->LoadType);
  TableView().SelectUpdateKey(TableOptions->UpdateKey);
}

void TDestTableController::SaveOptions() {
  if (!View || !TableOptions) return;
  // Saves the view's schema_, which is the schema the list was filled for.
  TableOptions->DestSchema = TableView().Schema();
  TableOptions->DestTable = TableView().GetTableName();
  TableOptions->LoadType = TableView().GetLoadType();
  TableOptions->UpdateKey = TableView().GetUpdateKey();
}

void TDestTableController::SourceChanged() {
  // On a new source, the target table named like the source item is selected if it exists.
  if (View && SourceOptions) TableView().SelectTableAndNotify(SourceOptions->ItemName);
}

void TDestTableController::SchemaChanged(TDestSchemaOptions& schemaOptions) {
  if (TableOptions) TableOptions->DestSchema = schemaOptions.DestSchema;
  if (View) TableView().SetSchema(schemaOptions.DestSchema);
}

void TDestTableController::SetSourceOptionsForView(TSourceOptions* sourceOptions) {
  SetSourceOptions(sourceOptions);
  if (View) TableView().SetSourceOptions(sourceOptions);
}

void TDestTableController::ViewData() {
  TDBObjectFactory* target = TargetSide();
  if (!target || !TableOptions || Trim(TableOptions->DestTable).empty()) return;
  // Views the saved table, not the box's current text, through the target dictionary's select
  // statement. It does nothing without a target, options or a non-blank table name.
  pelmora::ViewData(*target, target->GetDictionary()->GetSelectSql(TableOptions->DestSchema, TableOptions->DestTable));
}

}  // namespace pelmora
