#pragma once
// The window's answers to the session store: a Yes/No message box, the "Save Session" dialog and
// the "Create Batch File" dialog after a save with "Save && Make Batch File".
#include "persist/session_manager.h"

namespace pelmora {

class TQtSessionUserDialogs : public TSessionUserDialogs {
public:
  bool Confirm(const std::string& text) override;
  bool ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  // The creator's dialog for the file; without a creator, the application's.
  void ShowBatchFileDialog(TLogonBatchFileCreator* creator, const std::string& sessionFile) override;
};

}  // namespace pelmora
