// Logon options: session-file sections, remembered servers, command-line names and text,
// validation and titles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "db/logon_option.h"
#include "db/password_scrambler.h"
#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

TEST(LogonOptionIni, PostgresSectionRoundTripsWithKeysInOrder) {
  TempDir dir;
  const std::string file = dir.File("s.uld");
  // Another section already exists and must survive the save unchanged.
  WriteFileText(file, "[Other]\r\nKeep=1\r\n");
  TPostgresDBLogonOption opt;
  opt.Username = "admin";
  // The quote, dollar sign and backslash check that the scrambled value round-trips characters an
  // ini or shell would treat specially.
  opt.Password = "pa$s \"w\\rd";
  opt.SavePassword = false;  // a session file still carries the password, scrambled
  opt.Server = "db.example";
  opt.Port = "5433";
  opt.Database = "sales";
  opt.UseUnicode = "True";
  opt.UseSSH = true;
  opt.SSHOption->SSHHost = "gw";
  opt.SSHOption->SSHPort = 2222;
  opt.SSHOption->SSHUserName = "tunnel";
  opt.SSHOption->SSHPassword = "sshpw";
  opt.SaveToIni(file, "TargetDB");

  const std::string text = ReadFileText(file);
  // The keys are listed in the order SaveToIni writes them. Each search starts at the previous
  // match, so a key that is missing or out of order fails.
  const char* keys[] = {"SavePassword=0", "PasswordEncrypted=1", "Password=",
                        "UseUnicode=1", "UseSSH=1", "DBType=PostgreSQL", "SSHHost=gw", "SSHPort=2222",
                        "SSHUserName=tunnel", "SSHSavePassword=0", "SSHPasswordEncrypted=1",
                        "SSHPassword=", "Server=db.example", "Port=5433", "Username=admin",
                        "Database=sales"};
  size_t pos = text.find("[TargetDB]");
  ASSERT_NE(pos, std::string::npos);
  for (const char* key : keys) {
    size_t next = text.find(key, pos);
    ASSERT_NE(next, std::string::npos) << key << " missing or out of order in\n" << text;
    pos = next;
  }
  // Both stored passwords are the scrambled forms, not the plain ones.
  EXPECT_NE(text.find("Password=" + ScramblePassword(opt.Password)), std::string::npos);
  EXPECT_NE(text.find("SSHPassword=" + ScramblePassword("sshpw")), std::string::npos);
  EXPECT_NE(text.find("Keep=1"), std::string::npos);

  TPostgresDBLogonOption back;
  // The section is looked up regardless of case: "targetdb" finds [TargetDB].
  back.LoadFromIni(file, "targetdb");
  EXPECT_EQ(back.Username, "admin");
  EXPECT_EQ(back.Password, opt.Password);
  EXPECT_FALSE(back.SavePassword);
  // PasswordEncrypted reads true because the file carried the scrambled password.
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_EQ(back.Server, "db.example");
  EXPECT_EQ(back.Port, "5433");
  EXPECT_EQ(back.Database, "sales");
  EXPECT_EQ(back.UseUnicode, "True");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption->SSHHost, "gw");
  EXPECT_EQ(back.SSHOption->SSHPort, 2222);
  EXPECT_EQ(back.SSHOption->SSHUserName, "tunnel");
  EXPECT_EQ(back.SSHOption->SSHPassword, "sshpw");
}

TEST(LogonOptionIni, DefaultsAndPlainPasswords) {
  TempDir dir;
  const std::string file = dir.File("s.uld");
  // Written by hand: no Port, an unscrambled password, SSH keys ignored while UseSSH is off.
  WriteFileText(file,
                "[TargetDB]\nPassword=plain\nServer=h\nSSHHost=ignored\n"
                "[SourceDB]\nDatabase=/data/a.db\nUseUnicode=1\n");
  TPostgresDBLogonOption pg;
  pg.LoadFromIni(file, "TargetDB");
  // A missing Port defaults to "5432". A password without PasswordEncrypted is taken as written,
  // and a missing UseUnicode becomes "False".
  EXPECT_EQ(pg.Port, "5432");
  EXPECT_EQ(pg.Password, "plain");
  EXPECT_EQ(pg.UseUnicode, "False");
  EXPECT_FALSE(pg.UseSSH);
  // SSHHost stays empty because UseSSH is off, so the SSH keys are not read.
  EXPECT_EQ(pg.SSHOption->SSHHost, "");

  TSqliteDBLogonOption lite;
  lite.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(lite.Database, "/data/a.db");
  // The 1 in the file is read as "True". The SQLite section gives no password, which leaves it
  // empty.
  EXPECT_EQ(lite.UseUnicode, "True");
  EXPECT_EQ(lite.Password, "");
}

