/*
 * Runs the include grid of a many-table source. The package finds the grid under either of two
 * names, along with the two select buttons. The view fills, checks and reads the grid rows, and
 * the controller moves the selection between the view and the options. In every row, column 0
 * holds the check box and column 1 the item name. FillItems checks each new row, and LoadOptions
 * then checks exactly the saved names, so it takes effect only after the fill.
 */
#include "ui/wizard/source_items_controller.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "platform/strings.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/message_box.h"
#include "ui/wizard/grid_cells.h"

namespace pelmora {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void TSourceItemsUIPackage::Bind(QWidget* owner) {
  grdTableList = FindOptional<QTableWidget>(owner, "grdTableList", "TNextGrid");
  // Falls back to the second name; if neither exists, the grid stays null and each view method
  // below does nothing.
  if (!grdTableList) grdTableList = FindOptional<QTableWidget>(owner, "grdCollectionList", "TNextGrid");
  btnSelectAll = FindRequired<QAbstractButton>(owner, "btnSelectAll", "TButton");
  btnSelectNone = FindRequired<QAbstractButton>(owner, "btnSelectNone", "TButton");
}

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage& package) : p_(package) {
  // The buttons are looked up as required, so only the grid gets a null check.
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
  // Clearing to zero first drops the old rows and their check states before the new count is set.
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
  // Matching is exact on the name text; a row whose name is not in the list is unchecked, and
  // duplicate names in the list change nothing.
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
  // Leaving with nothing checked is refused; a missing grid also yields an empty list, so it is
  // refused too.
  if (GetCheckedItems().empty()) {
    ShowMessage(p_.btnSelectAll->window(), "Please select items.");
    if (p_.grdTableList) p_.grdTableList->setFocus();
    return false;
  }
  return true;
}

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
  // The view's events are suppressed for this call while the check states are set.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  ItemsView().CheckItems(ItemsOptions->SelectedItems);
}

void TSourceItemsController::SaveOptions() {
  if (View && ItemsOptions) ItemsOptions->SelectedItems = ItemsView().GetCheckedItems();
}

void TSourceItemsController::FillItems(const std::vector<std::string>& names) {
  if (View) ItemsView().FillItems(names);
}

}  // namespace pelmora
