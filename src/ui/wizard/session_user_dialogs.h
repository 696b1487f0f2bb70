#pragma once
// The window's answers to the session store: a Yes/No message box and a file dialog for saving.
#include "persist/session_manager.h"

namespace pelmora {

class TQtSessionUserDialogs : public TSessionUserDialogs {
public:
  bool Confirm(const std::string& text) override;
  // A save-file dialog with the kind's filter; a name the session store refuses is reported and
  // asked again.
  bool ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  // The batch-file dialog is not offered by this save path.
  void ShowBatchFileDialog(TLogonBatchFileCreator* creator, const std::string& sessionFile) override;
};

}  // namespace pelmora