TEST(LogonOptionIni, RelativeFileNameIsReadFromTheCurrentFolder) {
  TempDir dir;
  WriteFileText(dir.File("rel.uld"), "[SourceDB]\nDatabase=x.db\n");
  auto old = std::filesystem::current_path();
  // This changes the working folder for the whole process, so it is restored before the
  // expectation to keep later tests unaffected.
  std::filesystem::current_path(dir.Path());
  TSqliteDBLogonOption opt;
  opt.LoadFromIni("rel.uld", "SourceDB");
  std::filesystem::current_path(old);
  EXPECT_EQ(opt.Database, "x.db");
}

TEST(LogonOptionRegistry, ServerRoundTripWithBackslashTitle) {
  const std::string title = "C:\\data\\src.db";
  TSqliteDBLogonOption opt;
  EXPECT_EQ(opt.GetRecentListKey(), "Software\\Korvalen\\SqliteList");
  // Each backslash of the title becomes "//" in the server key, so the title stays one subkey
  // instead of being split at its backslashes.
  EXPECT_EQ(opt.GetServerKey(title), "Software\\Korvalen\\SqliteList\\C://data//src.db");
  opt.Database = title;
  opt.Password = "pw";
  opt.SavePassword = true;
  opt.UseUnicode = "True";
  opt.SaveToRegistry(title);
  // A second server is saved so the recent list holds at least two titles.
  opt.SaveToRegistry("/plain/path.db");

  std::vector<std::string> list = {"stale"};
  // LoadRecentServers replaces the list, so "stale" goes away. Titles come back with their
  // backslashes. ASSERT_GE is used because titles from earlier tests may remain in the store.
  opt.LoadRecentServers(list);
  ASSERT_GE(list.size(), 2u);
  EXPECT_NE(std::find(list.begin(), list.end(), title), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "/plain/path.db"), list.end());
  EXPECT_EQ(std::find(list.begin(), list.end(), "stale"), list.end());

  TSqliteDBLogonOption back;
  back.LoadFromRegistry(title);
  EXPECT_EQ(back.Database, title);
  EXPECT_EQ(back.Password, "pw");
  EXPECT_TRUE(back.SavePassword);
  // SavePassword was true, so the password was stored scrambled and reads back with
  // PasswordEncrypted set.
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_EQ(back.UseUnicode, "True");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(opt.GetServerKey(title), false));
  EXPECT_EQ(reg.ReadString("Password"), ScramblePassword("pw"));
  // A SQLite option writes no SSH values.
  EXPECT_FALSE(reg.ValueExists("SSHHost"));
}

TEST(LogonOptionRegistry, PostgresValuesAndPasswordPolicy) {
  TPostgresDBLogonOption opt;
  EXPECT_EQ(opt.GetRecentListKey(), "Software\\Korvalen\\PostgresList");
  opt.Username = "u";
  opt.Server = "srv";
  opt.Port = "6543";
  opt.Database = "d";
  opt.Password = "secret";
  opt.SavePassword = false;  // the registry keeps no password then
  // The lower-case "false" is stored as a boolean and reads back as "False".
  opt.UseUnicode = "false";
  opt.UseSSH = true;
  opt.SSHOption->SSHHost = "gw";
  opt.SSHOption->SSHPort = 22;
  opt.SSHOption->SSHSavePassword = true;
  opt.SSHOption->SSHPassword = "sp";
  opt.SaveToRegistry("u@srv:6543:d");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(opt.GetServerKey("u@srv:6543:d"), false));
  // SavePassword is false, so the database password is stored empty. SSHSavePassword is true, so
  // the SSH password is kept scrambled; the two rules are independent.
  EXPECT_EQ(reg.ReadString("Password"), "");
  // The port is stored as an integer and reads back as the text "6543".
  EXPECT_EQ(reg.ReadInteger("Port"), 6543);
  EXPECT_FALSE(reg.ReadBool("UseUnicode"));
  EXPECT_EQ(reg.ReadString("SSHPassword"), ScramblePassword("sp"));

  TPostgresDBLogonOption back;
  back.LoadFromRegistry("u@srv:6543:d");
  EXPECT_EQ(back.Password, "");
  EXPECT_EQ(back.Port, "6543");
  EXPECT_EQ(back.UseUnicode, "False");
  EXPECT_TRUE(back.UseSSH);
  EXPECT_EQ(back.SSHOption->SSHHost, "gw");
  EXPECT_EQ(back.SSHOption->SSHPassword, "sp");

  // A port that is not a number fails the store before anything is written.
  TPostgresDBLogonOption bad;
  bad.Server = "other";
  bad.Port = "54x";
  // The bad port throws, and the check below proves no server key was created for it.
  EXPECT_THROW(bad.SaveToRegistry("bad-port"), EPelmoraError);
  TRegistry check;
  EXPECT_FALSE(check.KeyExists(bad.GetServerKey("bad-port")));
}

