#pragma once
// The two standard memory logs on the default logger: the debug log, kept for the whole program
// ("Show Log", error reports), and the error log, which exists only while window mode runs and
// collects the errors of a conversion run for one summary message at its end.
#include <string>

#include "log/log_appenders.h"

namespace pelmora {

class TDebugHelper {
public:
  static constexpr int MaxSize = 524288;
  // Creates the debug memory log (level debug) and attaches it to the default logger; a second
  // call does nothing.
  static void Init();
  // Detaches and frees it.
  static void Done();
  static std::string GetLogText();  // "" when it does not exist
  static void Clear();
  static TMemoryLogAppender* Appender();  // nullptr when it does not exist
};

class TExceptionStat {
public:
  static constexpr int MaxSize = 1024;
  // Creates the error memory log (level error) on the default logger; a second call does nothing.
  static void CreateLog();
  static void FreeLog();
  static TMemoryLogAppender* Appender();  // nullptr when it does not exist
  // True when the error memory log exists and is not empty.
  static bool HasErrors();
  static void Clear();
  // When HasErrors: shows message through the error-report hook, then clears the log.
  static void ShowErrors(const std::string& message);
};

}  // namespace pelmora
