/*
 * Builds the destination pages of the wizard. Packages find the page's named widgets; views fill a
 * schema combo with its table grid, a table combo with load type and update key, and an
 * import-type radio group from the target side's dictionary; controllers copy typed options to and
 * from them. Composite controllers split the model among sub-controllers in SetOptions and bind
 * their package parts in InitUI. A schema change reaches the table controller through
 * SchemaChanged, while table and child changes go up through ViewChanged.
 */
#include "ui/wizard/dest_pages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/create_table_command.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

namespace {

// Exact, case-sensitive match; -1 when the name is not in the list.
int FindExact(QComboBox* box, const std::string& name) {
  return box->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// findChildren searches all descendants, so radio buttons nested below the group are included.
QList<QRadioButton*> Radios(QGroupBox* group) { return group->findChildren<QRadioButton*>(); }

}  // namespace

void TDestSchemaUIPackage::Bind(QWidget* owner) {
  lblDestSchema = FindRequired<QLabel>(owner, "lblDestSchema", "TLabel");
  cbbDestSchema = FindRequired<QComboBox>(owner, "cbbDestSchema", "TComboBox");
  // The grid is optional; without it FillTableGrid does nothing.
  grdTableList = FindOptional<QTableWidget>(owner, "grdTableList", "TNextGrid");
}

void TDestTableUIPackage::Bind(QWidget* owner) {
  cbbDestTable = FindRequired<QComboBox>(owner, "cbbDestTable", "TComboBox");
  btnNewTable = FindRequired<QAbstractButton>(owner, "btnNewTable", "TSpeedButton");
  btnRefreshTables = FindRequired<QAbstractButton>(owner, "btnRefreshTables", "TSpeedButton");
  cbbLoadType = FindRequired<QComboBox>(owner, "cbbLoadType", "TComboBox");
  lblUpdateKey = FindRequired<QLabel>(owner, "lblUpdateKey", "TLabel");
  cbbUpdateKey = FindRequired<QComboBox>(owner, "cbbUpdateKey", "TComboBox");
  // The data and count buttons are optional; the other controls are required.
  btnShowTableData = FindOptional<QAbstractButton>(owner, "btnShowTableData", "TSpeedButton");
  btnShowTableCount = FindOptional<QAbstractButton>(owner, "btnShowTableCount", "TSpeedButton");
}

void TTableDestUIPackage::Bind(QWidget* owner) {
  // Both parts look up their controls under the same owner widget.
  SchemaPackage.Bind(owner);
  TablePackage.Bind(owner);
}

void TDestBatchDBUIPackage::Bind(QWidget* owner) {
  rgConvertType = FindRequired<QGroupBox>(owner, "rgConvertType", "TRadioGroup");
}

void TSchemaContainUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  BatchPackage.Bind(owner);
}

void TNItemDestSetUIPackage::InitCreated(TFactoryCreateArgs& args) {
  ItemType = args.ItemType;
  // Takes ownership of the inner package when the factory supplied one; without it Bind does
  // nothing.
  if (args.Inner) contain_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TPartUIPackage");
}

void TNItemDestSetUIPackage::Bind(QWidget* owner) {
  if (contain_) contain_->Bind(owner);
}

// ---------------------------------------------------------------------------------------------

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(TargetSide())) {
  QComboBox* box = p_.cbbDestSchema;
  NoInsert(box);
  // The "notified" property holds the text last handled, so activating the schema already shown
  // neither refills the grid nor notifies: with "sales" shown, choosing "sales" returns at once,
  // while choosing "hr" stores "hr", lists its tables and calls DoChange.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    if (box->currentText() == box->property("notified").toString()) return;
    box->setProperty("notified", box->currentText());
    {
      TBusyCursor busy;
      FillTableGrid();
    }
    DoChange(s);
  });
  // Finishing typing in an editable combo emits activated, so a typed schema goes through the same
  // handler.
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  // Registered so that TEventsSuppressed empties this slot while options are loaded.
  RegisterControlEvent(box, "OnChange");
  // Without a dictionary the combo stays empty and the grid unfilled.
  if (!dictionary_) return;
  TBusyCursor busy;
  const std::vector<std::string> schemas = dictionary_->GetSchemas();
  // With no schemas the label and combo are hidden, and the selection below finds no item.
  if (schemas.empty()) {
    p_.lblDestSchema->setVisible(false);
    box->setVisible(false);
  }
  box->addItems(ToQStringList(schemas));
  // Selects without DoChange, so building the view sends no change.
  SelectSchema(dictionary_->GetCurrentSchema());
}

