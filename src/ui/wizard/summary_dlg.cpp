/*
 * Copies the session's description into the dialog's memSummary text box, and does nothing when
 * that child is absent.
 */
#include "ui/wizard/summary_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "session/convert_session.h"

namespace pelmora {

void TSummaryDlg::ShowSummary(TConvertSession& session) {
  if (auto* memo = findChild<QPlainTextEdit*>("memSummary"))
    memo->setPlainText(QString::fromStdString(session.GetDescription()));
}

}  // namespace pelmora
