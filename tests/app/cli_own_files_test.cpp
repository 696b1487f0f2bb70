// What a command-line run reads and writes besides the two databases' tables: the source file it
// must never change, its rejected-rows files, its log, and session files that are no files.
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "cli_fixture.h"
#include "platform/paths.h"

namespace pelmora::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string RejectedRowsFolder() { return DocumentsFolder() + "/Pelmora"; }

// Removes the rejected-rows files (and their backups) whose names start with prefix.
void RemoveRejectedRowsFiles(const std::string& prefix) {
  fs::create_directories(RejectedRowsFolder());
  for (const auto& entry : fs::directory_iterator(RejectedRowsFolder()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
}

std::vector<std::string> FilesEndingIn(const std::string& suffix) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(RejectedRowsFolder()))
    if (entry.path().string().ends_with(suffix)) files.push_back(entry.path().string());
  return files;
}

// A query source is only read, whatever its statement asks for.
TEST_F(CliTest, AQuerySessionNeverChangesItsSource) {
  SqliteExec(sqlite, "create table vals (id integer primary key, v text); insert into vals values (1, 'a'), (2, 'b');");
  PgExec("create table " + schema + ".q (id integer, v text);");
  const std::string before = ReadFileText(sqlite);
  auto session = [&](const std::string& query) {
    const std::string file = dir.File("query.ulq");
    WriteFileText(file, "[Load]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\nSql=" + query +
                            "\r\nDestSchema=" + schema + "\r\nDestTable=q\r\nLoadType=Append\r\n"
                            "DestFields=id,integer,,|v,text,,\r\nErrorsToAllow=0\r\n");
    return file;
  };
  struct Case {
    const char* query;
    const char* error;
  } cases[] = {
      {"select id, v from vals; delete from vals", "Only one statement can be run at a time"},
      {"update vals set v = 'changed' returning id, v", "The source database is only read: this statement would change it"},
      {"delete from vals", "The source database is only read: this statement would change it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string log = dir.File("query.log");
    fs::remove(log);
    TProgramResult r = RunPelmora(With({"session=" + session(c.query), "logfile=" + log}, LogonParams()), dir.Path());
    EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
    EXPECT_NE(r.Err.find(c.error), std::string::npos) << r.Err;
    EXPECT_NE(ReadFileText(log).find(c.error), std::string::npos) << ReadFileText(log);
    EXPECT_EQ(ReadFileText(sqlite), before);
    EXPECT_EQ(Count("q"), "0");
  }
  // A query that reads copies its rows.
  TProgramResult r = RunPelmora(With({"session=" + session("select id, v from vals")}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Count("q"), "2");
}

// Every table of a run and every session of a workspace keeps its rejected rows in a file of its
// own, even when their names make the same file name; a file is never moved aside by the run that
// wrote it.
TEST_F(CliTest, RejectedRowsOfEveryTableAndSessionStayApart) {
  RemoveRejectedRowsFiles("a_b_bad");
  RemoveRejectedRowsFiles("t_bad");
  // Four tables whose names read the same as a file name; each target refuses the row above 1.
  const std::vector<std::string> tables = {"a/b", "a\\b", "a_b", "a\tb"};
  std::string maps;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    SqliteExec(sqlite, "create table \"" + tables[i] + "\" (id integer); insert into \"" + tables[i] +
                           "\" values (1), (1" + n + ");");
    PgExec("create table " + schema + ".r" + n + " (id integer check (id < 2));");
    maps += (i ? "|" : "") + ("-1;" + tables[i] + ";r" + n);
  }
  const std::string summary = dir.File("tables.json");
  TProgramResult r = RunPelmora(
      With({"session=" + WriteTablesSession("tables.ula", DelimitedText(tables), maps, "Append", "ErrorsToAllow=10\r\n"),
            "summary=" + summary},
           LogonParams()),
      dir.Path());
  EXPECT_EQ(r.ExitCode, 6) << r.Err;
  json items = json::parse(ReadFileText(summary))["sessions"][0]["items"];
  ASSERT_EQ(items.size(), tables.size()) << items.dump(2);
  std::set<std::string> files;
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(tables[i]);
    ASSERT_TRUE(items[i]["rejected_rows_file"].is_string()) << items[i].dump();
    const std::string file = items[i]["rejected_rows_file"];
    files.insert(file);
    EXPECT_EQ(ReadFileText(file), "\xEF\xBB\xBF\"1" + std::to_string(i + 1) + "\"\r\n");
  }
  EXPECT_EQ(files.size(), tables.size());
  // The first keeps the ordinary name.
  EXPECT_EQ(items[0]["rejected_rows_file"], RejectedRowsFolder() + "/a_b_bad.csv");

  // Three sessions of one workspace copy the same table t; each target refuses another row.
  SqliteExec(sqlite, "create table t (id integer); insert into t values (1), (2), (3);");
  std::string workspace;
  for (const char* n : {"1", "2", "3"}) {
    PgExec("create table " + schema + ".t" + n + " (id integer check (id <> " + n + "));");
    workspace += WriteTablesSession(std::string("t") + n + ".ula", "t", std::string("-1;t;t") + n, "Append",
                                    "ErrorsToAllow=10\r\n") +
                 "\n";
  }
  WriteFileText(dir.File("workspace.txt"), workspace);
  r = RunPelmora(With({"workspace=" + dir.File("workspace.txt"), "summary=" + summary}, LogonParams()), dir.Path());
  EXPECT_EQ(r.ExitCode, 6) << r.Err;
  const json sessions = json::parse(ReadFileText(summary))["sessions"];
  ASSERT_EQ(sessions.size(), 3u);
  files.clear();
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const json& item = sessions[i]["items"][0];
    ASSERT_TRUE(item["rejected_rows_file"].is_string()) << item.dump();
    files.insert(item["rejected_rows_file"].get<std::string>());
    EXPECT_EQ(ReadFileText(item["rejected_rows_file"]), "\xEF\xBB\xBF\"" + std::to_string(i + 1) + "\"\r\n");
  }
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(FilesEndingIn(".bak"), std::vector<std::string>{});
}

