/*
 * Builds the table-map page: a six-column grid (Include, Source Item, Destination Item, Fields,
 * Result, Rows) fills the work panel, with the select buttons below it.
 */
#include "ui/wizard/item_map_dlg.h"

#include <QHBoxLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg("ItemMapDlg", parent) {
  auto* layout = new QVBoxLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  QTableWidget* grid = NewGrid(pnlWork, "grdTables",
                               {{"clmInclude", "Include", "check"},
                                {"clmSourceTable", "Source Item", "button"},
                                {"clmDestTable", "Destination Item", "list"},
                                {"clmFields", "Fields", "image"},
                                {"clmResult", "Result", "text"},
                                {"clmRows", "Rows", "button"}});
  // Fixed widths go to the first three columns only; Fields gets none here.
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(1, 150);
  grid->setColumnWidth(2, 150);
  // Result and Rows, positions 4 and 5 in the list above, start hidden.
  grid->setColumnHidden(4, true);
  grid->setColumnHidden(5, true);
  // Stretch factor 1 gives the grid all spare height above the button row.
  layout->addWidget(grid, 1);
  layout->addLayout(SelectButtons(pnlWork));
}

}  // namespace pelmora
