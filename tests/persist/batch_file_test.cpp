/*
 * Tests the maker that turns a session file and two logon options into a runnable shell script. It
 * proposes log and script names from the session name and refuses incomplete input before anything
 * is written to disk. It then writes logon sections into the session file in place and produces an
 * executable script, and it shows the command-line text with the password masked. The script tests
 * run the produced file through a real shell via popen, so quoting and the exit status are checked
 * as the shell sees them. The last test only confirms that the dialog fails by class name when the
 * window library is absent.
 */
#include "persist/batch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "db/logon_option.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

// Runs a shell command and returns what it printed.
std::string RunShell(const std::string& command) {
  std::string out;
  // The unique_ptr runs pclose when it goes out of scope, so the child is waited for even if an
  // append throws. A failed popen leaves a null pipe, which skips the loop and returns an empty
  // string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buf[4096];
  size_t n;
  while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  return out;
}

// Inside single quotes the shell treats nothing as special, so each embedded quote becomes '\'':
// close, escaped quote, reopen. For example, it's becomes 'it'\''s'.
std::string ShellSingleQuoted(const std::string& s) { return "'" + ReplaceAll(s, "'", "'\\''") + "'"; }

// Only the last extension of the file name is swapped. A dotted folder keeps its name, a bare name
// gains an extension, and a session already ending in .log or .sh has the new extension appended,
// so log or script never equals the session file.
TEST(BatchFile, ProposalsReplaceOnlyTheFileNamesExtension) {
  struct Case {
    const char* session;
    const char* log;
    const char* script;
  } cases[] = {
      {"/data/orders.uld", "/data/orders.log", "/data/orders.sh"},
      {"/data/x.uld/orders.uld", "/data/x.uld/orders.log", "/data/x.uld/orders.sh"},  // folder keeps its name
      {"/data.v2/orders", "/data.v2/orders.log", "/data.v2/orders.sh"},               // no extension
      {"/data/orders.ULA", "/data/orders.log", "/data/orders.sh"},
      {"/data/run.log", "/data/run.log.log", "/data/run.sh"},  // never the session file itself
      {"/data/run.sh", "/data/run.log", "/data/run.sh.sh"},
  };
  for (const Case& c : cases) {
    // A fresh maker each round, so names proposed for an earlier case cannot leak into the next
    // one.
    TLogonBatchFileMaker maker;
    maker.SetSessionFile(c.session);
    EXPECT_EQ(maker.SessionFile, c.session);
    EXPECT_EQ(maker.LogFile, c.log) << c.session;
    EXPECT_EQ(maker.BatchFile, c.script) << c.session;
  }
}

// Each row fills one more field than the row before, so the expected message shows the order of
// the checks: the Sqlite file, then that it exists, the target user, and then the session, log and
// script names.
TEST(BatchFile, ValidationStopsAtTheFirstFailureAndWritesNothing) {
  TempDir dir;
  const std::string db = dir.File("src.db");
  // An empty file is enough, because the rows only expect an existence check on the database path.
  WriteFileText(db, "");
  TSqliteDBLogonOption sqlite;
  TPostgresDBLogonOption pg;
  // Password, server and port stay set for every row; the loop below overwrites only Username.
  pg.Username = "u", pg.Password = "p", pg.Server = "h", pg.Port = "5432";
  struct Case {
    std::string sqliteDb, pgUser, session, log, script, message;
  } cases[] = {
      {"", "", "", "", "", "Please choose Sqlite file."},
      {dir.File("missing.db"), "u", "s", "l", "b", "File " + dir.File("missing.db") + " not exists."},
      {db, "", "s", "l", "b", "Please enter Username."},
      {db, "u", "", "l", "b", "Please enter sessoin file name."},
      {db, "u", "s", "", "b", "Please enter log file name."},
      {db, "u", "s", "l", "", "Please enter batch file name."},
  };
  for (const Case& c : cases) {
    TLogonBatchFileMaker maker;
    // The maker keeps the two option objects by pointer, so the fields assigned after this call
    // are the ones it validates.
    maker.SetLogonOptions(&sqlite, &pg);
    sqlite.Database = c.sqliteDb;
    pg.Username = c.pgUser;
    // Session and script names are placed in dir only when given, so an empty row leaves the field
    // blank. The later existence checks for s and b look at exactly these paths.
    maker.SessionFile = c.session.empty() ? "" : dir.File(c.session);
    maker.LogFile = c.log;
    maker.BatchFile = c.script.empty() ? "" : dir.File(c.script);
    EXPECT_FALSE(maker.CreateBatchFile()) << c.message;
    EXPECT_EQ(maker.Options.ErrorMessage, c.message);
    // Message stays empty and neither s nor b appears on disk, so a refused run leaves no partial
    // session or script behind.
    EXPECT_TRUE(maker.Message.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("s"))) << c.message;
    EXPECT_FALSE(std::filesystem::exists(dir.File("b"))) << c.message;
  }
}

