#pragma once
// The target page of "TableSetToTableSet".
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Target of "TableSetToTableSet": schema, target tables and import type.
class TSelectDestDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectDestDBSchemaDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