std::string TDestSchemaView::GetSchema() const { return p_.cbbDestSchema->currentText().toStdString(); }

void TDestSchemaView::SelectSchema(const std::string& name) {
  QComboBox* box = p_.cbbDestSchema;
  int index = FindExact(box, name);
  // A name missing from a non-empty list falls back to the first item: with "dbo" and "sales",
  // asking for "hr" selects "dbo". An empty name that is not found leaves the current index as it
  // is.
  if (index < 0 && !name.empty() && box->count() > 0) index = 0;
  if (index >= 0) box->setCurrentIndex(index);
  else if (box->isEditable()) box->setEditText(QString::fromStdString(name));
  // Marks the shown text as handled, so a later activation of the same text is ignored.
  box->setProperty("notified", box->currentText());
  FillTableGrid();
}

void TDestSchemaView::FillTableGrid() {
  QTableWidget* grid = p_.grdTableList;
  if (!grid) return;
  std::vector<std::string> tables;
  if (dictionary_) tables = dictionary_->GetTables(GetSchema());
  // Old rows are dropped before resizing; each table gets one row with its name in column 0.
  grid->setRowCount(0);
  SetGridRowCount(grid, static_cast<int>(tables.size()));
  for (int r = 0; r < static_cast<int>(tables.size()); ++r) SetCellText(grid, r, 0, tables[r]);
}

TDestTableView::TDestTableView(TDestTableUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(TargetSide())) {
  // The table list starts from the dictionary's current schema; without a dictionary schema_ stays
  // empty.
  if (dictionary_) schema_ = dictionary_->GetCurrentSchema();
  for (QComboBox* box : {p_.cbbDestTable, p_.cbbLoadType, p_.cbbUpdateKey}) NoInsert(box);
  SetControlEvent(p_.btnNewTable, &QAbstractButton::clicked, "OnClick", [this](QObject*) { Guarded([this] { NewTable(); }); });
  SetControlEvent(p_.btnRefreshTables, &QAbstractButton::clicked, "OnClick", [this](QObject*) { RefreshTables(); });
  // Update keys are reloaded before DoChange, so listeners already see the keys of the new table.
  SetControlEvent(p_.cbbDestTable, &QComboBox::activated, "OnChange", [this](QObject* s) {
    {
      TBusyCursor busy;
      ReloadUpdateKeys();
    }
    DoChange(s);
  });
  SetControlEvent(p_.cbbLoadType, &QComboBox::activated, "OnChange", [this](QObject* s) {
    ShowUpdateKey();
    DoChange(s);
  });
  SetControlEvent(p_.cbbUpdateKey, &QComboBox::activated, "OnChange", [this](QObject* s) { DoChange(s); });
  if (p_.cbbUpdateKey->isEditable() && p_.cbbUpdateKey->lineEdit())
    QObject::connect(p_.cbbUpdateKey->lineEdit(), &QLineEdit::editingFinished, p_.cbbUpdateKey,
                     [this] { emit p_.cbbUpdateKey->activated(p_.cbbUpdateKey->currentIndex()); });
  // All five slots are registered so TEventsSuppressed silences every control event of the view.
  for (QObject* control : {static_cast<QObject*>(p_.btnNewTable), static_cast<QObject*>(p_.btnRefreshTables)})
    RegisterControlEvent(control, "OnClick");
  for (QObject* control : {p_.cbbDestTable, p_.cbbLoadType, p_.cbbUpdateKey}) RegisterControlEvent(control, "OnChange");
  // Tables can only be created with a target side; the new-table button is disabled otherwise.
  if (TDBObjectFactory* target = TargetSide()) creator_ = std::make_unique<TDestTableCreator>(*target, p_.cbbDestTable->window());
  p_.btnNewTable->setEnabled(creator_ != nullptr);
  FillTables();
  ShowUpdateKey();
}

