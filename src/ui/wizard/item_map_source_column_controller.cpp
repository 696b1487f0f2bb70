/*
 * The source column of the table map. The view fills the shared grid with one row per source table
 * name, ticks each row whose name the options mark selected, and reads the ticked names back. The
 * controller ties the view to the item map options: FillFromSourceSet rebuilds the rows from the
 * source set, LoadOptions ticks them from the options' Items, and SaveOptions writes the ticked
 * names into the source column options. SetOptions and CreateView must run first; until then the
 * other three calls return without doing anything.
 */
#include "ui/wizard/item_map_source_column_controller.h"

#include <QAbstractButton>
#include <QStyle>
#include <QTableWidget>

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
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/item_map_ui_package.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

TTableItemMapSourceColumnView::TTableItemMapSourceColumnView(TItemMapUIPackage& package)
    : TItemMapSourceColumnView(package) {
  // Calling InitColumns here runs this class's own version, so the grid is set up as soon as the
  // controller creates the view.
  InitColumns();
}

void TTableItemMapSourceColumnView::InitColumns() {
  QTableWidget* grid = p_.grdTables;
  grid->setSortingEnabled(false);
  if (QTableWidgetItem* header = grid->horizontalHeaderItem(imcSource))
    header->setToolTip("Double-click a source table to see its rows");
  // A double-click on a Source cell opens that table's rows from the source database. Nothing
  // happens when the source side is not connected or the cell is empty.
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [this](int row, int column) {
    if (column != imcSource) return;
    TDBObjectFactory* source = SourceSide();
    const std::string name = GetSourceName(row);
    if (!source || name.empty()) return;
    Guarded([&] {
      // The query is "select * from " followed by the name the source dictionary's helper
      // qualifies, with an empty first argument, and it runs inside Guarded.
      ViewData(*source, "select * from " + source->GetDictionary()->GetHelper().QualifiedName("", name), p_.grdTables->window());
    });
  });
  // The Include column and the Select All/None buttons are hidden, so the user cannot untick rows
  // here; ticks come only from FillSourceItems and CheckSourceItems.
  grid->setColumnHidden(imcInclude, true);
  p_.btnSelectAll->setVisible(false);
  p_.btnSelectNone->setVisible(false);
}

void TTableItemMapSourceColumnView::FillSourceItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTables;
  // Resetting the grid to zero rows first drops the old rows before the new count is set.
  grid->setRowCount(0);
  SetGridRowCount(grid, static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    // Every new row starts ticked.
    SetCellChecked(grid, r, imcInclude, true);
    SetCellText(grid, r, imcSource, names[r]);
    QTableWidgetItem* fields = grid->item(r, imcFields);
    fields->setIcon(grid->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    fields->setToolTip("Map Fields");
  }
}

void TTableItemMapSourceColumnView::CheckSourceItems(const std::vector<std::string>& names) {
  QTableWidget* grid = p_.grdTables;
  // On an empty grid, as on the first load, the names become the rows, all of them ticked: for
  // example, {"A","B"} gives two ticked rows.
  if (grid->rowCount() == 0) {
    FillSourceItems(names);
    return;
  }
  const QStringList list = ToQStringList(names);
  // Otherwise the rows stay and each is ticked only if its name is in the list, compared without
  // case. With rows "Orders" and "Items" and names {"orders"}, Orders is ticked and Items is
  // unticked.
  for (int r = 0; r < grid->rowCount(); ++r) SetCellChecked(grid, r, imcInclude, FindNoCase(list, GetSourceName(r)) >= 0);
}

std::vector<std::string> TTableItemMapSourceColumnView::GetCheckedSourceItems() const {
  std::vector<std::string> names;
  for (int r = 0; r < p_.grdTables->rowCount(); ++r)
    if (CellChecked(p_.grdTables, r, imcInclude)) names.push_back(GetSourceName(r));
  return names;
}

std::string TTableItemMapSourceColumnView::GetSourceName(int row) const { return CellText(p_.grdTables, row, imcSource); }

bool TTableItemMapSourceColumnView::CheckInput() {
  // At least one ticked row is needed; with none, a message is shown and focus moves to the grid.
  if (GetCheckedSourceItems().empty()) {
    ShowMessage(p_.grdTables->window(), "please select items");
    p_.grdTables->setFocus();
    return false;
  }
  return true;
}

void TTableItemMapSourceColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapSourceColumnController::SetOptions(model);
  // Kept as the item map options; LoadOptions, SaveOptions and FillFromSourceSet read Items,
  // SourceColumnOptions and GetSourceSet through it.
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
}

void TTableItemMapSourceColumnController::CreateView() {
  View = std::make_unique<TTableItemMapSourceColumnView>(
      CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage"));
}

void TTableItemMapSourceColumnController::LoadOptions() {
  // Before the view or the options exist, loading does nothing.
  if (!View || !map_) return;
  std::vector<std::string> selected;
  for (const TItemMapItem& item : map_->Items)
    if (item.Selected) selected.push_back(item.SourceItem);
  SourceView().CheckSourceItems(selected);
}

void TTableItemMapSourceColumnController::SaveOptions() {
  // Nothing is written when there are no source column options.
  if (View && map_ && map_->SourceColumnOptions()) map_->SourceColumnOptions()->SetSourceItems(SourceView().GetCheckedSourceItems());
}

void TTableItemMapSourceColumnController::FillFromSourceSet() {
  if (!View || !map_) return;
  // A source set of any other kind gives an empty list, which leaves the grid with no rows.
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(map_->GetSourceSet());
  SourceView().FillSourceItems(set ? set->GetItems() : std::vector<std::string>());
}

}  // namespace pelmora