// The rejected-rows file reaches the file size limit (as a full disk would stop it) in the middle of
// the run: the file ends with the last whole row and the item stops there, failed.
TEST_F(CliTest, ARejectedRowsFileThatCannotGrowStopsTheItem) {
  SqliteExec(sqlite, "create table fill (id integer, pad text);"
                     "insert into fill with recursive n(i) as (select 1 union all select i + 1 from n where i < 400)"
                     " select i, 'a value long enough to fill a small file soon, row ' || i from n;");
  PgExec("create table " + schema + ".fill (id integer check (id % 2 = 0), pad text);");
  const std::string session =
      WriteTablesSession("fill.ula", "fill", "-1;fill;fill", "Append", "ErrorsToAllow=1000\r\n");
  const std::string bad = RejectedRowsFolder() + "/fill_bad.csv";
  for (const char* strategy : {"one_by_one", "bulk"}) {
    SCOPED_TRACE(strategy);
    RemoveRejectedRowsFiles("fill_bad");
    PgExec("truncate " + schema + ".fill;");
    const std::string summary = dir.File("fill.json");
    // Every file of the process may hold 4 KB; going beyond is an error of the write, not a signal.
    std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", PELMORA_EXE,
                                     "session=" + session, "summary=" + summary,
                                     std::string("write_strategy=") + strategy};
    TProgramResult r = RunPelmora(With(args, LogonParams()), dir.Path(), false, "/bin/bash");
    EXPECT_EQ(r.ExitCode, 5) << r.Err;
    const json item = json::parse(ReadFileText(summary))["sessions"][0]["items"][0];
    EXPECT_EQ(item["result"], "Failed") << item.dump();
    EXPECT_NE(item["message"].get<std::string>().find("Write bad file error: Cannot write file \"" + bad + "\""),
              std::string::npos)
        << item.dump();

    const std::string text = ReadFileText(bad);
    ASSERT_GT(text.size(), 3u);
    EXPECT_LE(text.size(), 4096u);
    EXPECT_TRUE(text.ends_with("\r\n")) << text.substr(text.size() > 80 ? text.size() - 80 : 0);
    const std::vector<std::string> lines = SplitString(text.substr(3, text.size() - 5), "\r\n");
    const std::regex line("\"([0-9]+)\",\"a value long enough to fill a small file soon, row ([0-9]+)\"");
    for (size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
      EXPECT_EQ(m[1], std::to_string(2 * i + 1));
      EXPECT_EQ(m[2], m[1]);
    }
    if (std::string(strategy) == "one_by_one") {
      // Nothing after the row whose rejection could not be kept was written.
      EXPECT_EQ(PgScalar("select coalesce(max(id), 0) from " + schema + ".fill"), std::to_string(2 * lines.size()));
    }
  }
}