TEST(LogonOptionRegistry, MissingValuesAndLastServer) {
  TPostgresDBLogonOption opt;
  opt.UseUnicode = "True";
  opt.LoadFromRegistry("never-stored");  // reading creates the empty key
  // A missing value sets UseUnicode to "0", replacing the "True" set before; TextToBool reads "0"
  // as false.
  EXPECT_EQ(opt.UseUnicode, "0");
  EXPECT_FALSE(TextToBool(opt.UseUnicode));
  EXPECT_FALSE(opt.SavePassword);
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists(opt.GetServerKey("never-stored")));

  // One last-server title is kept per slot name. The empty name is a slot of its own, and a slot
  // never written reads "".
  opt.WriteLastServer("a@b:1:c", "Dest");
  opt.WriteLastServer("x@y:2:z", "");
  EXPECT_EQ(opt.ReadLastServer("Dest"), "a@b:1:c");
  EXPECT_EQ(opt.ReadLastServer(""), "x@y:2:z");
  EXPECT_EQ(opt.ReadLastServer("Source"), "");
}

TEST(LogonOptionCmdLine, PrefixedNamesWinGenericOnesFillIn) {
  struct Case {
    TCmdLineParams params;
    std::string database, password, unicode;
  };
  // A prefixed value wins and is trimmed of spaces. An empty prefixed value does not hide the
  // generic one, and generic names match regardless of case. Only sqlite_unicode counts for
  // SQLite, and its value is lower-cased. Of repeated generic names the first wins.
  const Case sqlite[] = {
      {{"sqlite_database= /a.db ", "database=/b.db"}, "/a.db", "", "False"},
      // The generic password is the server's: a SQLite file with a password cannot be opened here.
      {{"sqlite_database=", "DATABASE=/b.db", "password=pw", "sqlite_unicode=TRUE"}, "/b.db", "", "true"},
      {{"password=pw", "sqlite_password=own"}, "", "own", "False"},
      {{"database=/first.db", "database=/second.db", "unicode=true"}, "/first.db", "", "False"},
  };
  for (const auto& c : sqlite) {
    TSqliteDBLogonOption opt;
    opt.UseSSH = true;
    opt.LoadFromCmdLine(c.params);
    EXPECT_EQ(opt.Database, c.database);
    EXPECT_EQ(opt.Password, c.password);
    EXPECT_EQ(opt.UseUnicode, c.unicode);
  }

  TPostgresDBLogonOption pg;
  // postgres_server beats server. Values split only at the first '=', so the password stays "p=q".
  // For PostgreSQL the generic unicode= is used and lower-cased to "true".
  pg.LoadFromCmdLine({"server=h1", "postgres_server=h2", "username=u", "port=5433", "database=d",
                      "postgres_password=p=q", "unicode=True"});
  EXPECT_EQ(pg.Server, "h2");
  EXPECT_EQ(pg.Username, "u");
  EXPECT_EQ(pg.Port, "5433");
  EXPECT_EQ(pg.Database, "d");
  EXPECT_EQ(pg.Password, "p=q");
  EXPECT_EQ(pg.UseUnicode, "true");
  // With no unicode or port given, PostgreSQL leaves both empty, unlike the SQLite default "False"
  // and the ini default "5432".
  TPostgresDBLogonOption empty;
  empty.LoadFromCmdLine({"postgres_server=h"});
  EXPECT_EQ(empty.UseUnicode, "");
  EXPECT_EQ(empty.Port, "");
}

