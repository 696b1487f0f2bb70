#pragma once
// The table map page of "TableSetToTableSet".
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// The table map of "TableSetToTableSet".
class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
