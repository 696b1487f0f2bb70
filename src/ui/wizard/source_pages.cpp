/*
 * Implements the source-side wizard parts: packages that look up page widgets by object name,
 * views that read and write those widgets, and controllers that move values between views and
 * option objects. Composite controllers own child controllers, list them in SubControllers and
 * wire each child's OnChange to their own handling. For example, a schema change retypes the table
 * list and a table change renames the source item. Controllers get their options through
 * SetOptions, and InitUI binds children to their packages. LoadOptions restores values with the
 * view's events suppressed.
 */
#include "ui/wizard/source_pages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <algorithm>

#include "db/db_dictionary.h"
#include "platform/strings.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/message_box.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

namespace {

// Puts a control into the grid-layout cell of another (hidden) one.
void MoveIntoPlaceOf(QWidget* moved, QWidget* place) {
  // Works only when the place's parent has a grid layout holding both widgets; otherwise nothing
  // moves.
  auto* grid = place->parentWidget() ? qobject_cast<QGridLayout*>(place->parentWidget()->layout()) : nullptr;
  const int at = grid ? grid->indexOf(place) : -1;
  if (at < 0 || grid->indexOf(moved) < 0) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
  grid->removeWidget(moved);
  // The moved widget takes the place's row, column and spans, so both share that cell; the caller
  // hides the place first.
  grid->addWidget(moved, row, column, rowSpan, columnSpan);
}

// Exact, case-sensitive string match.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Packages

void TSourceSchemaUIPackage::Bind(QWidget* owner) {
  lblSourceSchema = FindRequired<QLabel>(owner, "lblSourceSchema", "TLabel");
  cbbSourceSchema = FindRequired<QComboBox>(owner, "cbbSourceSchema", "TComboBox");
  chkShowViews = FindRequired<QCheckBox>(owner, "chkShowViews", "TCheckBox");
}

void TSourceTableUIPackage::Bind(QWidget* owner) {
  lblSourceTable = FindRequired<QLabel>(owner, "lblSourceTable", "TLabel");
  cbbSourceTable = FindRequired<QComboBox>(owner, "cbbSourceTable", "TComboBox");
  // The show-data button is the only optional widget of the table package; the others are looked
  // up as required.
  btnShowSourceTableData = FindOptional<QAbstractButton>(owner, "btnShowSourceTableData", "TButton");
}

void TSourceUIPackage::InitCreated(TFactoryCreateArgs& args) {
  // An empty set type in the arguments keeps the package's current one.
  if (!args.SetType.empty()) SetType = args.SetType;
}

void TTableSourceUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  TablePackage.Bind(owner);
}

void TSourceQueryUIPackage::Bind(QWidget* owner) {
  // The SQL editor is required; the query view acts on Get Fields only when that button exists.
  edtSql = FindRequired<QPlainTextEdit>(owner, "edtSql", "TSynEdit");
  btnGetFields = FindOptional<QAbstractButton>(owner, "btnGetFields", "TButton");
  btnRun = FindOptional<QAbstractButton>(owner, "btnRun", "TToolButton");
}

void TQuerySourceUIPackage::Bind(QWidget* owner) { QueryPackage.Bind(owner); }

void TShowDataSourceUIPackage::InitCreated(TFactoryCreateArgs& args) {
  TSourceUIPackage::InitCreated(args);
  // Takes ownership of the inner package; without one, Bind only looks up the sample grid.
  if (args.Inner) inner_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TSourceUIPackage");
}

void TShowDataSourceUIPackage::Bind(QWidget* owner) {
  if (inner_) inner_->Bind(owner);
  grdData = FindOptional<QTableWidget>(owner, "grdData", "TStringGrid");
}

void TSourceItemsUIPackage::Bind(QWidget* owner) {
  grdTableList = FindOptional<QTableWidget>(owner, "grdTableList", "TNextGrid");
  // grdTableList is tried first, then grdCollectionList.
  if (!grdTableList) grdTableList = FindOptional<QTableWidget>(owner, "grdCollectionList", "TNextGrid");
  btnSelectAll = FindRequired<QAbstractButton>(owner, "btnSelectAll", "TButton");
  btnSelectNone = FindRequired<QAbstractButton>(owner, "btnSelectNone", "TButton");
}

void TSchemaChoiceUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  ItemsPackage.Bind(owner);
}

void TNItemSourceSetUIPackage::InitCreated(TFactoryCreateArgs& args) {
  TSourceUIPackage::InitCreated(args);
  // The item type is copied even when empty; the inner choice package is taken only if the factory
  // supplied one.
  ItemType = args.ItemType;
  if (args.Inner) choice_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TPartUIPackage");
}

void TNItemSourceSetUIPackage::Bind(QWidget* owner) {
  // Without a choice package, this page binds nothing.
  if (choice_) choice_->Bind(owner);
}

// ---------------------------------------------------------------------------------------------
// Views

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(SourceSide())) {
  // The dictionary belongs to the logged-on source side and may be null; the events below are
  // wired either way, but without a dictionary the box stays empty.
  QComboBox* box = p_.cbbSourceSchema;
  NoInsert(box);
  // A typed name is reported once when confirmed; picking from the list reports at once.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    // notified_ holds the last reported text, so reselecting the same schema, or confirming an
    // unchanged typed name, fires nothing.
    if (box->currentText() == notified_) return;
    notified_ = box->currentText();
    DoChange(s);
  });
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  SetControlEvent(p_.chkShowViews, &QCheckBox::clicked, "OnClick", [this](QObject* s) { DoChange(s); });
  if (!dictionary_) return;
  TBusyCursor busy;
  const std::vector<std::string> schemas = dictionary_->GetSchemas();
  // A database without schemas hides the label and box and moves Show Views into the box's cell,
  // so the check box does not share it with a visible box.
  if (schemas.empty()) {
    p_.lblSourceSchema->setVisible(false);
    p_.cbbSourceSchema->setVisible(false);
    MoveIntoPlaceOf(p_.chkShowViews, p_.cbbSourceSchema);
    return;
  }
  p_.cbbSourceSchema->addItems(ToQStringList(schemas));
  // If the current schema is not listed, findText gives -1 and the box shows no selection.
  p_.cbbSourceSchema->setCurrentIndex(p_.cbbSourceSchema->findText(QString::fromStdString(dictionary_->GetCurrentSchema())));
  // Seeding notified_ keeps a confirm of the starting schema from counting as a change.
  notified_ = p_.cbbSourceSchema->currentText();
}

std::string TSourceSchemaView::GetSchema() const { return p_.cbbSourceSchema->currentText().toStdString(); }

void TSourceSchemaView::SelectSchema(const std::string& name) {
  // An empty name keeps the current choice.
  if (name.empty()) return;
  // Exact and case-sensitive: "Sales" does not match "SALES".
  const int index = p_.cbbSourceSchema->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    p_.cbbSourceSchema->setCurrentIndex(index);
    // Updating notified_ keeps this selection made in code from being reported later as a user
    // change.
    notified_ = p_.cbbSourceSchema->currentText();
    return;
  }
  // A database without schemas has nothing to find: its schema name is empty anyway.
  if (p_.cbbSourceSchema->count() > 0)
    ShowMessage(p_.cbbSourceSchema->window(), "Source DB Schema: \"" + name + "\" not exists.");
}

bool TSourceSchemaView::GetShowViews() const { return p_.chkShowViews->isChecked(); }
void TSourceSchemaView::SetShowViews(bool flag) { p_.chkShowViews->setChecked(flag); }

bool TSourceSchemaView::CheckInput() {
  // Only a box that has schemas demands a choice; an empty box passes, as it does for databases
  // without schemas.
  if (p_.cbbSourceSchema->count() > 0 && p_.cbbSourceSchema->currentText().isEmpty()) {
    ShowMessage(p_.cbbSourceSchema->window(), "choice or input schema name");
    p_.cbbSourceSchema->setFocus();
    return false;
  }
  return true;
}

