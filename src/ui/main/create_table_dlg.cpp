/*
 * Builds the create-table dialog: a design panel with a schema list, a table name and two grids
 * (columns and indexes), and a read-only SQL panel, swapped by a view button. The TTableCreator
 * given by SetCreator (not owned) supplies data types, which columns and tabs show, name checks,
 * and the SQL it builds or runs. LoadFieldList and LoadTableInfo fill the grids with names made
 * unique. CollectTableInfo reads the grids back into a TTableInfo. OKClick runs Validate, then
 * RunCreate, and accepts only when the table was created, which Created then reports. SetViewOnly
 * turns the same dialog into a viewer.
 */
#include "ui/main/create_table_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "app/app.h"
#include "db/db_dictionary.h"
#include "db/unique_name.h"
#include "platform/strings.h"
#include "schema/table_creator.h"
#include "ui/common/message_box.h"
#include "ui/main/sql_highlighter.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {

// A drop-down editor for a grid column: the creator's data types (free text allowed) or a fixed list.
class TComboDelegate : public QStyledItemDelegate {
public:
  // editable_ lets the editor take typed text besides the listed items.
  TComboDelegate(QObject* parent, bool editable) : QStyledItemDelegate(parent), editable_(editable) {}
  // Filled after construction (data types by SetCreator, index kinds in the constructor); read
  // each time an editor opens, so a change applies to the next edit.
  QStringList Items;
  // A fresh combo for each edit, owned by the parent the view passes in.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable_);
    combo->addItems(Items);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // MatchFixedString compares without case, so a cell "varchar" selects an item "VARCHAR". When
    // no item matches and the combo is not editable, it stays on its first item; an empty index
    // kind, for example, opens as "UNIQUE" and is written back so if accepted.
    const int at = combo->findText(text, Qt::MatchFixedString);
    if (at >= 0) combo->setCurrentIndex(at);
    else if (editable_) combo->setEditText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // For an editable combo this is the typed text, even when it is not in the list.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

private:
  bool editable_;
};

