/*
 * Answers the session store's requests with Qt dialogs, each parented to the application's
 * currently active window.
 */
#include "ui/wizard/session_user_dialogs.h"

#include <QApplication>

#include "persist/batch_file.h"
#include "ui/common/message_box.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/session_save_form.h"

namespace pelmora {

bool TQtSessionUserDialogs::Confirm(const std::string& text) {
  return ConfirmYesNo(QApplication::activeWindow(), text);
}

bool TQtSessionUserDialogs::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  TSessionSaveForm form(dialog, QApplication::activeWindow());
  // True only when the form is accepted; cancelling or closing it gives false.
  return form.exec() == QDialog::Accepted;
}

void TQtSessionUserDialogs::ShowBatchFileDialog(TLogonBatchFileCreator* creator, const std::string& sessionFile) {
  if (creator)
    creator->ShowDialogFor(sessionFile);
  else
    ShowCreateBatchFileDlg(QApplication::activeWindow(), sessionFile);
}

}  // namespace pelmora
