/*
 * Lays out the TableToTable source page on a three-column grid layout: the schema combo with Show
 * Views beside it, the table combo under both, then the data grid and the row limit label across
 * the full width.
 */
#include "ui/wizard/open_table_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTableWidget>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TOpenTableDlg::TOpenTableDlg(QWidget* parent) : TWizardDlg("OpenTableDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblSourceSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbSourceSchema", false);
  auto* views = new QCheckBox("Show Views", pnlWork);
  views->setObjectName("chkShowViews");
  auto* tableLabel = NewLabel(pnlWork, "lblSourceTable", "Table");
  auto* table = NewCombo(pnlWork, "cbbSourceTable", true);
  SetBuddy(schemaLabel, schema);
  SetBuddy(tableLabel, table);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  layout->addWidget(views, 0, 2);
  layout->addWidget(tableLabel, 1, 0);
  // The table combo spans columns 1 and 2, under both the schema combo and the Show Views box.
  layout->addWidget(table, 1, 1, 1, 2);
  QTableWidget* grid = NewDataGrid(pnlWork, "grdData");
  layout->addWidget(grid, 2, 0, 1, 3);
  layout->addWidget(MaxRowsLabel(pnlWork), 3, 0, 1, 3);
  // Column 1, the combos, takes the extra width, and row 2, the grid, takes the extra height.
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(2, 1);
  // The tab order runs schema, Show Views, table, then grid.
  setTabOrder(schema, views);
  setTabOrder(views, table);
  setTabOrder(table, grid);
}

}  // namespace pelmora
