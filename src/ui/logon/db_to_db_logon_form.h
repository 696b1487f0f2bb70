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
  // The "Ok" button: closes the dialog when both sides are connected, else names the side
  // still to log on to and brings its page to the front.
  void btConnectClick();
  std::string HelpTopic() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TDBLogonForm* Embed(TDBObjectFactory* factory, const char* pageName, const std::string& suffix);

  TDBObjectFactory* source_;
  TDBObjectFactory* target_;
  QTabWidget* pgcDB_;
  TDBLogonForm* sourceForm_ = nullptr;
  TDBLogonForm* targetForm_ = nullptr;
};

}  // namespace pelmora