TSourceTableView::TSourceTableView(TSourceTableUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(SourceSide())) {
  QComboBox* box = p_.cbbSourceTable;
  NoInsert(box);
  // A typed name is reported once when confirmed; picking from the list reports at once.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    // Same rule as the schema box: an unchanged name is not reported again.
    if (box->currentText() == notified_) return;
    notified_ = box->currentText();
    DoChange(s);
  });
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  RegisterControlEvent(box, "OnChange");
  // schema_ is still empty here, so the first fill uses the dictionary's current schema.
  FillTables();
}

void TSourceTableView::FillTables() {
  QComboBox* box = p_.cbbSourceTable;
  // The typed or chosen name is remembered, so it survives the refill when the new list still has
  // it.
  const QString remembered = box->currentText();
  std::vector<std::string> names;
  if (dictionary_) {
    TBusyCursor busy;
    // An empty schema_ stands for the dictionary's current schema.
    const std::string schema = schema_.empty() ? dictionary_->GetCurrentSchema() : schema_;
    names = dictionary_->GetTables(schema);
    if (showViews_) {
      const std::vector<std::string> views = dictionary_->GetViews(schema);
      // Views are appended after the tables, so with Show Views on, the list shows tables first.
      names.insert(names.end(), views.begin(), views.end());
    }
  }
  // Blocks the box's signals while the list is cleared and rebuilt, so clear and setCurrentIndex
  // emit nothing.
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItems(ToQStringList(names));
  const int index = box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
  box->setCurrentIndex(index);
  // A name no longer listed is also cleared from the edit text, so GetTableName returns empty and
  // CheckInput asks for a table.
  if (index < 0 && box->isEditable()) box->setEditText(QString());
  // The refilled text counts as already reported.
  notified_ = box->currentText();
}

std::string TSourceTableView::GetTableName() const { return p_.cbbSourceTable->currentText().toStdString(); }

void TSourceTableView::SetSchema(const std::string& name) {
  // An unchanged schema skips the dictionary read.
  if (name == schema_) return;
  schema_ = name;
  FillTables();
}

void TSourceTableView::SetShowViews(bool flag) {
  if (flag == showViews_) return;
  showViews_ = flag;
  FillTables();
}

void TSourceTableView::SelectTable(const std::string& name) {
  QComboBox* box = p_.cbbSourceTable;
  const int index = box->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // An unknown name gives -1, which clears the selection.
  box->setCurrentIndex(index);
  if (index < 0 && box->isEditable()) box->setEditText(QString());
  notified_ = box->currentText();
  // A session without a table has nothing to report.
  if (index < 0 && !name.empty()) ShowMessage(box->window(), "Source DB Table: \"" + name + "\" not exists.");
}

bool TSourceTableView::CheckInput() {
  QComboBox* box = p_.cbbSourceTable;
  // An empty table name keeps the user on the page.
  if (box->currentText().isEmpty()) {
    ShowMessage(box->window(), "choice or input table name");
    box->setFocus();
    return false;
  }
  // A name typed but not yet confirmed counts when the page is left.
  if (box->currentText() != notified_) emit box->activated(box->currentIndex());
  return true;
}

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& package) : p_(package) {
  // Without a Get Fields button, this view raises no change at all.
  if (p_.btnGetFields)
    SetControlEvent(p_.btnGetFields, &QAbstractButton::clicked, "OnClick", [this](QObject* s) { DoChange(s); });
}

std::string TSourceQueryView::GetSql() const { return p_.edtSql->toPlainText().toStdString(); }
void TSourceQueryView::SetSql(const std::string& text) { p_.edtSql->setPlainText(QString::fromStdString(text)); }

bool TSourceQueryView::CheckInput() {
  // SQL made only of whitespace counts as empty.
  if (Trim(GetSql()).empty()) {
    ShowMessage(p_.edtSql->window(), "Please input query.");
    p_.edtSql->setFocus();
    return false;
  }
  return true;
}

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage& package) : p_(package) {
  // Select All and Select None set column 0 of every row; they do nothing when no grid was found.
  QObject::connect(p_.btnSelectAll, &QAbstractButton::clicked, p_.btnSelectAll, [this] {
    if (p_.grdTableList) CheckAllRows(p_.grdTableList, 0, true);
  });
  QObject::connect(p_.btnSelectNone, &QAbstractButton::clicked, p_.btnSelectNone, [this] {
    if (p_.grdTableList) CheckAllRows(p_.grdTableList, 0, false);
  });
  if (p_.grdTableList) {
    p_.grdTableList->setSortingEnabled(false);
    p_.grdTableList->horizontalHeader()->setStretchLastSection(true);
  }
}

