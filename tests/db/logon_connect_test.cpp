// Logging on for real: SQLite files and the private PostgreSQL server, from session-file sections
// and from command-line parameters; connection checks, log-off and the facade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "db/db_class_init.h"
#include "db/db_facade.h"
#include "db/db_logon.h"
#include "db/object_factory.h"
#include "db/ssh_connection.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/logon_options.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// Collects every log line written while it is registered with the logger, so a test can check
// which messages a logon wrote. Has does a substring search over all collected lines.
class CaptureAppender : public TLogAppender {
public:
  void Append(const std::string& text) override { Lines.push_back(text); }
  bool Has(const std::string& part) const {
    for (const auto& l : Lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Lines;
};

// Before each test, registers the SQLite and PostgreSQL classes so TDBLogon can be built by kind
// name. It also creates a real SQLite file with one table in a temporary folder, so logons to
// dbFile_ open an existing database.
class LogonConnect : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteDBClasses();
    RegisterPostgresDBClasses();
    dbFile_ = dir_.File("src.db");
    test::SqliteExec(dbFile_, "CREATE TABLE t(x)");
  }

  // Expects fn to raise a message that starts with prefix.
  template <class Fn>
  static void ExpectErrorStartingWith(Fn fn, const std::string& prefix) {
    // The call must throw EPelmoraError; a normal return is recorded as a failure, and any other
    // exception type escapes and fails the test. Only the prefix is compared because the rest
    // carries the driver's own reason.
    try {
      fn();
      ADD_FAILURE() << "no error, expected " << prefix;
    } catch (const EPelmoraError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
    }
  }

  // Fills the option from the test server's settings and forces UseUnicode to "True", so the logon
  // logs "use unicode True.".
  static void FillPg(TPostgresDBLogonOption& o) {
    test::FillPgLogonOption(o);
    o.UseUnicode = "True";
  }

  // Declared before dbFile_ and kept for the whole test, so the database file is removed together
  // with the folder.
  test::TempDir dir_;
  std::string dbFile_;
};

TEST_F(LogonConnect, SqliteFromSessionSectionAndCommandLine) {
  TDBLogon logon("Sqlite");
  EXPECT_EQ(logon.GetKindName(), "Sqlite");
  ASSERT_NE(dynamic_cast<TSqliteDBLogonOption*>(logon.GetLogonOption()), nullptr);
  // Prepared once, at creation.
  EXPECT_EQ(logon.GetConnection()->SpecificOptions().Values("Direct"), "True");
  EXPECT_EQ(logon.GetConnection()->SpecificOptions().Values("NativeDate"), "False");
  EXPECT_EQ(logon.GetConnection()->ProviderName(), "SQLite");

  const std::string session = dir_.File("a.uld");
  // The section uses CRLF line ends and UseUnicode=1; the load accepts both, and the 1 reaches the
  // connection as "True".
  test::WriteFileText(session, "[SourceDB]\r\nDatabase=" + dbFile_ + "\r\nUseUnicode=1\r\n");
  EXPECT_TRUE(logon.LogonByIni(session, "SourceDB"));
  EXPECT_TRUE(logon.IsConnected());
  // For SQLite the title is the file path alone.
  EXPECT_EQ(logon.GetConnectionTitle(), dbFile_);
  EXPECT_EQ(logon.GetConnection()->SpecificOptions().Values("UseUnicode"), "True");
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());

  // "session=x.uld" is no database key and is ignored, and the empty sqlite_database= does not
  // hide the generic database= value, so the file from database= is opened.
  EXPECT_TRUE(logon.LogonByCmdLine({"session=x.uld", "sqlite_database=", "database=" + dbFile_}));
  EXPECT_EQ(logon.GetConnection()->Database(), dbFile_);
  // The command line gives no unicode key, so UseUnicode is "False", not the "True" the session
  // section set before.
  EXPECT_EQ(logon.GetLogonOption()->UseUnicode, "False");
  EXPECT_FALSE(logon.GetLogonOption()->UseSSH);

  const std::string missing = dir_.File("missing.db");
  // The section now names a file that does not exist, and both logon routes must fail with a
  // message naming it. The later check proves that neither attempt left an empty database behind.
  test::WriteFileText(session, "[SourceDB]\nDatabase=" + missing + "\n");
  ExpectErrorStartingWith([&] { logon.LogonByIni(session, "SourceDB"); },
                          "Can not via ini login database " + missing + ". ");
  ExpectErrorStartingWith([&] { logon.LogonByCmdLine({"sqlite_database=" + missing}); },
                          "Can not via cmd login database " + missing + ". ");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(LogonConnect, PostgresFromSessionSectionWithScrambledPassword) {
  const std::string session = dir_.File("b.uld");
  TPostgresDBLogonOption option;
  FillPg(option);
  option.SaveToIni(session, "TargetDB");
  // SaveToIni scrambles the password, so its plain text must not appear anywhere in the file.
  ASSERT_EQ(test::ReadFileText(session).find(test::PgConfig().password), std::string::npos);

  TDBLogon logon("Postgres");
  // capture lives on the stack, so it is removed before the ASSERT; an early return would
  // otherwise leave the global logger pointing at a destroyed object.
  CaptureAppender capture;
  TLog::GetLogger()->AddAppender(&capture);
  const bool ok = logon.LogonByIni(session, "TargetDB");
  TLog::GetLogger()->RemoveAppender(&capture);
  ASSERT_TRUE(ok);
  const auto& c = test::PgConfig();
  // PostgreSQL titles are user@host:port:database.
  EXPECT_EQ(logon.GetConnectionTitle(), c.user + "@" + c.host + ":" + c.port + ":" + c.database);
  // The client-encoding check after connecting (server and client both UTF8 here: no change).
  EXPECT_TRUE(capture.Has("server encoding UTF8."));
  EXPECT_TRUE(capture.Has("client encoding UTF8."));
  EXPECT_TRUE(capture.Has("use unicode True."));
  // No "set client_encoding from" line is expected because server and client encodings already
  // match.
  EXPECT_FALSE(capture.Has("set client_encoding from"));

  // On a live connection CheckConnection just returns true; after Logoff it logs on again with the
  // stored option.
  EXPECT_TRUE(logon.CheckConnection());
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());
  EXPECT_TRUE(logon.CheckConnection());  // reconnects
  EXPECT_TRUE(logon.IsConnected());
}