TEST(LogonOptionCmdLine, TextIsSafeForTheShell) {
  TPostgresDBLogonOption pg;
  pg.Username = "u";
  pg.Password = "a\"b$(rm -rf ~)`x`\\";
  pg.Server = "h";
  pg.Database = "my db";
  pg.Port = "5432";
  pg.UseUnicode = "True";
  const std::string text = pg.GetCmdLineText();
  EXPECT_EQ(text,
            " postgres_username=\"u\" postgres_password=\"a\\\"b\\$(rm -rf ~)\\`x\\`\\\\\""
            " postgres_server=\"h\" postgres_database=\"my db\" postgres_port=\"5432\""
            " postgres_unicode=\"True\"");

  // Run it through a real shell: every value must arrive unchanged as one argument.
  TempDir dir;
  const std::string out = dir.File("args.txt");
  const std::string script = dir.File("run.sh");
  // The text follows printf unquoted, so printf prints one line per argument. Matching output
  // proves "my db" stayed one argument and no command substitution ran.
  WriteFileText(script, "#!/bin/sh\nprintf '%s\\n'" + text + " > '" + out + "'\n");
  ASSERT_EQ(std::system(("sh '" + script + "'").c_str()), 0);
  EXPECT_EQ(ReadFileText(out),
            "postgres_username=u\npostgres_password=" + pg.Password +
                "\npostgres_server=h\npostgres_database=my db\npostgres_port=5432\n"
                "postgres_unicode=True\n");

  TSqliteDBLogonOption lite;
  lite.Database = "/tmp/x.db";
  lite.UseUnicode = "False";
  // The SQLite text always includes the password key, even when it is empty.
  EXPECT_EQ(lite.GetCmdLineText(),
            " sqlite_database=\"/tmp/x.db\" sqlite_password=\"\" sqlite_unicode=\"False\"");
}

TEST(LogonOptionValidate, FirstFailureDecides) {
  TempDir dir;
  test::SqliteExec(dir.File("a.db"), "create table t(x)");
  TSqliteDBLogonOption lite;
  // An empty Database fails first. A path that does not exist fails next, and only an existing
  // file passes.
  EXPECT_FALSE(lite.Validate());
  EXPECT_EQ(lite.ErrorMessage, "Please choose Sqlite file.");
  lite.Database = dir.File("missing.db");
  EXPECT_FALSE(lite.Validate());
  EXPECT_EQ(lite.ErrorMessage, "File " + dir.File("missing.db") + " not exists.");
  lite.Database = dir.File("a.db");
  EXPECT_TRUE(lite.Validate());

  struct Case {
    std::string user, password, server, port, message;
  };
  // Fields are filled one at a time in the order Username, Password, Server, Port, and the first
  // empty one sets the message. An empty message means valid; Database is not required.
  const Case cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"u", "", "", "", "Please enter Password."},
      {"u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"u", "p", "s", "", "Please enter Port."},
      {"u", "p", "s", "1", ""},
  };
  for (const auto& c : cases) {
    TPostgresDBLogonOption pg;
    pg.Username = c.user;
    pg.Password = c.password;
    pg.Server = c.server;
    pg.Port = c.port;
    // Validate returns true exactly when ErrorMessage ends up empty.
    EXPECT_EQ(pg.Validate(), c.message.empty());
    EXPECT_EQ(pg.ErrorMessage, c.message);
  }
}

TEST(LogonOptionText, TitlesDescriptionsAndKeyNames) {
  // Empty or zero parts are dropped with their separators: without a database ":db" goes away, and
  // with no user or port only the host is left. A lone database, such as a file path, is returned
  // as it is.
  EXPECT_EQ(FormatConnectionTitle("admin", "host", 5432, "db"), "admin@host:5432:db");
  EXPECT_EQ(FormatConnectionTitle("admin", "host", 5432, ""), "admin@host:5432");
  EXPECT_EQ(FormatConnectionTitle("", "host", 0, ""), "host");
  EXPECT_EQ(FormatConnectionTitle("", "", 0, "/a/b.db"), "/a/b.db");
  EXPECT_EQ(FormatConnectionTitle("", "", 0, ""), "");

  // Encoding and decoding restore every backslash, including doubled ones, and "_$slash$_" decodes
  // to one backslash.
  EXPECT_EQ(DecodeKeyName(EncodeKeyName("a\\b\\\\c")), "a\\b\\\\c");
  EXPECT_EQ(DecodeKeyName("a_$slash$_b"), "a\\b");

  TPostgresDBLogonOption pg;
  pg.UseSSH = true;
  pg.UseUnicode = "0";
  // UseSSH is shown as -1 when true and 0 when false. UseUnicode appears as stored text, which is
  // empty for a fresh SQLite option.
  EXPECT_EQ(pg.GetDescription(), "DBType: PostgreSQL, UseSSH: -1, UseUnicode: 0");
  EXPECT_EQ(pg.GetTitle(), "PostgreSQL");
  TSqliteDBLogonOption lite;
  EXPECT_EQ(lite.GetDescription(), "DBType: Sqlite, UseSSH: 0, UseUnicode: ");

  // "True", "true" and nonzero numbers, even with spaces around them, count as true. "False", "0",
  // "" and other text count as false.
  for (const char* t : {"True", "true", "-1", "1", " 2 "}) EXPECT_TRUE(TextToBool(t)) << t;
  for (const char* t : {"False", "0", "", "yes?"}) EXPECT_FALSE(TextToBool(t)) << t;
}

}  // namespace
}  // namespace pelmora