namespace {

// Starts with no rows; one column per caption; each row is the font height plus 8 pixels.
QTableWidget* NewGrid(QWidget* parent, const char* name, const QStringList& captions) {
  auto* grid = new QTableWidget(0, static_cast<int>(captions.size()), parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels(captions);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

// The grid of a page with its insert and delete buttons beside it (both hinted as the form has them).
std::pair<QToolButton*, QToolButton*> LayOutGridPage(QWidget* page, QTableWidget* grid, const char* insertName,
                                                     const char* deleteName) {
  // Each button gets a standard style icon and its tool tip; the names let callers connect them.
  auto button = [page](const char* name, QStyle::StandardPixmap icon, const char* hint) {
    auto* b = new QToolButton(page);
    b->setObjectName(name);
    b->setIcon(page->style()->standardIcon(icon));
    b->setToolTip(hint);
    return b;
  };
  QToolButton* insert = button(insertName, QStyle::SP_FileDialogNewFolder, "Insert Column");
  QToolButton* remove = button(deleteName, QStyle::SP_DialogDiscardButton, "Delete Column");
  auto* layout = new QHBoxLayout(page);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  return {insert, remove};
}

// Checkable but not text-editable: a click toggles the box and nothing else.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle("Create Table");
  auto* layout = new QVBoxLayout(this);

  auto* stackHost = new QWidget(this);
  // The stack holds the design and SQL panels; stack_ is kept for the view switch.
  auto* stack = stack_ = new QStackedLayout(stackHost);
  stack->setContentsMargins(0, 0, 0, 0);
  pnlDesign = new QWidget(stackHost);
  pnlDesign->setObjectName("pnlDesign");
  auto* design = new QGridLayout(pnlDesign);
  design->setContentsMargins(0, 0, 0, 0);
  lblSchema = new QLabel("Schema", pnlDesign);
  lblSchema->setObjectName("lblSchema");
  cbbSchema = new QComboBox(pnlDesign);
  cbbSchema->setObjectName("cbbSchema");
  lblSchema->setBuddy(cbbSchema);
  auto* lblName = new QLabel("Table Name", pnlDesign);
  edtTableName = new QLineEdit(pnlDesign);
  edtTableName->setObjectName("edtTableName");
  lblName->setBuddy(edtTableName);
  design->addWidget(lblSchema, 0, 0);
  design->addWidget(cbbSchema, 0, 1);
  design->addWidget(lblName, 1, 0);
  design->addWidget(edtTableName, 1, 1);

  pcTable = new QTabWidget(pnlDesign);
  pcTable->setObjectName("pcTable");
  tsColumns = new QWidget(pcTable);
  tsColumns->setObjectName("tsColumns");
  grdColumns = NewGrid(tsColumns, "grdColumns",
                       {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"});
  grdColumns->horizontalHeader()->setStretchLastSection(false);
  // The field name column takes the spare width instead of the last (checkbox) column.
  grdColumns->horizontalHeader()->setSectionResizeMode(clmFieldName, QHeaderView::Stretch);
  grdColumns->horizontalHeader()->setMinimumSectionSize(60);
  grdColumns->setColumnWidth(clmDataType, 150);
  grdColumns->setColumnWidth(clmDefaultValue, 110);
  // The three checkbox columns are only as wide as their captions.
  for (int c : {clmNotNull, clmPK, clmAutoInc}) grdColumns->resizeColumnToContents(c);
  // Owned by the grid; its items are the creator's data types, set in SetCreator.
  typeDelegate_ = new TComboDelegate(grdColumns, true);
  grdColumns->setItemDelegateForColumn(clmDataType, typeDelegate_);
  std::tie(btnInsertColumn, btnDeleteColumn) = LayOutGridPage(tsColumns, grdColumns, "btnInsertColumn", "btnDeleteColumn");

  tsIndexes = new QWidget(pcTable);
  tsIndexes->setObjectName("tsIndexes");
  grdIndexes = NewGrid(tsIndexes, "grdIndexes", {"Index Name", "Columns", "Index Type"});
  grdIndexes->setColumnWidth(clmIndexName, 200);
  grdIndexes->setColumnWidth(clmColumns, 260);
  auto* kindDelegate = new TComboDelegate(grdIndexes, false);
  // Index kinds are a fixed list that cannot be typed over.
  kindDelegate->Items = {"UNIQUE", "NON_UNIQUE"};
  grdIndexes->setItemDelegateForColumn(clmIndexType, kindDelegate);
  std::tie(btnInsertIndex, btnDeleteIndex) = LayOutGridPage(tsIndexes, grdIndexes, "btnInsertIndex", "btnDeleteIndex");
  pcTable->addTab(tsColumns, "Columns");
  pcTable->addTab(tsIndexes, "Indexes");
  design->addWidget(pcTable, 2, 0, 1, 2);
  design->setRowStretch(2, 1);
  design->setColumnStretch(1, 1);

  pnlSql = new QWidget(stackHost);
  pnlSql->setObjectName("pnlSql");
  auto* sqlLayout = new QVBoxLayout(pnlSql);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  synSql = NewSqlEditor(pnlSql, "synSql");
  // The SQL panel only shows what PreviewSql builds; it cannot be edited.
  synSql->setReadOnly(true);
  sqlLayout->addWidget(synSql);
  stack->addWidget(pnlDesign);
  stack->addWidget(pnlSql);
  stack->setCurrentWidget(pnlDesign);
  layout->addWidget(stackHost, 1);

  auto* buttons = new QHBoxLayout;
  btnChangeView = new QToolButton(this);
  btnChangeView->setObjectName("btnChangeView");
  btnChangeView->setText("View Form");
  // The main part of the button switches views; its arrow opens the menu to pick one.
  btnChangeView->setPopupMode(QToolButton::MenuButtonPopup);
  btnChangeView->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* viewMenu = new QMenu(btnChangeView);
  QAction* viewSql = viewMenu->addAction("View SQL");
  QAction* viewForm = viewMenu->addAction("View Form");
  btnChangeView->setMenu(viewMenu);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(btnChangeView);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  // Made once and reused by every RunCreate.
  messageForm_ = new TSqlMessageForm(this);

  connect(viewSql, &QAction::triggered, this, [this] { ShowSqlView(); });
  connect(viewForm, &QAction::triggered, this, [this] { ShowFormView(); });
  // The button itself switches to the other view.
  connect(btnChangeView, &QToolButton::clicked, this, [this] {
    // Shows whichever view is not current.
    if (stack_->currentWidget() == pnlSql) ShowFormView();
    else ShowSqlView();
  });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    // Cancel leaves Created() false even after an earlier failed try.
    created_ = false;
    reject();
  });
  connect(btnInsertColumn, &QToolButton::clicked, this, [this] { InsertRow(grdColumns); });
  connect(btnDeleteColumn, &QToolButton::clicked, this, [this] { DeleteRow(grdColumns, "COLUMN"); });
  connect(btnInsertIndex, &QToolButton::clicked, this, [this] { InsertRow(grdIndexes); });
  connect(btnDeleteIndex, &QToolButton::clicked, this, [this] { DeleteRow(grdIndexes, "INDEX"); });
  connect(grdColumns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Without Not Null a column can be neither key nor auto-increment.
    if (item->column() != clmNotNull || item->checkState() == Qt::Checked) return;
    for (int c : {clmPK, clmAutoInc})
      if (QTableWidgetItem* other = grdColumns->item(item->row(), c)) other->setCheckState(Qt::Unchecked);
  });
  pcTable->setCurrentWidget(tsIndexes);
  // Ends with the Columns page current.
  pcTable->setCurrentWidget(tsColumns);
  resize(760, 480);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetViewOnly() {
  // OKClick checks viewOnly_ and then closes without validating or creating.
  viewOnly_ = true;
  // The insert and delete buttons are hidden, not disabled.
  for (QToolButton* b : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex}) b->setVisible(false);
  grdColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdIndexes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  edtTableName->setReadOnly(true);
  cbbSchema->setEnabled(false);
  // Cancel is hidden, leaving OK as the only way out besides closing the window.
  CancelBtn->setVisible(false);
}

void TCreateTableDlg::SetCreator(TTableCreator* creator) {
  // A null creator is stored, but leaves the types and hidden columns of any earlier creator.
  creator_ = creator;
  if (!creator) return;
  QStringList types;
  for (const std::string& t : creator->DataTypes) types << QString::fromStdString(t);
  typeDelegate_->Items = types;
  // Columns and the index tab the database does not support are hidden, not removed;
  // CollectTableInfo still reads them.
  grdColumns->setColumnHidden(clmAutoInc, !creator->SupportsAutoIncrement());
  grdColumns->setColumnHidden(clmDefaultValue, !creator->SupportsDefaultValue());
  grdColumns->setColumnHidden(clmNotNull, !creator->SupportsNotNull());
  pcTable->setTabVisible(pcTable->indexOf(tsIndexes), creator->SupportsIndexes());
}

void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  dictionary_ = dictionary;
  // The schema row shows only for server databases. The list is cleared either way, so for other
  // databases CollectTableInfo sends an empty schema.
  const bool server = dictionary && dictionary->IsServerDatabase();
  lblSchema->setVisible(server);
  cbbSchema->setVisible(server);
  cbbSchema->clear();
  if (!server) return;
  for (const std::string& s : dictionary->GetSchemas()) cbbSchema->addItem(QString::fromStdString(s));
  std::string current = dictionary->GetCurrentSchema();
  // With no current schema, the dictionary's default schema is selected.
  if (current.empty()) current = dictionary->GetDefaultSchema();
  SelectSchema(current);
}

