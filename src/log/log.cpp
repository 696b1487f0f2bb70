#include "log/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace pelmora {

std::string LevelPrefix(TLogLevel level) {
  switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
  }
}

TLogAppender::~TLogAppender() { TLog::RemoveAppenderEverywhere(this); }

void TLogger::AddAppender(TLogAppender* appender) { appenders_.push_back(appender); }

void TLogger::RemoveAppender(TLogAppender* appender) {
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

void TLogger::Log(TLogLevel level, const std::string& text) {
  // Walk a copy: an appender may remove itself (or another) while a message is delivered.
  const std::vector<TLogAppender*> appenders = appenders_;
  for (TLogAppender* appender : appenders) {
    if (appender->Level > level) continue;
    if (std::find(appenders_.begin(), appenders_.end(), appender) == appenders_.end()) continue;
    appender->Append(LevelPrefix(level) + text);
  }
}

namespace {
std::map<std::string, std::unique_ptr<TLogger>, TextLess>& Loggers() {
  static auto* loggers = new std::map<std::string, std::unique_ptr<TLogger>, TextLess>();
  return *loggers;  // never destroyed: appenders owned by statics may detach during exit
}
std::mutex& LogFileLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

TLogger* TLog::GetLogger(std::string_view name) {
  if (name.empty()) name = "Global";
  auto& loggers = Loggers();
  auto it = loggers.find(name);
  if (it == loggers.end())
    it = loggers.emplace(std::string(name), std::make_unique<TLogger>(std::string(name))).first;
  return it->second.get();
}

void TLog::RemoveAppenderEverywhere(TLogAppender* appender) {
  for (auto& [name, logger] : Loggers()) logger->RemoveAppender(appender);
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  std::lock_guard<std::mutex> guard(LogFileLock());
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (!f) throw EPelmoraError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::string line = "[" + LogTimestamp() + "] " + text + "\r\n";
  size_t written = std::fwrite(line.data(), 1, line.size(), f);
  int closed = std::fclose(f);
  if (written != line.size() || closed != 0)
    throw EPelmoraError("Cannot write file \"" + fileName + "\".");
}

std::string AppDataDir(const std::string& name) {
  std::string dir = ApplicationDataFolder() + "/" + name;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) throw EPelmoraError("Cannot create \"" + dir + "\"");
  return dir + "/";
}

std::string ExceptionLogFileName(const std::string& name) { return AppDataDir(name) + "exception.log"; }

}  // namespace pelmora
