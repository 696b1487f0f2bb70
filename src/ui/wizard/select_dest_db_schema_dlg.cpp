/*
 * Builds the widgets of the tables-to-tables target page inside the wizard's work panel: an
 * editable schema box, a one-column grid of target tables and a row of three import-type radio
 * buttons. Other code finds these widgets by object name, so renaming one breaks its lookup.
 */
#include "ui/wizard/select_dest_db_schema_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TSelectDestDBSchemaDlg::TSelectDestDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectDestDBSchemaDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblDestSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbDestSchema", true);
  SetBuddy(schemaLabel, schema);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  QTableWidget* grid = NewGrid(pnlWork, "grdTableList", {{"clmDestTable", "Table", "button"}});
  layout->addWidget(grid, 1, 0, 1, 2);
  layout->addWidget(NewLabel(pnlWork, "lblSaveType", "Import Type"), 2, 0, 1, 2);
  auto* group = new QGroupBox(pnlWork);
  group->setObjectName("rgConvertType");
  auto* radios = new QHBoxLayout(group);
  int i = 0;
  for (const char* item : {"Replace", "Append", "Struct Only"}) {
    auto* radio = new QRadioButton(item, group);
    radio->setObjectName(QString("rgConvertType%1").arg(i));
    // Only the first radio, Replace, starts checked; the buttons are named rgConvertType0 to
    // rgConvertType2 in list order.
    radio->setChecked(i++ == 0);
    radios->addWidget(radio, 1);
  }
  layout->addWidget(group, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // Column 1 takes the spare width and row 1, the table grid, the spare height.
  layout->setRowStretch(1, 1);
}

}  // namespace pelmora
