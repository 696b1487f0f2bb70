/*
 * Lays out the summary page's work panel: a read-only summary text, the row choice with its count
 * and skip boxes, the allowed-error count, the log file and, when asked for, a preview grid. The
 * object names given here are the ones the run-option packages look up when they bind, so a
 * control renamed here is no longer found there. TSimpleSummaryDlg builds the same form without
 * the preview.
 */
#include "ui/wizard/preview_summary_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <climits>

#include "ui/common/file_name_edit.h"
#include "ui/wizard/page_controls.h"
#include "ui/wizard/summary_dlg.h"

namespace pelmora {

namespace {

// The range starts at 0, so 0 is the minimum and shows whatever special-value text the caller
// sets. Accelerated stepping speeds up reaching large counts.
QSpinBox* NewSpin(QWidget* parent, const char* name) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, INT_MAX);
  spin->setMinimumWidth(100);
  spin->setAccelerated(true);
  return spin;
}

}  // namespace

// The default page is the one with the preview grid.
TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TPreviewSummaryDlg("PreviewSummaryDlg", true, parent) {}

// Everything goes into pnlWork from the base summary page, on a six-column grid. Column 5 takes
// all the extra width, so the narrower controls to its left keep their size.
TPreviewSummaryDlg::TPreviewSummaryDlg(const QString& name, bool withPreview, QWidget* parent)
    : TSummaryDlg(name, parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(NewLabel(pnlWork, "lbl1", "Summary"), 0, 0, 1, 6);
  auto* summary = new QPlainTextEdit(pnlWork);
  summary->setObjectName("memSummary");
  summary->setReadOnly(true);
  summary->setTabChangesFocus(true);
  summary->setMinimumHeight(60);
  layout->addWidget(summary, 1, 0, 1, 6);

  auto* rowsLabel = NewLabel(pnlWork, "lbl2", "Convert Rows ");
  auto* rows = NewCombo(pnlWork, "cbbConvertRows", false);
  rows->addItems({"All", "Part"});
  rows->setMinimumWidth(90);
  SetBuddy(rowsLabel, rows);
  auto* count = NewSpin(pnlWork, "edtConvertRows");
  // 0 rows in a "Part" choice takes every row after the skipped ones.
  count->setSpecialValueText("All rows");
  count->setToolTip("Rows to convert; 0 converts every row after the skipped ones");
  auto* skipLabel = NewLabel(pnlWork, "lblSkipRows", "Skip Rows");
  auto* skip = NewSpin(pnlWork, "edtSkipRows");
  SetBuddy(skipLabel, skip);
  auto* errorsLabel = NewLabel(pnlWork, "lblErrorsToAllow", "Errors to allow");
  auto* errors = NewSpin(pnlWork, "edtErrorsToAllow");
  SetBuddy(errorsLabel, errors);
  // 0 is read as "stop at the first error" by many: the box and the line beside it say otherwise.
  errors->setSpecialValueText("No limit");
  errors->setToolTip("Rejected rows after which a table's load stops; 0: no limit, every row is tried");
  auto* errorsHint = NewLabel(pnlWork, "lblErrorsToAllowHint",
                              "rejected rows before a table's load stops (0: no limit)");
  errorsHint->setEnabled(false);
  auto* logLabel = NewLabel(pnlWork, "Label1", "Log File");
  auto* log = new TFileNameEdit(pnlWork);
  log->setObjectName("edtLogFile");
  SetBuddy(logLabel, log);

  // Row 2 holds the choice, the count, and the skip label and box. Row 3 holds the error count
  // with its hint across the remaining columns. Row 4 holds the log file across five columns.
  layout->addWidget(rowsLabel, 2, 0);
  layout->addWidget(rows, 2, 1);
  layout->addWidget(count, 2, 2);
  layout->addWidget(skipLabel, 2, 3, Qt::AlignRight);
  layout->addWidget(skip, 2, 4);
  layout->addWidget(errorsLabel, 3, 0);
  layout->addWidget(errors, 3, 1);
  layout->addWidget(errorsHint, 3, 2, 1, 4);
  layout->addWidget(logLabel, 4, 0);
  layout->addWidget(log, 4, 1, 1, 5);
  layout->setColumnStretch(5, 1);
  // With a preview, the summary row and the preview row share the extra height 1:2; without one,
  // the summary row takes all of it.
  if (withPreview) {
    layout->addWidget(NewLabel(pnlWork, "Label2", "Preview"), 5, 0, 1, 6);
    QTableWidget* preview = NewDataGrid(pnlWork, "grdPreview");
    layout->addWidget(preview, 6, 0, 1, 6);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(6, 2);
  } else {
    layout->setRowStretch(1, 1);
  }
  // The tab chain follows the visual order from the summary down to the log file. The preview grid
  // is not part of the chain set here.
  setTabOrder(summary, rows);
  setTabOrder(rows, count);
  setTabOrder(count, skip);
  setTabOrder(skip, errors);
  setTabOrder(errors, log);
}

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TPreviewSummaryDlg("SimpleSummaryDlg", false, parent) {}

}  // namespace pelmora
