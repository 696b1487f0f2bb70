/*
 * Drives one database logon. The constructor builds the kind's provider, connection, tunnel object
 * and logon option. LogonByIni and LogonByCmdLine load the option, apply it to the connection and
 * tunnel, drop any earlier session and connect, while CheckConnection probes the connection and
 * reconnects once. A process-wide handler, guarded by a mutex, decides how a failed reconnect is
 * shown.
 */
#include "db/db_logon.h"

#include <cstdlib>
#include <mutex>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/object_factory.h"
#include "db/ssh_connection.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace pelmora {

namespace {

std::mutex showMessageMutex;
TDBLogon::TShowMessage showMessageHandler;

void ShowMessage(const std::string& message) {
  // The handler is copied under the lock and called after the lock is released, so a slow handler,
  // or one that installs another handler, neither blocks nor deadlocks SetShowMessageHandler.
  TDBLogon::TShowMessage handler;
  {
    std::lock_guard lock(showMessageMutex);
    handler = showMessageHandler;
  }
  if (handler) handler(message);
  else TLog::GetLogger()->Error(message);
}

// The database named in an error: the setting, or the one libpq took from elsewhere.
std::string DatabaseOf(const TUniConnection& connection) {
  return connection.Database().empty() ? connection.ActiveDatabase() : connection.Database();
}

}  // namespace

void ConnectThroughTunnel(TUniConnection& connection, TSSHConnection& ssh) {
  std::string host = connection.Server();
  int port = connection.Port();
  // Only PostgreSQL fills in an unset host or port: from the connection string first, then
  // PGHOST/PGPORT, then 5432. A non-numeric port parses as 0 and falls through to the next source.
  if (connection.IsPostgreSQL()) {
    for (const auto& [key, value] : ParsePgConnectionString(connection.SpecificOptions().Values("ConnectionString"))) {
      if (key == "host" && host.empty()) host = value;
      if (key == "port" && port <= 0) port = std::atoi(value.c_str());
    }
    if (host.empty() && std::getenv("PGHOST")) host = std::getenv("PGHOST");
    if (port <= 0 && std::getenv("PGPORT")) port = std::atoi(std::getenv("PGPORT"));
    if (port <= 0) port = 5432;
    connection.SpecificOptions().SetValue("TLSHostName", host);
  }
  ssh.DestPort = port;
  ssh.Open();
  // The server and port are rewritten only after Open returns, using the tunnel's LocalPort; when
  // Open throws, the connection keeps its own server and port.
  connection.SetServer("127.0.0.1");
  connection.SetPort(ssh.LocalPort);
}

std::string ProviderStemOf(const std::string& kindName) {
  const std::string kind = NormalizeDBType(kindName);
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Mysql") return "MySQL";
  if (kind == "MsSql") return "SQLServer";
  if (kind == "Sqlite") return "SQLite";
  return kind;
}

void TDBLogon::SetShowMessageHandler(TShowMessage handler) {
  std::lock_guard lock(showMessageMutex);
  showMessageHandler = std::move(handler);
}

TDBLogon::TDBLogon(const std::string& kindName) : kindName_(kindName) {
  const std::string stem = ProviderStemOf(kindName);
  // The name is built from the stem, e.g. kind "Sqlite" gives
  // "SQLiteUniProvider.TSQLiteUniProvider".
  provider_ = TRttiUtil::CreateAs<TUniProvider>(stem + "UniProvider.T" + stem + "UniProvider",
                                                "TUniProvider", "TComponent");
  connection_ = TDBObjectFactory::CreateConnection(kindName);
  ssh_ = std::make_unique<TSSHConnection>();
  option_ = TDBObjectFactory::CreateLogonOption(kindName);
  option_->PrepareConnection(*connection_);
}

TDBLogon::~TDBLogon() {
  // The form holds pointers to the tunnel and the connection, so it goes first; the tunnel is then
  // closed before the remaining members are destroyed, the connection last.
  form_.reset();
  option_.reset();
  if (ssh_) ssh_->Close();
}

std::unique_ptr<TDBLogonFormIntf> TDBLogon::CreateForm() const {
  auto form = TDBObjectFactory::CreateLogonForm<TDBLogonFormIntf>(kindName_);
  form->SetSSHConnection(ssh_.get());
  return form;
}

TDBLogonFormIntf* TDBLogon::GetLogonForm() {
  if (!form_) {
    form_ = CreateForm();
    // The option is bound once, when the form is made, while the connection is rebound on every
    // call.
    form_->SetDBLogonOption(option_.get());
  }
  form_->SetConnection(connection_.get());
  return form_.get();
}

void TDBLogon::FreeLogonForm() { form_.reset(); }

bool TDBLogon::LogonByIni(const std::string& sessionFile, const std::string& section) {
  option_->LoadFromIni(sessionFile, section);
  option_->ApplyTo(*connection_, *ssh_);
  // The settings take effect on the next connect; a tunnel of an earlier logon is not reused.
  connection_->Disconnect();
  ssh_->Close();
  // The tunnel is opened only when the option asks for it; its errors carry "At SSH connect" so
  // they are told apart from a failed database connect.
  if (option_->UseSSH) {
    try {
      ConnectThroughTunnel(*connection_, *ssh_);
    } catch (const std::exception& e) {
      throw EPelmoraError("Can not via ini login database " + DatabaseOf(*connection_) + ". At SSH connect: " +
                          e.what());
    }
  }
  try {
    connection_->Connect();
  } catch (const std::exception& e) {
    throw EPelmoraError("Can not via ini login database " + DatabaseOf(*connection_) + ". " + e.what());
  }
  // Connected is read before AfterConnect runs, so the result reports the connect itself.
  const bool connected = connection_->Connected();
  option_->AfterConnect(*connection_);
  return connected;
}

bool TDBLogon::LogonByCmdLine(const TCmdLineParams& params) {
  option_->LoadFromCmdLine(params);
  option_->ApplyTo(*connection_, *ssh_);
  connection_->Disconnect();
  ssh_->Close();  // a command-line logon never goes through a tunnel
  try {
    connection_->Connect();
  } catch (const std::exception& e) {
    throw EPelmoraError("Can not via cmd login database " + DatabaseOf(*connection_) + ". " + e.what());
  }
  const bool connected = connection_->Connected();
  option_->AfterConnect(*connection_);
  return connected;
}

void TDBLogon::Logoff() {
  connection_->Disconnect();
  ssh_->Close();
}

bool TDBLogon::IsConnected() const { return connection_->Connected(); }

bool TDBLogon::CheckConnection() {
  bool alive = false;
  try {
    // The test statement comes from the dialect helper of the connection's provider. PostgreSQL's
    // is "select now()", and SQLite has none, so there only the Connected flag is trusted.
    const std::string testSql =
        TDBObjectFactory::CreateDBHelper(connection_->ProviderName())->GetTestSql();
    if (testSql.empty()) {
      alive = connection_->Connected();
    } else {
      TUniQuery q(connection_.get());
      q.SetSQL(testSql);
      q.Open();
      alive = true;
    }
  } catch (const std::exception&) {
    // Any failure, including making the helper, counts as a dead connection.
    alive = false;
  }
  if (alive) return true;
  // There is one reconnect attempt; its error goes to the message handler, and the Connected state
  // afterwards is the answer.
  try {
    connection_->Disconnect();
    connection_->Connect();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  return connection_->Connected();
}

std::string TDBLogon::GetConnectionTitle() const {
  return option_->GetConnectionTitle(*connection_);
}

}  // namespace pelmora
