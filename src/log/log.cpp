/*
 * Holds the registry of named loggers, each created on first request and kept for the whole
 * process. Log passes a message to every attached appender whose level admits it, with a level
 * prefix added. AppendLogLine writes one encoded, timestamped line per call under a single mutex.
 * On failure it records the first error per file for LogFileFailure and then throws. AppDataDir
 * and ExceptionLogFileName build per-user paths.
 */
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

// llDebug and any value above llFatal both fall to the default.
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
    // An appender takes messages at or above its Level: with Level llError (3), an llWarn (2)
    // message is skipped.
    if (appender->Level > level) continue;
    // Skips an appender that an earlier appender removed while this message was being delivered.
    if (std::find(appenders_.begin(), appenders_.end(), appender) == appenders_.end()) continue;
    appender->Append(LevelPrefix(level) + text);
  }
}

namespace {
std::map<std::string, std::unique_ptr<TLogger>, TextLess>& Loggers() {
  static auto* loggers = new std::map<std::string, std::unique_ptr<TLogger>, TextLess>();
  return *loggers;  // never destroyed: appenders owned by statics may detach during exit
}
// Log files are UTF-8 (this build's "ANSI" code page). A byte sequence that is not UTF-8 becomes
// '?', the code page's replacement character, so a stray byte never makes the file unreadable.
std::string ToLogEncoding(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0, which is invalid. For
    // example, 0xC3 >> 5 is 6, so its length is 2.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is invalid.
    bool valid = len > 0 && i + len <= text.size();
    for (size_t k = 1; valid && k < len; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && len > 1) {
      // reject overlong forms, surrogates and code points above U+10FFFF
      auto c1 = static_cast<unsigned char>(text[i + 1]);
      // Lead bytes 0xC0 and 0xC1 could only encode values below U+0080.
      if (len == 2) valid = c >= 0xC2;
      // E0 followed by a byte below A0 is overlong, and ED followed by A0 or above encodes a
      // surrogate.
      if (len == 3) valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
      // F4 followed by 90 or above lies past U+10FFFF, and F0 followed by a byte below 90 is
      // overlong.
      if (len == 4) valid = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (valid) {
      out.append(text, i, len);
      i += len;
    } else {
      // Each invalid byte becomes one '?' and scanning resumes at the next byte, so "A\xFFB"
      // becomes "A?B".
      out += '?';
      ++i;
    }
  }
  return out;
}

std::mutex& LogFileLock() {
  static std::mutex lock;
  return lock;
}

// The first write failure of each log file, guarded by LogFileLock.
std::map<std::string, std::string>& LogFileFailures() {
  static auto* failures = new std::map<std::string, std::string>();
  return *failures;
}
}  // namespace

TLogger* TLog::GetLogger(std::string_view name) {
  // An empty name and "Global" reach the same logger.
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
  // The lambda throws while guard is held; unwinding releases the lock.
  auto fail = [&](const std::string& message) {
    LogFileFailures().emplace(fileName, message);  // the first one stays
    throw EPelmoraError(message);
  };
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  // fail always throws, so f is non-null below.
  if (!f) fail("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::string line = "[" + LogTimestamp() + "] " + ToLogEncoding(text) + "\r\n";
  size_t written = std::fwrite(line.data(), 1, line.size(), f);
  // errno is captured before fclose can overwrite it.
  int error = written == line.size() ? 0 : errno;
  // A flush failure in fclose is reported only when the write itself did not already fail.
  if (std::fclose(f) != 0 && error == 0) error = errno;
  if (written != line.size() || error != 0)
    fail("Cannot write file \"" + fileName + "\". " + std::strerror(error ? error : EIO));
}

std::string LogFileFailure(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(LogFileLock());
  auto it = LogFileFailures().find(fileName);
  return it == LogFileFailures().end() ? std::string() : it->second;
}

std::string AppDataDir(const std::string& name) {
  std::string dir = ApplicationDataFolder() + "/" + name;
  std::error_code ec;
  // The non-throwing overload is used so that is_directory alone decides; a folder that already
  // exists passes.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) throw EPelmoraError("Cannot create \"" + dir + "\"");
  return dir + "/";
}

std::string ExceptionLogFileName(const std::string& name) { return AppDataDir(name) + "exception.log"; }

}  // namespace pelmora
