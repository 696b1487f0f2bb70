#pragma once
// The source page of "QueryToTable".
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Source of "QueryToTable": the query and the first rows of its result.
class TOpenQueryDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenQueryDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