void TDestTableView::FillTables() {
  QComboBox* box = p_.cbbDestTable;
  // The text shown before the refill is reselected only if the new list has it; otherwise
  // findText's -1 leaves no table selected, e.g. "orders" after moving to a schema without it.
  const QString remembered = box->currentText();
  std::vector<std::string> tables;
  if (dictionary_) {
    TBusyCursor busy;
    tables = dictionary_->GetTables(schema_);
  }
  // Keeps the combo's own signals quiet while it is cleared and filled.
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItems(ToQStringList(tables));
  box->setCurrentIndex(box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

std::string TDestTableView::GetTableName() const { return p_.cbbDestTable->currentText().toStdString(); }

void TDestTableView::SetSchema(const std::string& name) {
  // The same schema leaves list and keys untouched; otherwise the chosen table name is reselected
  // after the refill, so a table of that name in the new schema stays chosen.
  if (name == schema_) return;
  schema_ = name;
  const std::string table = GetTableName();
  FillTables();
  SelectTable(table);
}

void TDestTableView::RefreshTables() {
  // Keeps the chosen table across the refill when it still exists.
  const std::string table = GetTableName();
  FillTables();
  SelectTable(table);
}

void TDestTableView::SelectTable(const std::string& name) {
  // A name not in the list clears the selection, and the reload then empties the update keys.
  p_.cbbDestTable->setCurrentIndex(FindExact(p_.cbbDestTable, name));
  ReloadUpdateKeys();
}

void TDestTableView::SelectTableAndNotify(const std::string& name) {
  SelectTable(name);
  // Notifies, with a null sender, only when a table of that name was found: source item
  // "customers" selects and announces "customers" if it exists, otherwise nothing is sent.
  if (!GetTableName().empty()) DoChange(nullptr);
}

void TDestTableView::ReloadUpdateKeys() {
  QComboBox* box = p_.cbbUpdateKey;
  const QSignalBlocker blocker(box);
  box->clear();
  box->setEditText(QString());
  const std::string table = GetTableName();
  // With no table or no dictionary the key list stays empty.
  if (table.empty() || !dictionary_) return;
  // Single-column unique keys first: the likely keys of an update.
  QStringList keys = ToQStringList(dictionary_->GetUniqueIndexFields(schema_, table));
  // Then every other column in field order, skipping those already listed: unique fields {"id"}
  // and fields {"id","name"} give "id", "name".
  for (const std::string& column : dictionary_->GetFieldNames(schema_, table))
    if (!keys.contains(QString::fromStdString(column))) keys << QString::fromStdString(column);
  box->addItems(keys);
  // No key is preselected; the user must pick one for Update or Upsert.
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
  // Exact, case-sensitive comparison; only these two load types use an update key.
  const bool show = type == "Update" || type == "Upsert";
  p_.lblUpdateKey->setVisible(show);
  p_.cbbUpdateKey->setVisible(show);
}

std::string TDestTableView::GetUpdateKey() const { return p_.cbbUpdateKey->currentText().toStdString(); }

void TDestTableView::SelectUpdateKey(const std::string& name) {
  const int index = FindExact(p_.cbbUpdateKey, name);
  p_.cbbUpdateKey->setCurrentIndex(index);
  // An editable combo keeps a stored key the list lacks as typed text; otherwise no key is shown.
  if (index < 0 && p_.cbbUpdateKey->isEditable()) p_.cbbUpdateKey->setEditText(QString::fromStdString(name));
}

bool TDestTableView::CheckInput() {
  // Checks table, then load type, then update key, stopping at the first failure; table and load
  // type are trimmed before the empty test.
  QWidget* window = p_.cbbDestTable->window();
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

TDestTableView::~TDestTableView() = default;

void TDestTableView::NewTable() {
  // Does nothing without a creator or source options.
  if (!creator_ || !sourceOptions_) return;
  creator_->SetTargetSchema(schema_);
  creator_->SetSourceOptions(sourceOptions_);
  // A false Execute leaves the list and selection unchanged; otherwise the list is refilled, the
  // created table selected and the change sent with the button as sender.
  if (!creator_->Execute()) return;
  FillTables();
  SelectTable(creator_->GetCreatedTableName());
  DoChange(p_.btnNewTable);
}

TDestBatchDBView::TDestBatchDBView(TDestBatchDBUIPackage& package) : p_(package) {}

std::string TDestBatchDBView::GetImportType() const {
  for (QRadioButton* radio : Radios(p_.rgConvertType))
    if (radio->isChecked()) return radio->text().toStdString();
  return {};
}

void TDestBatchDBView::SelectImportType(const std::string& text) {
  const QList<QRadioButton*> radios = Radios(p_.rgConvertType);
  // Auto-exclusive buttons refuse to be unchecked, so exclusivity is off while states are set; a
  // text matching no button leaves all unchecked.
  for (QRadioButton* radio : radios) radio->setAutoExclusive(false);
  for (QRadioButton* radio : radios) radio->setChecked(radio->text().toStdString() == text);
  for (QRadioButton* radio : radios) radio->setAutoExclusive(true);
}

// ---------------------------------------------------------------------------------------------

void TDestSchemaController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  // SchemaOptions is the same model as Options, seen as TDestSchemaOptions.
  SchemaOptions = &CheckedCast<TDestSchemaOptions>(model, "TDataConvertModel", "TDestSchemaOptions");
}

void TDestSchemaController::CreateView() {
  View = std::make_unique<TDestSchemaView>(
      CheckedCast<TDestSchemaUIPackage>(UIPackage, "TPartUIPackage", "TDestSchemaUIPackage"));
}

void TDestSchemaController::LoadOptions() {
  if (!View || !SchemaOptions) return;
  // Slots stay empty until suppressed goes out of scope, so loading fires no change.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  SchemaView().SelectSchema(SchemaOptions->DestSchema);
}

void TDestSchemaController::SaveOptions() {
  if (View && SchemaOptions) SchemaOptions->DestSchema = SchemaView().GetSchema();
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
  TDataConvertView::TEventsSuppressed suppressed(*View);
  // Order matters: the schema fills the table list, the table reloads the key list, the load type
  // sets the key's visibility, and only then can the stored key be found.
  TableView().SetSchema(TableOptions->DestSchema);
  TableView().SelectTable(TableOptions->DestTable);
  TableView().SelectLoadType(TableOptions->LoadType);
  TableView().SelectUpdateKey(TableOptions->UpdateKey);
}

void TDestTableController::SaveOptions() {
  if (!View || !TableOptions) return;
  TableOptions->DestSchema = TableView().Schema();
  TableOptions->DestTable = TableView().GetTableName();
  TableOptions->LoadType = TableView().GetLoadType();
  TableOptions->UpdateKey = TableView().GetUpdateKey();
}

void TDestTableController::SourceChanged() {
  // Chooses the destination table named like the source item, announcing it when found.
  if (View && SourceOptions) TableView().SelectTableAndNotify(SourceOptions->ItemName);
}

void TDestTableController::SchemaChanged(TDestSchemaOptions& schemaOptions) {
  // Options and view both follow; the view refills tables only when the schema differs.
  if (TableOptions) TableOptions->DestSchema = schemaOptions.DestSchema;
  if (View) TableView().SetSchema(schemaOptions.DestSchema);
}

void TDestTableController::SetSourceOptionsForView(TSourceOptions* sourceOptions) {
  SetSourceOptions(sourceOptions);
  // The view needs the source options too, for NewTable.
  if (View) TableView().SetSourceOptions(sourceOptions);
}

void TDestTableController::ViewData() {
  TDBObjectFactory* target = TargetSide();
  // Reads the stored options, not the view, so only saved values are shown; a blank table name
  // does nothing.
  if (!target || !TableOptions || Trim(TableOptions->DestTable).empty()) return;
  pelmora::ViewData(*target, target->GetDictionary()->GetSelectSql(TableOptions->DestSchema, TableOptions->DestTable));
}

TTableDestController::TTableDestController()
    : schema_(std::make_unique<TDestSchemaController>()), table_(std::make_unique<TDestTableController>()) {
  // Schema changes stay inside the pair and move the table list; only table changes reach this
  // controller's ViewChanged.
  SubControllers = {schema_.get(), table_.get()};
  schema_->OnChange = [this](QObject*) {
    if (schema_->SchemaOptions) table_->SchemaChanged(*schema_->SchemaOptions);
  };
  table_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TTableDestController::SetOptions(TDataConvertModel* model) {
  // Each sub-controller gets its own part of the table destination options.
  TDestController::SetOptions(model);
  tableDest_ = &CheckedCast<TTableDestOptions>(model, "TDataConvertModel", "TTableDestOptions");
  schema_->SetOptions(tableDest_->SchemaOptions());
  table_->SetOptions(tableDest_->TableOptions());
}

void TTableDestController::InitUI() {
  auto& package = CheckedCast<TTableDestUIPackage>(UIPackage, "TPartUIPackage", "TTableDestUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  table_->BindUIPackage(&package.TablePackage);
  // Source options reach the table view after binding, so NewTable can use them.
  table_->SetSourceOptionsForView(SourceOptions);
  // The options start from the schema the page shows, so the first table read is the page's.
  if (schema_->View) {
    schema_->SaveOptions();
    table_->SchemaChanged(*schema_->SchemaOptions);
  }
}

void TTableDestController::SaveOptions() {
  // The table options keep a copy of the page's schema.
  if (tableDest_ && schema_->View) tableDest_->SetSchema(schema_->SchemaView().GetSchema());
}

void TTableDestController::SourceChanged() {
  // The table view gets the new source before SourceChanged looks up a table named after it.
  table_->SetSourceOptionsForView(SourceOptions);
  table_->SourceChanged();
}

void TTableDestController::ViewData() { table_->ViewData(); }

void TDestBatchDBController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  // BatchOptions is the same model as Options, seen as TDestBatchDBOptions.
  BatchOptions = &CheckedCast<TDestBatchDBOptions>(model, "TDataConvertModel", "TDestBatchDBOptions");
}

void TDestBatchDBController::CreateView() {
  View = std::make_unique<TDestBatchDBView>(
      CheckedCast<TDestBatchDBUIPackage>(UIPackage, "TPartUIPackage", "TDestBatchDBUIPackage"));
}

void TDestBatchDBController::LoadOptions() {
  // Runs without suppression; this view connects no control events.
  if (View && BatchOptions) static_cast<TDestBatchDBView&>(*View).SelectImportType(BatchOptions->LoadType);
}

void TDestBatchDBController::SaveOptions() {
  if (!View || !BatchOptions) return;
  // A stored type none of the items shows is kept rather than lost.
  const std::string type = static_cast<TDestBatchDBView&>(*View).GetImportType();
  if (!type.empty()) BatchOptions->LoadType = type;
}

TSchemaContainController::TSchemaContainController()
    : schema_(std::make_unique<TDestSchemaController>()), batch_(std::make_unique<TDestBatchDBController>()) {
  SubControllers = {schema_.get(), batch_.get()};
  // Only schema changes are forwarded; the batch view connects no control events.
  schema_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TSchemaContainController::SetOptions(TDataConvertModel* model) {
  // The base stores the model; the sub-controllers get its schema and batch parts.
  TDestSetContainController::SetOptions(model);
  auto& contain = CheckedCast<TSchemaContainOptions>(model, "TDataConvertModel", "TSchemaContainOptions");
  schema_->SetOptions(contain.DestSchemaOptions());
  batch_->SetOptions(contain.BatchOptions());
}

void TSchemaContainController::InitUI() {
  auto& package = CheckedCast<TSchemaContainUIPackage>(UIPackage, "TPartUIPackage", "TSchemaContainUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  batch_->BindUIPackage(&package.BatchPackage);
  // The options start from the page's schema and import type.
  schema_->SaveOptions();
  batch_->SaveOptions();
  if (Options) Options->Refresh();
}

void T1ItemDestSetController::InitCreated(TFactoryCreateArgs& args) {
  TDestSetController::InitCreated(args);
  // The child is the destination controller the factory makes for the item type, and the only
  // sub-controller.
  child_ = TakeAs<TDestController>(WizardObjectFactory().NewDestController(args.ItemType), "TDestController");
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* model) {
  TDestSetController::SetOptions(model);
  auto& set = CheckedCast<TDestSetOptions>(model, "TDataConvertModel", "TDestSetOptions");
  child_->SetOptions(set.DestOptions());
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* sourceSetOptions) {
  TDestSetController::SetSourceSetOptions(sourceSetOptions);
  // A null source set gives the child null source options.
  child_->SetSourceOptions(sourceSetOptions ? sourceSetOptions->GetSourceOptions() : nullptr);
}

void T1ItemDestSetController::InitUI() { child_->BindUIPackage(UIPackage); }
void T1ItemDestSetController::SourceChanged() { child_->SourceChanged(); }
void T1ItemDestSetController::ViewData() { child_->ViewData(); }

void TNItemDestSetController::InitCreated(TFactoryCreateArgs& args) {
  TDestSetController::InitCreated(args);
  child_ = TakeAs<TDestSetContainController>(WizardObjectFactory().NewDestSetContainController(args.ItemType),
                                             "TDestSetContainController");
  // aside_ gets the set's destination options but is not a sub-controller and is never bound to a
  // package here; it serves only ViewData, which reads options, not a view.
  aside_ = TakeAs<TDestController>(WizardObjectFactory().NewDestController(args.ItemType), "TDestController");
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TNItemDestSetController::SetOptions(TDataConvertModel* model) {
  TDestSetController::SetOptions(model);
  auto& set = CheckedCast<TNItemDestSetOptions>(model, "TDataConvertModel", "TNItemDestSetOptions");
  child_->SetOptions(set.ContainOptions());
  aside_->SetOptions(set.DestOptions());
}

void TNItemDestSetController::InitUI() {
  auto& package = CheckedCast<TNItemDestSetUIPackage>(UIPackage, "TPartUIPackage", "TNItemDestSetUIPackage");
  child_->BindUIPackage(package.ContainPackage());
}

void TNItemDestSetController::SourceChanged() {
  // The child gets the set's current source options with each change, null when there is no source
  // set.
  child_->SourceChanged(SourceSetOptions ? SourceSetOptions->GetSourceOptions() : nullptr);
}

void TNItemDestSetController::ViewData() { aside_->ViewData(); }

}  // namespace pelmora
