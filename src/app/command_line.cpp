/*
 * Runs the program from the command line. RunInfoOption first handles --help, --version and stray
 * dash options. Otherwise TCmdLineProcessor::Execute parses the parameters, adds an error echo on
 * standard error and the run log, and checks that the summary file can be written. It then checks
 * the log file, installs the stop-signal handlers and calls Process.
 * TDBConvertCmdLineProcessor::Process sends the run to a transfer, a workspace, a single session
 * or an SQL script. Each session runs through TConvertSessionCmdHandler, which wraps the factory's
 * outputer so it can collect per-item results for the terminal, the JSON summary and an exit code
 * that keeps the lowest non-zero code reported.
 */
#include "app/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <utility>

#include <unistd.h>

#include "app/command_line_migration.h"
#include "app/run_summary.h"
#include "app/terminal_report.h"
#include "db/db_logon.h"
#include "db/object_factory.h"
#include "db/sql_executor.h"
#include "log/log.h"
#include "log/log_appenders.h"
#include "persist/session_object_factory.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "platform/stop_signal.h"
#include "platform/strings.h"
#include "run/convert_status.h"
#include "run/outputer.h"
#include "run/session_executor.h"
#include "session/convert_item.h"
#include "session/convert_session.h"
#include "session/source_set_options.h"
#include "write/db_writer.h"
#include "write/file_writer.h"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

