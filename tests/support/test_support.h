#pragma once
// Shared fixtures of the test programs: the private PostgreSQL server's address, temporary
// folders, and per-user folders isolated from the real user's for the whole test process.
#include <string>
#include <vector>

namespace pelmora {
class TUniConnection;
class TUniQuery;
}

namespace pelmora::test {

struct PgTestConfig {
  std::string host, port, user, password, database;
};

// Address of the private PostgreSQL server started by scripts/pg_test_server.sh, from
// PELMORA_TEST_PGHOST, _PGPORT, _PGUSER, _PGPASSWORD and _PGDATABASE. Fails the calling test
// loudly (it never skips) when they are not set.
const PgTestConfig& PgConfig();
// libpq connection string for PgConfig(), optionally for another database.
std::string PgConnInfo(const std::string& database = {});
// Runs SQL on the test server through a fresh connection (set-up and checks); raises on failure.
void PgExec(const std::string& sql);
// First column of the first row of a query, or "<null>"; raises on failure.
std::string PgScalar(const std::string& sql);
// Sets server, port, user, password and (unless withDatabase is false) database of a
// data-access connection to the test server's; the provider name is left to the caller.
void SetPgLogon(TUniConnection& connection, bool withDatabase = true);
// The values of one column from an open query's current row to its end, "<null>" for NULL.
std::vector<std::string> ColumnValues(TUniQuery& query, int column);

// prefix + this process's id, so test programs running at once never meet on the server.
std::string UniqueName(const std::string& prefix);
// UniqueName(prefix) + "_" + the running test's name, lower-cased: a schema of the test's own.
std::string TestSchemaName(const std::string& prefix);

// A fresh folder under the system temp folder, removed with its content on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

private:
  std::string path_;
};

// Runs a SQL script on a SQLite file (created when missing) through the SQLite C API.
void SqliteExec(const std::string& file, const std::string& sql);

// The texts in ascending order, for comparing lists whose order is not promised.
std::vector<std::string> Sorted(std::vector<std::string> texts);

std::string ReadFileText(const std::string& file);
void WriteFileText(const std::string& file, const std::string& text);

}  // namespace pelmora::test
