#pragma once
// The logon form of one database kind, as a page of the two-database logon dialog: the
// remembered databases, the Connect button with its status label, the connect sequence,
// remembering a successful logon in the registry and the Help button. TSqliteLogonForm and
// TPostgresLogonForm add their controls and kind-specific connecting.
#include <QWidget>
#include <string>

#include "db/db_logon.h"
#include "platform/error.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace pelmora {

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

enum class TFormUseMode { fumSingleLogon, fumMultiLogon };

class TDBLogonForm : public QWidget, public TDBLogonFormIntf {
  Q_OBJECT
public:
  explicit TDBLogonForm(QWidget* parent = nullptr);
  ~TDBLogonForm() override;

  void SetSSHConnection(TSSHConnection* ssh) override { ssh_ = ssh; }
  void SetDBLogonOption(TDBLogonOption* option) override { option_ = option; }
  // Keeps the connection (not owned), then initialises the form.
  void SetConnection(TUniConnection* connection) override;
  TUniConnection* Connection() const { return connection_; }
  TSSHConnection* SSHConnection() const { return ssh_; }
  TDBLogonOption* DBLogonOption() const { return option_; }

  // Binds the shared controls lblConnect, btnConnect and btnHelp (raising "Can not find '<name>'
  // in '<form>'" when one is missing) and shows "Not Connected.".
  void SetFormUseMode(TFormUseMode mode);
  TFormUseMode FormUseMode() const { return mode_; }

  // "Connected." (green) while the connection is connected, else "Cannot Connect." with the
  // reason after a failed connect, else "Not Connected.".
  void UpdateStatus();
  // The reason of the last failed connect shown under the status ("" after a success).
  std::string FailureReason() const { return failure_; }
  // True when the logon on the form was remembered with all a connect needs (its password saved,
  // where the kind asks for one, and the SSH password when it goes through SSH): it can be
  // connected without asking the user.
  bool RememberedInFull() const;
  // The Connect button: checks the input, connects, remembers the logon. Raises the connect
  // error followed by GetErrorDetail; returns false when the input check failed.
  bool ConnectClick();
  // Connects the server without a database (the database list); false after a data-access
  // error, which is shown in a message box.
  bool ConnectWithoutDatabase();

  // The help topic of this form's kind ("sqlite_logon.html").
  std::string HelpTopic() const;
  // "Source", "Dest" or "" (one factory for both sides, or none).
  std::string Role() const;

protected:
  virtual void InitForm() = 0;
  virtual void ConnectDatabase();
  virtual bool ValidateInput() = 0;
  virtual void BeforeConnect() {}
  virtual std::string GetErrorDetail() const { return {}; }
  // Whether a logon of this kind needs a password (a database file may have none).
  virtual bool NeedsPassword() const { return true; }
  virtual void OptionToControls(TDBLogonOption& option) = 0;
  virtual void ControlsToOption(TDBLogonOption& option) = 0;

  // Fills cbbRecentDatabases with the remembered servers and loads the one last used in this
  // form's role (else the first) into the controls.
  void LoadRecentDatabases();
  void SetStatus(const QString& text, const QColor* color);
  // Finds a child control by object name; raises "Can not find '<name>' in '<form>'".
  template <class T>
  T* FindComponent(const char* name) const {
    T* found = findChild<T*>(QString::fromLatin1(name));
    if (!found) throw EPelmoraError(std::string("Can not find '") + name + "' in '" + objectName().toStdString() + "'");
    return found;
  }

  // Builders of the controls both kinds share: the recent list at the top, Connect/Help buttons
  // and the status label at the bottom.
  QComboBox* MakeRecentDatabases();
  QWidget* MakeButtons();

private:
  void RecentDatabaseChanged();
  void LoadRecentDatabasesKeepingControls(const std::string& title);

  TFormUseMode mode_ = TFormUseMode::fumSingleLogon;
  TUniConnection* connection_ = nullptr;
  TSSHConnection* ssh_ = nullptr;
  TDBLogonOption* option_ = nullptr;
  QLabel* lblConnect_ = nullptr;
  QLabel* lblReason_ = nullptr;
  std::string failure_;
  QPushButton* btnConnect_ = nullptr;
  QPushButton* btnHelp_ = nullptr;
  QComboBox* cbbRecentDatabases_ = nullptr;
};

}  // namespace pelmora
