/*
 * Test helpers over the private PostgreSQL server, SQLite files, temporary folders and plain
 * files. PgConfig reads the server's address from the environment once and underlies PgConnInfo,
 * Connect, PgExec, PgScalar and SetPgLogon. Each libpq helper opens its own connection, and the
 * deleters free it together with its result. A global gtest environment, registered at static
 * start, points HOME and the XDG folders at a TempDir before the first test and removes it after
 * the last.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace fs = std::filesystem;

namespace pelmora::test {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable reads as empty, which PgConfig treats as not configured.
  return v ? v : "";
}

// Points HOME and the XDG folders at a private temporary folder for the whole test process,
// so tests never read or write the real user's registry store, config.ini or known hosts.
class IsolatedUserFolders : public ::testing::Environment {
public:
  void SetUp() override {
    // Created here rather than in the constructor, so the folder exists only between the
    // environment's SetUp and TearDown.
    home_ = std::make_unique<TempDir>();
    // The last argument 1 overwrites any value the process inherited.
    setenv("HOME", home_->Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_->Path() + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->Path() + "/.local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home_->Path() + "/Documents").c_str(), 1);
  }
  void TearDown() override { home_.reset(); }

private:
  std::unique_ptr<TempDir> home_;
};

// Registering at static initialization makes gtest run SetUp before any test; gtest takes
// ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new IsolatedUserFolders);

struct PgConnDeleter {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

const PgTestConfig& PgConfig() {
  // Read once, on the first call; later changes to the environment are not seen.
  static PgTestConfig config = [] {
    PgTestConfig c{Env("PELMORA_TEST_PGHOST"), Env("PELMORA_TEST_PGPORT"), Env("PELMORA_TEST_PGUSER"),
                   Env("PELMORA_TEST_PGPASSWORD"), Env("PELMORA_TEST_PGDATABASE")};
    return c;
  }();
  // Checked on every call, so each use throws and fails the calling test while unconfigured; only
  // the password may be empty.
  if (config.host.empty() || config.port.empty() || config.user.empty() || config.database.empty())
    throw std::runtime_error(
        "The private PostgreSQL test server is not configured: run the tests through "
        "scripts/test.sh (PELMORA_TEST_PG* variables are missing)");
  return config;
}

std::string PgConnInfo(const std::string& database) {
  const PgTestConfig& c = PgConfig();
  // Single-quotes a conninfo value and puts a backslash before each quote or backslash, so O'Brien
  // becomes 'O\'Brien'.
  auto q = [](const std::string& v) {
    std::string r = "'";
    for (char ch : v) {
      if (ch == '\'' || ch == '\\') r += '\\';
      r += ch;
    }
    return r + "'";
  };
  return "host=" + q(c.host) + " port=" + q(c.port) + " user=" + q(c.user) + " password=" +
         q(c.password) + " dbname=" + q(database.empty() ? c.database : database) +
         " connect_timeout=10";
}

namespace {
std::unique_ptr<PGconn, PgConnDeleter> Connect() {
  // The unique_ptr owns the connection before the status check, so PQfinish also runs on the
  // throwing path.
  std::unique_ptr<PGconn, PgConnDeleter> conn(PQconnectdb(PgConnInfo().c_str()));
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw std::runtime_error(std::string("test connection failed: ") + PQerrorMessage(conn.get()));
  return conn;
}
}  // namespace

void PgExec(const std::string& sql) {
  // A fresh connection per call: session state such as SET values or temporary tables is gone by
  // the next call.
  auto conn = Connect();
  std::unique_ptr<PGresult, PgResultDeleter> res(PQexec(conn.get(), sql.c_str()));
  auto st = PQresultStatus(res.get());
  // Tuples are accepted too, so a script that ends in a SELECT passes.
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
    throw std::runtime_error(sql + "\n" + PQerrorMessage(conn.get()));
}

std::string PgScalar(const std::string& sql) {
  auto conn = Connect();
  std::unique_ptr<PGresult, PgResultDeleter> res(PQexec(conn.get(), sql.c_str()));
  if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
    throw std::runtime_error(sql + "\n" + PQerrorMessage(conn.get()));
  // No row and a NULL value both give the same "<null>" marker that ColumnValues uses.
  if (PQntuples(res.get()) == 0 || PQgetisnull(res.get(), 0, 0)) return "<null>";
  return PQgetvalue(res.get(), 0, 0);
}

void SetPgLogon(TUniConnection& connection, bool withDatabase) {
  const PgTestConfig& c = PgConfig();
  connection.SetServer(c.host);
  // std::stoi throws for a port that does not start with a number.
  connection.SetPort(std::stoi(c.port));
  connection.SetUsername(c.user);
  connection.SetPassword(c.password);
  if (withDatabase) connection.SetDatabase(c.database);
}

std::vector<std::string> ColumnValues(TUniQuery& query, int column) {
  std::vector<std::string> out;
  // Starts at the query's current row and leaves the query at Eof.
  for (; !query.Eof(); query.Next())
    out.push_back(query.Fields(column).IsNull() ? "<null>" : query.Fields(column).AsString());
  return out;
}

std::string UniqueName(const std::string& prefix) { return prefix + std::to_string(::getpid()); }

std::string TestSchemaName(const std::string& prefix) {
  // Call only while a test runs, since current_test_info() is null otherwise; for example, prefix
  // "s_", pid 4242 and test "Foo" give "s_4242_foo".
  std::string name = UniqueName(prefix) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Lower case matches the form PostgreSQL folds unquoted identifiers to.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "pelmora-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so tmpl then holds the created path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void SqliteExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open may return a handle even on failure, so it is closed here; a null handle means no
  // memory could be had.
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + msg);
  }
  char* err = nullptr;
  // sqlite3_exec runs each statement of the script in turn and stops at the first error.
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before sqlite3_free releases it.
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + "\n" + msg);
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::string ReadFileText(const std::string& file) {
  // Binary mode reads and writes the bytes unchanged.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + file);
  out << text;
}

}  // namespace pelmora::test
