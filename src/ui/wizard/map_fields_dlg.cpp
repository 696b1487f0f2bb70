/*
 * Builds the Map Fields dialog: a resizable grid of the five field columns above the select
 * buttons, to which OK and Cancel are added.
 */
#include "ui/wizard/map_fields_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/wizard/page_controls.h"

namespace pelmora {

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MapFieldsDlg");
  setWindowTitle("Map Fields");
  resize(560, 380);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  // The columns are in the order Include, Source Field, Destination Field, Date Format and NULLIF;
  // the width and hide calls below refer to them by these indices 0 to 4.
  QTableWidget* grid = NewGrid(this, "grdFields",
                               {{"clmInclude", "Include", "check"},
                                {"clmSourceField", "Source Field", "text"},
                                {"clmDestField", "Destination Field", "list"},
                                {"clmDateFormat", "Date Format", "combo"},
                                {"clmNullIf", "NULLIF", "text"}});
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(1, 140);
  grid->setColumnWidth(2, 140);
  // Index 4 is the NULLIF column, hidden.
  grid->setColumnHidden(4, true);
  layout->addWidget(grid, 1);
  // The select buttons' layout becomes the bottom row, and OK and Cancel are appended to it.
  auto* buttons = SelectButtons(this);
  auto* ok = NewButton(this, "OKBtn", "OK");
  auto* cancel = NewButton(this, "CancelBtn", "Cancel");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // OK accepts and Cancel rejects, so the dialog's exec result shows which one closed it.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace pelmora
