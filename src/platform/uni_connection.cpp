/*
 * Opens and runs database connections over SQLite or libpq. TUniConnection chooses the library by
 * provider name, keeps the open handle in impl_, and tracks attached TUniQuery objects so
 * Disconnect and its destructor can close them. For PostgreSQL, the free functions build the libpq
 * parameter list and turn failed results into EDatabaseError with their SQLSTATE. They also wait
 * for answers in PgAwaitResult, which polls the socket against a deadline and, inside a
 * TStopCancelScope of the same thread, sends cancel requests once the scope's stop test has held
 * past a grace period. TSpecificOptions holds the name=value settings the connection reads.
 */
#include "platform/uni_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "platform/uni_internal.h"
#include "platform/uni_query.h"

namespace pelmora {

// ---- TSpecificOptions -----------------------------------------------------------------------

std::string TSpecificOptions::Values(const std::string& name) const {
  // A missing name reads as "", so only Has can tell a missing option from an empty one.
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

void TSpecificOptions::SetValue(const std::string& name, const std::string& value) { values_[name] = value; }
bool TSpecificOptions::Has(const std::string& name) const { return values_.count(name) > 0; }
void TSpecificOptions::Remove(const std::string& name) { values_.erase(name); }
void TSpecificOptions::Clear() { values_.clear(); }

// The text is trimmed. "true" and "false" ignore case, "1" and "-1" mean true, and "0" means
// false. Any other text, including a missing option, gives fallback.
bool TSpecificOptions::BoolValue(const std::string& name, bool fallback) const {
  std::string v = Trim(Values(name));
  if (SameText(v, "true") || v == "1" || v == "-1") return true;
  if (SameText(v, "false") || v == "0") return false;
  return fallback;
}

std::vector<std::string> TSpecificOptions::Lines() const {
  std::vector<std::string> lines;
  for (const auto& [k, v] : values_) lines.push_back(k + "=" + v);
  return lines;
}

// ---- providers -------------------------------------------------------------------------------

void RegisterSQLiteUniProvider() {
  TRttiUtil::RegisterClassType<TSQLiteUniProvider>("SQLiteUniProvider.TSQLiteUniProvider");
}
void RegisterPostgreSQLUniProvider() {
  TRttiUtil::RegisterClassType<TPostgreSQLUniProvider>("PostgreSQLUniProvider.TPostgreSQLUniProvider");
}

// ---- errors ----------------------------------------------------------------------------------

void ThrowSqliteError(sqlite3* db, const std::string& statement) {
  // sqlite3_open_v2 leaves a null handle only when it cannot allocate one, hence the fixed text.
  // No SQLSTATE is given.
  std::string message = db ? sqlite3_errmsg(db) : "out of memory";
  throw EDatabaseError(message, {}, statement);
}

// The message is the primary text with the detail on a line of its own. Only when both are absent
// is the whole trimmed error message used, and a null result gets a fixed text.
void ThrowPgResultError(const PGresult* result, const std::string& statement) {
  std::string message, state;
  if (result) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) message = primary;
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) message += std::string("\n") + detail;
    if (const char* s = PQresultErrorField(result, PG_DIAG_SQLSTATE)) state = s;
    if (message.empty()) message = Trim(PQresultErrorMessage(result));
  }
  if (message.empty()) message = "no result from the server";
  throw EDatabaseError(message, state, statement);
}

// ---- connection strings ----------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> ParsePgConnectionString(const std::string& text) {
  // A blank text gives no pairs and never reaches libpq. PQconninfoParse returns every keyword
  // libpq knows; only those with a non-empty value are kept, in libpq's keyword order rather than
  // the order of the text.
  std::vector<std::pair<std::string, std::string>> kv;
  if (Trim(text).empty()) return kv;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
  if (!options) {
    std::string reason = error ? Trim(error) : "out of memory";
    if (error) PQfreemem(error);
    throw EDatabaseError("Invalid connection string: " + reason);
  }
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val) kv.emplace_back(o->keyword, o->val);
  PQconninfoFree(options);
  return kv;
}