TEST_F(LogonConnect, PostgresFromCommandLineAndItsFailures) {
  const auto& c = test::PgConfig();
  TDBLogon logon("Postgres");
  // The prefixed postgres_server= is combined with generic names for the other fields, and the
  // generic ones fill in.
  EXPECT_TRUE(logon.LogonByCmdLine({"postgres_server=" + c.host, "port=" + c.port,
                                    "username=" + c.user, "password=" + c.password,
                                    "database=" + c.database}));
  // The option keeps the port as text; the connection holds it as an integer.
  EXPECT_EQ(logon.GetConnection()->Port(), std::stoi(c.port));
  logon.Logoff();

  // A refused password surfaces as an error naming the database and the "cmd" route, and the
  // connection stays closed.
  ExpectErrorStartingWith(
      [&] {
        logon.LogonByCmdLine({"server=" + c.host, "port=" + c.port, "username=" + c.user,
                              "password=wrong-" + c.password, "database=" + c.database});
      },
      "Can not via cmd login database " + c.database + ". ");
  EXPECT_FALSE(logon.IsConnected());

  // A port that is not a number is taken as 5432.
  TPostgresDBLogonOption o;
  FillPg(o);
  o.Port = "not-a-port";
  TUniConnection conn;
  // ApplyToConnection maps the unparsable port to 5432, and ReadFromConnection writes it back as
  // text, so the round trip replaces the bad value.
  o.ApplyToConnection(conn);
  EXPECT_EQ(conn.Port(), 5432);
  TPostgresDBLogonOption back;
  back.ReadFromConnection(conn);
  EXPECT_EQ(back.Port, "5432");
  EXPECT_EQ(back.Server, c.host);
}

TEST_F(LogonConnect, SessionSectionWithSshReportsTunnelFailure) {
  TPostgresDBLogonOption o;
  FillPg(o);
  o.UseSSH = true;
  o.SSHOption->SSHHost = "127.0.0.1";
  o.SSHOption->SSHPort = 1;  // nothing listens there
  o.SSHOption->SSHUserName = "nobody";
  const std::string session = dir_.File("ssh.uld");
  // UseSSH and the SSH settings go into the same section as the database keys.
  o.SaveToIni(session, "TargetDB");
  TDBLogon logon("Postgres");
  // The "At SSH connect: " part marks the tunnel step as the one that failed.
  ExpectErrorStartingWith([&] { logon.LogonByIni(session, "TargetDB"); },
                          "Can not via ini login database " + o.Database + ". At SSH connect: ");
  EXPECT_FALSE(logon.IsConnected());
  // The command line never opens a tunnel, whatever the option held before.
  const auto& c = test::PgConfig();
  EXPECT_TRUE(logon.LogonByCmdLine({"server=" + c.host, "port=" + c.port, "username=" + c.user,
                                    "password=" + c.password, "database=" + c.database}));
  EXPECT_FALSE(logon.GetSSHConnection()->IsActive());
  // Without a tunnel the connection uses the server's own port, not a local forwarded one.
  EXPECT_EQ(logon.GetConnection()->Port(), std::stoi(c.port));
}

// The private sshd of scripts/sshd_test_server.sh; fails loudly (never skips) when it is not set.
std::string SshEnv(const char* name) {
  // An empty value counts as missing. Returning "" after recording the failure lets the test run
  // on and fail later instead of crashing.
  const char* v = std::getenv(name);
  if (!v || !*v) {
    ADD_FAILURE() << name << " is missing: eval \"$(bash scripts/sshd_test_server.sh env)\"";
    return "";
  }
  return v;
}

