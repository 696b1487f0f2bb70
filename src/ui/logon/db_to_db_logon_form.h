#pragma once
// The two-database logon dialog "Pelmora Logon": the source kind's logon form on the first
// page, the target's on the second, and "Ok" that closes only when both are connected.
#include <QDialog>

class QPushButton;
class QTabWidget;

namespace pelmora {

class TDBObjectFactory;
class TDBLogonForm;

class TDBToDBLogonForm : public QDialog {
  Q_OBJECT
public:
  // Embeds the logon forms of the two factories' logons (not owned: their logons own them).
  TDBToDBLogonForm(TDBObjectFactory* source, TDBObjectFactory* target, QWidget* parent = nullptr);
  // Hands the embedded forms back to their logons before the dialog's widgets go.
  ~TDBToDBLogonForm() override;

  // Shows the dialog modally; true when both connections are connected afterwards, however the
  // dialog was closed.
  bool ShowLogon();

  TDBLogonForm* SourceForm() const { return sourceForm_; }
  TDBLogonForm* TargetForm() const { return targetForm_; }
  // The "Ok" button: connects each side not connected yet with what its page holds (each page
  // shows its result), then closes the dialog when both are connected, else brings the first
  // side that is not to the front with why.
  void btConnectClick();
  // At the start: when every side not connected was remembered in full (password saved), connects
  // them without showing the dialog; answers whether both are connected. Failures show on their
  // pages for when the dialog is shown.
  bool ConnectRemembered();
  std::string HelpTopic() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TDBLogonForm* Embed(TDBObjectFactory* factory, const char* pageName, const std::string& suffix);
  bool BothConnected() const;

  TDBObjectFactory* source_;
  TDBObjectFactory* target_;
  QTabWidget* pgcDB_;
  TDBLogonForm* sourceForm_ = nullptr;
  TDBLogonForm* targetForm_ = nullptr;
};

}  // namespace pelmora
