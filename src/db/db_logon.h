#pragma once
// The logon of one database: owns the data-access connection, the provider object, the SSH
// tunnel, the logon form of its kind and its logon option, and logs on from a session-file
// section or from command-line parameters.
#include <functional>
#include <memory>
#include <string>

#include "db/logon_option.h"
#include "platform/class_registry.h"

namespace pelmora {

class TUniConnection;
class TUniProvider;
class TSSHConnection;

// What the core needs of a kind's logon form ("USqliteLogonForm.TSqliteLogonForm", ...). The Qt
// forms implement it; the core never includes them.
class TDBLogonFormIntf : public TObject {
public:
  virtual void SetSSHConnection(TSSHConnection* ssh) = 0;     // not owned by the form
  virtual void SetDBLogonOption(TDBLogonOption* option) = 0;  // not owned by the form
  // Binds the form to the connection (not owned), which initialises the form.
  virtual void SetConnection(TUniConnection* connection) = 0;
};

class TDBLogon : public TObject {
public:
  // kindName "Sqlite" or "Postgres". Creates the provider object, the connection, the SSH
  // connection and the logon option, then prepares the connection. The logon form is a window:
  // it is made on first request, so a command-line run (no window library running) never makes one.
  explicit TDBLogon(const std::string& kindName);
  ~TDBLogon() override;
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& GetKindName() const { return kindName_; }
  // The form bound to the connection; created on the first call (raises the class registry's
  // error when the build has no form of the kind).
  TDBLogonFormIntf* GetLogonForm();
  // Frees the form, if made. The window application calls it before the window library shuts
  // down, since a window cannot outlive it.
  void FreeLogonForm();
  TDBLogonOption* GetLogonOption() const { return option_.get(); }
  TUniConnection* GetConnection() const { return connection_.get(); }
  TSSHConnection* GetSSHConnection() const { return ssh_.get(); }

  // Raise "Can not via ini login database <db>. [At SSH connect: ]<message>" /
  // "Can not via cmd login database <db>. <message>" on failure; otherwise return Connected.
  bool LogonByIni(const std::string& sessionFile, const std::string& section);
  bool LogonByCmdLine(const TCmdLineParams& params);
  void Logoff();  // disconnects, then closes the tunnel
  bool IsConnected() const;
  // Whether the connection is alive (reconnecting once when not); never raises: a failed
  // reconnect is shown through the message handler and gives false.
  bool CheckConnection();
  std::string GetConnectionTitle() const;

  // How CheckConnection shows a failed reconnect; window mode installs a message box. The default
  // logs the message at error level. An empty function restores the default.
  using TShowMessage = std::function<void(const std::string& message)>;
  static void SetShowMessageHandler(TShowMessage handler);

private:
  std::unique_ptr<TDBLogonFormIntf> CreateForm() const;

  std::string kindName_;
  // Declared in reverse order of destruction: form, option, tunnel, provider, connection.
  std::unique_ptr<TUniConnection> connection_;
  std::unique_ptr<TUniProvider> provider_;
  std::unique_ptr<TSSHConnection> ssh_;
  std::unique_ptr<TDBLogonOption> option_;
  std::unique_ptr<TDBLogonFormIntf> form_;
};

// Opens the SSH tunnel to the database port of the connection's server (its port, or the one its
// connection string or libpq's environment gives, else 5432) and points the connection at the
// tunnel's local end on 127.0.0.1. The server's own name stays the one TLS checks (verify-full).
void ConnectThroughTunnel(TUniConnection& connection, TSSHConnection& ssh);

// The data-access provider class stem of a kind: "Postgres" -> "PostgreSQL", "Mysql" -> "MySQL",
// "MsSql" -> "SQLServer", "Sqlite" -> "SQLite", any other normalised name unchanged.
std::string ProviderStemOf(const std::string& kindName);

}  // namespace pelmora