void TSourceItemsView::FillItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTableList;
  if (!grid) return;
  // Dropping all rows first discards old check states before the new count is set.
  grid->setRowCount(0);
  SetGridRowCount(grid, static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    SetCellChecked(grid, r, 0, true);
    SetCellText(grid, r, 1, names[r]);
  }
}

void TSourceItemsView::CheckItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTableList;
  if (!grid) return;
  // A row stays checked only if its exact name is in the list.
  for (int r = 0; r < grid->rowCount(); ++r) SetCellChecked(grid, r, 0, Contains(names, CellText(grid, r, 1)));
}

std::vector<std::string> TSourceItemsView::GetCheckedItems() const {
  std::vector<std::string> names;
  QTableWidget* grid = p_.grdTableList;
  if (!grid) return names;
  for (int r = 0; r < grid->rowCount(); ++r)
    if (CellChecked(grid, r, 0)) names.push_back(CellText(grid, r, 1));
  return names;
}

bool TSourceItemsView::CheckInput() {
  // A missing grid or no checked row both give an empty list, which is refused.
  if (GetCheckedItems().empty()) {
    ShowMessage(p_.btnSelectAll->window(), "Please select items.");
    if (p_.grdTableList) p_.grdTableList->setFocus();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Controllers

void TSourceSchemaController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  SchemaOptions = &CheckedCast<TSourceSchemaOptions>(model, "TDataConvertModel", "TSourceSchemaOptions");
}

void TSourceSchemaController::CreateView() {
  View = std::make_unique<TSourceSchemaView>(
      CheckedCast<TSourceSchemaUIPackage>(UIPackage, "TPartUIPackage", "TSourceSchemaUIPackage"));
}

void TSourceSchemaController::LoadOptions() {
  if (!View || !SchemaOptions) return;
  // The view's events are suppressed while the saved schema and Show Views are put back.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  // A saved schema missing from the list shows a message and leaves the box's choice as it was.
  SchemaView().SelectSchema(SchemaOptions->SourceSchema);
  SchemaView().SetShowViews(SchemaOptions->ShowViews);
}

void TSourceSchemaController::SaveOptions() {
  if (!View || !SchemaOptions) return;
  // Typed text counts too, since currentText is read, not the selected index.
  SchemaOptions->SourceSchema = SchemaView().GetSchema();
  SchemaOptions->ShowViews = SchemaView().GetShowViews();
}

void TSourceTableController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  TableOptions = &CheckedCast<TSourceTableOptions>(model, "TDataConvertModel", "TSourceTableOptions");
}

void TSourceTableController::CreateView() {
  View = std::make_unique<TSourceTableView>(
      CheckedCast<TSourceTableUIPackage>(UIPackage, "TPartUIPackage", "TSourceTableUIPackage"));
}

void TSourceTableController::LoadOptions() {
  if (!View || !TableOptions) return;
  TDataConvertView::TEventsSuppressed suppressed(*View);
  // Order matters: schema and views set the list, then the table is looked up in it; selecting
  // first would search the old list.
  TableView().SetSchema(TableOptions->SourceSchema);
  TableView().SetShowViews(TableOptions->ShowViews);
  TableView().SelectTable(TableOptions->SourceTable);
}

void TSourceTableController::SaveOptions() {
  if (!View || !TableOptions) return;
  // SourceSchema is not saved here; it arrives from the schema controller through SchemaChanged.
  TableOptions->SourceTable = TableView().GetTableName();
  TableOptions->ShowViews = TableView().GetShowViews();
}

