#include "ui/wizard/convert_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "session/convert_session.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

TConvertDlg::TConvertDlg(const QString& name, QWidget* parent) : TWizardDlg(name, parent) {
  delete btnNext;
  delete btnCancel;
  btnNext = nullptr;
  btnCancel = nullptr;
  btnStop = AddButton("btnStop", "Stop");
  btnClose = AddButton("btnClose", "Close");
  btnSaveConfig = AddButton("btnSaveConfig", "Save Session");
  btnView = AddButton("btnView", "View");
  btnStop->setEnabled(false);
  btnView->setEnabled(false);
  btnClose->setToolTip("Close wizard and see import results");
  btnClose->setDefault(true);
  connect(btnStop, &QPushButton::clicked, this, &TConvertDlg::StopClick);
  connect(btnClose, &QPushButton::clicked, this, &TConvertDlg::CloseClick);
  connect(btnSaveConfig, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession(this);
  });
  connect(btnView, &QPushButton::clicked, this, [this] {
    if (OnView) OnView(this);
  });
}

void TConvertDlg::BeginConvert() {
  converting_ = true;
  for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView}) b->setEnabled(false);
  btnStop->setEnabled(true);
  btnStop->setFocus();
}

void TConvertDlg::EndConvert() {
  converting_ = false;
  for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView}) b->setEnabled(true);
  btnStop->setEnabled(false);
  btnClose->setFocus();
}

void TConvertDlg::StopClick() {
  if (OnStop) OnStop(this);
  if (auto* memo = findChild<QPlainTextEdit*>("memOutput")) memo->appendPlainText("Stopped");
  btnClose->setEnabled(true);
}

void TConvertDlg::CloseClick() {
  if (converting_) return;  // a Close pressed after Stop waits for the loop to end
  if (OnCanClose && !OnCanClose(this)) return;
  closeApproved_ = true;
  close();
  closeApproved_ = false;
}

void TConvertDlg::reject() {
  if (btnClose->isEnabled()) CloseClick();
}

void TConvertDlg::closeEvent(QCloseEvent* event) {
  // A run on the call stack must end before its page goes; the window's own close button asks
  // like Close does, while closing a hidden page (the wizard closing all) asks nothing.
  if (converting_ || (!closeApproved_ && isVisible() && OnCanClose && !OnCanClose(this))) {
    event->ignore();
    return;
  }
  TWizardDlg::closeEvent(event);
}

}  // namespace pelmora
