#pragma once
// Logon options that point at the private PostgreSQL test server, for tests that log on the way
// the product does (options -> connection) rather than through a bare data-access connection.
#include "db/logon_option.h"
#include "support/test_support.h"

namespace pelmora::test {

// Server, port, user name, password and database of the test server's test database.
inline void FillPgLogonOption(TPostgresDBLogonOption& option) {
  const PgTestConfig& c = PgConfig();
  option.Server = c.host;
  option.Port = c.port;
  option.Username = c.user;
  option.Password = c.password;
  option.Database = c.database;
}

}  // namespace pelmora::test
