#pragma once
// The base of the run pages: Back, Stop, Close, Save Session and View instead of Back, Next and
// Cancel, and no closing while a run goes on unless approved.
#include <functional>

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "ui/wizard/wizard_dlg.h"

class QPushButton;

namespace pelmora {

class TConvertDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TConvertDlg(const QString& name, QWidget* parent = nullptr);

  std::function<void(TConvertDlg* sender)> OnStop;
  std::function<void(TConvertDlg* sender)> OnSaveSession;
  std::function<bool(TConvertDlg* sender)> OnCanClose;  // true when unset
  std::function<void(TConvertDlg* sender)> OnView;
  // The log file of the run being shown (set before it starts; empty: none).
  std::string LogFile;

  virtual void BeginConvert();
  virtual void EndConvert();
  bool Converting() const { return converting_; }

  QPushButton* btnStop;
  QPushButton* btnClose;
  QPushButton* btnSaveConfig;
  QPushButton* btnView;

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void StopClick();
  void CloseClick();

  bool converting_ = false;
  bool closeApproved_ = false;
};

}  // namespace pelmora