// A log that cannot take the run's lines is no record of it: said on standard error and in the
// summary, with exit code 4; the rows still arrive.
TEST_F(CliTest, ALogFileOnAFullDiskIsReported) {
  const std::string summary = dir.File("full.json");
  TProgramResult r = RunPelmora(
      With({"session=" + WriteCopyAllSession("copy.ula"), "logfile=/dev/full", "summary=" + summary}, LogonParams()),
      dir.Path());
  EXPECT_EQ(r.ExitCode, 4) << r.Err;
  const std::string error =
      "The log file /dev/full is incomplete: Cannot write file \"/dev/full\". No space left on device";
  EXPECT_NE(r.Err.find("pelmora: " + error), std::string::npos) << r.Err;
  const json doc = json::parse(ReadFileText(summary));
  EXPECT_EQ(doc["log_file_error"], error);
  EXPECT_EQ(doc["exit_code"], 4);
  EXPECT_EQ(Count("customers"), "3");
  EXPECT_EQ(Count("orders"), "2");
}

// A session, workspace or SQL file that is a FIFO (or a folder, a device) is refused at once: reading
// it would wait for a writer that never comes.
TEST_F(CliTest, AFileThatIsNoRegularFileIsRefused) {
  const std::string fifo = dir.File("fifo.ula");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.sql").c_str(), 0600), 0);
  WriteFileText(dir.File("list.txt"), fifo + "\n" + WriteCopyAllSession("good.ula") + "\n");
  struct Case {
    std::vector<std::string> params;
    std::string error;
  } cases[] = {
      {{"session=" + fifo}, "[error]\tsession file: " + fifo + " is not a regular file."},
      {{"session=" + dir.Path()}, "[error]\tsession file: " + dir.Path() + " is not a regular file."},
      {{"workspace=" + dir.File("fifo.txt")}, "[error]\tworkspace file: " + dir.File("fifo.txt") + " is not a regular file."},
      {{"sql=" + dir.File("fifo.sql")},
       "[error]\texception: Cannot open file \"" + dir.File("fifo.sql") + "\". It is not a regular file"},
      // In a workspace the other sessions still run.
      {{"workspace=" + dir.File("list.txt")}, "[error]\tsession file: " + fifo + " is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params[0]);
    const std::string log = dir.File("fifo.log");
    fs::remove(log);
    // The time limit only ends a run that hangs, so that it fails instead.
    std::vector<std::string> args = {"-s", "KILL", "120", PELMORA_EXE, "logfile=" + log};
    args.insert(args.end(), c.params.begin(), c.params.end());
    TProgramResult r = RunPelmora(With(args, LogonParams()), dir.Path(), false, "/usr/bin/timeout");
    EXPECT_EQ(r.ExitCode, 4) << ReadFileText(log);
    EXPECT_TRUE(HasLine(LogLines(log), c.error)) << ReadFileText(log);
  }
  EXPECT_EQ(Count("customers"), "3");
}

}  // namespace
}  // namespace pelmora::test