void TCreateTableDlg::SelectSchema(const std::string& name) {
  // An unknown name gives index -1, which leaves no schema selected, and CollectTableInfo then
  // sends an empty schema name.
  cbbSchema->setCurrentIndex(cbbSchema->findText(QString::fromStdString(name), Qt::MatchExactly));
}

void TCreateTableDlg::SetTableName(const std::string& name) {
  // The creator's normalized form of the name is shown when there is a creator.
  edtTableName->setText(QString::fromStdString(creator_ ? creator_->NormalizeTableName(name) : name));
}

std::string TCreateTableDlg::GetTableName() const { return edtTableName->text().toStdString(); }

void TCreateTableDlg::ClearGrids() {
  grdColumns->setRowCount(0);
  grdIndexes->setRowCount(0);
}

// Each name is normalized by the creator, then compared without case against the names already
// kept; while taken, MakeUniqueName derives a new one within maxLength (255 without a creator).
// For "ID" then "id" the second is renamed. The result has the same length and order as the input,
// which both loaders rely on to pair each row with its source entry.
std::vector<std::string> TCreateTableDlg::UniqueFieldNames(const std::vector<std::string>& names) const {
  std::vector<std::string> used;
  const int maxLength = creator_ ? creator_->MaxFieldNameLength() : 255;
  for (const std::string& name : names) {
    std::string n = creator_ ? creator_->NormalizeFieldName(name) : name;
    auto taken = [&](const std::string& x) {
      return std::any_of(used.begin(), used.end(), [&](const std::string& u) { return SameText(u, x); });
    };
    while (taken(n)) n = MakeUniqueName(n, maxLength, 4);
    used.push_back(n);
  }
  return used;
}

