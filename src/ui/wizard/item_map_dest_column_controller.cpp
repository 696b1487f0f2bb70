/*
 * Fills and reads the table-map grid, which pairs each source table with a table of the target
 * database or with the kToBeCreated entry. On construction the view loads the target side's tables
 * into the target column and matches them to the source names. The controller moves rows to and
 * from the session's item map options and refreshes the target list when the destination changes.
 * After a conversion it replaces each included to-be-created target with the table that was
 * actually created. The controller's options calls do nothing until SetOptions has set map_.
 */
#include "ui/wizard/item_map_dest_column_controller.h"

#include <QAbstractButton>
#include <QComboBox>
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
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/item_map_ui_package.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

namespace {

// The name a source table is looked up by: without a folder part and without its last extension.
std::string LookupName(const std::string& source) {
  // Both separators are handled and only the last extension is removed, so "C:\in\items.txt" gives
  // "items" and "data/orders.v1.csv" gives "orders.v1".
  std::string name = source;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

}  // namespace

TTableItemMapDestColumnView::TTableItemMapDestColumnView(TItemMapUIPackage& package)
    : TItemMapDestColumnView(package) {
  // Without a target side, creator_ stays null and AutoMap matches by the plain name only.
  if (TDBObjectFactory* target = TargetSide()) creator_ = TDBObjectFactory::CreateTableCreator<TTableCreator>(target->GetDBType());
  InitColumns();
}

TTableItemMapDestColumnView::~TTableItemMapDestColumnView() = default;

void TTableItemMapDestColumnView::InitColumns() {
  QTableWidget* grid = p_.grdTables;
  if (QTableWidgetItem* header = grid->horizontalHeaderItem(imcRows))
    header->setToolTip("Double-click to see the target table's rows");
  // Double-clicking the rows column opens the target table's data, but only when IsExistingTarget
  // accepts the row's target name.
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [this](int row, int column) {
    if (column != imcRows) return;
    TDBObjectFactory* target = TargetSide();
    const std::string name = GetTargetName(row);
    if (!target || !IsExistingTarget(name)) return;
    TDBDictionary* dictionary = target->GetDictionary();
    Guarded([&] { ViewData(*target, dictionary->GetSelectSql(dictionary->GetCurrentSchema(), name), p_.grdTables->window()); });
  });
  // Without a target dictionary the list holds only kToBeCreated.
  std::vector<std::string> tables;
  if (TDBDictionary* dictionary = DictionaryOf(TargetSide())) {
    TBusyCursor busy;
    tables = dictionary->GetTables(dictionary->GetCurrentSchema());
  }
  SetTargetList(tables);
  // AutoMap runs after SetTargetList because it matches against the column's items.
  AutoMap();
}

void TTableItemMapDestColumnView::SetTargetList(const std::vector<std::string>& names) {
  QStringList list = ToQStringList(names);
  list << kToBeCreated;
  SetColumnItems(p_.grdTables, imcTarget, list);
}

void TTableItemMapDestColumnView::AutoMap() {
  QTableWidget* grid = p_.grdTables;
  const QStringList list = ColumnItems(grid, imcTarget);
  // Returns early when there are no rows or the target column has no items.
  if (grid->rowCount() == 0 || list.isEmpty()) return;
  QStringList tables = list;
  // The to-be-created entry is removed, so an index found in tables always names a real table.
  tables.removeAll(kToBeCreated);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const std::string name = LookupName(CellText(grid, r, imcSource));
    int found = FindNoCase(tables, name);
    // When the plain name matches no table, the name as normalized by the target's table creator
    // is tried next.
    if (found < 0 && creator_) found = FindNoCase(tables, creator_->NormalizeTableName(name));
    // Every row is included, and an unmatched row gets kToBeCreated, which overwrites any earlier
    // choice.
    SetCellChecked(grid, r, imcInclude, true);
    SetCellText(grid, r, imcTarget, found >= 0 ? tables[found].toStdString() : std::string(kToBeCreated));
  }
}

