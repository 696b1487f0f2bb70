#pragma once
// The source page of both many-table kinds.
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Source of both many-table kinds: the tables of a schema to include. It has no Back button.
class TSelectSourceDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