// Example: it's me becomes 'it\'s me'. An empty value becomes '' so the keyword still carries a
// value.
std::string PgConnectionValue(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(" \t\r\n'\\=") == std::string::npos;
  if (plain) return value;
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// With a password present, the rest is rebuilt from the parsed pairs, so the spacing, quoting and
// keyword order of the input are not kept. Without one, the input comes back unchanged. An
// unparsable text throws.
std::string PgConnectionStringWithoutPassword(const std::string& text, std::string& password) {
  password.clear();
  const auto kv = ParsePgConnectionString(text);
  std::string rest;
  for (const auto& [key, value] : kv) {
    if (key == "password") {
      password = value;
      continue;
    }
    rest += (rest.empty() ? "" : " ") + key + "=" + PgConnectionValue(value);
  }
  return password.empty() ? text : rest;
}

// ---- waiting for the server ------------------------------------------------------------------

TKeepAliveTimes KeepAliveTimesFor(int serverTimeoutSeconds) {
  // Example: 30 gives idle 10, interval (30 - 10) / 6 = 3, count 6 and a user timeout of 30000 ms,
  // so the probes end after 10 + 3 * 6 = 28 seconds. Inputs below 3 are raised to 3.
  const int seconds = std::max(3, serverTimeoutSeconds);
  const int idle = seconds / 3;
  return {idle, std::max(1, (seconds - idle) / 6), 6, seconds * 1000};
}

// ---- stopping a statement -------------------------------------------------------------------

struct TStopCancelScope::State {
  std::function<bool()> stopRequested;
  std::function<void()> whileWaiting;
  // The enclosing scope on this thread, restored when this one ends, so scopes nest like a stack.
  State* previous = nullptr;
};

namespace {
// The innermost scope of this thread. PgAwaitResult reads it, so a scope affects only statements
// run on the thread that made it.
thread_local TStopCancelScope::State* tStopScope = nullptr;
// A stop of this thread's work cancelled a statement (since its outermost scope began).
thread_local bool tStopCancelSent = false;

// Whether the scope's stop is in force (a stop test that fails counts as none).
bool StopInForce(TStopCancelScope::State* scope) {
  if (!scope || !scope->stopRequested) return false;
  try {
    return scope->stopRequested();
  } catch (...) {
    return false;
  }
}
}  // namespace

// Pushes the new state. The cancel flag is reset only for an outermost scope, so a cancel sent
// under an inner scope is still seen after that scope ends. The destructor restores previous
// without checking, so scopes must end on the thread that made them, in reverse order of creation.
TStopCancelScope::TStopCancelScope(std::function<bool()> stopRequested, std::function<void()> whileWaiting)
    : state_(std::make_unique<State>()) {
  state_->stopRequested = std::move(stopRequested);
  state_->whileWaiting = std::move(whileWaiting);
  state_->previous = tStopScope;
  if (!tStopScope) tStopCancelSent = false;
  tStopScope = state_.get();
}

TStopCancelScope::~TStopCancelScope() { tStopScope = state_->previous; }

// The SQLSTATE alone is not enough: the flag must record that a stop of this thread's work sent a
// cancel, otherwise the same error is not reported as a stop.
bool IsStopCancel(const std::exception& error) {
  auto* db = dynamic_cast<const EDatabaseError*>(&error);
  return db && db->SqlState() == "57014" && tStopCancelSent;
}

// Decided by SQLSTATE only: classes 53 and 58, 57P01 to 57P05, XX001 and XX002. Anything else, and
// any error that is not a database error, gives false.
bool IsServerResourceError(const std::exception& error) {
  auto* db = dynamic_cast<const EDatabaseError*>(&error);
  if (!db) return false;
  const std::string& s = db->SqlState();
  if (s.size() != 5) return false;
  return s.rfind("53", 0) == 0 || s.rfind("58", 0) == 0 || (s.rfind("57P0", 0) == 0 && s[4] >= '1' && s[4] <= '5') ||
         s == "XX001" || s == "XX002";
}

// Example: a database error with SQLSTATE 53000 and message " m " gives "The server cannot go on
// with the load (SQLSTATE 53000): m".
std::string ServerResourceMessage(const std::exception& error) {
  auto* db = dynamic_cast<const EDatabaseError*>(&error);
  const std::string message = Trim(db ? db->DBMessage() : std::string(error.what()));
  return "The server cannot go on with the load" + (db && !db->SqlState().empty() ? " (SQLSTATE " + db->SqlState() + ")" : std::string()) +
         ": " + message;
}

// Returns false only when limitMs passes without an answer, after shutting the socket. Every other
// outcome, including a broken connection or a failed poll, returns true and leaves the report to
// PQgetResult. With no limit and no scope it returns at once, and PQgetResult blocks by itself.
bool PgAwaitResult(PGconn* conn, int limitMs) {
  TStopCancelScope::State* scope = tStopScope;
  if (limitMs <= 0 && !scope) return true;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(limitMs);
  bool stopping = false;
  Clock::time_point stopSeen, lastCancel;
  while (PQisBusy(conn)) {
    const int sock = PQsocket(conn);
    if (sock < 0) return true;  // no connection: PQgetResult says so
    // Inside a stop scope the wait looks up every tenth of a second.
    long long left = scope ? 100 : LLONG_MAX;
    if (limitMs > 0) {
      const long long toDeadline =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (toDeadline <= 0) {
        // The server holds the connection open but does nothing (stopped, or its host frozen). Its
        // socket is shut so that libpq sees the end instead of waiting again on the next call.
        ::shutdown(sock, SHUT_RDWR);
        PQconsumeInput(conn);  // reads the end: the connection now counts as lost (CONNECTION_BAD)
        return false;
      }
      left = std::min(left, toDeadline);
    }
    pollfd p{sock, POLLIN, 0};
    const int rc = ::poll(&p, 1, left == LLONG_MAX ? -1 : static_cast<int>(std::min<long long>(left, INT_MAX)));
    // An interrupted poll simply goes round the loop again.
    if (rc < 0 && errno != EINTR) return true;
    if (rc > 0 && !PQconsumeInput(conn)) return true;  // the connection broke: PQgetResult says how
    // Without a scope only the deadline matters; a completed result ends the loop at its next
    // test.
    if (!scope || !PQisBusy(conn)) continue;
    const auto now = Clock::now();
    // whileWaiting starts only after the first 100 ms and then runs on each round. Its exceptions
    // are swallowed so a failing callback cannot abandon a statement that is still running.
    if (scope->whileWaiting && now - start >= std::chrono::milliseconds(100)) {
      try {
        scope->whileWaiting();
      } catch (...) {
      }
    }
    // A withdrawn stop resets the grace timer, so a later stop waits the full kGraceMs again.
    if (!StopInForce(scope)) {
      stopping = false;
      continue;
    }
    if (!stopping) {
      stopping = true;
      stopSeen = now;
    }
    // The stop must hold for kGraceMs before the first cancel. After that, cancels are sent again
    // at most once a second within this wait while the statement keeps running.
    if (now - stopSeen < std::chrono::milliseconds(TStopCancelScope::kGraceMs)) continue;
    if (tStopCancelSent && lastCancel != Clock::time_point() && now - lastCancel < std::chrono::seconds(1)) continue;
    // The answer comes as the statement's error ("canceling statement due to user request"); a
    // request that cannot be sent leaves the statement running.
    tStopCancelSent = true;
    lastCancel = now;
    if (PGcancel* cancel = PQgetCancel(conn)) {
      // The error text written into message is not used; a failed send is retried only by the
      // once-a-second resend.
      char message[256];
      PQcancel(cancel, message, sizeof message);
      PQfreeCancel(cancel);
    }
  }
  return true;
}

// The seconds in the message round up: 1500 ms reads as 2 seconds. A null return means no results
// remain.
PGresult* PgGetResult(PGconn* conn, int limitMs, const std::string& statement) {
  if (!PgAwaitResult(conn, limitMs))
    throw EDatabaseError("The PostgreSQL server did not answer within " + std::to_string((limitMs + 999) / 1000) +
                             " seconds; the connection to it was closed.",
                         "08006", statement);  // connection failure
  return PQgetResult(conn);
}

// Drains every result so the connection is ready for the next command. The first error is kept
// over all later results; without an error, the last result is returned. A timeout during the
// drain throws.
PgResultPtr PgFinishCommand(PGconn* conn, int limitMs, const std::string& statement) {
  PgResultPtr last, error;
  while (PGresult* r = PgGetResult(conn, limitMs, statement)) {
    if (PgIsError(r) && !error)
      error.reset(r);
    else
      last.reset(r);
  }
  return error ? std::move(error) : std::move(last);
}

PgResultPtr PgExec(PGconn* conn, const std::string& sql, int limitMs) {
  // A send failure gives null, and the reason stays in the connection's error message.
  if (!PQsendQuery(conn, sql.c_str())) return nullptr;
  return PgFinishCommand(conn, limitMs, sql);
}

// ---- TUniConnection --------------------------------------------------------------------------

TUniConnection::TUniConnection() : impl_(std::make_unique<Impl>()) {}

// Iterating over a copy keeps the loop valid even if a call changes openQueries_.
TUniConnection::~TUniConnection() {
  Disconnect();
  // Queries may outlive their connection; they must not reach a freed one.
  for (TUniQuery* q : std::vector<TUniQuery*>(openQueries_)) q->SetConnection(nullptr);
  openQueries_.clear();
}

bool TUniConnection::IsSQLite() const { return SameText(providerName_, "SQLite"); }
bool TUniConnection::IsPostgreSQL() const { return SameText(providerName_, "PostgreSQL"); }

bool TUniConnection::Connected() const { return impl_->db || impl_->pg; }

// After a PostgreSQL connect, these report what libpq actually used, which the connection string
// or environment may have supplied. Otherwise they report the configured values.
std::string TUniConnection::ActiveServer() const { return active_.known && IsPostgreSQL() ? active_.server : server_; }
int TUniConnection::ActivePort() const { return active_.known && IsPostgreSQL() ? active_.port : port_; }
std::string TUniConnection::ActiveDatabase() const {
  return active_.known && IsPostgreSQL() ? active_.database : database_;
}
std::string TUniConnection::ActiveUsername() const {
  return active_.known && IsPostgreSQL() ? active_.username : username_;
}

void TUniConnection::RequireConnected() const {
  if (!Connected()) throw EDatabaseError("Connection is not active");
}

namespace {

void NoticeSink(void*, const char*) {}  // server notices are not errors; keep them off stderr

// A specific option read as whole seconds (def when not set or not a positive number).
int SecondsOption(const TSpecificOptions& options, const std::string& name, int def) {
  const std::string text = Trim(options.Values(name));
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Examples: " 30 " gives 30, "0" gives 0, and "30s", "-5" or an empty text gives def.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= 0 ? value : def;
}

// libpq's message of a failed connect, each line once: with sslmode=prefer a refused logon is
// tried again without TLS and the server's answer would stand there twice.
std::string PgConnError(PGconn* conn) {
  if (!conn) return "out of memory";
  std::vector<std::string> lines;
  for (const std::string& line : SplitString(Trim(PQerrorMessage(conn)), "\n"))
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  return JoinStrings(lines, "\n");
}

}  // namespace

// Returns at once when already connected. Every failure throws before impl_ changes; each success
// increases generation.
void TUniConnection::Connect() {
  if (Connected()) return;
  if (IsSQLite()) {
    if (!Trim(password_).empty() || !Trim(options_.Values("EncryptionKey")).empty())
      throw EDatabaseError("Encrypted SQLite files are not supported by this build.");
    if (Trim(database_).empty()) throw EDatabaseError("Database file name is empty");
    // NOMUTEX means SQLite does not serialize use of this handle, so only one thread may use it at
    // a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // Opening a mistyped path must not leave an empty database file behind.
    if (options_.BoolValue("ForceCreateDatabase", false)) flags |= SQLITE_OPEN_CREATE;
    else if (!std::filesystem::exists(database_))
      throw EDatabaseError("unable to open database file: " + database_ + " does not exist");
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(database_.c_str(), &raw, flags, nullptr);
    // The handle is owned right after the open call because SQLite returns one even on most
    // failures. ThrowSqliteError reads its message before unwinding closes it.
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK) ThrowSqliteError(raw, {});
    sqlite3_extended_result_codes(raw, 1);
    // A locked database is retried for up to 5 seconds before SQLite reports busy.
    sqlite3_busy_timeout(raw, 5000);
    impl_->postgres = false;
    impl_->db = std::move(db);
  } else if (IsPostgreSQL()) {
    // The connection string first, then what the settings give, then the program's own needs;
    // what is given nowhere is left to libpq's environment and files.
    std::vector<std::pair<std::string, std::string>> kv =
        ParsePgConnectionString(options_.Values("ConnectionString"));
    auto find = [&kv](const std::string& key) {
      return std::find_if(kv.begin(), kv.end(), [&key](const auto& p) { return p.first == key; });
    };
    // set overrides the connection string only with non-empty settings; setDefault adds a key only
    // when nothing before it set one.
    auto set = [&](const std::string& key, const std::string& value) {
      if (value.empty()) return;
      if (auto it = find(key); it != kv.end()) it->second = value;
      else kv.emplace_back(key, value);
    };
    auto setDefault = [&](const std::string& key, const std::string& value) {
      if (find(key) == kv.end()) kv.emplace_back(key, value);
    };
    const std::string tlsHostName = Trim(options_.Values("TLSHostName"));
    // With TLSHostName set, host carries the name checked against the server certificate and
    // hostaddr the address actually dialed, taken from server_.
    if (tlsHostName.empty()) {
      set("host", server_);
    } else {
      set("host", tlsHostName);
      set("hostaddr", server_);
    }
    if (port_ > 0) set("port", std::to_string(port_));
    set("dbname", database_);
    set("user", username_);
    set("password", password_);
    set("sslmode", Trim(options_.Values("SSLMode")));
    set("sslrootcert", Trim(options_.Values("SSLRootCert")));
    set("sslcert", Trim(options_.Values("SSLCert")));
    set("sslkey", Trim(options_.Values("SSLKey")));
    // Every text of the program is UTF-8; dates come in ISO form whatever the server's DateStyle.
    kv.erase(std::remove_if(kv.begin(), kv.end(), [](const auto& p) { return p.first == "client_encoding"; }),
             kv.end());
    kv.emplace_back("client_encoding", "UTF8");
    std::string serverOptions = "-c DateStyle=ISO,YMD -c IntervalStyle=postgres -c extra_float_digits=1";
    const int statementTimeout = SecondsOption(options_, "StatementTimeout", 0);
    if (statementTimeout > 0) serverOptions += " -c statement_timeout=" + std::to_string(statementTimeout) + "s";
    if (auto it = find("options"); it != kv.end()) it->second += " " + serverOptions;
    else kv.emplace_back("options", serverOptions);
    // When PGCONNECT_TIMEOUT is set, libpq applies it; otherwise the default is 15 seconds unless
    // the string sets its own.
    if (!std::getenv("PGCONNECT_TIMEOUT")) setDefault("connect_timeout", "15");
    setDefault("fallback_application_name", "Pelmora");
    // A server whose host vanished or stopped acknowledging what is sent to it is given up after
    // ServerTimeout seconds.
    const int serverTimeout = std::max(3, SecondsOption(options_, "ServerTimeout", DefaultServerTimeoutSeconds));
    const TKeepAliveTimes keepAlive = KeepAliveTimesFor(serverTimeout);
    setDefault("keepalives", "1");
    setDefault("keepalives_idle", std::to_string(keepAlive.IdleSeconds));
    setDefault("keepalives_interval", std::to_string(keepAlive.IntervalSeconds));
    setDefault("keepalives_count", std::to_string(keepAlive.Count));
    setDefault("tcp_user_timeout", std::to_string(keepAlive.UserTimeoutMs));
    // The arrays point into kv's strings, so kv must not change before PQconnectdbParams returns.
    // Both end with null as libpq expects, and expand_dbname 0 keeps dbname literal.
    std::vector<const char*> keys, values;
    for (auto& [k, v] : kv) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<PGconn, PgCloser> conn(PQconnectdbParams(keys.data(), values.data(), 0));
    // The actual host, database, user and port are read before the status check, so they are set
    // even for a connect that then fails.
    if (conn) {
      auto text = [](const char* v) { return std::string(v ? v : ""); };
      active_.server = text(PQhost(conn.get()));
      active_.database = text(PQdb(conn.get()));
      active_.username = text(PQuser(conn.get()));
      active_.port = std::atoi(text(PQport(conn.get())).c_str());
      active_.known = true;
    }
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) throw EDatabaseError(PgConnError(conn.get()));
    PQsetNoticeProcessor(conn.get(), NoticeSink, nullptr);
    // A server that keeps the connection but stops working (a stopped process acknowledges
    // nothing at the TCP level that the probes could miss) is only noticed by waiting no longer
    // than it may take: the statement timeout, which the server enforces, and then ServerTimeout.
    impl_->answerLimitMs = statementTimeout > 0 ? (statementTimeout + serverTimeout) * 1000 : 0;
    impl_->postgres = true;
    impl_->pg = std::move(conn);
  } else {
    throw EDatabaseError("Provider is not supported: " + providerName_);
  }
  ++impl_->generation;
}

