#pragma once
// The target page of the one-table kinds.
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Target of the one-table kinds: schema, table, load type, update key and the column map.
class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
