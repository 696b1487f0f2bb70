#pragma once
// Named loggers with level-filtered appenders. "Global" takes the program's diagnostics,
// "cmdline" the messages a command-line user reads in the log file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

using TLogLevel = std::uint8_t;
constexpr TLogLevel llDebug = 0;
constexpr TLogLevel llInfo = 1;
constexpr TLogLevel llWarn = 2;
constexpr TLogLevel llError = 3;
constexpr TLogLevel llFatal = 4;

// "[debug]\t", "[info]\t", ...; a level above fatal formats as debug.
std::string LevelPrefix(TLogLevel level);

class TLogAppender {
public:
  virtual ~TLogAppender();
  TLogLevel Level = llDebug;
  // Text is the message with its level prefix.
  virtual void Append(const std::string& text) = 0;
  void SetLevelDebug() { Level = llDebug; }
  void SetLevelInfo() { Level = llInfo; }
  void SetLevelError() { Level = llError; }
};

class TLogger {
public:
  explicit TLogger(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // The logger does not own its appenders; an owner removes its appender before freeing it
  // (TLogAppender's destructor also detaches it from every logger, as a safety net).
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);
  const std::vector<TLogAppender*>& Appenders() const { return appenders_; }

  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(llDebug, text); }
  void Info(const std::string& text) { Log(llInfo, text); }
  void Warn(const std::string& text) { Log(llWarn, text); }
  void Error(const std::string& text) { Log(llError, text); }

private:
  std::string name_;
  std::vector<TLogAppender*> appenders_;
};

// The logger registry; names compare without case; it owns its loggers.
class TLog {
public:
  static TLogger* GetLogger(std::string_view name = "Global");
  // Detaches appender from every logger of the registry.
  static void RemoveAppenderEverywhere(TLogAppender* appender);
};

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] " + text + CR LF to fileName under one process-wide lock;
// an empty file name does nothing. Raises EPelmoraError when the file cannot be written.
void AppendLogLine(const std::string& fileName, const std::string& text);
// Why the first line that AppendLogLine could not write to fileName failed (a full disk, say);
// empty when every line reached it. Whoever reads the log must learn that it is incomplete.
std::string LogFileFailure(const std::string& fileName);

// The per-user application-data folder `name`, created on demand, with a trailing '/'.
// Raises "Cannot create \"<path>\"" when it cannot be created.
std::string AppDataDir(const std::string& name);
// AppDataDir(name) + "exception.log".
std::string ExceptionLogFileName(const std::string& name);

}  // namespace pelmora