// Attached queries are closed and unprepared while the handle still exists, then the handle is
// freed. The queries stay attached.
void TUniConnection::Disconnect() {
  if (!Connected()) return;
  for (TUniQuery* q : std::vector<TUniQuery*>(openQueries_)) {
    q->Close();
    q->UnPrepare();
  }
  impl_->db.reset();
  impl_->pg.reset();
}

std::string TUniConnection::ServerVersion() const {
  if (impl_->db) return sqlite3_libversion();
  if (impl_->pg) {
    const char* v = PQparameterStatus(impl_->pg.get(), "server_version");
    return v ? v : "";
  }
  return {};
}

// The libpq number is read as major * 10000 + minor: 160002 gives "16.2". Any provider other than
// SQLite reports libpq's version.
std::string TUniConnection::ClientVersion() const {
  if (IsSQLite()) return sqlite3_libversion();
  int v = PQlibVersion();
  return std::to_string(v / 10000) + "." + std::to_string(v % 10000);
}

// InTransaction reads the driver's own state, so a BEGIN sent directly through ExecSQL also counts
// as an active transaction.
void TUniConnection::StartTransaction() {
  RequireConnected();
  if (InTransaction()) throw EDatabaseError("A transaction is already active");
  ExecSQL("BEGIN");
}

