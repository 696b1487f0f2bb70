#pragma once
// The "Save Session" dialog over TSessionSaveDlg: a file name box "Session File" with a browse
// button (the session kind's filter), the description, and the buttons "OK", "Cancel" and
// "Save && Make Batch File". It closes only when the name is accepted and the session saved.
#include <QDialog>

#include "persist/session_manager.h"

class QLabel;
class QPushButton;

namespace pelmora {

class TFileNameEdit;

class TSessionSaveForm : public QDialog {
  Q_OBJECT
public:
  TSessionSaveForm(TSessionSaveDlg& logic, QWidget* parent = nullptr);

  TFileNameEdit* edtFile;
  QLabel* lblDescription;
  QPushButton *btnOK, *btnCancel, *btnBatch;

private:
  void Save(bool makeBatchFile);
  TSessionSaveDlg& logic_;
};

// A session kind's filter ("Description (*.ext)|*.ext|...") as a file dialog's filter.
QString DialogFilter(const std::string& filter);

}  // namespace pelmora
