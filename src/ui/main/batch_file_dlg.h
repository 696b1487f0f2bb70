#pragma once
// The "Create Batch File" dialog: the session, log and script file boxes, the two logon panels
// (each logon's command-line text with its password shown as "******") and the buttons "OK",
// "Cancel" and "Create && Schedule Task". What it creates is TLogonBatchFileMaker's work; the
// core makes the dialog by its registered class name.
#include <QDialog>
#include <memory>

#include "persist/batch_file.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pelmora {

class TFileNameEdit;
class TTextViewerForm;

class TLogonBatchFileCreateDlg : public QDialog, public TLogonBatchFileCreateDlgIntf {
  Q_OBJECT
public:
  explicit TLogonBatchFileCreateDlg(QWidget* parent = nullptr);

  TLogonBatchFileMaker& Maker() override { return maker_; }
  void SetSessionFile(const std::string& fileName) override;
  // Shows the logon panels of the maker's options, then the dialog, over the active window.
  bool ShowModal() override;
  // The panels from the maker's logon options (ShowModal does it before showing).
  void ShowLogons();

  TFileNameEdit *edtSessionFile, *edtLogFile, *edtBatchFile;
  QGroupBox *grpSource, *grpTarget;
  QPlainTextEdit *memSource, *memTarget;
  QPushButton *btnOK, *btnCancel, *btnSchedule;

private:
  // Creates the files; false (with the reason shown) when the dialog is to stay open.
  bool Create();
  void OkClick();
  void ScheduleClick();

  TLogonBatchFileMaker maker_;
  bool filling_ = false;
};

// The text viewer over a created script, sized for its lines.
std::unique_ptr<TTextViewerForm> NewScriptViewer(QWidget* parent, const std::string& fileName);

void RegisterBatchFileDlgClass();

// The application's batch-file dialog, empty or for a saved session file; true after "OK" or
// "Create && Schedule Task".
bool ShowCreateBatchFileDlg(QWidget* parent, const std::string& sessionFile = {});

}  // namespace pelmora