void TSourceTableController::SchemaChanged(TSourceSchemaOptions& schemaOptions) {
  // The options get the schema even while no view exists.
  if (TableOptions) TableOptions->SourceSchema = schemaOptions.SourceSchema;
  if (!View) return;
  TableView().SetSchema(schemaOptions.SourceSchema);
  TableView().SetShowViews(schemaOptions.ShowViews);
}

void TSourceTableController::SelectTable(const std::string& name) {
  if (View) TableView().SelectTable(name);
}

TTableSourceController::TTableSourceController()
    : schema_(std::make_unique<TSourceSchemaController>()), table_(std::make_unique<TSourceTableController>()) {
  SubControllers = {schema_.get(), table_.get()};
  // The sender is dropped; a schema change only retypes the table list and is not passed on as a
  // source change.
  schema_->OnChange = [this](QObject*) {
    if (schema_->SchemaOptions) table_->SchemaChanged(*schema_->SchemaOptions);
  };
  // Only table changes reach TableChanged and so DoChange.
  table_->OnChange = [this](QObject* sender) { TableChanged(sender); };
}

void TTableSourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  tableSource_ = &CheckedCast<TTableSourceOptions>(model, "TDataConvertModel", "TTableSourceOptions");
  schema_->SetOptions(&tableSource_->SchemaOptions);
  table_->SetOptions(&tableSource_->TableOptions);
}

void TTableSourceController::InitUI() {
  auto& package = CheckedCast<TTableSourceUIPackage>(UIPackage, "TPartUIPackage", "TTableSourceUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  table_->BindUIPackage(&package.TablePackage);
  // The table list follows the schema the page starts with.
  if (schema_->View) {
    // Copies the page's starting schema into the options so that SchemaChanged reads it rather
    // than whatever the options held.
    schema_->SaveOptions();
    // Dereferences SchemaOptions, so SetOptions must have run before InitUI.
    table_->SchemaChanged(*schema_->SchemaOptions);
  }
}

void TTableSourceController::TableChanged(QObject* sender) {
  if (tableSource_) {
    // The item name and title both take the table name held in the table options.
    tableSource_->ItemName = tableSource_->TableOptions.SourceTable;
    tableSource_->ItemTitle = tableSource_->TableOptions.SourceTable;
  }
  TBusyCursor busy;  // the source re-reads its columns and sample rows
  DoChange(sender);
}

void TTableSourceController::SelectSourceItem(const std::string& name) {
  if (tableSource_) {
    tableSource_->ItemName = name;
    tableSource_->ItemTitle = name;
  }
  // The options take the name even when it is not in the list; the view then shows a message and
  // clears the box.
  table_->SelectTable(name);
}

void TSourceQueryController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  QueryOptions = &CheckedCast<TSourceQueryOptions>(model, "TDataConvertModel", "TSourceQueryOptions");
}

void TSourceQueryController::CreateView() {
  View = std::make_unique<TSourceQueryView>(
      CheckedCast<TSourceQueryUIPackage>(UIPackage, "TPartUIPackage", "TSourceQueryUIPackage"));
}

void TSourceQueryController::LoadOptions() {
  // Loads the SQL text as it stands, with no trimming.
  if (View && QueryOptions) static_cast<TSourceQueryView&>(*View).SetSql(QueryOptions->Sql);
}

void TSourceQueryController::SaveOptions() {
  if (View && QueryOptions) QueryOptions->Sql = static_cast<TSourceQueryView&>(*View).GetSql();
}

TQuerySourceController::TQuerySourceController() : query_(std::make_unique<TSourceQueryController>()) {
  SubControllers = {query_.get()};
  // Each query change is passed on under a busy cursor; the query view raises one only from Get
  // Fields.
  query_->OnChange = [this](QObject* sender) {
    TBusyCursor busy;  // the query runs for its columns and sample rows
    DoChange(sender);
  };
}

void TQuerySourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  auto& options = CheckedCast<TQuerySourceOptions>(model, "TDataConvertModel", "TQuerySourceOptions");
  // The child controller gets only the query part of the source options.
  query_->SetOptions(&options.QueryOptions);
}

