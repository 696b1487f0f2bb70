// Connection strings, libpq's environment and TLS against the private server, which speaks TLS with
// a certificate for "localhost" from the test scripts' throwaway CA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "db/db_class_init.h"
#include "db/db_logon.h"
#include "db/ssh_connection.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    ADD_FAILURE() << name << " is missing: eval \"$(bash scripts/pg_test_server.sh env)\"";
    return "";
  }
  return v;
}

// Sets an environment variable for the scope of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string Scalar(TUniConnection& connection, const std::string& sql) {
  TUniQuery q(&connection);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsString();
}

class LogonTls : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPostgresDBClasses(); }

  const test::PgTestConfig& pg = test::PgConfig();
  const std::string host = Env("PELMORA_TEST_PGSSLHOST");
  const std::string ca = Env("PELMORA_TEST_PGSSLROOTCERT");
  test::TempDir dir;

  std::vector<std::string> Params(const std::string& server, std::vector<std::string> more) const {
    std::vector<std::string> p{"postgres_server=" + server, "postgres_port=" + pg.port,
                               "postgres_username=" + pg.user, "postgres_password=" + pg.password,
                               "postgres_database=" + pg.database};
    p.insert(p.end(), more.begin(), more.end());
    return p;
  }
  static std::string Error(TDBLogon& logon, const std::vector<std::string>& params) {
    try {
      logon.LogonByCmdLine(params);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(connected)";
  }
  static std::string Tls(TDBLogon& logon) {
    return Scalar(*logon.GetConnection(), "select ssl::text from pg_stat_ssl where pid = pg_backend_pid()");
  }
};