void TCreateTableDlg::AddColumnRow(int row, const std::string& name, const std::string& type,
                                   const std::string& defaultValue, bool notNull, bool pk, bool autoInc) {
  // Blocked so the Not Null rule does not run on half-built rows; the earlier blocking state is
  // restored afterwards, not simply cleared.
  const bool blocked = grdColumns->blockSignals(true);
  grdColumns->insertRow(row);
  grdColumns->setItem(row, clmFieldName, new QTableWidgetItem(QString::fromStdString(name)));
  grdColumns->setItem(row, clmDataType, new QTableWidgetItem(QString::fromStdString(type)));
  grdColumns->setItem(row, clmDefaultValue, new QTableWidgetItem(QString::fromStdString(defaultValue)));
  grdColumns->setItem(row, clmNotNull, CheckItem(notNull));
  grdColumns->setItem(row, clmPK, CheckItem(pk));
  grdColumns->setItem(row, clmAutoInc, CheckItem(autoInc));
  grdColumns->blockSignals(blocked);
}

void TCreateTableDlg::AddIndexRow(int row, const std::string& name, const std::string& columns,
                                  const std::string& kind) {
  // No handler is connected to grdIndexes, so its signals are not blocked here.
  grdIndexes->insertRow(row);
  grdIndexes->setItem(row, clmIndexName, new QTableWidgetItem(QString::fromStdString(name)));
  grdIndexes->setItem(row, clmColumns, new QTableWidgetItem(QString::fromStdString(columns)));
  grdIndexes->setItem(row, clmIndexType, new QTableWidgetItem(QString::fromStdString(kind)));
}

void TCreateTableDlg::LoadFieldList() {
  ClearGrids();
  // With no list or an empty one, the grids are left empty.
  if (!fieldList_ || fieldList_->Empty()) return;
  const std::vector<std::string> names = UniqueFieldNames(fieldList_->Names());
  for (size_t i = 0; i < names.size(); ++i) {
    // Relies on Names() and Items() listing the same entries in the same order.
    std::string type = fieldList_->Items()[i].second;
    // A field without a type gets the creator's default data type.
    if (type.empty() && creator_) type = creator_->DefaultDataType;
    AddColumnRow(static_cast<int>(i), names[i], type, "", false, false, false);
  }
  pcTable->setCurrentWidget(tsIndexes);
  pcTable->setCurrentWidget(tsColumns);
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo& info) {
  // Schema and name are set even when the description has no columns.
  SelectSchema(info.SchemaName);
  SetTableName(info.TableName);
  ClearGrids();
  if (info.Columns.empty()) return;
  const std::vector<std::string> names = UniqueFieldNames(info.Columns);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& column = info.Columns[i];
    // Types, defaults and flags are looked up by the original column name, while the row shows the
    // unique name.
    std::string type = info.ColumnTypes.Value(column);
    if (type.empty() && creator_) type = creator_->DefaultDataType;
    AddColumnRow(static_cast<int>(i), names[i], type, info.DefaultValues.Value(column),
                 FlagIsSet(info.NotNullFlags.Value(column)), FlagIsSet(info.PrimaryKeyFlags.Value(column)),
                 FlagIsSet(info.AutoIncrementFlags.Value(column)));
  }
  int row = 0;
  for (const auto& [index, columns] : info.IndexColumns.Items()) {
    const std::string kind = info.IndexKinds.Value(index);
    // The index column list gets the creator's name case; any kind other than "UNIQUE" or
    // "NON_UNIQUE" becomes an empty cell.
    AddIndexRow(row++, index, creator_ ? creator_->AdjustNameCase(columns) : columns,
                kind == "UNIQUE" || kind == "NON_UNIQUE" ? kind : std::string());
  }
  pcTable->setCurrentWidget(tsIndexes);
  pcTable->setCurrentWidget(tsColumns);
}

std::string TCreateTableDlg::CellText(QTableWidget* grid, int row, int column) const {
  QTableWidgetItem* item = grid->item(row, column);
  // A cell with no item reads as ""; text is trimmed on both sides.
  return item ? Trim(item->text().toStdString()) : std::string();
}