TEST_F(LogonConnect, PostgresFromSessionSectionThroughSshTunnel) {
  TPostgresDBLogonOption o;
  FillPg(o);
  o.Server = "127.0.0.1";  // as the SSH server sees the database
  o.UseSSH = true;
  o.SSHOption->SSHHost = SshEnv("PELMORA_TEST_SSHHOST");
  // atoi turns a missing value ("") into port 0.
  o.SSHOption->SSHPort = std::atoi(SshEnv("PELMORA_TEST_SSHPORT").c_str());
  o.SSHOption->SSHUserName = SshEnv("PELMORA_TEST_SSHUSER");
  o.SSHOption->SSHPassword = SshEnv("PELMORA_TEST_SSHPASSWORD");
  const std::string session = dir_.File("tunnel.uld");
  o.SaveToIni(session, "TargetDB");
  // The SSH password is scrambled in the file just like the database password.
  ASSERT_EQ(test::ReadFileText(session).find(o.SSHOption->SSHPassword), std::string::npos);

  TDBLogon logon("Postgres");
  // Accepts any host key, so the logon does not stop to ask about the test sshd's key.
  logon.GetSSHConnection()->OnConfirmHostKey = [](const std::string&) { return true; };
  ASSERT_TRUE(logon.LogonByIni(session, "TargetDB"));
  TSSHConnection& ssh = *logon.GetSSHConnection();
  EXPECT_TRUE(ssh.IsActive());
  EXPECT_EQ(ssh.DestPort, std::stoi(test::PgConfig().port));
  EXPECT_EQ(logon.GetConnection()->Server(), "127.0.0.1");
  EXPECT_EQ(logon.GetConnection()->Port(), ssh.LocalPort);
  ASSERT_NE(ssh.LocalPort, ssh.DestPort);  // so the query below can only have gone through the tunnel

  // The query must return the configured database name, which shows the tunnel reaches the
  // intended server.
  TUniQuery q(logon.GetConnection());
  q.SetSQL("select current_database()");
  q.Execute();
  EXPECT_EQ(q.Fields(0).AsString(), test::PgConfig().database);
  q.Close();

  TPostgresDBLogonOption back;
  // Passing the live tunnel lets ReadFrom fill UseSSH and the SSH settings as well as the database
  // fields.
  back.ReadFrom(*logon.GetConnection(), ssh);
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption->SSHUserName, o.SSHOption->SSHUserName);

  // Logoff closes the tunnel as well as the connection.
  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());
  EXPECT_FALSE(ssh.IsActive());
}

TEST_F(LogonConnect, FailedReconnectIsShownNotRaised) {
  TDBLogon logon("Sqlite");
  ASSERT_TRUE(logon.LogonByCmdLine({"sqlite_database=" + dbFile_}));
  logon.Logoff();
  // The file is deleted after log-off, so the reconnect inside CheckConnection must fail.
  std::filesystem::remove(dbFile_);
  std::vector<std::string> shown;
  // The handler belongs to TDBLogon as a whole and captures a local vector, so it is reset to
  // nullptr right after the check, before shown goes out of scope.
  TDBLogon::SetShowMessageHandler([&](const std::string& m) { shown.push_back(m); });
  EXPECT_FALSE(logon.CheckConnection());
  TDBLogon::SetShowMessageHandler(nullptr);
  // Exactly one message: the failure is shown once, and CheckConnection returns false instead of
  // throwing.
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LogonConnect, FacadeOverKindFactory) {
  TDBObjectFactory factory("Sqlite");
  ASSERT_NE(factory.GetLogon(), nullptr);
  TDBFacade facade;
  // The facade keeps a pointer to factory and owns nothing; factory is declared first, so it
  // outlives the facade.
  facade.SetFactory(&factory);
  EXPECT_FALSE(facade.IsConnected());
  // Logging on through the factory's logon is visible through the facade. The generic database=
  // name is enough for SQLite.
  ASSERT_TRUE(factory.GetLogon()->LogonByCmdLine({"database=" + dbFile_}));
  EXPECT_TRUE(facade.IsConnected());
  EXPECT_EQ(facade.GetConnectionTitle(), dbFile_);
  // Logoff through the facade returns true and closes the factory's logon.
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(facade.IsConnected());
}

TEST_F(LogonConnect, CreationByKindNameAndFormSlot) {
  // Kind names are matched regardless of case and spaces. "Oracle" has a stem but no registered
  // classes, so building a logon for it throws.
  EXPECT_EQ(ProviderStemOf("Postgres"), "PostgreSQL");
  EXPECT_EQ(ProviderStemOf("SQLite"), "SQLite");
  EXPECT_EQ(ProviderStemOf("Mysql"), "MySQL");
  EXPECT_EQ(ProviderStemOf("sql server"), "SQLServer");
  EXPECT_EQ(ProviderStemOf("Oracle"), "Oracle");
  EXPECT_THROW(TDBLogon("Oracle"), EPelmoraError);

  // This build registers no logon forms: the logon works without one and says so when asked.
  TDBLogon logon("Postgres");
  ASSERT_NE(dynamic_cast<TPostgresDBLogonOption*>(logon.GetLogonOption()), nullptr);
  // No form class is registered, so GetLogonForm throws with a prefix naming the missing class.
  ExpectErrorStartingWith([&] { logon.GetLogonForm(); }, "Can not find class type: ");
}

}  // namespace
}  // namespace pelmora