TEST_F(LogonTls, SslModesOnTheCommandLine) {
  struct Case {
    std::string server;
    std::vector<std::string> more;
    std::string expect;  // "true"/"false": connected with/without TLS; otherwise part of the error
  } cases[] = {
      {host, {"postgres_sslmode=verify-full", "postgres_sslrootcert=" + ca}, "true"},
      {pg.host, {"postgres_sslmode=verify-ca", "postgres_sslrootcert=" + ca}, "true"},
      {pg.host, {}, "true"},  // libpq's default (prefer) stays
      {pg.host, {"postgres_sslmode=disable"}, "false"},
      // The certificate is for "localhost", not for the address.
      {pg.host,
       {"postgres_sslmode=verify-full", "postgres_sslrootcert=" + ca},
       "does not match host name \"" + pg.host + "\""},
      // No CA given and none in ~/.postgresql: nothing to check the server against.
      {host, {"postgres_sslmode=verify-full"}, "root certificate file"},
      {host, {"postgres_sslmode=verify-full", "postgres_sslrootcert=" + dir.File("none.crt")}, "none.crt"},
      {host, {"postgres_sslmode=sure"}, "invalid sslmode value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server + " " + (c.more.empty() ? "" : c.more[0]));
    TDBLogon logon("Postgres");
    if (c.expect == "true" || c.expect == "false") {
      ASSERT_TRUE(logon.LogonByCmdLine(Params(c.server, c.more)));
      EXPECT_EQ(Tls(logon), c.expect);
    } else {
      const std::string error = Error(logon, Params(c.server, c.more));
      EXPECT_EQ(error.rfind("Can not via cmd login database " + pg.database + ". ", 0), 0u) << error;
      EXPECT_NE(error.find(c.expect), std::string::npos) << error;
      EXPECT_FALSE(logon.IsConnected());
    }
  }
}

// With sslmode=prefer libpq tries a refused logon again without TLS: the reason is said once.
TEST_F(LogonTls, RefusedPasswordIsSaidOnce) {
  TDBLogon logon("Postgres");
  const std::string error = Error(logon, {"postgres_server=" + pg.host, "postgres_port=" + pg.port,
                                          "postgres_username=" + pg.user, "postgres_password=wrong",
                                          "postgres_database=" + pg.database});
  const std::string reason = "password authentication failed";
  ASSERT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_EQ(error.find(reason, error.find(reason) + 1), std::string::npos) << error;
}

TEST_F(LogonTls, ClientCertificateLogsOnItsRole) {
  const std::string user = Env("PELMORA_TEST_PGCERTUSER");
  const std::vector<std::string> base{"postgres_server=" + host,      "postgres_port=" + pg.port,
                                      "postgres_username=" + user,    "postgres_database=" + pg.database,
                                      "postgres_sslmode=verify-full", "postgres_sslrootcert=" + ca};
  TDBLogon logon("Postgres");
  std::vector<std::string> withCert = base;
  withCert.push_back("postgres_sslcert=" + Env("PELMORA_TEST_PGSSLCERT"));
  withCert.push_back("postgres_sslkey=" + Env("PELMORA_TEST_PGSSLKEY"));
  ASSERT_TRUE(logon.LogonByCmdLine(withCert));
  EXPECT_EQ(Scalar(*logon.GetConnection(), "select current_user"), user);
  logon.Logoff();
  EXPECT_NE(Error(logon, base).find("certificate"), std::string::npos) << Error(logon, base);
}

// A URI gives what the fields leave open; fields given override its parts; what neither gives is
// libpq's (PGDATABASE here), never a database of the program's choosing.
TEST_F(LogonTls, UriFieldsAndEnvironment) {
  const std::string uri = "postgresql://" + pg.user + ":" + pg.password + "@" + host + ":" + pg.port + "/" +
                          pg.database + "?sslmode=verify-full&sslrootcert=" + ca;
  TDBLogon logon("Postgres");
  ASSERT_TRUE(logon.LogonByCmdLine({"postgres_uri=" + uri}));
  TUniConnection& c = *logon.GetConnection();
  EXPECT_EQ(Scalar(c, "select current_database()"), pg.database);
  EXPECT_EQ(Tls(logon), "true");
  EXPECT_EQ(logon.GetConnectionTitle(), pg.user + "@" + host + ":" + pg.port + ":" + pg.database);
  // The password left the URI for the option's Password, so files never carry it in plain text.
  auto& option = dynamic_cast<TPostgresDBLogonOption&>(*logon.GetLogonOption());
  EXPECT_EQ(option.Password, pg.password);
  EXPECT_EQ(option.ConnectionString.find(pg.password), std::string::npos) << option.ConnectionString;
  EXPECT_EQ(option.GetCmdLineText().find(pg.password + "@"), std::string::npos);
  const std::string file = dir.File("uri.uld");
  option.SaveToIni(file, "TargetDB");
  EXPECT_EQ(test::ReadFileText(file).find(pg.password), std::string::npos);
  EXPECT_EQ(TIniFile(file).ReadString("TargetDB", "Port", "-"), "");
  logon.Logoff();

  // Separate parameters win over the URI's parts.
  ASSERT_TRUE(logon.LogonByCmdLine({"postgres_uri=" + uri, "postgres_database=postgres"}));
  EXPECT_EQ(Scalar(c, "select current_database()"), "postgres");
  logon.Logoff();
  EXPECT_NE(
      Error(logon, {"postgres_uri=" + uri, "postgres_server=" + pg.host}).find("does not match host name"),
      std::string::npos);

  // Nothing but the environment: host, port, user, password, database and TLS mode all from it.
  {
    ScopedEnv h("PGHOST", host), p("PGPORT", pg.port), u("PGUSER", pg.user), w("PGPASSWORD", pg.password),
        d("PGDATABASE", pg.database), s("PGSSLMODE", "verify-full"), r("PGSSLROOTCERT", ca);
    ASSERT_TRUE(logon.LogonByCmdLine({"sqlite_database=unused.db"}));
    EXPECT_EQ(Scalar(c, "select current_database()"), pg.database);
    EXPECT_EQ(Tls(logon), "true");
    EXPECT_EQ(logon.GetConnectionTitle(), pg.user + "@" + host + ":" + pg.port + ":" + pg.database);
    logon.Logoff();
    // A key=value string works as well, and an unreadable one says so.
    ASSERT_TRUE(logon.LogonByCmdLine({"postgres_uri=dbname=postgres sslmode=disable"}));
    EXPECT_EQ(Scalar(c, "select current_database()"), "postgres");
    EXPECT_EQ(Tls(logon), "false");
    logon.Logoff();
    const std::string bad =
        Error(logon, {"postgres_uri=postgresql://" + host + ":" + pg.port + "/x?nonsense=1"});
    EXPECT_NE(bad.find("Invalid connection string: "), std::string::npos) << bad;
  }
}

// A session file's TargetDB carries the TLS settings, also through the SSH tunnel, where the name
// verify-full checks is the server's, not the tunnel's 127.0.0.1.
TEST_F(LogonTls, SessionSectionAndSshTunnel) {
  TPostgresDBLogonOption o;
  o.Server = host;
  o.Port = pg.port;
  o.Username = pg.user;
  o.Password = pg.password;
  o.Database = pg.database;
  o.SSLMode = "verify-full";
  o.SSLRootCert = ca;
  const std::string direct = dir.File("direct.uld");
  o.SaveToIni(direct, "TargetDB");
  TIniFile ini(direct);
  EXPECT_EQ(ini.ReadString("TargetDB", "SSLMode", ""), "verify-full");
  EXPECT_EQ(ini.ReadString("TargetDB", "SSLRootCert", ""), ca);
  EXPECT_FALSE(ini.ValueExists("TargetDB", "SSLCert"));  // unset values are not written

  TDBLogon logon("Postgres");
  ASSERT_TRUE(logon.LogonByIni(direct, "TargetDB"));
  EXPECT_EQ(Tls(logon), "true");
  logon.Logoff();

  o.UseSSH = true;
  o.SSHOption->SSHHost = Env("PELMORA_TEST_SSHHOST");
  o.SSHOption->SSHPort = std::atoi(Env("PELMORA_TEST_SSHPORT").c_str());
  o.SSHOption->SSHUserName = Env("PELMORA_TEST_SSHUSER");
  o.SSHOption->SSHPassword = Env("PELMORA_TEST_SSHPASSWORD");
  const std::string tunnel = dir.File("tunnel.uld");
  o.SaveToIni(tunnel, "TargetDB");
  logon.GetSSHConnection()->OnConfirmHostKey = [](const std::string&) { return true; };
  ASSERT_TRUE(logon.LogonByIni(tunnel, "TargetDB"));
  EXPECT_EQ(logon.GetConnection()->Server(), "127.0.0.1");
  EXPECT_EQ(logon.GetConnection()->Port(), logon.GetSSHConnection()->LocalPort);
  EXPECT_EQ(Tls(logon), "true");
  logon.Logoff();

  // Named by its address, the server cannot be verified, tunnel or not.
  o.Server = pg.host;
  o.SaveToIni(tunnel, "TargetDB");
  try {
    logon.LogonByIni(tunnel, "TargetDB");
    ADD_FAILURE() << "verified a certificate for another name";
  } catch (const EPelmoraError& e) {
    EXPECT_NE(std::string(e.what()).find("does not match host name \"" + pg.host + "\""), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace pelmora
