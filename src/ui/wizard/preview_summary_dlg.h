#pragma once
// The summary pages: run options, with a preview grid when the target is one table.
#include "ui/wizard/summary_dlg.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// The summary with run options; with a preview grid when the target is one table.
class TPreviewSummaryDlg : public TSummaryDlg {
  Q_OBJECT
public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

protected:
  TPreviewSummaryDlg(const QString& name, bool withPreview, QWidget* parent);
};

class TSimpleSummaryDlg : public TPreviewSummaryDlg {
  Q_OBJECT
public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
