#pragma once
// The run pages.
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// The run page of the one-table kinds.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget* parent = nullptr);

protected:
  TOutputDlg(const QString& name, bool withBatch, QWidget* parent);
};

// The run page of the many-table kinds: also the progress over the tables.
class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