void TUniConnection::Commit() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  ExecSQL("COMMIT");
}

void TUniConnection::Rollback() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError("No transaction is active");
  ExecSQL("ROLLBACK");
}

// Only PostgreSQL can report a lost connection; a timeout in PgAwaitResult is one way to reach
// CONNECTION_BAD.
bool TUniConnection::Lost() const { return impl_->pg && PQstatus(impl_->pg.get()) == CONNECTION_BAD; }

// A PostgreSQL transaction that failed still counts, so Rollback stays allowed after an error
// inside it. A command in progress counts too.
bool TUniConnection::InTransaction() const {
  if (impl_->db) return sqlite3_get_autocommit(impl_->db.get()) == 0;
  if (impl_->pg) {
    PGTransactionStatusType s = PQtransactionStatus(impl_->pg.get());
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
  }
  return false;
}

// Runs through a temporary query on this connection and returns its affected-row count.
long long TUniConnection::ExecSQL(const std::string& sql) {
  TUniQuery q(this);
  q.SetSQL(sql);
  q.Execute();
  long long affected = q.RowsAffected();
  q.Close();
  return affected;
}

// A query that is already attached is not added again, so each query is listed once.
void TUniConnection::AttachQuery(TUniQuery* query) {
  if (std::find(openQueries_.begin(), openQueries_.end(), query) == openQueries_.end()) openQueries_.push_back(query);
}

void TUniConnection::DetachQuery(TUniQuery* query) {
  openQueries_.erase(std::remove(openQueries_.begin(), openQueries_.end(), query), openQueries_.end());
}

// Every attached query except the caller's gets FinishStream, over a copy of the list.
void TUniConnection::FinishStreams(TUniQuery* except) {
  for (TUniQuery* q : std::vector<TUniQuery*>(openQueries_))
    if (q != except) q->FinishStream();
}

}  // namespace pelmora
