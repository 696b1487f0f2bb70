/*
 * Collects the results of a command-line run and renders them as one JSON document. BeginSession
 * opens a session entry, AddItem and RelationFailed act only on the most recent one, and
 * EndSession stamps its exit code. ToJson walks every session to build the per-item lists and the
 * totals, and Write stores that text through WriteFileAtomically. The start is taken from two
 * clocks: the wall clock gives the printed "started" stamp, and the steady clock gives the elapsed
 * seconds, which a change of the system time cannot distort.
 */
#include "app/run_summary.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/file_io.h"

namespace pelmora {

TRunSummary::TRunSummary() : started_(std::chrono::system_clock::now()), startedTick_(std::chrono::steady_clock::now()) {}

void TRunSummary::BeginSession(const std::string& sessionFile) { sessions_.push_back({sessionFile, 0, {}}); }

void TRunSummary::AddItem(const TItem& item) {
  // An item added before any BeginSession goes into a session with an empty file name, so it still
  // appears in the document and in the totals.
  if (sessions_.empty()) BeginSession("");
  sessions_.back().Items.push_back(item);
}

void TRunSummary::RelationFailed(const std::string& source, const std::string& message) {
  // Only the current (last) session is searched, and only the first item whose Source matches is
  // changed. "Failed" and "Stopped" keep their result and just gain the message; several failures
  // are joined with newlines.
  if (sessions_.empty()) return;
  for (TItem& item : sessions_.back().Items) {
    if (item.Source != source) continue;
    if (item.Result == "Success") item.Result = "Failed (partly)";
    item.Message = item.Message.empty() ? message : item.Message + "\n" + message;
    return;
  }
}

void TRunSummary::EndSession(int exitCode) {
  // Without any session there is nothing to stamp, so the call does nothing.
  if (!sessions_.empty()) sessions_.back().ExitCode = exitCode;
}

std::string TRunSummary::IsoTime(std::chrono::system_clock::time_point time) {
  // The time is split into whole seconds for gmtime_r and a millisecond remainder for the
  // fraction, so a time ending in 123 ms prints as ".123Z". gmtime_r gives UTC, matching the
  // trailing "Z".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];  // room for any int the compiler can imagine in each field
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string TRunSummary::ToJson(int exitCode) const {
  using nlohmann::ordered_json;
  ordered_json sessions = ordered_json::array();
  // The totals are summed while the items are listed, so a single pass over the sessions builds
  // both.
  long long items = 0, succeeded = 0, read = 0, written = 0, rejected = 0;
  for (const TSession& session : sessions_) {
    ordered_json list = ordered_json::array();
    for (const TItem& item : session.Items) {
      ++items;
      // Only the exact text "Success" counts as a success. "failed" in the totals is items minus
      // succeeded, so "Failed (partly)" and "Stopped" are counted as failures.
      if (item.Result == "Success") ++succeeded;
      read += item.RowsRead;
      written += item.RowsWritten;
      rejected += item.RowsRejected;
      // An empty Target or RejectedRowsFile is written as JSON null, not as an empty string.
      list.push_back({{"source", item.Source},
                      {"target", item.Target.empty() ? ordered_json() : ordered_json(item.Target)},
                      {"rows_read", item.RowsRead},
                      {"rows_written", item.RowsWritten},
                      {"rows_rejected", item.RowsRejected},
                      {"rejected_rows_file", item.RejectedRowsFile.empty() ? ordered_json() : ordered_json(item.RejectedRowsFile)},
                      {"result", item.Result},
                      {"message", item.Message},
                      {"started", IsoTime(item.Started)},
                      {"seconds", item.Seconds}});
    }
    sessions.push_back({{"session", session.File}, {"exit_code", session.ExitCode}, {"items", std::move(list)}});
  }
  // Elapsed time is measured when ToJson runs, so each call reports the run's length up to that
  // moment.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedTick_).count();
  ordered_json doc = {{"started", IsoTime(started_)},
                      {"seconds", seconds},
                      {"sessions", std::move(sessions)},
                      {"totals",
                       {{"sessions", static_cast<long long>(sessions_.size())},
                        {"items", items},
                        {"succeeded", succeeded},
                        {"failed", items - succeeded},
                        {"rows_read", read},
                        {"rows_written", written},
                        {"rows_rejected", rejected}}},
                      {"log_file_error", logFileError_.empty() ? ordered_json() : ordered_json(logFileError_)},
                      {"exit_code", exitCode}};
  // Names come from files and databases: bytes that are not UTF-8 are replaced, not fatal.
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void TRunSummary::Write(const std::string& fileName, int exitCode) const {
  WriteFileAtomically(fileName, ToJson(exitCode));
}

}  // namespace pelmora
