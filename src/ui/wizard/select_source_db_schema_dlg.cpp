/*
 * Builds the source page of both many-table kinds: a schema box, a Show Views check box, an
 * Include/Table grid spanning all three columns, and the select buttons under it.
 */
#include "ui/wizard/select_source_db_schema_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectSourceDBSchemaDlg", parent) {
  btnBack->setVisible(false);  // the first page of its wizards
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblSourceSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbSourceSchema", true);
  SetBuddy(schemaLabel, schema);
  auto* views = new QCheckBox("Show Views", pnlWork);
  views->setObjectName("chkShowViews");
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  // Show Views sits in column 2; when a database has no schemas, the schema view hides the box and
  // moves this check box into the box's cell.
  layout->addWidget(views, 0, 2);
  QTableWidget* grid = NewGrid(pnlWork, "grdTableList",
                               {{"clmSourceInclude", "Include", "check"}, {"clmSourceTable", "Table", "button"}});
  // Keeps the check column at 60 pixels; the items view later stretches the last section, so the
  // Table column takes the rest.
  grid->setColumnWidth(0, 60);
  layout->addWidget(grid, 1, 0, 1, 3);
  layout->addLayout(SelectButtons(pnlWork), 2, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(1, 1);
}

}  // namespace pelmora