// Reads only the columns grid, where the checkbox columns are.
bool TCreateTableDlg::IsChecked(int row, int column) const {
  QTableWidgetItem* item = grdColumns->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

void TCreateTableDlg::CollectTableInfo(TTableInfo& info) const {
  // An empty schema list (a database that is not a server) gives an empty schema name.
  info.SchemaName = cbbSchema->count() > 0 ? cbbSchema->currentText().toStdString() : "";
  info.TableName = Trim(edtTableName->text().toStdString());
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    const std::string name = CellText(grdColumns, r, clmFieldName);
    // Columns keep grid order. Flags are written as the text "-1" (checked) or "0", and a default
    // only when the cell is not blank.
    info.Columns.push_back(name);
    info.ColumnTypes.SetValue(name, CellText(grdColumns, r, clmDataType));
    info.NotNullFlags.SetValue(name, IsChecked(r, clmNotNull) ? "-1" : "0");
    info.PrimaryKeyFlags.SetValue(name, IsChecked(r, clmPK) ? "-1" : "0");
    info.AutoIncrementFlags.SetValue(name, IsChecked(r, clmAutoInc) ? "-1" : "0");
    const std::string defaultValue = CellText(grdColumns, r, clmDefaultValue);
    if (!defaultValue.empty()) info.DefaultValues.SetValue(name, defaultValue);
  }
  for (int r = 0; r < grdIndexes->rowCount(); ++r) {
    const std::string name = CellText(grdIndexes, r, clmIndexName);
    info.IndexColumns.SetValue(name, CellText(grdIndexes, r, clmColumns));
    // Anything but exactly "UNIQUE", an empty cell included, is sent as "NON_UNIQUE".
    info.IndexKinds.SetValue(name, CellText(grdIndexes, r, clmIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
}

// Switches to the grid's tab, selects the cell when row is not negative, shows the warning and
// returns false, so callers can write "return Fail(...)".
bool TCreateTableDlg::Fail(QTableWidget* grid, int row, int column, const std::string& message) {
  if (grid) {
    pcTable->setCurrentWidget(grid == grdColumns ? tsColumns : tsIndexes);
    if (row >= 0) grid->setCurrentCell(row, column);
    grid->setFocus();
  }
  ShowMessage(this, message, QMessageBox::Warning, "Create Table");
  return false;
}

// Checks in order and stops at the first problem: the table name, then each column row (name,
// creator check, type, key on a type that cannot be a key, a name repeated from an earlier row),
// then each index row. Rows are reported counting from 1.
bool TCreateTableDlg::Validate() {
  const std::string table = Trim(edtTableName->text().toStdString());
  if (table.empty()) {
    edtTableName->setFocus();
    return Fail(nullptr, -1, 0, "Please input Table Name");
  }
  if (creator_) {
    const std::string problem = creator_->CheckTableName(table);
    if (!problem.empty()) {
      edtTableName->setFocus();
      return Fail(nullptr, -1, 0, problem);
    }
  }
  // Row -1: the columns tab gets focus with no cell selected.
  if (grdColumns->rowCount() == 0) return Fail(grdColumns, -1, 0, "No Field, Please add");
  for (int r = 0; r < grdColumns->rowCount(); ++r) {
    const std::string row = std::to_string(r + 1);
    const std::string f = CellText(grdColumns, r, clmFieldName);
    if (f.empty()) return Fail(grdColumns, r, clmFieldName, "Please input Field Name, Row: " + row);
    if (creator_) {
      const std::string problem = creator_->CheckFieldName(f);
      if (!problem.empty()) return Fail(grdColumns, r, clmFieldName, problem + " Row: " + row);
    }
    const std::string type = CellText(grdColumns, r, clmDataType);
    if (type.empty()) return Fail(grdColumns, r, clmDataType, "Please select Data Type, Row: " + row);
    // Data type names are compared without case against the creator's list of types that cannot be
    // keys.
    if (creator_ && IsChecked(r, clmPK) &&
        std::any_of(creator_->NonKeyDataTypes.begin(), creator_->NonKeyDataTypes.end(),
                    [&](const std::string& t) { return SameText(t, type); }))
      return Fail(grdColumns, r, clmPK, "can not set primary key to data type " + type);
    // Compared with case, unlike UniqueFieldNames; names "A" in row 1 and "A" in row 3 give
    // "Duplicate column name "A" at row 1 and row 3".
    for (int q = 0; q < r; ++q)
      if (CellText(grdColumns, q, clmFieldName) == f)
        return Fail(grdColumns, r, clmFieldName,
                    "Duplicate column name \"" + f + "\" at row " + std::to_string(q + 1) + " and row " + row);
  }
  for (int r = 0; r < grdIndexes->rowCount(); ++r) {
    const std::string row = std::to_string(r + 1);
    const std::string i = CellText(grdIndexes, r, clmIndexName);
    if (i.empty()) return Fail(grdIndexes, r, clmIndexName, "Please input Index Name, Row: " + row);
    if (creator_) {
      const std::string problem = creator_->CheckIndexName(i);
      if (!problem.empty()) return Fail(grdIndexes, r, clmIndexName, problem + " Row: " + row);
    }
    if (CellText(grdIndexes, r, clmColumns).empty())
      return Fail(grdIndexes, r, clmColumns, "Please input Columns, Row: " + row);
    for (int q = 0; q < r; ++q)
      if (CellText(grdIndexes, q, clmIndexName) == i)
        return Fail(grdIndexes, r, clmIndexName,
                    "Duplicate index name \"" + i + "\" at row " + std::to_string(q + 1) + " and row " + row);
  }
  return true;
}

// Collects the grids without validating them, so the preview may show blank names.
void TCreateTableDlg::PreviewSql() {
  if (!creator_) return;
  TTableInfo info;
  CollectTableInfo(info);
  // The creator holds a pointer to the local info only while it builds, and is reset before info
  // goes out of scope.
  creator_->SetTableInfo(&info);
  creator_->BuildSql();
  creator_->SetTableInfo(nullptr);
  synSql->setPlainText(QString::fromStdString(creator_->GetSql()));
}

bool TCreateTableDlg::RunCreate() {
  if (!creator_) return false;
  TTableInfo info;
  CollectTableInfo(info);
  creator_->SetTableInfo(&info);
  bool result = false;
  // The pointer to the local info is also reset when creation throws, before the exception goes on
  // to OKClick.
  try {
    result = creator_->CreateTableAndIndexes();
  } catch (...) {
    creator_->SetTableInfo(nullptr);
    throw;
  }
  creator_->SetTableInfo(nullptr);
  // The message form shows the result and the SQL the creator ran, whether it succeeded or not.
  messageForm_->SetMessage(result ? "Table created." : "Table create failed.", false);
  messageForm_->SetSql(creator_->GetSql());
  messageForm_->exec();
  return result;
}

void TCreateTableDlg::OKClick() {
  if (viewOnly_) {
    accept();
    return;
  }
  // Reset so a failed try does not leave an earlier result behind.
  created_ = false;
  if (!Validate()) return;
  try {
    created_ = RunCreate();
  } catch (const std::exception& e) {
    // The statement and the server's message; the dialog stays open for a correction.
    TApp::ApplicationException(e);
    return;
  }
  // A false result keeps the dialog open after its message, for a correction.
  if (created_) accept();
}

void TCreateTableDlg::ShowSqlView() {
  btnChangeView->setText("View SQL");
  stack_->setCurrentWidget(pnlSql);
  // Rebuilt each time the SQL view is shown, so it follows the current grids.
  PreviewSql();
}

void TCreateTableDlg::ShowFormView() {
  btnChangeView->setText("View Form");
  stack_->setCurrentWidget(pnlDesign);
}

void TCreateTableDlg::InsertRow(QTableWidget* grid) {
  int row = grid->currentRow();
  // currentRow is -1 with no selection; a row past the end is pulled back to the last.
  if (row >= grid->rowCount()) row = grid->rowCount() - 1;
  // After the selected row; at the end with none selected; first in an empty grid.
  const int at = grid->rowCount() == 0 ? 0 : (row < 0 ? grid->rowCount() : row + 1);
  // For example, with three rows and row 1 current the new row goes in at 2. A column row starts
  // with the creator's default type, an index row with "UNIQUE".
  if (grid == grdColumns) AddColumnRow(at, "", creator_ ? creator_->DefaultDataType : "", "", false, false, false);
  else AddIndexRow(at, "", "", "UNIQUE");
  // The new row's first cell is selected and focused, ready for its name.
  grid->setCurrentCell(at, 0);
  grid->setFocus();
}

// Deletes the current row at once, with no confirmation; what names the row kind in the message.
void TCreateTableDlg::DeleteRow(QTableWidget* grid, const char* what) {
  if (grid->rowCount() == 0) return;
  int row = grid->currentRow();
  if (row >= grid->rowCount()) row = grid->rowCount() - 1;
  if (row < 0) {
    ShowMessage(this, std::string("Please select the ") + what + " you want to delete.", QMessageBox::Information,
                "Create Table");
    return;
  }
  grid->removeRow(row);
}

}  // namespace pelmora
