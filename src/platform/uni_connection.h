#pragma once
// The data-access layer's connection: one SQLite file or one PostgreSQL database, chosen by the
// provider name ("SQLite" or "PostgreSQL"). This layer is the only code that talks to the SQLite
// C API and to libpq; everything above it sees connections, queries (uni_query.h), scripts
// (uni_script.h) and catalogue rows (uni_metadata.h).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/strings.h"

namespace pelmora {

class TUniQuery;

// Provider-specific options by name ("UseUnicode", "Direct", "NativeDate", "EncryptionAlgorithm",
// "EncryptionKey", "FetchAll", ...). Names compare without case; values are texts, booleans as
// "True"/"False".
class TSpecificOptions {
public:
  std::string Values(const std::string& name) const;  // empty when not set
  void SetValue(const std::string& name, const std::string& value);
  bool Has(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear();
  // The value read as a boolean ("True"/"False"/"1"/"0"/"-1", any case); fallback otherwise.
  bool BoolValue(const std::string& name, bool fallback) const;
  // name=value lines in name order.
  std::vector<std::string> Lines() const;

private:
  std::map<std::string, std::string, TextLess> values_;
};

// Marks a provider as available, created by name by the logon ("SQLiteUniProvider.TSQLiteUniProvider").
// The connection does not need the object; it only names the provider.
class TUniProvider : public TObject {
public:
  virtual std::string GetProviderName() const = 0;
};

class TSQLiteUniProvider : public TUniProvider {
public:
  std::string GetProviderName() const override { return "SQLite"; }
};

class TPostgreSQLUniProvider : public TUniProvider {
public:
  std::string GetProviderName() const override { return "PostgreSQL"; }
};

// Registers "SQLiteUniProvider.TSQLiteUniProvider" and "PostgreSQLUniProvider.TPostgreSQLUniProvider".
void RegisterSQLiteUniProvider();
void RegisterPostgreSQLUniProvider();

// A libpq connection string, a URI ("postgresql://user@host:5432/db?sslmode=verify-full") or
// key=value pairs ("host=db dbname=dw"), as its non-empty keyword/value pairs in libpq's keyword
// order. Raises EDatabaseError "Invalid connection string: <libpq's reason>" when libpq cannot
// read it.
std::vector<std::pair<std::string, std::string>> ParsePgConnectionString(const std::string& text);
// The connection string without its password, which is handed back in password ("" when it has
// none). A string with a password comes back as key=value pairs, one without unchanged.
std::string PgConnectionStringWithoutPassword(const std::string& text, std::string& password);
// A value quoted for a key=value connection string when it needs it.
std::string PgConnectionValue(const std::string& value);

// TCP settings that give a peer up after a server timeout of seconds: keep-alive probes from a
// third of it on, six of them spread over the rest, and the same limit for data left
// unacknowledged. Shared by the PostgreSQL connection and the SSH tunnel.
struct TKeepAliveTimes {
  int IdleSeconds, IntervalSeconds, Count, UserTimeoutMs;
};
TKeepAliveTimes KeepAliveTimesFor(int serverTimeoutSeconds);

class TUniConnection {
public:
  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // Connection settings. Changing them while connected takes effect on the next Connect.
  const std::string& ProviderName() const { return providerName_; }
  void SetProviderName(const std::string& name) { providerName_ = name; }
  const std::string& Server() const { return server_; }
  void SetServer(const std::string& server) { server_ = server; }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  // SQLite: the file path. PostgreSQL: the database name.
  //
  // PostgreSQL settings left empty (server, port 0, database, user name, password) are not sent:
  // they come from the specific option "ConnectionString" when it has them, otherwise from
  // libpq's environment and files as for any libpq client (PGHOST, PGPORT, PGDATABASE, PGUSER,
  // PGPASSWORD, PGSERVICE, ~/.pgpass, ...). Settings that are given override the connection
  // string's parts.
  const std::string& Database() const { return database_; }
  void SetDatabase(const std::string& database) { database_ = database; }
  const std::string& Username() const { return username_; }
  void SetUsername(const std::string& username) { username_ = username; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  bool LoginPrompt() const { return loginPrompt_; }  // kept for the callers; never prompts
  void SetLoginPrompt(bool value) { loginPrompt_ = value; }
  TSpecificOptions& SpecificOptions() { return options_; }
  const TSpecificOptions& SpecificOptions() const { return options_; }

  // True for provider "SQLite" / "PostgreSQL" (without case).
  bool IsSQLite() const;
  bool IsPostgreSQL() const;

  // Opens the connection; raises EDatabaseError with the database's message on failure. A SQLite
  // file must exist unless the specific option "ForceCreateDatabase" is "True"; a non-blank SQLite
  // password or "EncryptionKey" fails: this build's SQLite has no cipher.
  // PostgreSQL specific options: "ConnectionString" (see Database); "SSLMode", "SSLRootCert",
  // "SSLCert", "SSLKey" (libpq's sslmode, sslrootcert, sslcert, sslkey; empty: the connection
  // string's or libpq's default); "TLSHostName": the connection goes to the address of Server
  // (an SSH tunnel's 127.0.0.1), while this name is the server's name that verify-full checks
  // against its certificate. Whole seconds: "ServerTimeout" (default 90), after which a server
  // that acknowledges nothing (keep-alive probes, data sent) counts as gone; "StatementTimeout"
  // (default 0: none), after which the server cancels a statement, and a server that has not
  // answered even ServerTimeout seconds later counts as gone (a stopped server process).
  void Connect();
  static constexpr int DefaultServerTimeoutSeconds = 90;
  void Disconnect();  // closes every open query result first; no-op when not connected
  bool Connected() const;
  // The host, port, database and user of the last PostgreSQL connect (also a failed one) as libpq
  // took them from the settings, the connection string and the environment; before any connect,
  // and for SQLite, the settings.
  std::string ActiveServer() const;
  int ActivePort() const;
  std::string ActiveDatabase() const;
  std::string ActiveUsername() const;
  // True when the PostgreSQL server connection has gone (the server ended it or the network
  // failed); every later statement would fail.
  bool Lost() const;
  void SetConnected(bool value) { value ? Connect() : Disconnect(); }

  // Version text of the server or engine ("3.40.1", "15.6"); empty when not connected.
  std::string ServerVersion() const;
  std::string ClientVersion() const;

  void StartTransaction();
  void Commit();
  void Rollback();
  // True while an explicit transaction is open (also a failed one PostgreSQL still holds).
  bool InTransaction() const;

  // Runs one statement without parameters and returns the affected-row count (0 for statements
  // that change no rows); a row-returning statement's rows are discarded.
  long long ExecSQL(const std::string& sql);

  // Internal state of the connected engine; used by the layer's own classes only.
  struct Impl;
  Impl* GetImpl() const { return impl_.get(); }
  // Queries register while bound to the connection, so Disconnect can close them first, a
  // PostgreSQL result being streamed can be read to its end before another statement is sent, and
  // a query that outlives its connection is unbound instead of left dangling.
  void AttachQuery(TUniQuery* query);
  void DetachQuery(TUniQuery* query);
  void FinishStreams(TUniQuery* except = nullptr);

private:
  void RequireConnected() const;

  std::string providerName_;
  std::string server_;
  int port_ = 0;
  std::string database_;
  std::string username_;
  std::string password_;
  bool loginPrompt_ = false;
  TSpecificOptions options_;
  struct TActive {
    std::string server, database, username;
    int port = 0;
    bool known = false;
  } active_;
  std::unique_ptr<Impl> impl_;
  std::vector<TUniQuery*> openQueries_;
};

// A stop of the work running on this thread reaches the server. While the scope lives, a
// PostgreSQL statement of this thread that is still waiting for its answer kGraceMs after
// stopRequested() said true is cancelled by the server (a cancel request, repeated every second
// while it keeps waiting), so a statement that waits for another session's lock ends instead of
// the stop. A statement that ends within the grace (the row or batch in progress, a commit) is not
// disturbed. whileWaiting, when set, is called every tenth of a second while a statement waits
// longer than that for its answer (the window handles its events then, its Stop button included).
// Scopes nest; the innermost counts.
class TStopCancelScope {
public:
  static constexpr int kGraceMs = 300;
  explicit TStopCancelScope(std::function<bool()> stopRequested, std::function<void()> whileWaiting = {});
  ~TStopCancelScope();
  TStopCancelScope(const TStopCancelScope&) = delete;
  TStopCancelScope& operator=(const TStopCancelScope&) = delete;

  struct State;

private:
  std::unique_ptr<State> state_;
};

// True for the error of a statement that a stop cancelled (see TStopCancelScope): the stop ended
// it, not the statement or its values.
bool IsStopCancel(const std::exception& error);

// True for an error of the server's own means rather than of the statement or its values: out of
// disk, memory or connections (SQLSTATE class 53), the server or the session being shut down
// (57P01 to 57P05), a failure of the server's system (class 58), damaged data or index pages
// (XX001, XX002). Every later statement would fail the same way. Program limits (class 54: a row or
// index entry too big) and internal errors (XX000) can be a single row's and are not counted here.
bool IsServerResourceError(const std::exception& error);
// The message that ends a load on such an error: what the server said, with its SQLSTATE.
std::string ServerResourceMessage(const std::exception& error);

}  // namespace pelmora
