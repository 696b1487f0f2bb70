/*
 * Builds the target page of the one-table kinds in the wizard's work panel. The page has schema
 * and table boxes, New Table and Refresh buttons beside the table box, a load-type row, and a
 * five-column grid that maps file columns to table fields, with select buttons below. The update
 * key label and box start hidden, and nothing in this constructor shows them again.
 */
#include "ui/wizard/set_table_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg("SetTableDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblDestSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbDestSchema", true);
  SetBuddy(schemaLabel, schema);
  auto* tableLabel = NewLabel(pnlWork, "lbl3", "Table");
  auto* table = NewCombo(pnlWork, "cbbDestTable", false);
  SetBuddy(tableLabel, table);
  auto* newTable = new QToolButton(pnlWork);
  newTable->setObjectName("btnNewTable");
  newTable->setToolTip("Create New Table");
  newTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  auto* refresh = new QToolButton(pnlWork);
  refresh->setObjectName("btnRefreshTables");
  refresh->setToolTip("Refresh Tables");
  refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  auto* loadLabel = NewLabel(pnlWork, "lbl1", "Load Type ");
  auto* load = NewCombo(pnlWork, "cbbLoadType", false);
  // Append, at index 0, is the starting load type; the four items keep this index order.
  load->addItems({"Append", "Replace", "Update", "Upsert"});
  load->setCurrentIndex(0);
  load->setMinimumWidth(120);
  SetBuddy(loadLabel, load);
  auto* keyLabel = NewLabel(pnlWork, "lblUpdateKey", "Update Key");
  auto* key = NewCombo(pnlWork, "cbbUpdateKey", true);
  SetBuddy(keyLabel, key);
  // Hidden at the start; when shown, they sit after the load box and a 12-pixel gap, with the key
  // box taking the spare width.
  keyLabel->setVisible(false);
  key->setVisible(false);

  auto* tableRow = new QHBoxLayout();
  tableRow->addWidget(table, 1);
  tableRow->addWidget(newTable);
  tableRow->addWidget(refresh);
  auto* loadRow = new QHBoxLayout();
  loadRow->addWidget(load);
  loadRow->addSpacing(12);
  loadRow->addWidget(keyLabel);
  loadRow->addWidget(key, 1);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  layout->addWidget(tableLabel, 1, 0);
  layout->addLayout(tableRow, 1, 1);
  layout->addWidget(loadLabel, 2, 0);
  layout->addLayout(loadRow, 2, 1);
  layout->addWidget(NewLabel(pnlWork, "lbl4", "Columns Map"), 3, 0, 1, 2);
  QTableWidget* grid = NewGrid(pnlWork, "grdFields",
                               {{"clmInclude", "Include", "check"},
                                {"clmFileData", "File Column", "text"},
                                {"clmFieldName", "Table Field", "list"},
                                {"clmDataFormat", "Date/Number Format", "combo"},
                                {"clmNullIf", "NULLIF", "text"}});
  // The two name columns share the width; the others keep theirs.
  grid->horizontalHeader()->setStretchLastSection(false);
  // Sections 1 and 2 are File Column and Table Field; with last-section stretch off, NULLIF keeps
  // its set width.
  for (int c : {1, 2}) grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(3, 150);
  // Fixed pixel widths for Include, Date/Number Format and NULLIF.
  grid->setColumnWidth(4, 70);
  layout->addWidget(grid, 4, 0, 1, 2);
  layout->addLayout(SelectButtons(pnlWork), 5, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // Row 4, the column map grid, takes the spare height.
  layout->setRowStretch(4, 1);
}

}  // namespace pelmora