std::string TTableItemMapDestColumnView::GetTargetName(int row) const {
  QComboBox* combo = CellCombo(p_.grdTables, row, imcTarget);
  // A list cell with no selection reads as empty, and CheckInput reports that.
  return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

void TTableItemMapDestColumnView::SetTargetName(int row, const std::string& name) {
  QStringList list = ColumnItems(p_.grdTables, imcTarget);
  if (!list.contains(QString::fromStdString(name))) {
    // Existing tables stay before "To Be Created".
    list.insert(std::max<qsizetype>(0, list.size() - 1), QString::fromStdString(name));
    SetColumnItems(p_.grdTables, imcTarget, list);
  }
  QComboBox* combo = CellCombo(p_.grdTables, row, imcTarget);
  // contains() above is case-sensitive, so the exact-case lookup always finds the name just added.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TTableItemMapDestColumnView::LoadItems(const std::vector<TItemMapItem>& items) {
  QTableWidget* grid = p_.grdTables;
  QStringList tables = ColumnItems(grid, imcTarget);
  tables.removeAll(kToBeCreated);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const std::string source = CellText(grid, r, imcSource);
    // Grid rows are matched to saved items by SameText on the source name. A row with no saved
    // item is excluded.
    auto it = std::find_if(items.begin(), items.end(), [&](const TItemMapItem& item) { return SameText(item.SourceItem, source); });
    if (it == items.end()) {
      SetCellChecked(grid, r, imcInclude, false);
      continue;
    }
    SetCellChecked(grid, r, imcInclude, it->Selected);
    std::string target = it->DestItem;
    // A table created since the session was saved is used as it is now.
    if (target == kToBeCreated && FindNoCase(tables, source) >= 0) target = tables[FindNoCase(tables, source)].toStdString();
    // A saved target that is no longer in the list, compared with case, falls back to
    // kToBeCreated.
    if (target != kToBeCreated && !tables.contains(QString::fromStdString(target))) target = kToBeCreated;
    SetCellText(grid, r, imcTarget, target);
  }
}

void TTableItemMapDestColumnView::SaveItems(std::vector<TItemMapItem>& items) const {
  items.clear();
  // Each row is saved as its include flag, its source name and its target, and a target with no
  // selection is saved as an empty string.
  for (int r = 0; r < p_.grdTables->rowCount(); ++r)
    items.push_back({CellChecked(p_.grdTables, r, imcInclude), CellText(p_.grdTables, r, imcSource), GetTargetName(r)});
}

bool TTableItemMapDestColumnView::CheckInput() {
  QTableWidget* grid = p_.grdTables;
  bool anyChecked = false;
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!CellChecked(grid, r, imcInclude)) continue;
    anyChecked = true;
    // Only included rows need a target. The message counts rows from 1, so row index 0 reads "#1".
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

void TTableItemMapDestColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapDestColumnController::SetOptions(model);
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
}

void TTableItemMapDestColumnController::CreateView() {
  View = std::make_unique<TTableItemMapDestColumnView>(
      CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage"));
}

void TTableItemMapDestColumnController::LoadOptions() {
  if (View && map_) DestView().LoadItems(map_->Items);
}

void TTableItemMapDestColumnController::SaveOptions() {
  if (View && map_) DestView().SaveItems(map_->Items);
}

void TTableItemMapDestColumnController::SourceChanged() {
  if (View) DestView().AutoMap();
}

void TTableItemMapDestColumnController::DestChanged() {
  if (!View || !map_) return;
  // The target list is refreshed only when the destination set exposes schema contain options.
  // AutoMap runs in either case.
  auto* set = dynamic_cast<TNItemDestSetOptions*>(map_->GetDestSet());
  auto* contain = set ? dynamic_cast<TSchemaContainOptions*>(set->ContainOptions()) : nullptr;
  if (contain) DestView().SetTargetList(contain->Tables());
  DestView().AutoMap();
}

void TTableItemMapDestColumnController::ConvertFinished() {
  if (!View || !map_) return;
  auto* columns = dynamic_cast<TTableItemMapDestColumnOptions*>(map_->DestColumnOptions());
  if (!columns) return;
  QTableWidget* grid = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage").grdTables;
  for (int r = 0; r < grid->rowCount(); ++r) {
    // Only included rows still set to kToBeCreated are updated. A source with no recorded created
    // table keeps that entry.
    if (!CellChecked(grid, r, imcInclude) || DestView().GetTargetName(r) != kToBeCreated) continue;
    const std::string created = columns->GetCreatedDestItem(CellText(grid, r, imcSource));
    // SetTargetName adds the new table to the column's list, before kToBeCreated, when it is not
    // there yet.
    if (!created.empty()) DestView().SetTargetName(r, created);
  }
}

}  // namespace pelmora
