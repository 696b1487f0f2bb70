/*
 * Shows a command-line run to a person: one progress line per item, redrawn in place and throttled
 * by time, then a table of item results when PrintSummary is called. Results and relation failures
 * collect in vectors until PrintSummary prints and empties them, so each session's table lists
 * only its own items. ItemStart must come before ItemProgress, because it sets the name and total
 * that every redraw uses. ItemEnd, PrintSummary, Error and the destructor all clear an open
 * progress line before anything else is written. TErrorEchoAppender strips the error prefix from
 * log lines and routes them through the report when there is one, otherwise to a plain stream.
 */
#include "app/terminal_report.h"

#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "run/convert_status.h"
#include "run/progress_monitor.h"

namespace pelmora {

namespace {
// Carriage return, then erase to the end of the line: the progress line is redrawn in place.
constexpr const char* RedrawLine = "\r\x1b[K";
}  // namespace

TTerminalReport::TTerminalReport(std::ostream& out, double minIntervalMs) : out_(out), minIntervalMs_(minIntervalMs) {}

TTerminalReport::~TTerminalReport() {
  // A progress line still open at destruction is erased, so the shell prompt does not appear after
  // stale progress text.
  if (lineOpen_) ItemEnd();
}

std::unique_ptr<TTerminalReport> TTerminalReport::ForStandardError() {
  // When standard error is not a terminal, no report object exists and callers skip all live
  // output.
  if (!isatty(STDERR_FILENO)) return nullptr;
  return std::make_unique<TTerminalReport>(std::cerr);
}

std::string TTerminalReport::ProgressText(const std::string& name, int done, int total, double elapsedMs) {
  std::ostringstream s;
  s << name << ": " << done;
  // A negative total means the row count is unknown, and the "of N" part is left out.
  if (total >= 0) s << " of " << total;
  s << " rows";
  // The rate is rounded to the nearest whole number: 1500 rows in 2000 ms gives 750 rows/s. With
  // no elapsed time, for example the first draw, no rate is shown, which also avoids dividing by
  // zero.
  if (elapsedMs > 0) s << ", " << static_cast<long long>(done * 1000.0 / elapsedMs + 0.5) << " rows/s";
  if (total > 0 && done > 0) s << ", remaining " << TimeText(RemainingTime(done, total, elapsedMs));
  return s.str();
}

void TTerminalReport::ItemStart(const std::string& name, int totalRows) {
  itemName_ = name;
  total_ = totalRows;
  // The very old last-draw time keeps the throttle from holding back the first draw, so "name: 0
  // of N rows" appears at once.
  lastDraw_ = -1e18;
  ItemProgress(0, 0);
}

void TTerminalReport::ItemProgress(int done, double elapsedMs) {
  // Redrawing for every row would tie the transfer's speed to the terminal's.
  const double now = NowTick();
  // A draw inside the minimum interval is skipped unless it reports the final row, so the last
  // count is always shown. NowTick is compared with minIntervalMs directly.
  if (now - lastDraw_ < minIntervalMs_ && done != total_) return;
  lastDraw_ = now;
  out_ << RedrawLine << ProgressText(itemName_, done, total_, elapsedMs) << std::flush;
  lineOpen_ = true;
}

void TTerminalReport::ItemEnd() {
  if (!lineOpen_) return;
  out_ << RedrawLine << std::flush;
  lineOpen_ = false;
}

void TTerminalReport::AddItemResult(const TItemResult& item) { items_.push_back(item); }

void TTerminalReport::RelationFailed(const std::string& item, const std::string& message) {
  // Every "Success" entry with that name is marked, while "Failed" ones stay as they are. The
  // message is kept even when no item matches.
  for (TItemResult& result : items_)
    if (result.Name == item && result.Result == "Success") result.Result = "Partly";
  relationFailures_.push_back(message);
}

void TTerminalReport::PrintSummary(const std::string& sessionFile) {
  ItemEnd();
  // The width starts at 4, the length of the "Item" header, so short names still line up under it.
  size_t nameWidth = 4;
  for (const TItemResult& item : items_) nameWidth = std::max(nameWidth, item.Name.size());
  out_ << "Session: " << sessionFile << "\n";
  out_ << "  " << std::left << std::setw(int(nameWidth)) << "Item" << std::right << std::setw(12) << "Rows"
       << std::setw(10) << "Rejected" << "  " << std::left << std::setw(8) << "Result" << "  Time\n";
  for (const TItemResult& item : items_) {
    out_ << "  " << std::left << std::setw(int(nameWidth)) << item.Name << std::right << std::setw(12) << item.Rows
         << std::setw(10) << item.Rejected << "  " << std::left << std::setw(8) << item.Result << "  "
         << TimeText(item.ElapsedMs) << "\n";
  }
  if (items_.empty()) out_ << "  (no item ran)\n";
  for (const std::string& message : relationFailures_) out_ << "  " << message << "\n";
  // std::left stays set on the stream after use, unlike setw, so right alignment is restored for
  // whoever writes to it next.
  out_ << std::right << std::flush;
  items_.clear();
  relationFailures_.clear();
}

void TTerminalReport::Error(const std::string& message) {
  ItemEnd();
  out_ << "error: " << message << "\n" << std::flush;
}

void TErrorEchoAppender::Append(const std::string& text) {
  const std::string prefix = LevelPrefix(llError);
  // The prefix is removed only when the text starts with it; any other text is echoed unchanged.
  const std::string message = text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
  if (report_)
    report_->Error(message);
  else
    plain_ << "error: " << message << "\n" << std::flush;
}

}  // namespace pelmora
