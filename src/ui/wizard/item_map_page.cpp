/*
 * Implements the table map page: one grid whose columns are run by three sub-controllers under
 * TNToNItemMapController. The source column builds rows from the source set and keeps the Include
 * checks. The target column fills each row's combo with the target's tables plus the to-be-created
 * entry and maps source names onto them. The fields column keeps a field map per source name,
 * edited through one reused Map Fields dialog. Source or destination changes reach the target
 * column before the fields column, and a finished run writes created table names back into
 * to-be-created rows.
 */
#include "ui/wizard/item_map_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/strings.h"
#include "schema/table_creator.h"
#include "session/column_map_options.h"
#include "session/convert_type_options.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/item_map_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"
#include "ui/wizard/wizard_pages.h"

namespace pelmora {

namespace {

// Empty (no choice made) and the to-be-created entry both count as no table in the target.
bool IsExistingTarget(const std::string& name) { return !name.empty() && name != kToBeCreated; }

// The name a source table is looked up by: without a folder part and without its last extension.
std::string LookupName(const std::string& source) {
  // Example: 'data/orders.backup.csv' loses 'data/' and then '.csv', which leaves 'orders.backup';
  // a name such as '.hidden' becomes empty.
  std::string name = source;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

// Linear search that ignores case and returns the first match's index, or -1. If two names differ
// only in case, the earlier one wins.
int FindNoCase(const QStringList& list, const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int i = 0; i < list.size(); ++i)
    if (list[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

// grdTables is the name TItemMapDlg gives its grid; the buttons are found by name in the same
// owner.
void TItemMapUIPackage::Bind(QWidget* owner) {
  grdTables = FindRequired<QTableWidget>(owner, "grdTables", "TNextGrid");
  btnSelectAll = FindRequired<QAbstractButton>(owner, "btnSelectAll", "TButton");
  btnSelectNone = FindRequired<QAbstractButton>(owner, "btnSelectNone", "TButton");
}

// ---------------------------------------------------------------------------------------------
// Source column

TTableItemMapSourceColumnView::TTableItemMapSourceColumnView(TItemMapUIPackage& package)
    : TItemMapSourceColumnView(package) {
  // Because this call is made from the constructor, it runs this class's InitColumns; a virtual
  // call made during construction does not reach overrides in further-derived classes.
  InitColumns();
}

void TTableItemMapSourceColumnView::InitColumns() {
  QTableWidget* grid = p_.grdTables;
  // Rows are addressed by index (the fields controller passes a row to SelectItem), so letting the
  // user sort would separate rows from their items.
  grid->setSortingEnabled(false);
  if (QTableWidgetItem* header = grid->horizontalHeaderItem(imcSource))
    header->setToolTip("Double-click a source table to see its rows");
  // A double-click on a source cell opens the table's rows, with the name qualified by the source
  // dictionary's helper using an empty first part.
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [this](int row, int column) {
    if (column != imcSource) return;
    TDBObjectFactory* source = SourceSide();
    const std::string name = GetSourceName(row);
    if (!source || name.empty()) return;
    Guarded([&] {
      ViewData(*source, "select * from " + source->GetDictionary()->GetHelper().QualifiedName("", name), p_.grdTables->window());
    });
  });
  // Include and the select buttons are hidden on this page, yet code still sets the checks, and
  // CheckInput and GetCheckedSourceItems read them.
  grid->setColumnHidden(imcInclude, true);
  p_.btnSelectAll->setVisible(false);
  p_.btnSelectNone->setVisible(false);
}

void TTableItemMapSourceColumnView::FillSourceItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTables;
  // Clearing to zero first removes every previous row, so nothing from an earlier list survives
  // the resize.
  grid->setRowCount(0);
  SetGridRowCount(grid, static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    SetCellChecked(grid, r, imcInclude, true);
    SetCellText(grid, r, imcSource, names[r]);
    // Every Fields cell gets the details icon and the tooltip that invite the click the fields
    // column view handles.
    QTableWidgetItem* fields = grid->item(r, imcFields);
    fields->setIcon(grid->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    fields->setToolTip("Map Fields");
  }
}

void TTableItemMapSourceColumnView::CheckSourceItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTables;
  // An empty grid means nothing is listed yet, so the names become the rows instead of being
  // matched against them.
  if (grid->rowCount() == 0) {
    FillSourceItems(names);
    return;
  }
  const QStringList list = ToQStringList(names);
  // Otherwise the rows stay as they are. Each row is checked only if its source name appears in
  // names, ignoring case, and names with no row are dropped.
  for (int r = 0; r < grid->rowCount(); ++r) SetCellChecked(grid, r, imcInclude, FindNoCase(list, GetSourceName(r)) >= 0);
}

std::vector<std::string> TTableItemMapSourceColumnView::GetCheckedSourceItems() const {
  std::vector<std::string> names;
  for (int r = 0; r < p_.grdTables->rowCount(); ++r)
    if (CellChecked(p_.grdTables, r, imcInclude)) names.push_back(GetSourceName(r));
  return names;
}

std::string TTableItemMapSourceColumnView::GetSourceName(int row) const { return CellText(p_.grdTables, row, imcSource); }

// Passes only when at least one row is checked.
bool TTableItemMapSourceColumnView::CheckInput() {
  if (GetCheckedSourceItems().empty()) {
    ShowMessage(p_.grdTables->window(), "please select items");
    p_.grdTables->setFocus();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Target column

TTableItemMapDestColumnView::TTableItemMapDestColumnView(TItemMapUIPackage& package)
    : TItemMapDestColumnView(package) {
  // With no target side, creator_ stays null and AutoMap matches names only as they stand.
  if (TDBObjectFactory* target = TargetSide()) creator_ = TDBObjectFactory::CreateTableCreator<TTableCreator>(target->GetDBType());
  InitColumns();
}

TTableItemMapDestColumnView::~TTableItemMapDestColumnView() = default;

void TTableItemMapDestColumnView::InitColumns() {
  QTableWidget* grid = p_.grdTables;
  if (QTableWidgetItem* header = grid->horizontalHeaderItem(imcRows))
    header->setToolTip("Double-click to see the target table's rows");
  // A double-click in Rows views the target table's current rows. It works only for a real target
  // and uses the dictionary's select statement for its current schema.
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [this](int row, int column) {
    if (column != imcRows) return;
    TDBObjectFactory* target = TargetSide();
    const std::string name = GetTargetName(row);
    if (!target || !IsExistingTarget(name)) return;
    TDBDictionary* dictionary = target->GetDictionary();
    Guarded([&] { ViewData(*target, dictionary->GetSelectSql(dictionary->GetCurrentSchema(), name), p_.grdTables->window()); });
  });
  // With no target dictionary the list stays empty, so every row falls to the to-be-created entry.
  std::vector<std::string> tables;
  if (TDBDictionary* dictionary = DictionaryOf(TargetSide())) {
    // The busy cursor lasts only while the table list is fetched, because its scope ends there.
    TBusyCursor busy;
    tables = dictionary->GetTables(dictionary->GetCurrentSchema());
  }
  SetTargetList(tables);
  AutoMap();
}

void TTableItemMapDestColumnView::SetTargetList(const std::vector<std::string>& names) {
  QStringList list = ToQStringList(names);
  // The to-be-created entry always goes last; SetTargetName depends on that when it inserts new
  // names in front of it.
  list << kToBeCreated;
  SetColumnItems(p_.grdTables, imcTarget, list);
}

void TTableItemMapDestColumnView::AutoMap() {
  QTableWidget* grid = p_.grdTables;
  const QStringList list = ColumnItems(grid, imcTarget);
  // Nothing is done when there are no rows or no choices. Otherwise every row is re-checked and
  // its target overwritten, so manual choices are lost whenever this runs.
  if (grid->rowCount() == 0 || list.isEmpty()) return;
  QStringList tables = list;
  tables.removeAll(kToBeCreated);
  for (int r = 0; r < grid->rowCount(); ++r) {
    // Example: source 'in/Customer.csv' is looked up as 'Customer' and matches 'CUSTOMER'
    // regardless of case. If nothing matches, the target's normalized form of the name is tried.
    const std::string name = LookupName(CellText(grid, r, imcSource));
    int found = FindNoCase(tables, name);
    if (found < 0 && creator_) found = FindNoCase(tables, creator_->NormalizeTableName(name));
    SetCellChecked(grid, r, imcInclude, true);
    // The matched table's own spelling from the list is used, not the source's.
    SetCellText(grid, r, imcTarget, found >= 0 ? tables[found].toStdString() : std::string(kToBeCreated));
  }
}

std::string TTableItemMapDestColumnView::GetTargetName(int row) const {
  QComboBox* combo = CellCombo(p_.grdTables, row, imcTarget);
  return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

void TTableItemMapDestColumnView::SetTargetName(int row, const std::string& name) {
  // A name not yet listed is added to the column's choices so that the combo can select it.
  QStringList list = ColumnItems(p_.grdTables, imcTarget);
  if (!list.contains(QString::fromStdString(name))) {
    // Existing tables stay before "To Be Created".
    list.insert(std::max<qsizetype>(0, list.size() - 1), QString::fromStdString(name));
    SetColumnItems(p_.grdTables, imcTarget, list);
  }
  QComboBox* combo = CellCombo(p_.grdTables, row, imcTarget);
  // Exact, case-sensitive matching finds the name just added even when a table differing only in
  // case exists.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Restores saved rows by source name, ignoring case. Grid rows with no saved item are unchecked
// and keep their current target.
void TTableItemMapDestColumnView::LoadItems(const std::vector<TItemMapItem>& items) {
  QTableWidget* grid = p_.grdTables;
  QStringList tables = ColumnItems(grid, imcTarget);
  tables.removeAll(kToBeCreated);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const std::string source = CellText(grid, r, imcSource);
    auto it = std::find_if(items.begin(), items.end(), [&](const TItemMapItem& item) { return SameText(item.SourceItem, source); });
    if (it == items.end()) {
      SetCellChecked(grid, r, imcInclude, false);
      continue;
    }
    SetCellChecked(grid, r, imcInclude, it->Selected);
    std::string target = it->DestItem;
    // A table created since the session was saved is used as it is now.
    if (target == kToBeCreated && FindNoCase(tables, source) >= 0) target = tables[FindNoCase(tables, source)].toStdString();
    // This membership test is case-sensitive, unlike the lookup above. A saved table that no
    // longer exists falls back to to-be-created.
    if (target != kToBeCreated && !tables.contains(QString::fromStdString(target))) target = kToBeCreated;
    SetCellText(grid, r, imcTarget, target);
  }
}

void TTableItemMapDestColumnView::SaveItems(std::vector<TItemMapItem>& items) const {
  // items is rebuilt in grid order with one entry per row; unchecked rows are kept, with Selected
  // false.
  items.clear();
  for (int r = 0; r < p_.grdTables->rowCount(); ++r)
    items.push_back({CellChecked(p_.grdTables, r, imcInclude), CellText(p_.grdTables, r, imcSource), GetTargetName(r)});
}

// Each checked row needs a target, and the to-be-created entry counts as one. The first checked
// row with an empty choice is reported by its 1-based number and focused. At least one row must be
// checked.
bool TTableItemMapDestColumnView::CheckInput() {
  QTableWidget* grid = p_.grdTables;
  bool anyChecked = false;
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!CellChecked(grid, r, imcInclude)) continue;
    anyChecked = true;
    if (GetTargetName(r).empty()) {
      ShowMessage(grid->window(), "please config dest table #" + std::to_string(r + 1));
      FocusRow(grid, r);
      return false;
    }
  }
  if (!anyChecked) {
    ShowMessage(grid->window(), "please select tables");
    grid->setFocus();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Fields column

TItemMapFiledsConfigColumnView::TItemMapFiledsConfigColumnView(TItemMapUIPackage& package) : p_(package) {
  QTableWidget* grid = p_.grdTables;
  // Only Fields-column clicks go on, and only for rows that already point at a real table instead
  // of the to-be-created entry.
  QObject::connect(grid, &QTableWidget::cellClicked, grid, [this](int row, int column) {
    if (column != imcFields) return;
    QComboBox* target = CellCombo(p_.grdTables, row, imcTarget);
    if (target->currentText().toStdString() == kToBeCreated) {
      ShowMessage(p_.grdTables->window(), "You need choice a destination item before config fields.");
      return;
    }
    if (OnConfigFields) Guarded([&] { OnConfigFields(row); });
  });
}

// One Map Fields dialog and its UI package are created here and reused for every row; Bind
// attaches the package to the dialog's widgets.
TFieldsMapper::TFieldsMapper()
    : dialog_(std::make_unique<TMapFieldsDlg>()), package_(std::make_unique<TFieldMapUIPackage>()) {
  package_->Bind(dialog_.get());
}

TFieldsMapper::~TFieldsMapper() = default;

// Must run before AutoMapItem, Execute or GetMapString, because each of them dereferences
// controller_.
void TFieldsMapper::SetController(TTableFieldMapController* controller) {
  controller_ = controller;
  controller_->BindUIPackage(package_.get());
}

// Only stores the pointers. The controller receives them at the next AutoMapItem or Execute.
void TFieldsMapper::SetOptions(TSourceOptions* source, TSessionDestOptions* dest) {
  source_ = source;
  dest_ = dest;
}

// Hands the current pair to the controller and then fires its DestChanged; the result is read back
// through GetMapString.
void TFieldsMapper::AutoMapItem() {
  controller_->SetSourceOptions(source_);
  controller_->SetDestOptions(dest_);
  controller_->DestChanged();
}

// A non-empty stored map is restored into the controller, and an empty one falls back to
// AutoMapItem. The dialog runs application-modal, and true means the user accepted it.
bool TFieldsMapper::Execute(const std::string& sourceName, const std::string& storedMap) {
  sourceName_ = sourceName;
  if (!storedMap.empty()) {
    controller_->SetSourceOptions(source_);
    controller_->SetDestOptions(dest_);
    controller_->SetFieldMapString(storedMap);
  } else {
    AutoMapItem();
  }
  dialog_->setWindowTitle(QString::fromStdString("Map Fields - " + sourceName));
  dialog_->setWindowModality(Qt::ApplicationModal);
  return dialog_->exec() == QDialog::Accepted;
}

std::string TFieldsMapper::GetMapString() const { return controller_->GetFieldMapString(); }

// ---------------------------------------------------------------------------------------------
// Controllers

void TTableItemMapSourceColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapSourceColumnController::SetOptions(model);
  // map_ is kept so that later calls can reach the saved items and the source set.
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
}

void TTableItemMapSourceColumnController::CreateView() {
  View = std::make_unique<TTableItemMapSourceColumnView>(
      CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage"));
}

// Only selected saved items are passed, so just those rows get checked; on an empty grid they
// become the rows.
void TTableItemMapSourceColumnController::LoadOptions() {
  if (!View || !map_) return;
  std::vector<std::string> selected;
  for (const TItemMapItem& item : map_->Items)
    if (item.Selected) selected.push_back(item.SourceItem);
  SourceView().CheckSourceItems(selected);
}

void TTableItemMapSourceColumnController::SaveOptions() {
  // Writes the checked source names to the source column options, when the model has them.
  if (View && map_ && map_->SourceColumnOptions()) map_->SourceColumnOptions()->SetSourceItems(SourceView().GetCheckedSourceItems());
}

void TTableItemMapSourceColumnController::FillFromSourceSet() {
  if (!View || !map_) return;
  // A source set of any other type empties the grid.
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(map_->GetSourceSet());
  SourceView().FillSourceItems(set ? set->GetItems() : std::vector<std::string>());
}

void TTableItemMapDestColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapDestColumnController::SetOptions(model);
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
}

void TTableItemMapDestColumnController::CreateView() {
  View = std::make_unique<TTableItemMapDestColumnView>(
      CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage"));
}

void TTableItemMapDestColumnController::LoadOptions() {
  // Restores targets and checks from the saved items, matched to rows by source name.
  if (View && map_) DestView().LoadItems(map_->Items);
}

void TTableItemMapDestColumnController::SaveOptions() {
  // Overwrites the saved items with the grid's current state.
  if (View && map_) DestView().SaveItems(map_->Items);
}

void TTableItemMapDestColumnController::SourceChanged() {
  // New source rows get targets picked automatically.
  if (View) DestView().AutoMap();
}

// The target list is refreshed only when the destination set offers schema contain options. The
// automatic map runs either way, against whatever list the combos already hold.
void TTableItemMapDestColumnController::DestChanged() {
  if (!View || !map_) return;
  auto* set = dynamic_cast<TNItemDestSetOptions*>(map_->GetDestSet());
  auto* contain = set ? dynamic_cast<TSchemaContainOptions*>(set->ContainOptions()) : nullptr;
  if (contain) DestView().SetTargetList(contain->Tables());
  DestView().AutoMap();
}

// After a run, each checked row still set to to-be-created takes the name of the table created for
// its source, if one was recorded. SetTargetName adds that name to the choices, and rows with an
// existing target are left alone.
void TTableItemMapDestColumnController::ConvertFinished() {
  if (!View || !map_) return;
  auto* columns = dynamic_cast<TTableItemMapDestColumnOptions*>(map_->DestColumnOptions());
  if (!columns) return;
  QTableWidget* grid = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage").grdTables;
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!CellChecked(grid, r, imcInclude) || DestView().GetTargetName(r) != kToBeCreated) continue;
    const std::string created = columns->GetCreatedDestItem(CellText(grid, r, imcSource));
    if (!created.empty()) DestView().SetTargetName(r, created);
  }
}

TTableItemMapFiledsConfigColumnController::TTableItemMapFiledsConfigColumnController()
    : fieldMap_(std::make_unique<TTableFieldMapController>()), mapper_(std::make_unique<TFieldsMapper>()) {
  // The mapper needs this controller before any row can be mapped; fieldMap_ is built first
  // because it is declared first.
  mapper_->SetController(fieldMap_.get());
}

TTableItemMapFiledsConfigColumnController::~TTableItemMapFiledsConfigColumnController() = default;

void TTableItemMapFiledsConfigColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapFiledsConfigColumnController::SetOptions(model);
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
  // destColumns_ is null when the model's target column options have another type; the methods
  // below then store, load and check nothing.
  destColumns_ = dynamic_cast<TTableItemMapDestColumnOptions*>(map_->DestColumnOptions());
}

QTableWidget* TTableItemMapFiledsConfigColumnController::Grid() const {
  return CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage").grdTables;
}

std::string TTableItemMapFiledsConfigColumnController::SourceName(int row) const { return CellText(Grid(), row, imcSource); }

std::string TTableItemMapFiledsConfigColumnController::TargetName(int row) const {
  QComboBox* combo = CellCombo(Grid(), row, imcTarget);
  return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

bool TTableItemMapFiledsConfigColumnController::HasExistingTarget(int row) const { return IsExistingTarget(TargetName(row)); }

TSourceOptions* TTableItemMapFiledsConfigColumnController::CurrentSource() const {
  return map_ && map_->GetSourceSet() ? map_->GetSourceSet()->GetSourceOptions() : nullptr;
}

TSessionDestOptions* TTableItemMapFiledsConfigColumnController::CurrentDest() const {
  return map_ && map_->GetDestSet() ? map_->GetDestSet()->GetDestOptions() : nullptr;
}

void TTableItemMapFiledsConfigColumnController::SelectPair(int row) {
  TBusyCursor busy;  // columns and sample rows of both tables are read
  // The source set is pointed at the grid row by index, and the destination set at the chosen
  // target name.
  map_->GetSourceSet()->SelectItem(row);
  if (auto* set = dynamic_cast<TDestSetOptions*>(map_->GetDestSet())) set->ConfigItem(TargetName(row), TargetName(row));
  mapper_->SetOptions(CurrentSource(), CurrentDest());
}

void TTableItemMapFiledsConfigColumnController::StoreRow(int row) {
  // The map is stored only for a real target, keyed by the row's source name.
  if (destColumns_ && HasExistingTarget(row)) destColumns_->FieldsMaps.SetValue(SourceName(row), mapper_->GetMapString());
}

void TTableItemMapFiledsConfigColumnController::AutoConfigRow(int row) {
  // Rows on to-be-created or with no choice are skipped, because there are no target columns to
  // map.
  if (!HasExistingTarget(row)) return;
  SelectPair(row);
  mapper_->AutoMapItem();
  StoreRow(row);
}

void TTableItemMapFiledsConfigColumnController::ConfigFields(int row) {
  // Rejects a missing model, a row outside the grid or a row without a real target.
  if (!map_ || row < 0 || row >= Grid()->rowCount() || !HasExistingTarget(row)) return;
  SelectPair(row);
  const std::string source = SourceName(row);
  const std::string stored = destColumns_ ? destColumns_->FieldsMaps.Value(source) : std::string();
  // Only an accepted dialog replaces the stored map.
  if (mapper_->Execute(source, stored)) StoreRow(row);
}

void TTableItemMapFiledsConfigColumnController::CreateView() {
  auto& package = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage");
  auto view = std::make_unique<TItemMapFiledsConfigColumnView>(package);
  view->OnConfigFields = [this](int row) { ConfigFields(row); };
  View = std::move(view);
  // Fills in automatic maps right away for rows that already have targets.
  ItemsChanged();
}

void TTableItemMapFiledsConfigColumnController::ItemsChanged() {
  // Every row with an existing target is re-mapped, and its stored map is replaced by the
  // automatic one.
  if (!View || !map_ || !map_->GetSourceSet()) return;
  for (int r = 0; r < Grid()->rowCount(); ++r) AutoConfigRow(r);
}

void TTableItemMapFiledsConfigColumnController::LoadOptions() {
  if (!View || !map_ || !destColumns_) return;
  for (int r = 0; r < Grid()->rowCount(); ++r)
    if (HasExistingTarget(r) && destColumns_->FieldsMaps.IndexOfName(SourceName(r)) < 0) AutoConfigRow(r);
}

bool TTableItemMapFiledsConfigColumnController::CheckOptions() {
  if (!View || !destColumns_) return true;
  QTableWidget* grid = Grid();
  for (int r = 0; r < grid->rowCount(); ++r) {
    // Unchecked rows and rows still on to-be-created need no field map.
    if (!CellChecked(grid, r, imcInclude) || TargetName(r) == kToBeCreated) continue;
    const std::string source = SourceName(r);
    const std::string n = std::to_string(r + 1);
    if (destColumns_->FieldsMaps.IndexOfName(source) < 0) {
      ShowMessage(grid->window(), "please config table #" + n + " " + source + " fields");
      FocusRow(grid, r);
      return false;
    }
    // Each entry has an include flag, a source column and a target column, separated by ';'.
    // Entries are separated by '|'.
    const std::vector<std::string> entries = SplitString(destColumns_->FieldsMaps.Value(source), "|");
    for (size_t k = 0; k < entries.size(); ++k) {
      const std::vector<std::string> values = SplitString(entries[k], ";");
      bool include = false;
      if (values.empty() || !TryReadComposedBool(values[0], include) || !include) continue;
      const std::string sourceColumn = values.size() > 1 ? values[1] : std::string();
      const std::string targetColumn = values.size() > 2 ? values[2] : std::string();
      if (sourceColumn.empty() || targetColumn.empty()) {
        ShowMessage(grid->window(), "please config table #" + n + " " + source + " field #" + std::to_string(k + 1) + " " +
                                        sourceColumn);
        FocusRow(grid, r);
        return false;
      }
    }
  }
  return true;
}

void TNToNItemMapController::InitCreated(TFactoryCreateArgs& args) {
  TItemMapController::InitCreated(args);
  TConvertSessionObjectFactory& factory = WizardObjectFactory();
  // With no type options, both sides default to 'TableSet'.
  const std::string sourceType = args.ConvertTypeOptions ? args.ConvertTypeOptions->SourceType : "TableSet";
  const std::string destType = args.ConvertTypeOptions ? args.ConvertTypeOptions->DestType : "TableSet";
  source_ = TakeAs<TTableItemMapSourceColumnController>(factory.NewItemMapSourceColumnController(sourceType),
                                                        "TItemMapSourceColumnController");
  // The target and fields controllers are both chosen by the destination type.
  dest_ = TakeAs<TTableItemMapDestColumnController>(factory.NewItemMapDestColumnController(destType),
                                                    "TItemMapDestColumnController");
  fields_ = TakeAs<TItemMapFiledsConfigColumnController>(factory.NewItemMapFiledsConfigColumnController(destType),
                                                         "TItemMapFiledsConfigColumnController");
  // This order (source, target, fields) is the order SetOptions and InitUI visit the children in.
  SubControllers = {source_.get(), dest_.get(), fields_.get()};
}

void TNToNItemMapController::SetOptions(TDataConvertModel* model) {
  TItemMapController::SetOptions(model);
  CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
  // Every child gets the same model.
  for (TDataConvertController* child : SubControllers) child->SetOptions(model);
}

void TNToNItemMapController::InitUI() {
  auto& package = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage");
  // All three children share one package, and the column config records which grid columns hold
  // source, result, rows and target.
  for (TDataConvertController* child : SubControllers) child->BindUIPackage(&package);
  package.ColumnConfig.SourceItemColumn = imcSource;
  package.ColumnConfig.ResultColumn = imcResult;
  package.ColumnConfig.RowsColumn = imcRows;
  package.ColumnConfig.TargetItemColumn = imcTarget;
}

void TNToNItemMapController::SourceChanged() {
  // Order matters: rows are rebuilt first, the target column then maps those rows, and the fields
  // column maps using the targets just chosen.
  source_->FillFromSourceSet();
  dest_->SourceChanged();
  fields_->ItemsChanged();
}

void TNToNItemMapController::DestChanged() {
  // The target list and choices are refreshed before field maps are rebuilt against them.
  dest_->DestChanged();
  fields_->ItemsChanged();
}

// Only the target column reacts to a finished run.
void TNToNItemMapController::ConvertFinished() { dest_->ConvertFinished(); }

TTableItemMapFiledsConfigColumnController* TNToNItemMapController::FieldsConfig() const {
  // Returns null when the factory supplied a fields controller of another type.
  return dynamic_cast<TTableItemMapFiledsConfigColumnController*>(fields_.get());
}

}  // namespace pelmora