void TQuerySourceController::InitUI() {
  auto& package = CheckedCast<TQuerySourceUIPackage>(UIPackage, "TPartUIPackage", "TQuerySourceUIPackage");
  query_->BindUIPackage(&package.QueryPackage);
}

void TSourceDataGridMapper::Refill() {
  if (!grid_ || !options_) return;
  const std::vector<std::string>& names = options_->OriginColumnNames;
  const TSampleRows& rows = options_->SampleRows;
  // One column and one row are added for row numbers and names, with a minimum of 2 each.
  const int columns = std::max(2, static_cast<int>(names.size()) + 1);
  const int rowCount = std::max(2, static_cast<int>(rows.size()) + 1);
  grid_->clear();
  grid_->setColumnCount(columns);
  grid_->setRowCount(rowCount);
  grid_->horizontalHeader()->setVisible(false);
  grid_->verticalHeader()->setVisible(false);
  grid_->horizontalHeader()->setStretchLastSection(false);
  const int fontSize = std::max(1, grid_->font().pointSize() > 0 ? grid_->font().pointSize() : grid_->font().pixelSize());
  auto put = [&](int row, int column, const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, column, item);
  };
  grid_->setColumnWidth(0, 30);
  for (int c = 0; c < static_cast<int>(names.size()); ++c) {
    put(0, c + 1, names[c]);
    if (!names[c].empty()) grid_->setColumnWidth(c + 1, fontSize * static_cast<int>(QString::fromStdString(names[c]).size()));
  }
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    put(r + 1, 0, std::to_string(r + 1));
    for (int c = 0; c < static_cast<int>(rows[r].size()) && c + 1 < columns; ++c) {
      put(r + 1, c + 1, rows[r][c]);
      const int wanted = fontSize * static_cast<int>(QString::fromStdString(rows[r][c]).size());
      const int width = grid_->columnWidth(c + 1);
      // Widens a column up to fit its value while it is at 200 pixels or less; a wider column is
      // set to 200 on its next value.
      if (width <= 200 && wanted > width) grid_->setColumnWidth(c + 1, wanted);
      else if (width > 200) grid_->setColumnWidth(c + 1, 200);
    }
  }
  if (QTableWidgetItem* corner = grid_->item(0, 0)) corner->setText({});
}

void TShowDataSourceController::InitCreated(TFactoryCreateArgs& args) {
  TSourceController::InitCreated(args);
  // The factory must supply an inner controller; otherwise this throws, naming the item type.
  if (!args.Inner) throw EPelmoraError("TShowDataSourceController: no inner source controller for " + args.ItemType);
  inner_ = TakeAs<TSourceController>(std::move(args.Inner), "TSourceController");
  SubControllers = {inner_.get()};
  inner_->OnChange = [this](QObject* sender) {
    // The grid is refilled before the change is passed on, so listeners see the new sample.
    mapper_.Refill();
    ViewChanged(sender);
  };
}

void TShowDataSourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  inner_->SetOptions(model);
  // The mapper reads column names and sample rows from this model.
  mapper_.SetSourceOptions(&CheckedCast<TSourceOptions>(model, "TDataConvertModel", "TSourceOptions"));
}

void TShowDataSourceController::InitUI() {
  auto& package = CheckedCast<TShowDataSourceUIPackage>(UIPackage, "TPartUIPackage", "TShowDataSourceUIPackage");
  inner_->BindUIPackage(package.Inner());
  mapper_.SetGrid(package.grdData);
}

void TShowDataSourceController::SelectSourceItem(const std::string& name) { inner_->SelectSourceItem(name); }

void TSourceItemsController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  ItemsOptions = &CheckedCast<TSourceItemsOptions>(model, "TDataConvertModel", "TSourceItemsOptions");
}

void TSourceItemsController::CreateView() {
  View = std::make_unique<TSourceItemsView>(
      CheckedCast<TSourceItemsUIPackage>(UIPackage, "TPartUIPackage", "TSourceItemsUIPackage"));
}

