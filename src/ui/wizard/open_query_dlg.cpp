/*
 * Lays out the QueryToTable source page in the wizard's work panel: the Query label and a Show
 * Data button on top, a fixed-width SQL editor, then a data grid and the row limit label.
 */
#include "ui/wizard/open_query_dlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/wizard/page_controls.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent) : TWizardDlg("OpenQueryDlg", parent) {
  auto* layout = new QVBoxLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* queryLabel = NewLabel(pnlWork, "lblQuery", "Query");
  auto* sql = new QPlainTextEdit(pnlWork);
  sql->setObjectName("edtSql");
  sql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab moves the focus out of the editor instead of inserting a tab character.
  sql->setTabChangesFocus(true);
  SetBuddy(queryLabel, sql);
  auto* show = NewButton(pnlWork, "btnGetFields", "Show Data");
  auto* top = new QHBoxLayout();
  top->addWidget(queryLabel);
  top->addStretch(1);
  top->addWidget(show);
  layout->addLayout(top);
  // The stretch factors 2 here and 3 for the grid share extra height between the editor and the
  // grid in a 2:3 ratio.
  layout->addWidget(sql, 2);
  QTableWidget* grid = NewDataGrid(pnlWork, "grdData");
  layout->addWidget(grid, 3);
  layout->addWidget(MaxRowsLabel(pnlWork));
}

}  // namespace pelmora
