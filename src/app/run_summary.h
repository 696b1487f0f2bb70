#pragma once
// The machine-readable account of a command-line run ("summary=FILE"): one JSON document with
// every session and item (names, row counts, rejected-rows file, result, start time, seconds),
// the totals and the exit code, written when the run ends, whether it succeeded or not.
#include <chrono>
#include <string>
#include <vector>

namespace pelmora {

class TRunSummary {
public:
  struct TItem {
    std::string Source;
    std::string Target;            // empty (null) when the item failed before it had one
    long long RowsRead = 0;
    long long RowsWritten = 0;
    long long RowsRejected = 0;
    std::string RejectedRowsFile;  // empty when no row was rejected into a file
    std::string Result;            // "Success", "Failed", "Failed (partly)", "Stopped"
    std::string Message;
    std::chrono::system_clock::time_point Started;
    double Seconds = 0;
  };

  TRunSummary();

  // Opens the entry of a session file; items added afterwards belong to it.
  void BeginSession(const std::string& sessionFile);
  void AddItem(const TItem& item);
  // A relation of the item's table could not be made after the items ran: a successful item of
  // the current session becomes "Failed (partly)"; the message is added to the item's.
  void RelationFailed(const std::string& source, const std::string& message);
  // The exit code of the session just run.
  void EndSession(int exitCode);
  // The log file could not take every line of the run: why ("log_file_error", null otherwise).
  void SetLogFileError(const std::string& message) { logFileError_ = message; }

  // The document as text (pretty-printed, UTF-8; invalid bytes of names are replaced).
  std::string ToJson(int exitCode) const;
  // Writes ToJson atomically: a reader sees the previous file or the whole new one. Raises on failure.
  void Write(const std::string& fileName, int exitCode) const;

  // "2026-12-13T04:05:06.789Z"
  static std::string IsoTime(std::chrono::system_clock::time_point time);

private:
  struct TSession {
    std::string File;
    int ExitCode = 0;
    std::vector<TItem> Items;
  };
  std::chrono::system_clock::time_point started_;
  std::chrono::steady_clock::time_point startedTick_;
  std::vector<TSession> sessions_;
  std::string logFileError_;
};

}  // namespace pelmora
