#pragma once
// The source page of "TableToTable".
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Source of "TableToTable": schema, table and the first rows of the table.
class TOpenTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenTableDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
