#pragma once
// What a command-line run shows a person at a terminal: a live progress line per item and, at the
// end of each session, a summary of its items; errors logged to the "cmdline" log are echoed too.
// It writes only to standard error and only when that is a terminal; the log file never sees it.
// Error lines alone are also written when standard error is no terminal (TErrorEchoAppender).
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "log/log.h"

namespace pelmora {

class TTerminalReport {
public:
  struct TItemResult {
    std::string Name;
    std::string Result;  // "Success", "Partly" or "Failed"
    int Rows = 0;
    int Rejected = 0;
    double ElapsedMs = 0;
    std::string Target;
  };

  // out receives the report; minIntervalMs limits how often the progress line is redrawn.
  explicit TTerminalReport(std::ostream& out, double minIntervalMs = 100);
  ~TTerminalReport();
  // A report on standard error, or null when standard error is not a terminal.
  static std::unique_ptr<TTerminalReport> ForStandardError();

  void ItemStart(const std::string& name, int totalRows);
  // Redraws the progress line: name, rows done of total, rows per second, remaining time.
  void ItemProgress(int done, double elapsedMs);
  // Clears the progress line.
  void ItemEnd();
  void AddItemResult(const TItemResult& item);
  // The item's result becomes "Partly"; the summary lists the message under the items.
  void RelationFailed(const std::string& item, const std::string& message);
  // Prints "Session: <file>" and one line per item recorded since the last summary.
  void PrintSummary(const std::string& sessionFile);
  void Error(const std::string& message);

  // The progress line's text (without the redraw control characters).
  static std::string ProgressText(const std::string& name, int done, int total, double elapsedMs);

private:
  std::ostream& out_;
  double minIntervalMs_;
  double lastDraw_ = -1e18;
  bool lineOpen_ = false;
  std::string itemName_;
  int total_ = 0;
  std::vector<TItemResult> items_;
  std::vector<std::string> relationFailures_;
};

// Echoes error-level messages of a logger on standard error, without their level prefix, as
// "error: " lines: through the terminal report when there is one (it clears the progress line
// first), else straight to plain, so a job run by a scheduler such as cron still tells its errors.
class TErrorEchoAppender : public TLogAppender {
public:
  TErrorEchoAppender(TTerminalReport* report, std::ostream& plain) : report_(report), plain_(plain) {
    SetLevelError();
  }
  void Append(const std::string& text) override;

private:
  TTerminalReport* report_;  // not owned; null without a terminal
  std::ostream& plain_;
};

}  // namespace pelmora