void TSourceItemsController::LoadOptions() {
  if (!View || !ItemsOptions) return;
  // Check states are restored with the view's events suppressed.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  ItemsView().CheckItems(ItemsOptions->SelectedItems);
}

void TSourceItemsController::SaveOptions() {
  if (View && ItemsOptions) ItemsOptions->SelectedItems = ItemsView().GetCheckedItems();
}

void TSourceItemsController::FillItems(const std::vector<std::string>& names) {
  // Does nothing before a view exists.
  if (View) ItemsView().FillItems(names);
}

TSchemaChoiceController::TSchemaChoiceController()
    : schema_(std::make_unique<TSourceSchemaController>()), items_(std::make_unique<TSourceItemsController>()) {
  SubControllers = {schema_.get(), items_.get()};
  // A schema change is not forwarded; it refills the grid instead.
  schema_->OnChange = [this](QObject* sender) { SchemaChanged(sender); };
  items_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TSchemaChoiceController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  choice_ = &CheckedCast<TSchemaChoiceOptions>(model, "TDataConvertModel", "TSchemaChoiceOptions");
  schema_->SetOptions(&choice_->SchemaOptions);
  items_->SetOptions(&choice_->ItemsOptions);
  FillItemGrid();
}

void TSchemaChoiceController::InitUI() {
  auto& package = CheckedCast<TSchemaChoiceUIPackage>(UIPackage, "TPartUIPackage", "TSchemaChoiceUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  items_->BindUIPackage(&package.ItemsPackage);
  FillItemGrid();
}

void TSchemaChoiceController::FillItemGrid() {
  // Needs options, a bound package and an items view before filling.
  if (choice_ && UIPackage && items_->View) items_->FillItems(choice_->SchemaOptions.Tables);
}

void TSchemaChoiceController::SchemaChanged(QObject*) {
  if (!choice_) return;
  TBusyCursor busy;
  // RefreshTables updates the schema options' table list, which the grid then shows with every row
  // checked, dropping earlier choices.
  choice_->SchemaOptions.RefreshTables();
  items_->FillItems(choice_->SchemaOptions.Tables);
}

void T1ItemSourceSetController::InitCreated(TFactoryCreateArgs& args) {
  TSourceSetController::InitCreated(args);
  // The factory makes the child source controller from the item type, and child_ takes ownership.
  child_ = TakeAs<TSourceController>(WizardObjectFactory().NewSourceController(args.ItemType), "TSourceController");
  // An empty set type defaults to SetType1To1.
  child_->SetSetType(args.SetType.empty() ? "SetType1To1" : args.SetType);
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* model) {
  TSourceSetController::SetOptions(model);
  // The child gets the set's single source options, not the set model itself.
  if (child_) child_->SetOptions(SourceSetOptions->GetSourceOptions());
}

void T1ItemSourceSetController::InitUI() {
  // The child binds straight to this controller's package, so the two share one page package.
  if (child_) child_->BindUIPackage(UIPackage);
}

void TNItemSourceSetController::InitCreated(TFactoryCreateArgs& args) {
  TSourceSetController::InitCreated(args);
  child_ = TakeAs<TDataConvertController>(WizardObjectFactory().NewSourceSetChoiceController(args.ItemType),
                                          "TDataConvertController");
  // The choice child is the only sub-controller; its changes are passed on to ViewChanged.
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* model) {
  TSourceSetController::SetOptions(model);
  auto& set = CheckedCast<TNItemSourceSetOptions>(model, "TDataConvertModel", "TNItemSourceSetOptions");
  // The child receives the set's choice options.
  if (child_) child_->SetOptions(set.GetSourceSetChoice());
}

void TNItemSourceSetController::InitUI() {
  auto& package = CheckedCast<TNItemSourceSetUIPackage>(UIPackage, "TPartUIPackage", "TNItemSourceSetUIPackage");
  if (child_) child_->BindUIPackage(package.ChoicePackage());
}

void TNItemSourceSetController::ApplyChoice() {
  // Passes ApplyChanges to the choice child; without a child, nothing happens.
  if (child_) child_->ApplyChanges();
}

}  // namespace pelmora
