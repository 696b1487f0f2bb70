// Command-line runs of session files and workspaces through the real program.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli_fixture.h"
#include "db/logon_option.h"
#include "persist/batch_file.h"
#include "platform/paths.h"
#include "support/logon_options.h"

namespace pelmora::test {
namespace {

// The option name is given as "SESSION" in capitals, and the run still copies both tables, so the
// program matches option names without regard to case. The logon comes only from the command line,
// through LogonParams.
TEST_F(CliTest, SessionWithLogonParametersCopiesTheTables) {
  const std::string session = WriteCopyAllSession("copy all.ula");
  const std::string log = dir.File("run.log");
  TProgramResult r = RunPelmora(With({"SESSION=" + session, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
  // The name holds a non-ASCII letter and double quotes, and it must arrive in PostgreSQL exactly
  // as it was in SQLite.
  EXPECT_EQ(PgScalar("select name from " + schema + ".customers where id = 2"), "Björn \"B\"");
  EXPECT_EQ(Count("orders"), "2");
  // LogLines splits the log into lines, and HasLine looks for one whole line. The first check
  // expects the session's own path as an info line.
  const auto lines = LogLines(log);
  EXPECT_TRUE(HasLine(lines, "[info]\t" + session)) << ReadFileText(log);
  EXPECT_TRUE(HasLine(lines, "Total Convert Records: 5"));
  EXPECT_TRUE(HasLine(lines, "Succeeded 2 tables"));
  // Nothing on standard output or error when they are no terminal.
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
}

// No logon is given on the command line here, so each side of the copy can only log on from the
// session file's [SourceDB] and [TargetDB] sections.
TEST_F(CliTest, SessionLogsOnFromItsOwnSections) {
  const std::string session = WriteCopyAllSession("nightly.ula");
  TSqliteDBLogonOption source;
  source.Database = sqlite;
  TPostgresDBLogonOption target;
  FillPgLogonOption(target);
  // Only the source section is written for now, so the first run has a source logon but no target
  // logon.
  source.SaveToIni(session, "SourceDB");

  // Only the source's section: the target has nothing to log on with, and nothing runs.
  const std::string log = dir.File("nightly.log");
  // The missing target logon ends the run with exit code 3 before anything is copied.
  TProgramResult r = RunPelmora({"session=" + session, "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  // The whole log is that one line: nothing after the failed target logon was started.
  EXPECT_EQ(LogLines(log), std::vector<std::string>{"[error]\tCan not logon Target DB, no cmd params, no ini values."});
  EXPECT_FALSE(TableExists("customers"));

  // Adding the target section is all the second run needs. The old log is removed first, so the
  // log printed on a failure belongs to this run alone.
  target.SaveToIni(session, "TargetDB");
  std::filesystem::remove(log);
  r = RunPelmora({"session=" + session, "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
}

TEST_F(CliTest, FailingLogonRunsNothing) {
  const std::string session = WriteCopyAllSession("copy.ula");
  const std::string log = dir.File("run.log");
  TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams("wrong password")), dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  const auto lines = LogLines(log);
  // A failed logon leaves exactly one log line, and no line that would belong to a copy.
  ASSERT_EQ(lines.size(), 1u) << ReadFileText(log);
  // rfind(prefix, 0) == 0 is a starts-with test. Only the beginning is fixed, because the rest of
  // the message is the server's own text.
  EXPECT_EQ(lines[0].rfind("[error]\tCan not via cmd login database " + PgConfig().database + ". ", 0), 0u) << lines[0];
  EXPECT_FALSE(TableExists("customers"));

  // Without any logon: the source is the first to fail.
  r = RunPelmora({"logfile=" + log}, dir.Path());
  // With no logon at all, the error names the source, so the source logon is tried before the
  // target logon.
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_TRUE(HasLine(LogLines(log), "[error]\tCan not logon Source DB, no cmd params, no ini values."));
}

// A workspace is a text file that lists session paths, one per line. Entries that are missing or
// refused are logged and skipped, and the entries after them still run.
TEST_F(CliTest, WorkspaceRunsEveryUsableSessionAndReportsTheRest) {
  const std::string good = WriteCopyAllSession("good.ula");
  const std::string other = WriteTablesSession("other.ula", "orders", "-1;orders;orders_copy");
  const std::string wrongExt = dir.File("notes.txt");
  WriteFileText(wrongExt, ReadFileText(good));
  const std::string capitalExt = dir.File("LOUD.ULA");
  WriteFileText(capitalExt, ReadFileText(good));
  const std::string missing = dir.File("gone.ula");
  const std::string workspace = dir.File("all.txt");
  // The list mixes CRLF and LF endings, a missing file, a wrong extension, an empty line and an
  // upper-case ".ULA". That last one is refused as invalid, so the extension check is
  // case-sensitive.
  WriteFileText(workspace, missing + "\r\n" + wrongExt + "\r\n\r\n" + good + "\r\n" + capitalExt + "\n" + other + "\n");
  const std::string log = dir.File("ws.log");

  // "session" and "workspace" together: the workspace's sessions run, not the session itself.
  const std::string notListed = WriteTablesSession("unlisted.ula", "orders", "-1;orders;unlisted");
  // The unlisted session is also passed as "session=". The workspace takes precedence, so the
  // table named "unlisted" must never be created.
  TProgramResult r = RunPelmora(With({"workspace=" + workspace, "session=" + notListed, "logfile=" + log}, LogonParams()),
                                dir.Path());
  // Exit code 4 reports the bad entries, even though the usable sessions were copied.
  EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
  EXPECT_EQ(Count("orders_copy"), "2");  // the session after the bad entries ran as well
  EXPECT_FALSE(TableExists("unlisted"));
  const auto lines = LogLines(log);
  // The empty line shows up as "session file:  not exists." with two blanks, because the session
  // name between them is empty.
  for (const std::string& line :
       {"[info]\t" + workspace, "[error]\tsession file: " + missing + " not exists.", "[info]\t" + wrongExt,
        "[error]\tinvalid session file: " + wrongExt, std::string("[error]\tsession file:  not exists."), "[info]\t" + good,
        "[error]\tinvalid session file: " + capitalExt, "[info]\t" + other})
    EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << ReadFileText(log);

  // Blank lines are logged as above but name no session: alone they do not fail the run.
  WriteFileText(workspace, "\xEF\xBB\xBF" + other + "\r\n\r\n  \r\n");
  // Besides the one usable session, this file holds only an empty line and a line of blanks, so
  // the run exits with 0.
  r = RunPelmora(With({"workspace=" + workspace, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);

  std::filesystem::remove(log);
  // A workspace file that does not exist is also reported with exit code 4 and one error line.
  r = RunPelmora(With({"workspace=" + dir.File("none.txt"), "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 4);
  EXPECT_TRUE(HasLine(LogLines(log), "[error]\tworkspace file: " + dir.File("none.txt") + " not exists."));
}

// The exit code tells how the session went: 0 when everything is copied, 6 when rows were rejected
// but the item was written, and 5 when an item failed.
TEST_F(CliTest, ExitCodeTellsHowTheSessionWent) {
  // A target column that refuses one source value: that row is rejected, the others are written.
  PgExec("create table " + schema + ".strict_customers (id integer, name text check (name <> ''), joined text);");
  // Each case runs its own session, in Append mode, with its own log.
  struct Case {
    const char* name;
    std::string tables, maps;
    int exitCode;
  } cases[] = {
      {"clean", "customers", "-1;customers;To Be Created", 0},
      {"rejected", "customers", "-1;customers;strict_customers", 6},
      {"missing source table", "ghost,orders", "-1;ghost;To Be Created|-1;orders;To Be Created", 5},
  };
  // All three cases write into the same schema. Their results are checked together after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string session =
        WriteTablesSession(std::string(c.name) + ".ula", c.tables, c.maps, "Append");
    const std::string log = dir.File(std::string(c.name) + ".log");
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path());
    EXPECT_EQ(r.ExitCode, c.exitCode) << ReadFileText(log);
  }
  // Only ids 1 and 2 arrive, so the CHECK constraint refused the customer with id 3, and the other
  // two customers were still written.
  EXPECT_EQ(PgScalar("select string_agg(id::text, ',' order by id) from " + schema + ".strict_customers"), "1,2");
  EXPECT_EQ(Count("customers"), "3");
  EXPECT_EQ(Count("orders"), "2");  // the item after the failed one still ran
  EXPECT_FALSE(TableExists("ghost"));  // nothing is created for a source table that is not there

  // A file whose content cannot be loaded.
  const std::string broken = dir.File("broken.uld");
  // This file has a [Load] section and a known ConvertType, but only DestFields to go with them.
  // Exit code 4 puts it with the file errors, not with the failed items.
  WriteFileText(broken, "[Load]\r\nConvertType=TableToTable\r\nDestFields=a;b;c;d;e;f;g|\r\n");
  const std::string log = dir.File("broken.log");
  TProgramResult r = RunPelmora(With({"session=" + broken, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
}

// A target table that cannot be created (here: its schema is missing) fails its item with the
// server's message in every mode, "Struct Only" included, and the run ends with code 5.
TEST_F(CliTest, FailedTableCreationFailsTheRunInEveryMode) {
  // The session is pointed at a schema that does not exist, so creating the first target table
  // fails on the server.
  const std::string missing = schema + "_missing";
  for (const char* mode : {"Struct Only", "Replace"}) {
    SCOPED_TRACE(mode);
    const std::string session = WriteCopyAllSession(std::string(mode) + ".ula");
    // Only the DestSchema line is replaced. Everything else in the session is left as
    // WriteCopyAllSession wrote it.
    WriteFileText(session, ReplaceAll(ReadFileText(session), "DestSchema=" + schema, "DestSchema=" + missing));
    const std::string log = dir.File(std::string(mode) + ".log");
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path());
    EXPECT_EQ(r.ExitCode, 5) << ReadFileText(log);
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("create table \"" + missing + "\".\"customers\""), std::string::npos) << text;
    EXPECT_NE(text.find("schema \"" + missing + "\" does not exist"), std::string::npos) << text;
    // The failure must be reported as the create statement's error, and no later step may report
    // it as ReadColumnCount.
    EXPECT_EQ(text.find("ReadColumnCount"), std::string::npos) << text;
    // Even in "Struct Only" mode, where no rows are copied, a table that cannot be created counts
    // as a failed table.
    EXPECT_TRUE(HasLine(LogLines(log), "Succeeded 0 tables")) << text;
  }
}

// Files that cannot describe a run are refused with their reason before anything is written.
TEST_F(CliTest, SessionFilesThatDescribeNoRunAreRefused) {
  // The noise is made by a fixed arithmetic sequence, so the file is byte for byte the same on
  // every run.
  std::string noise;
  unsigned state = 12345;
  // Each step multiplies the state, adds to it, and wraps modulo 2^32 because the state is
  // unsigned. The char keeps the low byte of state >> 16, starting from the seed 12345.
  for (int i = 0; i < 4096; ++i) noise += char((state = state * 1103515245u + 12345u) >> 16);
  // The tail supplies DestSchema and LoadType, so in each case only the flaw under test is
  // missing.
  const std::string tail = "DestSchema=" + schema + "\r\nLoadType=Replace\r\n";
  struct Case {
    std::string name, text, reason;
  } cases[] = {
      {"empty.ula", "", "the file is empty."},
      {"blank.uld", "\r\n  \r\n", "the file is empty."},
      {"noise.ula", noise, "it has no \"[Load]\" section."},
      {"logon only.ula", "[SourceDB]\r\nDatabase=" + sqlite + "\r\n", "it has no \"[Load]\" section."},
      {"convert section.ula",
       "[Convert]\r\nConvertType=TableSetToTableSet\r\nSelectedItems=customers\r\nTableMaps=-1;customers;To Be Created\r\n",
       "it has no \"[Load]\" section."},
      {"unknown type.ula", "[Load]\r\nConvertType=TablesToTables\r\nSelectedItems=customers\r\n" + tail,
       "its ConvertType \"TablesToTables\" is none of TableToTable, QueryToTable, TableSetToTable, TableSetToTableSet."},
      {"type keys disagree.ula",
       "[Load]\r\nConvertType=TableSetToTableSet\r\nSourceType=Query\r\nDestType=TableSet\r\nSelectedItems=customers\r\n" + tail,
       "its SourceType \"Query\" and DestType \"TableSet\" do not fit its ConvertType \"TableSetToTableSet\"."},
      {"nothing selected.ula",
       "[Load]\r\nConvertType=TableSetToTableSet\r\nSelectedItems=customers,orders\r\nTableMaps=0;customers;To Be "
       "Created|0;orders;To Be Created\r\n" + tail,
       "it selects no table to convert (its \"TableMaps\" and \"SelectedItems\" give no item)."},
      {"unreadable map.ula", "[Load]\r\nConvertType=TableSetToTableSet\r\nSelectedItems=customers\r\nTableMaps=xyz\r\n" + tail,
       "it selects no table to convert (its \"TableMaps\" and \"SelectedItems\" give no item)."},
      {"no tables.ula", "[Load]\r\nConvertType=TableSetToTableSet\r\nSelectedItems=\r\n" + tail,
       "it selects no table to convert (its \"TableMaps\" and \"SelectedItems\" give no item)."},
      {"similar none.uls", "[Load]\r\nConvertType=TableSetToTable\r\nSelectedItems=\r\nDestSchema=" + schema +
                               "\r\nDestTable=everything\r\n",
       "it selects no table to convert (its \"SelectedItems\" gives no item)."},
  };
  // Every file is run with a full logon on the command line, so the refusal can only come from the
  // file itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string session = dir.File(c.name);
    WriteFileText(session, c.text);
    const std::string log = dir.File(c.name + ".log");
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path());
    // Exit code 4 is given, and the log line has the form "invalid session file: <path>:
    // <reason>".
    EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
    EXPECT_TRUE(HasLine(LogLines(log), "[error]\tinvalid session file: " + session + ": " + c.reason)) << ReadFileText(log);
    EXPECT_EQ(ReadFileText(log).find("Start Convert"), std::string::npos);
    // No table may exist in the schema afterwards: a refused file is rejected before anything is
    // written.
    EXPECT_EQ(PgScalar("select count(*) from pg_tables where schemaname = '" + schema + "'"), "0");
  }

  // Refused without a logon too: such a file cannot provide one, and the reason is the file.
  const std::string log = dir.File("alone.log");
  // Even without a logon, the refusal gives exit code 4 and not 3, so the file is checked before
  // any logon is tried.
  TProgramResult r = RunPelmora({"session=" + dir.File("empty.ula"), "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.ExitCode, 4);
  EXPECT_EQ(LogLines(log), (std::vector<std::string>{"[info]\t" + dir.File("empty.ula"),
                                                     "[error]\tinvalid session file: " + dir.File("empty.ula") +
                                                         ": the file is empty."}));

  // In a workspace the refused session is reported and the next one still runs.
  const std::string workspace = dir.File("list.txt");
  // noise.ula is still on disk from the loop above and is listed first. The good session after it
  // must still copy customers.
  WriteFileText(workspace, dir.File("noise.ula") + "\n" + WriteCopyAllSession("good.ula") + "\n");
  r = RunPelmora(With({"workspace=" + workspace, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
}

// A row is rejected, and the file that should keep it cannot be written.
TEST_F(CliTest, RejectedRowsThatCannotBeKeptFailTheSession) {
  PgExec("create table " + schema + ".strict_customers (id integer, name text check (name <> ''), joined text);");
  const std::string session = WriteTablesSession("full.ula", "customers", "-1;customers;strict_customers", "Append");
  // The rejected-rows file lands on a full disk.
  const std::string bad = DocumentsFolder() + "/Pelmora/customers_bad.csv";
  std::filesystem::create_directories(DocumentsFolder() + "/Pelmora");
  std::filesystem::remove(bad);
  // Writes to /dev/full fail with "No space left on device", so the link makes the rejected-rows
  // file fail on its first write.
  std::filesystem::create_symlink("/dev/full", bad);
  const std::string log = dir.File("full.log");
  TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path(), true);
  // The link is removed at once, so that no later test writes its own rejected rows into
  // /dev/full.
  std::filesystem::remove(bad);
  // Exit code 5 and not 6: losing the rejected rows fails the item instead of counting as a
  // partial load.
  EXPECT_EQ(r.ExitCode, 5) << ReadFileText(log);
  const std::string error = "Write bad file error: Cannot write file \"" + bad + "\": No space left on device";
  EXPECT_NE(r.Err.find("error: " + error), std::string::npos) << r.Err;
  EXPECT_TRUE(HasLine(LogLines(log), "[error]\t" + error)) << ReadFileText(log);
  // There is no good file to point to, so the log must not send the reader to one.
  EXPECT_EQ(ReadFileText(log).find("Please see the Bad File"), std::string::npos) << ReadFileText(log);
}

// Rejected rows of a source table whose name holds path separators stay in the rejected-rows
// folder, under a file name made from the table name.
TEST_F(CliTest, RejectedRowsFileOfAHostileTableNameStaysInItsFolder) {
  // Source table names that hold "/" and "../" must not become paths out of the rejected-rows
  // folder.
  SqliteExec(sqlite,
             "create table \"../../x\" (id integer); insert into \"../../x\" values (1), (2);"
             "create table \"a/b\" (id integer); insert into \"a/b\" values (1), (3);");
  PgExec("create table " + schema + ".x_strict (id integer check (id < 2));"
         "create table " + schema + ".ab_strict (id integer check (id < 2));");
  const std::string folder = DocumentsFolder() + "/Pelmora";
  // Files left over from earlier runs are removed, so the checks below see only what this run
  // wrote.
  for (const char* stray : {"/../../x_bad.csv", "/a/b_bad.csv", "/.._.._x_bad.csv", "/a_b_bad.csv"})
    std::filesystem::remove(folder + stray);
  const std::string session =
      WriteTablesSession("hostile.ula", "../../x,a/b", "-1;../../x;x_strict|-1;a/b;ab_strict", "Append");
  const std::string log = dir.File("hostile.log");
  TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 6) << ReadFileText(log);
  // Each slash becomes an underscore, so "../../x" gives ".._.._x_bad.csv" and "a/b" gives
  // "a_b_bad.csv". The rejected values 2 and 3 are inside them.
  EXPECT_NE(ReadFileText(folder + "/.._.._x_bad.csv").find('2'), std::string::npos);
  EXPECT_NE(ReadFileText(folder + "/a_b_bad.csv").find('3'), std::string::npos);
  // Neither the path that climbs out of the folder nor a subfolder "a" was made.
  EXPECT_FALSE(std::filesystem::exists(folder + "/../../x_bad.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
  EXPECT_EQ(Count("x_strict"), "1");
  EXPECT_EQ(Count("ab_strict"), "1");
}

// The target's server process is ended while a table is being written: one clear message and
// exit code 5, not a row error for every row left, whichever way rows are written.
TEST_F(CliTest, LostConnectionEndsTheTableWithOneMessage) {
  // 20000 rows are inserted through a trigger that sleeps for a millisecond per row. That keeps
  // the write running long enough for the killer thread to find it.
  SqliteExec(sqlite, "create table big (id integer, label text);"
                     "insert into big with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
                     " select i, 'row ' || i from n;");
  // A millisecond per row keeps the table being written long enough to be found.
  PgExec("create table " + schema + ".slow (id integer, label text);"
         "create function " + schema + ".slow_row() returns trigger language plpgsql as "
         "$$ begin perform pg_sleep(0.001); return new; end $$;"
         "create trigger slow_row before insert on " + schema + ".slow for each row execute function " + schema +
         ".slow_row();");
  const std::string session = WriteTablesSession("big.ula", "big", "-1;big;slow", "Append");
  for (const char* strategy : {"one_by_one", "bulk"}) {
    SCOPED_TRACE(strategy);
    const std::string log = dir.File(std::string(strategy) + ".log");
    std::string terminated;
    // The thread polls up to 500 times, 20 ms apart, so for about ten seconds. It looks for an
    // active backend named Pelmora whose query is an insert into or a copy to the slow table, then
    // ends it, waiting up to 5000 ms.
    std::thread killer([&] {
      for (int tries = 0; tries < 500 && terminated.empty(); ++tries) {
        // string_agg of the boolean results gives "true" when one backend was ended, and an empty
        // string while none is found.
        terminated = PgScalar("select coalesce(string_agg(pg_terminate_backend(pid, 5000)::text, ','), '') from "
                              "pg_stat_activity where application_name = 'Pelmora' and state = 'active' and query ~* "
                              "'^(insert into|copy) .*" + schema + ".*slow'");
        if (terminated.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log, std::string("write_strategy=") + strategy},
                                       LogonParams()),
                                  dir.Path());
    // The thread is joined before "terminated" is read, so its last value is seen.
    killer.join();
    // ASSERT stops this case if no backend was ended, because the checks below would then mean
    // nothing.
    ASSERT_EQ(terminated, "true") << "the run's writing backend was not found\n" << ReadFileText(log);
    EXPECT_EQ(r.ExitCode, 5) << ReadFileText(log);
    const auto lines = LogLines(log);
    size_t lost = 0;
    for (const std::string& line : lines)
      if (line.rfind("The connection to the server was lost", 0) == 0) ++lost;
    EXPECT_EQ(lost, 1u) << ReadFileText(log);
    // Under 20 lines in all shows that the rows left over did not each get an error line.
    EXPECT_LT(lines.size(), 20u) << ReadFileText(log);
  }
}

// A source file damaged in the middle of a table: the item fails, and the log and the summary
// give the rows that reached the target before the failure, not 0.
TEST_F(CliTest, DamagedSourceTableReportsTheRowsItLeftInTheTarget) {
  // The padded labels make the table span many pages of the file, so a damaged page falls inside
  // it and not inside customers.
  SqliteExec(sqlite, "create table big (id integer primary key, label text);"
                     "insert into big with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
                     " select i, 'row ' || i || ' ' || printf('%.80c', 'x') from n;");
  {
    // The table is written last, so a page at 70% of the file is one of its later pages.
    std::fstream file(sqlite, std::ios::in | std::ios::out | std::ios::binary);
    // The page count assumes 4096-byte pages. For a file of 100 pages, the seek goes to (100 * 7 /
    // 10 - 1) * 4096 = 69 * 4096, which is the start of the 70th page.
    const std::streamoff pages = std::streamoff(std::filesystem::file_size(sqlite) / 4096);
    file.seekp((pages * 7 / 10 - 1) * 4096);
    // Sixteen 0xFF bytes over the start of that page are enough for SQLite to report the file as
    // malformed when it reads the page.
    file.write(std::string(16, '\xFF').data(), 16);
  }
  const std::string session =
      WriteTablesSession("damaged.ula", "customers,big", "-1;customers;To Be Created|-1;big;To Be Created", "Append");
  for (const char* strategy : {"one_by_one", "bulk"}) {
    SCOPED_TRACE(strategy);
    // Both target tables are dropped before each strategy, so Count("big") holds only this run's
    // rows.
    PgExec("drop table if exists " + schema + ".customers; drop table if exists " + schema + ".big;");
    const std::string log = dir.File(std::string(strategy) + ".log");
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log, std::string("write_strategy=") + strategy},
                                       LogonParams()),
                                  dir.Path(), true);
    EXPECT_EQ(r.ExitCode, 5) << ReadFileText(log);
    const std::string written = Count("big");
    // The damage must fall after some rows and before the last one, which leaves the count
    // strictly between 0 and 20000.
    ASSERT_GT(std::stoi(written), 0);
    ASSERT_LT(std::stoi(written), 20000);
    const auto lines = LogLines(log);
    EXPECT_NE(ReadFileText(log).find("database disk image is malformed"), std::string::npos) << ReadFileText(log);
    EXPECT_TRUE(HasLine(lines, written + " records written before the failure")) << ReadFileText(log);
    // The total adds the 3 customers to the rows of big that were written. For example, 12000
    // written rows give "Total Convert Records: 12003".
    EXPECT_TRUE(HasLine(lines, "Total Convert Records: " + std::to_string(3 + std::stoi(written)))) << ReadFileText(log);
    std::string squeezed;  // the summary's columns with single blanks between them
    for (char ch : r.Err)
      if (ch != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += ch;
    // The summary row gives the table, the rows written, 0 rejected and Failed, after runs of
    // blanks are squeezed to one.
    EXPECT_NE(squeezed.find("\r\n big " + written + " 0 Failed "), std::string::npos) << r.Err;
  }
}

// The batch file maker writes a script that holds both logons and the session, so the script runs
// with no arguments.
TEST_F(CliTest, GeneratedScriptRunsTheTransfer) {
  // The folder name has a blank in it, so the script must quote the paths it holds.
  std::filesystem::create_directories(dir.File("night jobs"));
  const std::string session = WriteCopyAllSession("night jobs/copy all.ula");
  TSqliteDBLogonOption source;
  source.Database = sqlite;
  TPostgresDBLogonOption target;
  FillPgLogonOption(target);

  TLogonBatchFileMaker maker;
  maker.SetLogonOptions(&source, &target);
  maker.SetSessionFile(session);
  maker.Options.ExeName = PELMORA_EXE;
  ASSERT_TRUE(maker.CreateBatchFile()) << maker.Options.ErrorMessage;
  // The script sits next to the session and takes its name, with ".sh" in place of ".ula".
  EXPECT_EQ(maker.BatchFile, dir.File("night jobs/copy all.sh"));

  // Run as is, from another folder, the way cron would.
  TProgramResult r = RunPelmora({}, "/", false, maker.BatchFile);
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(maker.LogFile);
  EXPECT_EQ(Count("customers"), "3");
  EXPECT_EQ(Count("orders"), "2");
  // The log also lands next to the session, named after it with ".log".
  EXPECT_TRUE(HasLine(LogLines(dir.File("night jobs/copy all.log")), "[info]\t" + session));
}

// The third argument of RunPelmora is true here, and standard error then carries progress, the
// session name and the summary table.
TEST_F(CliTest, TerminalShowsProgressAndSummaryButTheLogDoesNot) {
  const std::string session = WriteCopyAllSession("copy.ula");
  const std::string log = dir.File("run.log");
  TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path(), true);
  EXPECT_EQ(r.ExitCode, 0);
  // Progress starts from "0 of 3 rows" for customers.
  EXPECT_NE(r.Err.find("customers: 0 of 3 rows"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Session: " + session), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("Rejected"), std::string::npos) << r.Err;
  std::string squeezed;  // the summary's columns with single blanks between them
  for (char ch : r.Err)
    if (ch != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += ch;
  // Squeezing turns the table's columns into single blanks. "00:00:0" means an elapsed time under
  // ten seconds, which leaves room for the last digit.
  EXPECT_NE(squeezed.find("\r\n customers 3 0 Success 00:00:0"), std::string::npos) << r.Err;
  EXPECT_NE(squeezed.find("\r\n orders 2 0 Success 00:00:0"), std::string::npos) << r.Err;
  const std::string logText = ReadFileText(log);
  // The log keeps neither the rows/s progress nor the "Session: " heading of the summary.
  EXPECT_EQ(logText.find("rows/s"), std::string::npos);
  EXPECT_EQ(logText.find("Session: "), std::string::npos);

  // Errors of the run are echoed to the terminal too.
  r = RunPelmora(With({"session=" + dir.File("gone.ula"), "logfile=" + log}, LogonParams()), dir.Path(), true);
  // A missing session file gives exit code 4, and its log error is echoed on standard error with
  // an "error: " prefix.
  EXPECT_EQ(r.ExitCode, 4);
  EXPECT_NE(r.Err.find("error: session file: " + dir.File("gone.ula") + " not exists."), std::string::npos) << r.Err;
}

// Without the terminal flag, standard error gets only the error lines, and standard output gets
// nothing.
TEST_F(CliTest, WithoutTerminalOnlyErrorLinesReachStandardError) {
  // A logon that fails: its log line, and nothing else, on standard error.
  const std::string session = WriteCopyAllSession("copy.ula");
  const std::string log = dir.File("run.log");
  TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams("wrong")), dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Err.rfind("error: Can not via cmd login database " + PgConfig().database + ". ", 0), 0u) << r.Err;
  // Exactly one newline shows that the logon error is the only line written.
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_EQ(r.Out, "");

  // A table that fails and one that rejects rows: one line each, with the reason; no progress.
  PgExec("create table " + schema + ".strict (id integer, name text check (name <> ''), joined text);");
  const std::string mixed =
      WriteTablesSession("mixed.ula", "ghost,customers", "-1;ghost;To Be Created|-1;customers;strict", "Append");
  r = RunPelmora(With({"session=" + mixed, "logfile=" + log}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 5);
  const std::vector<std::string> lines = SplitString(r.Err, "\n");
  ASSERT_GE(lines.size(), 2u) << r.Err;
  // The failed item's line starts with "error: <session path>: " and carries ": Failed: " with a
  // reason that names the ghost table.
  EXPECT_EQ(lines[0].rfind("error: " + mixed + ": ", 0), 0u) << r.Err;
  EXPECT_NE(lines[0].find(": Failed: "), std::string::npos) << r.Err;
  EXPECT_NE(lines[0].find("ghost"), std::string::npos) << r.Err;  // the reason names the table
  // The partly loaded item gets its own line, giving its rows and how many were rejected.
  EXPECT_NE(r.Err.find("error: " + mixed + ": customers: Partly, 2 rows, 1 rejected\n"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("rows/s"), std::string::npos) << r.Err;
  // There is no '\r' at all, so neither the progress nor the CRLF summary table reached standard
  // error.
  EXPECT_EQ(r.Err.find('\r'), std::string::npos) << r.Err;
}

// Logon values can come from the generic option names, from tool-specific names, from libpq's
// environment and files, and from hand-edited session sections.
TEST_F(CliTest, LogonSourcesAUserExpects) {
  const PgTestConfig& pg = PgConfig();
  // The generic "password" is the server's: it must not make the SQLite logon fail.
  const std::string session = WriteCopyAllSession("generic.ula");
  const std::string log = dir.File("generic.log");
  // Only sqlite_database names the source. The generic server, database, user and password options
  // all go to PostgreSQL.
  TProgramResult r = RunPelmora({"session=" + session, "logfile=" + log, "sqlite_database=" + sqlite,
                                 "server=" + pg.host, "port=" + pg.port, "database=" + pg.database,
                                 "username=" + pg.user, "password=" + pg.password},
                                dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
  // "sqlite_password" still reaches SQLite, and is refused with the reason.
  r = RunPelmora(With({"session=" + session, "logfile=" + log, "sqlite_password=x"}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(ReadFileText(log).find("Encrypted SQLite files are not supported by this build."), std::string::npos);

  // No password given: libpq's PGPASSWORD (and .pgpass) conventions supply it.
  PgExec("drop table " + schema + ".customers; drop table " + schema + ".orders;");
  std::vector<std::string> params = LogonParams();
  params.pop_back();  // postgres_password
  // The target password comes only from the environment, through libpq's PGPASSWORD.
  r = RunPelmora(With({"session=" + session, "logfile=" + log}, params), dir.Path(), false, PELMORA_EXE,
                 {"PGPASSWORD=" + pg.password});
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
  PgExec("drop table " + schema + ".customers; drop table " + schema + ".orders;");
  const std::string home = dir.File("home");
  std::filesystem::create_directories(home);
  const std::string pgpass = home + "/.pgpass";
  WriteFileText(pgpass, pg.host + ":" + pg.port + ":*:" + pg.user + ":" + pg.password + "\n");
  // Owner-only permissions are required, because libpq ignores a .pgpass file that group or others
  // can read.
  std::filesystem::permissions(pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  r = RunPelmora(With({"session=" + session, "logfile=" + log}, params), dir.Path(), false, PELMORA_EXE,
                 {"HOME=" + home, "PGPASSFILE=" + pgpass});
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");

  // A hand-edited logon section with blanks around the "=": read as the profile functions read it.
  PgExec("drop table " + schema + ".customers; drop table " + schema + ".orders;");
  const std::string edited = WriteCopyAllSession("edited.ula");
  // The appended sections put blanks around "=" and after values. The run still succeeding shows
  // that keys and values are trimmed when they are read.
  WriteFileText(edited, ReadFileText(edited) +
                            "[SourceDB]\r\nDatabase = shop.db \r\n"
                            "[TargetDB]\r\n Server = " + pg.host + "\r\nPort = " + pg.port +
                            "\r\nDatabase = " + pg.database + "\r\nUsername = " + pg.user +
                            "\r\nPassword = " + pg.password + "\r\n");
  r = RunPelmora({"session=" + edited, "logfile=" + log}, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(log);
  EXPECT_EQ(Count("customers"), "3");
}

// The help, the version and unknown options are answered before any logon, so no log is written.
TEST_F(CliTest, InformationOptionsAnswerWithoutLoggingOn) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, "Copy a whole SQLite file into PostgreSQL with one command:", ""},
      {{"session=x.uld", "-h"}, 0, "Copy a whole SQLite file", ""},
      {{"--version"}, 0, "pelmora ", ""},
      {{"--sesion=x.uld"}, 2, "", "pelmora: unknown option: --sesion=x.uld"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TProgramResult r = RunPelmora(c.args, dir.Path());
    EXPECT_EQ(r.ExitCode, c.exitCode);
    // Both streams are checked with starts-with, so only the fixed beginning of the help and
    // version text is bound.
    EXPECT_EQ(r.Out.rfind(c.out, 0), 0u) << r.Out;
    EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
  }
  // No log was written, not even a logon error: nothing ran.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.log")));
  // The error limit's 0 is no limit, which the help says where it names session files.
  EXPECT_NE(RunPelmora({"--help"}, dir.Path()).Out.find("0 means no limit"), std::string::npos);
}

// A log file in a folder that does not exist stops the run with exit code 4 before any table is
// made.
TEST_F(CliTest, UnwritableLogFileStopsTheRunBeforeItStarts) {
  const std::string session = WriteCopyAllSession("copy.ula");
  TProgramResult r =
      RunPelmora(With({"session=" + session, "logfile=" + dir.File("no folder/run.log")}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 4);
  // The message goes to standard error, because the log it would have gone to cannot be written.
  EXPECT_EQ(r.Err.rfind("pelmora: cannot write the log file " + dir.File("no folder/run.log") + ": ", 0), 0u) << r.Err;
  EXPECT_FALSE(TableExists("customers"));
}

// With no logfile option the copy still runs.
TEST_F(CliTest, WithoutLogfileTheRunHappensAndWritesNoLog) {
  const std::string session = WriteCopyAllSession("quiet.ula");
  TProgramResult r = RunPelmora(With({"session=" + session}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(Count("customers"), "3");
  size_t files = 0;
  // Every file in the test folder is checked, and none may end in ".log".
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().extension() == ".log") ++files;
  EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace pelmora::test

namespace pelmora::test {
namespace {

// A date format made of letters that are no date part (a session file edited by hand, or written
// by an older window) fails its item with the reason before a row is sent; a sound one copies.
TEST_F(CliTest, DateFormatThatIsNoFormatFailsTheItemAndWritesNothing) {
  // The target has a date column, which the session's date format has to fill.
  PgExec("create table " + schema + ".joined (id integer, joined date)");
  struct Case {
    const char* name;
    const char* format;
    int exitCode;
    const char* rows;
  } cases[] = {
      {"nonsense", "QQ/XX/ZZZZ", 5, ""},
      {"no year", "MM-DD", 5, ""},
      {"sound", "YYYY-MM-DD", 0, "1|2021-03-04,2,3|2022-12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgExec("truncate " + schema + ".joined");
    const std::string session = dir.File(std::string(c.name) + ".uld");
    // The file describes one TableToTable item that copies columns 1 and 3 of customers into id
    // and joined. The case's format is placed in joined's DestFields entry.
    WriteFileText(session, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                           "Columns=1|3\r\nSelectedColumnNames=id|joined\r\nMapColumns=1\r\nSourceSchema=main\r\n"
                           "SourceTable=customers\r\nDestSchema=" + schema + "\r\nDestTable=joined\r\nLoadType=Append\r\n"
                           "DestFields=id;integer;;|joined;date;" + c.format + ";NULL\r\nErrorsToAllow=0\r\n");
    const std::string log = dir.File(std::string(c.name) + ".log");
    TProgramResult r = RunPelmora(With({"session=" + session, "logfile=" + log}, LogonParams()), dir.Path());
    const std::string text = ReadFileText(log);
    EXPECT_EQ(r.ExitCode, c.exitCode) << text;
    // concat_ws skips NULL, so a customer without a date shows only its id. The sound case gives
    // "1|2021-03-04,2,3|2022-12-31", and the failing cases give an empty string because no row was
    // sent.
    EXPECT_EQ(PgScalar("select coalesce(string_agg(concat_ws('|', id, joined), ',' order by id), '') from " + schema +
                       ".joined"),
              c.rows);
    // Only the failing cases check that the log names the column and the format that was refused.
    if (c.exitCode) {
      EXPECT_NE(text.find("Column \"joined\": the date format \"" + std::string(c.format) + "\""), std::string::npos)
          << text;
    }
  }
}

}  // namespace
}  // namespace pelmora::test
