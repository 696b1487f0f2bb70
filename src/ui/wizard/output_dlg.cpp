#include "ui/wizard/output_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/page_controls.h"

namespace pelmora {

TOutputDlg::TOutputDlg(QWidget* parent) : TOutputDlg("OutputDlg", false, parent) {}

TOutputDlg::TOutputDlg(const QString& name, bool withBatch, QWidget* parent) : TConvertDlg(name, parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  auto addProgress = [&](const char* notify, const char* bar, const char* percent, const char* message) {
    auto* notifyLabel = NewLabel(pnlWork, notify, "");
    notifyLabel->setWordWrap(true);
    layout->addWidget(notifyLabel, row++, 0, 1, 2);
    auto* progress = new QProgressBar(pnlWork);
    progress->setObjectName(bar);
    progress->setTextVisible(false);
    progress->setValue(0);
    auto* percentLabel = NewLabel(pnlWork, percent, "");
    percentLabel->setMinimumWidth(48);
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(progress, row, 0);
    layout->addWidget(percentLabel, row++, 1);
    auto* messageLabel = NewLabel(pnlWork, message, "");
    messageLabel->setWordWrap(true);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(messageLabel, row++, 0, 1, 2);
  };
  if (withBatch) addProgress("lblBatchNotify", "pbBatch", "lblBatchPercent", "lblBatchMessage");
  addProgress("lblNotify", "pbConvert", "lblPercent", "lblMessage");
  layout->addWidget(NewLabel(pnlWork, "lbl1", "Output"), row++, 0, 1, 2);
  auto* output = new QPlainTextEdit(pnlWork);
  output->setObjectName("memOutput");
  output->setReadOnly(true);
  output->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(output, row, 0, 1, 2);
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(0, 1);
}

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg("OutputAllDlg", true, parent) {}

}  // namespace pelmora
