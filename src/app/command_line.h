#pragma once
// Command-line mode: started with parameters, the program logs on to both databases (from logon
// parameters or from the session file's "SourceDB"/"TargetDB" sections), runs a workspace list, a
// session file or an SQL script file, and writes what happens to the "logfile" log.
//
// The process exit code tells a calling script or scheduler how the run went (the log file stays
// the full record); see TCmdLineExitCode and the README.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/logon_option.h"

namespace pelmora {

class TLogger;
class TFileLogAppender;
class TSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TTerminalReport;
class TErrorEchoAppender;
class TRunSummary;
class TCmdLineTransfer;

// Exit codes of a command-line run. When several problems occur, the lowest non-zero code wins.
enum TCmdLineExitCode : int {
  ecSuccess = 0,         // everything requested ran without error (also: nothing was requested)
  ecInternalError = 1,   // the program could not start, or the run stopped on an unexpected error
  ecUsage = 2,           // an unknown option ("-x", "--foo"); nothing was run
  ecLogonFailed = 3,     // a database could not be logged on to; nothing was run
  ecFileInvalid = 4,     // a workspace, session or SQL file is missing or cannot be used
  ecItemFailed = 5,      // an item of a session, a whole session run or an SQL statement failed
  ecRowsRejected = 6,    // every item ran, but rows were rejected (see the rejected-rows file)
};

// "--help"/"-h" prints the usage text and "--version" the version to out and give ecSuccess; an
// unknown option ("-x") is reported on standard error and gives ecUsage. Any other argument list
// gives nullopt: run normally.
std::optional<int> RunInfoOption(const std::vector<std::string>& params, std::ostream& out);
// The usage text of `pelmora --help`.
std::string UsageText();

class TCmdLineProcessor {
public:
  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

  TCmdLineParams Params;                                  // one "name=value" per argument
  std::string LogFile;                                    // trimmed "logfile"
  TSessionObjectFactory* SessionObjectFactory = nullptr;  // not owned
  TLogger* Logger;                                        // "cmdline"
  std::string SummaryFile;                                // trimmed "summary": JSON account of the run

  // Parses the arguments, attaches the log file and runs Process; false without arguments, when
  // the log file cannot be written (said on standard error; nothing runs), when Process fails or
  // raises (the message is logged at error level). Error lines also go to standard error. While
  // it runs, SIGINT, SIGTERM and SIGHUP stop the run as the Stop button does; the log then says
  // so with the rows converted, and the exit code is 130 (SIGINT) or 143.
  bool Execute(const std::vector<std::string>& args);
  // The process exit code of the run (TCmdLineExitCode).
  int ExitCode() const { return exitCode_; }

protected:
  virtual bool Process() { return false; }
  // Keeps the most severe code (the lowest non-zero) reported so far.
  void ReportExitCode(int code);
  // Rows converted by the sessions run so far (told when a signal stops the run).
  void AddConvertedRows(long long rows) { rowsConverted_ += rows; }
  // The terminal report of this run, or null when standard error is not a terminal.
  TTerminalReport* Terminal() const { return terminal_.get(); }
  // The summary being collected, or null without "summary".
  TRunSummary* Summary() const { return summary_.get(); }

private:
  bool ParseParams(const std::vector<std::string>& args);
  bool ExecuteParsed();
  // Writes the summary file (when asked for) with the run's exit code; a failure is said on
  // standard error and in the log, and makes the exit code say the run's record is missing.
  bool WriteSummary();
  // "write_strategy": an unknown name is an error of use (logged; nothing runs).
  bool ApplyWriteStrategy();

  std::unique_ptr<TTerminalReport> terminal_;
  std::unique_ptr<TErrorEchoAppender> errorEcho_;
  std::unique_ptr<TFileLogAppender> logAppender_;
  std::unique_ptr<TRunSummary> summary_;
  int exitCode_ = ecSuccess;
  long long rowsConverted_ = 0;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
  std::string SessionFile, WorkspaceFile, SqlFile;
  std::string SqlTarget;  // "source", "dest" or "check"
  // Given by the application, not owned; any may be null.
  TDBObjectFactory* SourceObjectFactory = nullptr;
  TDBObjectFactory* TargetObjectFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* TargetConvertObjectFactory = nullptr;

protected:
  bool Process() override;
  bool HasDBParams() const;
  bool Logon();
  void RunWorkspace();
  void RunSession();
  void RunSqlFile();

private:
  bool LogonSource();
  bool LogonTarget();
  // A transfer made of parameters ("tables=", "query=", see command_line_migration.h).
  bool RunTransfer();
  // dry_run=1 with session=: what the session would create and copy; writes nothing.
  bool DryRunSession(TCmdLineTransfer& transfer);
  // Runs step; an exception is logged and reported as failCode, and gives false.
  bool Attempt(int failCode, const std::function<void()>& step);
  // Logs on to both databases; a failure is reported as ecLogonFailed.
  bool LogonBoth();
};

// Runs one session file with the run's log file and reports how it went.
class TConvertSessionCmdHandler {
public:
  TSessionObjectFactory* SessionObjectFactory = nullptr;  // not owned
  TTerminalReport* Terminal = nullptr;                    // not owned; null: no terminal output
  TRunSummary* Summary = nullptr;                         // not owned; null: no summary
  int ConvertedRows = 0;                                  // rows the last Run converted

  // Loads the session, runs it with the outputer of the run's log file and returns the exit code
  // of this session: ecSuccess, ecItemFailed, ecRowsRejected, or ecFileInvalid when the file
  // cannot be loaded (the reason is logged to "cmdline").
  int Run(const std::string& sessionFile, const std::string& logFile);

private:
  int RunLoaded(const std::string& sessionFile, const std::string& logFile);
};

}  // namespace pelmora
