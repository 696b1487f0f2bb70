#include "ui/wizard/session_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/strings.h"
#include "ui/main/message_box.h"

namespace pelmora {

bool TQtSessionUserDialogs::Confirm(const std::string& text) {
  return ConfirmYesNo(QApplication::activeWindow(), text);
}

bool TQtSessionUserDialogs::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  std::string name = dialog.InitialFileName();
  for (;;) {
    // The kind's filter is "Description(*.ext)|*.ext" pairs; Qt reads the descriptions alone.
    QStringList descriptions;
    const std::vector<std::string> parts = SplitString(dialog.FileFilter(), "|");
    for (size_t i = 0; i < parts.size(); i += 2) descriptions << QString::fromStdString(parts[i]);
    QString filter = descriptions.join(";;");
    QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                  QString::fromStdString(dialog.Description()),
                                                  QString::fromStdString(name), filter);
    if (chosen.isEmpty()) return false;
    if (dialog.Accept(chosen.toStdString(), false)) return true;
    ShowMessage(QApplication::activeWindow(), dialog.ErrorMessage, QMessageBox::Warning, TSessionSaveDlg::Caption);
    name = chosen.toStdString();
  }
}

void TQtSessionUserDialogs::ShowBatchFileDialog(TLogonBatchFileCreator*, const std::string&) {}

}  // namespace pelmora