namespace pelmora {

namespace {

// An empty name is false without touching the file system; the error_code overload turns an
// unreadable path into false instead of an exception.
bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return !fileName.empty() && std::filesystem::exists(fileName, ec);
}

bool FileHasSection(const std::string& fileName, const std::string& section) {
  // The ini file is opened only when the file exists, so a missing session file simply has no
  // sections.
  return FileExists(fileName) && TIniFile(fileName).SectionExists(section);
}

std::string WithoutByteOrderMark(std::string text) {
  // Text shorter than three bytes compares unequal and comes back unchanged.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

// The lines of a text file as a string list reads them: LF or CR LF ends a line, and a final line
// break does not start another (empty) line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For example, "a\r\nb\n" gives "a" and "b", "a\n\nb" gives "a", "" and "b", and empty text
  // gives no lines at all.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Why no file can be created in folder (as the summary's temporary file will be), or empty when
// one can: a probe file is made and removed again.
std::string CannotCreateFileIn(const std::string& folder) {
  // The process id keeps two concurrent runs from probing with the same name, and O_EXCL makes a
  // leftover file of that name fail the probe instead of being reused or truncated.
  const std::string probe = folder + "/.pelmora-probe-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The errno text, such as "Permission denied", becomes the reason shown to the user.
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

// A file the run reads must be a regular file: reading a FIFO would wait for a writer that may
// never come, and a device or a folder holds no session.
bool IsNonRegularFile(const std::string& fileName) {
  std::error_code ec;
  // A missing file gives false here, so callers still report a missing file with their own "not
  // exists" message.
  return FileExists(fileName) && !std::filesystem::is_regular_file(fileName, ec);
}

// The run's log. A line it cannot take (a full disk) does not fail the work the line is about: the
// log keeps the failure (LogFileFailure), and the end of the run reports it.
class TRunLogAppender : public TFileLogAppender {
public:
  using TFileLogAppender::TFileLogAppender;
  // Any exception from the file appender is dropped, so the logging call that caused it returns
  // normally.
  void Append(const std::string& text) override {
    try {
      TFileLogAppender::Append(text);
    } catch (const std::exception&) {
    }
  }
};

// Logging must not end the run's bookkeeping: a log file that cannot be written is reported once on
// standard error (it would otherwise fail silently) and the run's exit code says the rest.
void SafeLog(TLogger* logger, TLogLevel level, const std::string& text) {
  try {
    logger->Log(level, text);
  } catch (const std::exception& e) {
    // Only the first logging failure of the process is printed; later ones are silent.
    static bool reported = false;
    if (!reported) std::cerr << "pelmora: " << e.what() << std::endl;
    reported = true;
  }
}

// The command line's convert outputer: the session factory's log outputer does the logging; this
// wrapper adds the live progress line and notes what the exit code needs of each item.
class TCmdLineConvertOutputer : public TConvertOutputer {
public:
  // Ran is set by DoStart. An ElapsedMs of zero or less means DoEnd never came, and TakeItemStats
  // then reads the time from the status.
  struct TItemStats {
    bool Ran = false;
    bool StoppedEarly = false;  // the error limit ended the item
    int Rejected = 0;
    int Written = 0;
    double ElapsedMs = 0;
    std::chrono::system_clock::time_point Started;
    std::string RejectedRowsFile;
  };

  // The wrapper owns inner, while session and terminal are only borrowed; terminal may be null,
  // and then no progress line is drawn.
  TCmdLineConvertOutputer(std::unique_ptr<TConvertOutputer> inner, TConvertSession* session, TTerminalReport* terminal)
      : inner_(std::move(inner)), session_(session), terminal_(terminal) {
    // Copied so that anyone reading this outputer's LogFile sees the inner outputer's file.
    LogFile = inner_->LogFile;
  }

  // Taken by the batch outputer when the executor reports the item. An item whose conversion
  // raised never saw its end: its counters are taken as they stand.
  TItemStats TakeItemStats() {
    // Without a DoStart since the last take, the stats stay at their defaults (Ran false), and the
    // batch outputer then times the item from its own last mark.
    if (pending_.Ran && status_) {
      pending_.Written = status_->ConvertedRows;
      pending_.Rejected = status_->ErrorCount;
      if (pending_.ElapsedMs <= 0) pending_.ElapsedMs = status_->Elapsed();
      const TBadFileCreator* badFile = session_->ConvertItem().BadFileCreator.get();
      if (badFile && badFile->HasRows()) pending_.RejectedRowsFile = badFile->FileName();
    }
    // The exchange resets pending_, so each item's stats are handed out once and a second call
    // returns an empty record.
    return std::exchange(pending_, TItemStats{});
  }

  void Bind() override {
    // The inner outputer gets the status before the base Bind connects the status's events, so its
    // handlers can read the status when the first event arrives.
    inner_->SetStatus(status_);
    TConvertOutputer::Bind();  // the status's events come here and are passed on
  }
  void Clear() override { inner_->Clear(); }
  void Output(const std::string& text) override { inner_->Output(text); }

  void DoError() override { inner_->DoError(); }
  void DoMessage() override {
    inner_->DoMessage();
    // A stop message means the error limit ended the item; SetResult then reports the item as
    // failed even if its result text reads otherwise.
    if (!status_->StopMessage.empty()) pending_.StoppedEarly = true;
  }
  void DoStart() override {
    inner_->DoStart();
    // Cleared on start, so stats of an earlier item that were never taken cannot carry over into
    // this one.
    pending_ = TItemStats{};
    pending_.Ran = true;
    pending_.Started = std::chrono::system_clock::now();
    if (terminal_) {
      std::string name;
      try {
        // A caption that cannot be built leaves the name empty; the progress line still starts.
        name = session_->GetSourceItemCaption();
      } catch (const std::exception&) {
      }
      terminal_->ItemStart(name, status_->TotalRows);
    }
  }
  void DoProgress() override {
    inner_->DoProgress();
    if (terminal_) terminal_->ItemProgress(status_->ConvertedRows, status_->Elapsed());
  }
  void DoEnd() override {
    inner_->DoEnd();
    pending_.Rejected = status_->ErrorCount;
    // The difference of the status's ticks becomes the item's elapsed time, and TakeItemStats then
    // keeps it instead of asking the status again.
    pending_.ElapsedMs = status_->EndTick - status_->StartTick;
    if (terminal_) terminal_->ItemEnd();
  }

private:
  std::unique_ptr<TConvertOutputer> inner_;
  TConvertSession* session_;
  TTerminalReport* terminal_;
  TItemStats pending_;
};

// Collects the result of every item of one session run.
class TCmdLineBatchOutputer : public TBatchOutputer {
public:
  // sourceItems: the session's items in run order, to name an item that failed before it was
  // configured (the executor calls it "Item on index: N").
  TCmdLineBatchOutputer(TCmdLineConvertOutputer& convertOutputer, TTerminalReport* terminal, TRunSummary* summary,
                        std::vector<std::string> sourceItems, std::string sessionFile)
      : convertOutputer_(convertOutputer), terminal_(terminal), summary_(summary),
        sourceItems_(std::move(sourceItems)), lastMark_(std::chrono::system_clock::now()),
        sessionFile_(std::move(sessionFile)) {}

  int ExitCode() const { return exitCode_; }
  // Records the open item once. It is called by the next SetItemName, RelationFailed, Finish and
  // RunLoaded after the executor ends, and the open_ flag makes the repeat calls do nothing.
  void Flush() {
    if (!open_) return;
    if (summary_) {
      // The target is copied only here because the executor reports it after the item's name.
      summaryItem_.Target = item_.Target;
      summary_->AddItem(summaryItem_);
    }
    open_ = false;
    if (terminal_) {
      terminal_->AddItemResult(item_);
    } else if (item_.Result != "Success" || item_.Rejected > 0) {
      // Without a terminal there is no summary: an item that did not fully succeed gets one error
      // line on standard error, which a scheduler passes on to the person who runs the job.
      std::string line = "error: " + sessionFile_ + ": " + summaryItem_.Source + ": " + item_.Result;
      // A failed item with a message shows the message, for example "error: a.ula: orders: Failed:
      // <message>". Any other result shows counts, such as "error: a.ula: orders: Success, 100
      // rows, 3 rejected".
      if (item_.Result == "Failed" && !failure_.empty())
        line += ": " + failure_;
      else
        line += ", " + std::to_string(item_.Rows) + " rows, " + std::to_string(item_.Rejected) + " rejected";
      std::cerr << line << std::endl;
    }
  }

  // The executor reports an item's name first, then its result, rows and target.
  void SetItemName(const std::string& name) override {
    // The previous item is closed before item_ and summaryItem_ are overwritten for the new one.
    Flush();
    // The name arrives after the item's conversion ran, so the stats collected meanwhile belong to
    // this item.
    TCmdLineConvertOutputer::TItemStats stats = convertOutputer_.TakeItemStats();
    item_ = TTerminalReport::TItemResult{};
    item_.Name = name;
    item_.Rejected = stats.Rejected;
    item_.ElapsedMs = stats.ElapsedMs;
    stoppedEarly_ = stats.StoppedEarly;
    failure_.clear();
    open_ = true;

    // An item that never reached its rows (a failed set-up, Struct Only) ran since the last one.
    const auto now = std::chrono::system_clock::now();
    summaryItem_ = TRunSummary::TItem{};
    const size_t index = itemIndex_++;
    // The index counts reports, not the number in the name: the third report, if named "Item on
    // index: ...", takes sourceItems_[2]. With an empty list (no summary, or a set that is not an
    // N-item set) the executor's name is kept.
    summaryItem_.Source = name.rfind("Item on index: ", 0) == 0 && index < sourceItems_.size() ? sourceItems_[index] : name;
    summaryItem_.RowsWritten = stats.Written;
    summaryItem_.RowsRejected = stats.Rejected;
    // Summed as long long, so 2,000,000,000 written plus 500,000,000 rejected cannot overflow int.
    summaryItem_.RowsRead = static_cast<long long>(stats.Written) + stats.Rejected;
    summaryItem_.RejectedRowsFile = stats.RejectedRowsFile;
    // An item that ran keeps the converter's start and time; one that never reached its rows is
    // given the span since the previous report, or since construction for the first item.
    summaryItem_.Started = stats.Ran ? stats.Started : lastMark_;
    summaryItem_.Seconds = stats.Ran ? stats.ElapsedMs / 1000.0
                                     : std::chrono::duration<double>(now - lastMark_).count();
    lastMark_ = now;
  }
  void SetResultDetail(const std::string& result, const std::string& message) override {
    summaryItem_.Result = result;
    summaryItem_.Message = message;
    // Kept for the standard error line that Flush writes when there is no terminal.
    failure_ = message;
  }
  void SetResult(const std::string& text) override {
    item_.Result = text;
    // A failure or an early stop reports ecItemFailed; any other result that is not "Success", or
    // any rejected row, reports ecRowsRejected.
    if (text == "Failed" || stoppedEarly_)
      Report(ecItemFailed);
    else if (text != "Success" || item_.Rejected > 0)
      Report(ecRowsRejected);
  }
  void SetRowCount(int count) override { item_.Rows = count; }
  void SetTargetName(const std::string& name) override { item_.Target = name; }
  void Reset() override {}
  void SetItemCount(int) override {}
  void Finish(int) override { Flush(); }
  void ShowWarning(const std::string&) override {}
  // The table is there with its rows, but not as the source had it: the table failed.
  void RelationFailed(const std::string& item, const std::string& message) override {
    // Flushed first, so the current item is recorded before the relation failure is.
    Flush();
    if (summary_) summary_->RelationFailed(item, message);
    if (terminal_)
      terminal_->RelationFailed(item, message);
    else
      std::cerr << "error: " << sessionFile_ << ": " << item << ": " << message << std::endl;
    Report(ecItemFailed);
  }

  void Report(int code) {
    // Keeps the lowest non-zero code, and ecSuccess never replaces a failure. With the usage
    // text's codes, 6 then 5 gives 5, and 5 then 6 stays 5.
    if (code != ecSuccess && (exitCode_ == ecSuccess || code < exitCode_)) exitCode_ = code;
  }

private:
  TCmdLineConvertOutputer& convertOutputer_;
  TTerminalReport* terminal_;
  TRunSummary* summary_;
  std::vector<std::string> sourceItems_;
  size_t itemIndex_ = 0;
  std::chrono::system_clock::time_point lastMark_;
  TRunSummary::TItem summaryItem_;
  std::string sessionFile_;
  TTerminalReport::TItemResult item_;
  std::string failure_;
  bool open_ = false;
  bool stoppedEarly_ = false;
  int exitCode_ = ecSuccess;
};

}  // namespace

// ---- information options ---------------------------------------------------------------------

std::string UsageText() {
  return R"(Copy a whole SQLite file into PostgreSQL with one command:
  pelmora sqlite_database=shop.db postgres_uri=postgresql://loader@db/dw \
          tables=* target_schema=shop mode=Replace

Usage:
  pelmora                                        open the main window
  pelmora tables=*|LIST [OPTIONS] LOGON...       copy tables (no session file needed)
  pelmora query=SQL target_table=NAME [OPTIONS] LOGON...
                                                 copy the result of one query
  pelmora session=FILE [logfile=LOG] [LOGON...]  run a session file
  pelmora workspace=LIST [logfile=LOG] [LOGON...]
  pelmora source_sql=FILE|dest_sql=FILE|sql=FILE [logfile=LOG] LOGON...

Parameters are name=value pairs; names are compared without regard to case.
  session=FILE     session file to run (.uld, .ulq, .uls, .ula); without logon parameters
                   its "SourceDB" and "TargetDB" sections give the logon
                   (its ErrorsToAllow=N stops a table's load after N rejected rows;
                   0 means no limit: every row is tried)
  workspace=LIST   text file naming one session file per line (preferred to session)
  source_sql=FILE  SQL script to run on the source (SQLite) database
  dest_sql=FILE    SQL script to run on the target (PostgreSQL) database
  sql=FILE         SQL script to run on the source database
  logfile=FILE     log of the run; no log is written without it
  summary=FILE     when the run ends (also when it fails), write a JSON account of it:
                   each session and item with its source, target, rows read, written
                   and rejected, rejected-rows file, result (Success, Failed,
                   Failed (partly) or Stopped), message, start time and seconds,
                   then the totals and the exit code (see the README for an example)
  write_strategy=one_by_one|bulk
                   how rows reach PostgreSQL: bulk (the default) sends them in batches,
                   one_by_one writes and commits every row on its own

A transfer without a session file:
  tables=*|LIST    every table of the SQLite file, or the comma-separated names
                   ("order lines" in double quotes), into tables of the same names,
                   created where missing with their keys, indexes and foreign keys
  query=SQL        the rows of one SELECT on the SQLite file ...
  target_table=NAME  ... into this table, created from the query's columns where
                   missing; the columns of an existing table are matched by name
  target_schema=S  the PostgreSQL schema of the target tables (default: the first
                   of the search path)
  mode=M           Append (default), Replace or Struct Only; with query= also
                   Update and Upsert (with update_key=COLUMN, default: the key)
  save_session=FILE  also write the equivalent session file (.ula, .ulq), which the
                   window opens and a script runs; no password in it unless
                   save_password=1
  dry_run=1        log on, print the statements that would create the tables and
                   each source row count, write nothing
  Parameters that do not fit together, or a table that does not exist, end the
  run with exit code 4 before anything is written.

Logon parameters (any of them logs on both databases from the command line):
  sqlite_database, sqlite_password, sqlite_unicode
  postgres_uri     a libpq URI or key=value string:
                   postgresql://loader@db.example:5432/dw?sslmode=verify-full
  postgres_server, postgres_port, postgres_database, postgres_username,
  postgres_password, postgres_unicode   (each overrides that part of the URI)
  postgres_sslmode disable, allow, prefer (libpq's default), require, verify-ca
                   or verify-full
  postgres_sslrootcert, postgres_sslcert, postgres_sslkey
                   root certificate (to verify the server), client certificate, key
  database, server, port, username, password, unicode (for both databases)
  What is not given comes from libpq's environment and files as for psql:
  PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSWORD, PGSERVICE, PGSSLMODE, ~/.pgpass.

Options:
  -h, --help       show this text
  --version        show the version

Exit codes:
  0  everything requested ran without error
  1  the program could not start, or the run stopped on an unexpected error
  2  unknown option
  3  logon failed (nothing was run)
  4  the log file cannot be written (when found at the start, nothing was run),
     the summary file cannot be written, a workspace, session or SQL file is
     missing or cannot be used, or the parameters of a transfer do not fit
     together or name what is not there (nothing was written)
  5  an item of a session, a session run or an SQL statement failed
  6  rows were rejected (see the rejected-rows file named in the log)
  When several apply, the lowest non-zero code is returned.
  130 (SIGINT) or 143 (SIGTERM, SIGHUP): the run was stopped between rows; the
     rows written until then are committed. A second SIGINT ends it at once.

Examples:
  pelmora sqlite_database=shop.db postgres_uri=postgresql://loader@db/dw \
          tables=* target_schema=shop mode=Replace save_session=shop.ula
  pelmora sqlite_database=shop.db postgres_uri=postgresql://loader@db/dw \
          query="select * from orders where placed >= '2024-01-01'" target_table=orders_2024
  pelmora session=/data/nightly.ula logfile=/data/nightly.log \
          sqlite_database=/data/shop.db postgres_server=127.0.0.1 postgres_port=5432 \
          postgres_database=dw postgres_username=loader postgres_password=secret
)";
}

// Each option is looked for across all parameters in turn, so "-x --help" prints help and
// "--version -h" also prints help, not the version.
std::optional<int> RunInfoOption(const std::vector<std::string>& params, std::ostream& out) {
  for (const std::string& p : params) {
    if (p == "--help" || p == "-h") {
      out << UsageText();
      return ecSuccess;
    }
  }
  for (const std::string& p : params) {
    if (p == "--version") {
      out << "pelmora " << PELMORA_VERSION << "\n";
      return ecSuccess;
    }
  }
  // Parameters are name=value; an argument that looks like an option is a mistake, not a request.
  for (const std::string& p : params) {
    // Checked only after help and version, so any other parameter starting with '-', even a lone
    // "-", ends with ecUsage.
    if (!p.empty() && p[0] == '-') {
      std::cerr << "pelmora: unknown option: " << p << "\nTry 'pelmora --help'.\n";
      return ecUsage;
    }
  }
  // No information option: the caller goes on to the normal run.
  return std::nullopt;
}

// ---- TCmdLineProcessor -----------------------------------------------------------------------

TCmdLineProcessor::TCmdLineProcessor() : Logger(TLog::GetLogger("cmdline")) {}

// The appenders are detached in the destructor body, which runs before the member unique_ptrs
// destroy them, so the logger never keeps a pointer to a freed appender.
TCmdLineProcessor::~TCmdLineProcessor() {
  if (errorEcho_) Logger->RemoveAppender(errorEcho_.get());
  if (logAppender_) Logger->RemoveAppender(logAppender_.get());
}

void TCmdLineProcessor::ReportExitCode(int code) {
  // Same lowest-non-zero rule as the batch outputer's Report.
  if (code != ecSuccess && (exitCode_ == ecSuccess || code < exitCode_)) exitCode_ = code;
}

bool TCmdLineProcessor::ParseParams(const std::vector<std::string>& args) {
  // With no arguments nothing is stored and no appender is added.
  if (args.empty()) return false;
  Params = args;
  LogFile = CmdLineValue(Params, "logfile");
  terminal_ = TTerminalReport::ForStandardError();
  // First, so standard error shows an error even when the log file cannot take it.
  errorEcho_ = std::make_unique<TErrorEchoAppender>(terminal_.get(), std::cerr);
  Logger->AddAppender(errorEcho_.get());
  // The run log takes info and above; the error echo added before it is what puts errors on
  // standard error.
  logAppender_ = std::make_unique<TRunLogAppender>(LogFile);
  logAppender_->SetLevelInfo();
  Logger->AddAppender(logAppender_.get());
  return true;
}

bool TCmdLineProcessor::ApplyWriteStrategy() {
  const std::string strategy = CmdLineValue(Params, "write_strategy");
  if (strategy.empty()) return true;
  try {
    SetWriteStrategyOverride(strategy);
    return true;
  } catch (const std::exception& e) {
    SafeLog(Logger, llError, e.what());
    ReportExitCode(ecUsage);
    return false;
  }
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& args) {
  if (!ParseParams(args)) return false;
  SummaryFile = CmdLineValue(Params, "summary");
  if (!SummaryFile.empty()) {
    // Asked for but impossible to write: said before anything runs.
    std::error_code ec;
    // The summary folder is checked in order. The parent of the absolute path must be a folder,
    // the name itself must not be a folder, and a probe file must be creatable. For example,
    // "out/sum.json" with no "out" gives "no such folder".
    const std::filesystem::path folder = std::filesystem::absolute(SummaryFile, ec).parent_path();
    std::string reason;
    if (ec || !std::filesystem::is_directory(folder, ec))
      reason = "no such folder";
    else if (std::filesystem::is_directory(SummaryFile, ec))
      reason = "it is a folder";
    else
      reason = CannotCreateFileIn(folder.string());
    if (!reason.empty()) {
      std::cerr << "pelmora: cannot write the summary file " << SummaryFile << ": " << reason << std::endl;
      SafeLog(Logger, llError, "Cannot write the summary file " + SummaryFile + ": " + reason);
      ReportExitCode(ecFileInvalid);
      // Returns before ExecuteParsed, so nothing runs and no summary is written.
      return false;
    }
    summary_ = std::make_unique<TRunSummary>();
  }
  const bool ok = ExecuteParsed();
  // The summary is written even when the run failed, and it carries the exit code as it stands
  // after the run; a failed write adds ecFileInvalid.
  return WriteSummary() && ok;
}

bool TCmdLineProcessor::WriteSummary() {
  if (!summary_) return true;
  try {
    summary_->Write(SummaryFile, exitCode_);
    return true;
  } catch (const std::exception& e) {
    std::cerr << "pelmora: " << e.what() << std::endl;
    SafeLog(Logger, llError, e.what());
    ReportExitCode(ecFileInvalid);
    return false;
  }
}

bool TCmdLineProcessor::ExecuteParsed() {
  // A run whose record cannot be kept does not start: every line of it would fail, and the
  // failures could only be told where nobody may look.
  if (!LogFile.empty()) {
    // Opened in append mode, so an existing log is neither truncated nor changed; fclose closes it
    // at once when the check ends.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(LogFile.c_str(), "ab"), std::fclose);
    if (!file) {
      std::cerr << "pelmora: cannot write the log file " << LogFile << ": " << std::strerror(errno) << std::endl;
      ReportExitCode(ecFileInvalid);
      return false;
    }
  }
  // A bad write_strategy ends the run before the signal handlers are installed.
  if (!ApplyWriteStrategy()) return false;
  // From here on SIGINT, SIGTERM and SIGHUP stop the run between rows instead of killing it.
  TStopSignalHandlers stopSignals;
  ClearStopSignal();
  bool ok = false;
  TFileRunScope fileRun;  // every session of a workspace writes rejected rows to files of its own
  try {
    ok = Process();
  } catch (const std::exception& e) {
    SafeLog(Logger, llError, e.what());
    ReportExitCode(ecInternalError);
  }
  // A log cut off (a full disk) is no record of the run: whoever relies on it is told.
  if (const std::string failure = LogFileFailure(LogFile); !LogFile.empty() && !failure.empty()) {
    const std::string text = "The log file " + LogFile + " is incomplete: " + failure;
    std::cerr << "pelmora: " << text << std::endl;
    if (summary_) summary_->SetLogFileError(text);
    ReportExitCode(ecFileInvalid);
    ok = false;
  }
  if (int sig = StopSignal()) {
    SafeLog(Logger, llError,
            std::string("Run interrupted by ") + StopSignalName(sig) + " after " + std::to_string(rowsConverted_) +
                " rows; the rows written until then are committed.");
    // Set directly rather than through ReportExitCode, so the signal's code replaces even a lower
    // code reported earlier.
    exitCode_ = StopSignalExitCode(sig);
    ok = false;
  }
  return ok;
}

// ---- TDBConvertCmdLineProcessor --------------------------------------------------------------

bool TDBConvertCmdLineProcessor::HasDBParams() const {
  for (const std::string& p : Params) {
    // The name is the text before '=', or the whole parameter when there is none. Any name
    // containing "database" or "server" counts, for example sqlite_database, postgres_server or
    // plain server, as does postgres_uri.
    std::string name = LowerCase(p.substr(0, p.find('=')));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos ||
        name == "postgres_uri")
      return true;
  }
  return false;
}

bool TDBConvertCmdLineProcessor::LogonSource() {
  TDBLogon* logon = SourceObjectFactory->GetLogon();
  // Command-line logon parameters win over the session file's sections.
  if (HasDBParams()) return logon->LogonByCmdLine(Params);
  if (FileHasSection(SessionFile, "SourceDB")) return logon->LogonByIni(SessionFile, "SourceDB");
  // When one factory serves both sides, a session file with only a TargetDB section still logs
  // that factory on.
  if (TargetObjectFactory == SourceObjectFactory && FileHasSection(SessionFile, "TargetDB"))
    return logon->LogonByIni(SessionFile, "TargetDB");
  SafeLog(Logger, llError, "Can not logon Source DB, no cmd params, no ini values.");
  return false;
}

bool TDBConvertCmdLineProcessor::LogonTarget() {
  TDBLogon* logon = TargetObjectFactory->GetLogon();
  if (HasDBParams()) return logon->LogonByCmdLine(Params);
  if (FileHasSection(SessionFile, "TargetDB")) return logon->LogonByIni(SessionFile, "TargetDB");
  SafeLog(Logger, llError, "Can not logon Target DB, no cmd params, no ini values.");
  return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
  try {
    if (SourceObjectFactory && !LogonSource()) return false;
    // A factory shared by both sides is logged on only once.
    if (TargetObjectFactory && TargetObjectFactory != SourceObjectFactory && !LogonTarget()) return false;
    return true;
  } catch (const std::exception& e) {
    SafeLog(Logger, llError, e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::Process() {
  // dry_run alone also goes to RunTransfer, which then dry-runs a session file; a stray transfer
  // parameter goes there too, to be reported.
  if (TCmdLineTransfer::Requested(Params) || !TCmdLineTransfer::StrayParameter(Params).empty() ||
      TextToBool(CmdLineValue(Params, "dry_run")))
    return RunTransfer();
  SessionFile = CmdLineValue(Params, "session");
  WorkspaceFile = CmdLineValue(Params, "workspace");
  // Both file names are checked before any logon, so a FIFO is never opened and waited on.
  for (const std::string* file : {&SessionFile, &WorkspaceFile}) {
    if (!IsNonRegularFile(*file)) continue;
    SafeLog(Logger, llError, (file == &SessionFile ? "session file: " : "workspace file: ") + *file +
                                 " is not a regular file.");
    ReportExitCode(ecFileInvalid);
    return false;
  }
  // The one session to run cannot describe a run whatever the databases hold: said at once,
  // rather than after a logon that such a file (an empty one, say) cannot even provide.
  if (WorkspaceFile.empty() && FileExists(SessionFile) && SessionObjectFactory &&
      SessionObjectFactory->IsSessionFile(SessionFile)) {
    try {
      SessionObjectFactory->CheckSessionFile(SessionFile);
    } catch (const std::exception& e) {
      SafeLog(Logger, llInfo, SessionFile);
      SafeLog(Logger, llError, e.what());
      ReportExitCode(ecFileInvalid);
      return false;
    }
  }
  if (!Logon()) {
    ReportExitCode(ecLogonFailed);
    return false;
  }
  if (!WorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession();
  } else {
    // The first of source_sql, dest_sql and sql that is given is run, and the rest are ignored.
    // For example, source_sql and sql together run only the source_sql file on the source.
    static const std::pair<const char*, const char*> sqlParams[] = {
        {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (auto [name, target] : sqlParams) {
      SqlFile = CmdLineValue(Params, name);
      if (SqlFile.empty()) continue;
      SqlTarget = target;
      RunSqlFile();
      break;
    }
  }
  // Success is judged by the exit code collected, not by the run helpers, which return nothing.
  return ExitCode() == ecSuccess;
}

bool TDBConvertCmdLineProcessor::RunTransfer() {
  if (const std::string stray = TCmdLineTransfer::StrayParameter(Params); !stray.empty()) {
    SafeLog(Logger, llError,
            stray + (stray == "dry_run" ? "= goes with tables=, query= or session=."
                                        : "= goes with tables= or query=."));
    ReportExitCode(ecFileInvalid);
    return false;
  }
  TCmdLineTransfer transfer(Params);
  // Reached without tables= or query= only through dry_run, which then plans from a session file.
  if (!TCmdLineTransfer::Requested(Params)) return DryRunSession(transfer);
  // What cannot work is said before anything is written.
  if (!Attempt(ecFileInvalid, [&] { transfer.CheckParams(); }) || !LogonBoth() ||
      !Attempt(ecFileInvalid, [&] { transfer.CheckDatabases(*SourceObjectFactory, *TargetObjectFactory); }))
    return false;
  if (transfer.DryRun()) {
    transfer.WritePlan(std::cout, *SourceObjectFactory, *TargetObjectFactory);
    return true;
  }
  // Without save_session the session goes to a temporary file named after the process id, which is
  // removed after the run.
  std::string file = transfer.SaveSessionFile();
  const bool temporary = file.empty();
  if (temporary)
    file = (std::filesystem::temp_directory_path() / ("pelmora-" + std::to_string(::getpid()) + transfer.DefaultExt()))
               .string();
  // A failure while creating targets or writing the session is reported as a failed item, not as
  // bad parameters.
  if (!Attempt(ecItemFailed, [&] {
        transfer.CreateMissingTarget(*SourceObjectFactory, *TargetObjectFactory);
        transfer.WriteSession(file, *SessionObjectFactory, SourceObjectFactory->GetLogon()->GetLogonOption(),
                              TargetObjectFactory->GetLogon()->GetLogonOption());
      }))
    return false;
  SessionFile = file;
  RunSession();
  if (temporary) {
    std::error_code ec;
    // Removed whatever the session's outcome; the error_code overload keeps a failed removal
    // quiet.
    std::filesystem::remove(file, ec);
  }
  return ExitCode() == ecSuccess;
}

bool TDBConvertCmdLineProcessor::DryRunSession(TCmdLineTransfer& transfer) {
  SessionFile = CmdLineValue(Params, "session");
  if (!FileExists(SessionFile) || !SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
    SafeLog(Logger, llError,
            FileExists(SessionFile) ? "invalid session file: " + SessionFile
                                    : "session file: " + SessionFile + " not exists.");
    ReportExitCode(ecFileInvalid);
    return false;
  }
  // The chain of && runs each step only if the one before it succeeded.
  return Attempt(ecFileInvalid, [&] { SessionObjectFactory->CheckSessionFile(SessionFile); }) && LogonBoth() &&
         Attempt(ecFileInvalid, [&] {
           std::unique_ptr<TConvertSession> session = SessionObjectFactory->LoadSessionToRun(SessionFile);
           if (!session) throw EPelmoraError("invalid session file: " + SessionFile);
           transfer.LoadFromSession(*session);
           transfer.WritePlan(std::cout, *SourceObjectFactory, *TargetObjectFactory);
         });
}

// Runs one step and turns any exception into a logged error and failCode, so callers can chain
// steps with &&.
bool TDBConvertCmdLineProcessor::Attempt(int failCode, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    SafeLog(Logger, llError, e.what());
    ReportExitCode(failCode);
    return false;
  }
}

bool TDBConvertCmdLineProcessor::LogonBoth() {
  // Both factories must exist; otherwise logon is not tried and the run counts as a failed logon.
  if (SourceObjectFactory && TargetObjectFactory && Logon()) return true;
  ReportExitCode(ecLogonFailed);
  return false;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(WorkspaceFile)) {
    SafeLog(Logger, llError, "workspace file: " + WorkspaceFile + " not exists.");
    ReportExitCode(ecFileInvalid);
    return;
  }
  SafeLog(Logger, llInfo, WorkspaceFile);
  std::optional<std::string> text = ReadWholeFile(WorkspaceFile);
  // Each line is a session path, run in file order; a blank line goes to RunSession, which logs it
  // but does not count it as missing.
  for (const std::string& line : TextLines(WithoutByteOrderMark(text.value_or("")))) {
    SessionFile = line;
    RunSession();
  }
}

void TDBConvertCmdLineProcessor::RunSession() {
  // Checked per session, so a workspace stops starting new sessions after a stop signal.
  if (StopRequestedBySignal()) return;  // nothing more starts once a stop was asked for
  // A session refused before it runs still gets a begin and an end in the summary, so it appears
  // there with its code.
  auto refused = [this](int code) {
    if (Summary()) {
      Summary()->BeginSession(SessionFile);
      Summary()->EndSession(code);
    }
    ReportExitCode(code);
  };
  if (!FileExists(SessionFile)) {
    SafeLog(Logger, llError, "session file: " + SessionFile + " not exists.");
    // A blank line of a workspace names no session: logged as always, but nothing was missed.
    if (!Trim(SessionFile).empty()) refused(ecFileInvalid);
    return;
  }
  SafeLog(Logger, llInfo, SessionFile);
  if (IsNonRegularFile(SessionFile)) {
    SafeLog(Logger, llError, "session file: " + SessionFile + " is not a regular file.");
    refused(ecFileInvalid);
    return;
  }
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
    SafeLog(Logger, llError, "invalid session file: " + SessionFile);
    refused(ecFileInvalid);
    return;
  }
  TConvertSessionCmdHandler handler;
  handler.SessionObjectFactory = SessionObjectFactory;
  handler.Terminal = Terminal();
  handler.Summary = Summary();
  try {
    // The handler's code joins the processor's by the lowest-non-zero rule, so one failed session
    // in a workspace is not hidden by a later one that succeeds.
    ReportExitCode(handler.Run(SessionFile, LogFile));
    AddConvertedRows(handler.ConvertedRows);
  } catch (const std::exception& e) {
    // One session that cannot run must not keep the rest of a workspace from running.
    SafeLog(Logger, llError, e.what());
    if (Summary()) Summary()->EndSession(ecInternalError);
    ReportExitCode(ecInternalError);
  }
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  // "source" and "dest" choose that side; "check" uses the source when there is one, else the
  // target. For example, sql= with only a target factory runs on the target.
  TDBObjectFactory* factory = SqlTarget == "source" ? SourceObjectFactory
                              : SqlTarget == "dest" ? TargetObjectFactory
                              : SourceObjectFactory ? SourceObjectFactory
                                                    : TargetObjectFactory;
  if (!factory) {
    SafeLog(Logger, llError, "can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    ReportExitCode(ecUsage);
    return;
  }
  SafeLog(Logger, llInfo, "start execute sql.");
  try {
    std::unique_ptr<TUniSqlExecutor> executor = TDBObjectFactory::CreateSqlExecutor(factory->GetConnection());
    // The code is reported before throwing, so ecFileInvalid outlives the ecItemFailed the catch
    // below adds, because the lower code is kept.
    if (IsNonRegularFile(SqlFile)) {
      ReportExitCode(ecFileInvalid);
      throw EPelmoraError("Cannot open file \"" + SqlFile + "\". It is not a regular file");
    }
    std::optional<std::string> text = ReadWholeFile(SqlFile);
    if (!text) {
      ReportExitCode(ecFileInvalid);
      throw EPelmoraError("Cannot open file \"" + SqlFile + "\". No such file or directory");
    }
    SafeLog(Logger, llInfo, *text);
    // A script the executor reports as failed counts as a failed item without stopping the run.
    if (!executor->Execute(WithoutByteOrderMark(*text))) ReportExitCode(ecItemFailed);
  } catch (const EDatabaseError& e) {
    SafeLog(Logger, llError,
            "Run sql error: " + (e.Statement().empty() ? e.DBMessage() : e.Statement() + "\r\n" + e.DBMessage()));
    SafeLog(Logger, llError, std::string("exception: ") + e.what());
    ReportExitCode(ecItemFailed);
  } catch (const std::exception& e) {
    SafeLog(Logger, llError, std::string("exception: ") + e.what());
    ReportExitCode(ecItemFailed);
  }
  SafeLog(Logger, llInfo, "end execute sql.");
}

// ---- TConvertSessionCmdHandler ---------------------------------------------------------------

int TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  // Begin and end bracket RunLoaded, so every session, including one that fails to load, has
  // exactly one summary entry.
  if (Summary) Summary->BeginSession(sessionFile);
  const int code = RunLoaded(sessionFile, logFile);
  if (Summary) Summary->EndSession(code);
  return code;
}

int TConvertSessionCmdHandler::RunLoaded(const std::string& sessionFile, const std::string& logFile) {
  std::unique_ptr<TConvertSession> session;
  try {
    // A session that cannot be loaded is a file problem, ecFileInvalid, and nothing runs.
    session = SessionObjectFactory->LoadSessionToRun(sessionFile);
  } catch (const std::exception& e) {
    SafeLog(TLog::GetLogger("cmdline"), llError, e.what());
    return ecFileInvalid;
  }
  if (!session) {
    SafeLog(TLog::GetLogger("cmdline"), llError, "invalid session file: " + sessionFile);
    return ecFileInvalid;
  }
  TCmdLineConvertOutputer outputer(SessionObjectFactory->NewOutputer(sessionFile, logFile), session.get(), Terminal);
  std::vector<std::string> sourceItems;
  if (Summary) {
    try {
      // Item names are fetched only when a summary is kept, and only an N-item source set has
      // them.
      if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions())) sourceItems = set->GetItems();
    } catch (const std::exception&) {
      // The summary then names such an item as the log does.
    }
  }
  TCmdLineBatchOutputer batchOutputer(outputer, Terminal, Summary, std::move(sourceItems), sessionFile);
  std::unique_ptr<TSessionExecutor> executor = SessionObjectFactory->NewExecutor();
  executor->SetSession(session.get());
  executor->SetOutputer(&outputer);
  // Only a convert executor takes the batch outputer; for any other executor no items are
  // recorded, and the exit code comes from Execute's result alone.
  auto* convertExecutor = dynamic_cast<TConvertSessionExecutor*>(executor.get());
  if (convertExecutor) convertExecutor->SetBatchOutputer(&batchOutputer);
  const bool ok = executor->Execute();
  if (convertExecutor) ConvertedRows = convertExecutor->TotalRows();
  // Records the last item in case the executor never called Finish; when it did, this call does
  // nothing.
  batchOutputer.Flush();
  // A failed Execute makes the session fail even if every reported item succeeded.
  if (!ok) batchOutputer.Report(ecItemFailed);
  if (Terminal) Terminal->PrintSummary(sessionFile);
  return batchOutputer.ExitCode();
}

}  // namespace pelmora