TEST(BatchFile, CreatesLogonSectionsInPlaceAndAnExecutableScript) {
  TempDir dir;
  const std::string db = dir.File("src.db");
  WriteFileText(db, "");
  const std::string session = dir.File("nightly.uld");
  // CRLF lines, a comment and an unknown key inside TargetDB imitate a file written elsewhere. The
  // checks below expect all three to survive both runs.
  WriteFileText(session, "; kept comment\r\n[Load]\r\nSourceType=Table\r\n[TargetDB]\r\nForeign=kept\r\n");

  TSqliteDBLogonOption sqlite;
  sqlite.Database = db;
  TPostgresDBLogonOption pg;
  pg.Username = "loader", pg.Password = "s3cret", pg.Server = "127.0.0.1", pg.Port = "55432";
  pg.Database = "dw";
  TLogonBatchFileMaker maker;
  maker.SetLogonOptions(&sqlite, &pg);
  maker.SetSessionFile(session);
  maker.Options.ExeName = "/opt/pelmora/bin/pelmora";
  // Passing the error message to the assertion shows why validation failed if creation is refused.
  ASSERT_TRUE(maker.CreateBatchFile()) << maker.Options.ErrorMessage;
  EXPECT_EQ(maker.Message, "File " + dir.File("nightly.sh") + " Created.");

  // Because the maker reads pg through its pointer, this change reaches the second run without
  // calling SetLogonOptions again.
  pg.Server = "db.example";  // a second run updates the sections in place
  ASSERT_TRUE(maker.CreateBatchFile());

  const std::string text = ReadFileText(session);
  // Splitting on a header yields exactly two pieces only when the header occurs once. This shows
  // the second run rewrote each section rather than adding another.
  EXPECT_EQ(SplitString(text, "[SourceDB]").size(), 2u);
  EXPECT_EQ(SplitString(text, "[TargetDB]").size(), 2u);
  EXPECT_NE(text.find("; kept comment"), std::string::npos);
  EXPECT_NE(text.find("Foreign=kept"), std::string::npos);
  TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("Load", "SourceType", ""), "Table");
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), db);
  EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db.example");
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "PostgreSQL");
  // The stored value differs from the plain password, yet LoadFromIni below recovers it, so the
  // writer and that reader must scramble in the same way.
  EXPECT_NE(ini.ReadString("TargetDB", "Password", ""), "s3cret");  // stored scrambled
  TPostgresDBLogonOption reread;
  reread.LoadFromIni(session, "TargetDB");
  EXPECT_EQ(reread.Password, "s3cret");

  const std::string script = dir.File("nightly.sh");
  // The script uses exec, so the shell is replaced by the program and the program's exit status
  // becomes the script's. Both paths are double-quoted and written as absolute names.
  EXPECT_EQ(ReadFileText(script), "#!/bin/sh\nexec \"/opt/pelmora/bin/pelmora\"  session=\"" + session +
                                       "\" logfile=\"" + dir.File("nightly.log") + "\"\n");
  struct stat st {};
  ASSERT_EQ(stat(script.c_str(), &st), 0);
  // Only the owner's execute bit is required for the script to be runnable by its owner.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The session file now holds the password: its owner's alone.
  ASSERT_EQ(stat(session.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, so only permissions are compared: read and write
  // for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// File names with blanks, quotes, dollars, backquotes and backslashes reach the program unchanged
// and run nothing on the way.
TEST(BatchFile, ScriptHandsAwkwardFileNamesToTheProgramUnchanged) {
  TempDir dir;
  const std::string exe = dir.File("print args.sh");
  // The program given to the script prints one argument per line and exits with 7. The output
  // therefore shows how the arguments were split and whether exit status passes through the
  // script.
  WriteFileText(exe, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\nexit 7\n");
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
  // The folder name holds a double quote, a variable reference, a command substitution, a
  // backslash and single quotes. If the script let the shell expand any of them, the printed paths
  // would change or a file named pwned would appear in dir.
  const std::string folder = dir.File("my \"sessions\" $HOME `touch pwned` \\ 'q'");
  std::filesystem::create_directories(folder);

  TBatchOptions options;
  options.ExeName = exe;
  options.SessionFile = folder + "/a b.uld";
  options.LogFile = folder + "/a b.log";
  options.BatchFile = folder + "/run it.sh";
  // CreateFiles runs only after Validate accepts the names, matching the order the maker follows.
  ASSERT_TRUE(options.Validate());
  options.CreateFiles();

  // The shell starts in dir, so a command substitution that slipped through would create its file
  // exactly where the last check looks.
  const std::string out = RunShell("cd " + ShellSingleQuoted(dir.Path()) + " && " +
                                   ShellSingleQuoted(options.BatchFile) + "; echo \"exit=$?\"");
  // Each argument arrives as key=value with the path byte for byte. The final exit=7 shows that
  // exec handed the program's status back through the script.
  EXPECT_EQ(out, "session=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\nexit=7\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}

// CreateFiles resolves relative names against the working directory current at the time of the
// call. The directory is switched only around that call and restored before the checks, which
// compare against absolute names under dir.
TEST(BatchFile, RelativeNamesBecomeAbsoluteInTheScript) {
  TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  TBatchOptions options;
  options.ExeName = "/usr/bin/pelmora";
  options.SessionFile = "jobs/a.uld";
  options.LogFile = "a.log";
  options.BatchFile = "a.sh";
  options.CreateFiles();
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadFileText(dir.File("a.sh")), "#!/bin/sh\nexec \"/usr/bin/pelmora\"  session=\"" +
                                                 dir.File("jobs/a.uld") + "\" logfile=\"" + dir.File("a.log") + "\"\n");
}

TEST(BatchFile, PanelsShowTitlesAndHideTheFirstPassword) {
  TSqliteDBLogonOption sqlite;
  sqlite.Database = "/data/src.db";
  TPostgresDBLogonOption pg;
  pg.Username = "loader", pg.Password = "pa\"ss$", pg.Server = "h", pg.Database = "dw", pg.Port = "5432";
  TLogonBatchFileMaker maker;
  // Before SetLogonOptions the titles and command-line texts are empty strings, not an error.
  EXPECT_EQ(maker.SourceTitle(), "");
  EXPECT_EQ(maker.TargetCmdLineText(), "");
  maker.SetLogonOptions(&sqlite, &pg);
  EXPECT_EQ(maker.SourceTitle(), "Sqlite (Source DB)");
  EXPECT_EQ(maker.TargetTitle(), "PostgreSQL (Target DB)");
  // Every option becomes a blank-prefixed key="value" pair. Only the first password value is
  // replaced with six asterisks, whatever its length or the quote and dollar it holds.
  EXPECT_EQ(maker.SourceCmdLineText(), " sqlite_database=\"/data/src.db\" sqlite_password=\"******\" sqlite_unicode=\"\"");
  EXPECT_EQ(maker.TargetCmdLineText(), " postgres_username=\"loader\" postgres_password=\"******\" "
                                       "postgres_server=\"h\" postgres_database=\"dw\" postgres_port=\"5432\" "
                                       "postgres_unicode=\"\"");
  struct Case {
    const char* text;
    const char* hidden;
  } cases[] = {
      {" a=\"1\"", " a=\"1\""},
      {" password=\"x\" password=\"y\"", " password=\"******\" password=\"y\""},  // later ones stay
      {" p_password=\"unterminated", " p_password=\"******"},
  };
  // HidePassword masks only the first value whose key ends in password and leaves later ones
  // alone. An unterminated value is masked up to the end of the text.
  for (const Case& c : cases) EXPECT_EQ(TLogonBatchFileMaker::HidePassword(c.text), c.hidden);
}

TEST(BatchFile, DialogNeedsTheWindowLibrary) {
  // No window classes are registered in this test binary, so the creator cannot build its dialog
  // and reports the qualified class name it looked for.
  TLogonBatchFileCreator creator;
  try {
    creator.ShowDialogFor("/tmp/x.uld");
    ADD_FAILURE() << "a dialog without the window library";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg");
  }
}

}  // namespace
}  // namespace pelmora
