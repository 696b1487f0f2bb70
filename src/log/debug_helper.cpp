/*
 * Keeps two memory appenders in function-local statics, a debug-level one and an error-level one,
 * each added to the default logger at most once. TDebugHelper and TExceptionStat share the same
 * Attach and Detach steps, each on its own slot. While a slot is empty, their readers return empty
 * text, nullptr or false. ShowErrors hands message to the error-report hook and then clears the
 * collected errors, so the next run starts empty.
 */
#include "log/debug_helper.h"

#include <memory>

#include "log/error_report.h"

namespace pelmora {

namespace {

std::unique_ptr<TMemoryLogAppender>& DebugLog() {
  static std::unique_ptr<TMemoryLogAppender> log;
  return log;
}

std::unique_ptr<TMemoryLogAppender>& ErrorLog() {
  static std::unique_ptr<TMemoryLogAppender> log;
  return log;
}

void Attach(std::unique_ptr<TMemoryLogAppender>& slot, TLogLevel level, int maxSize) {
  // An existing slot returns early, so the logger never receives the same appender twice.
  if (slot) return;
  slot = std::make_unique<TMemoryLogAppender>();
  slot->Level = level;
  slot->MaxSize = maxSize;
  TLog::GetLogger()->AddAppender(slot.get());
}

void Detach(std::unique_ptr<TMemoryLogAppender>& slot) {
  if (!slot) return;
  // Removal comes before reset so the logger never keeps a pointer to a freed appender.
  TLog::GetLogger()->RemoveAppender(slot.get());
  slot.reset();
}

}  // namespace

void TDebugHelper::Init() { Attach(DebugLog(), llDebug, MaxSize); }
void TDebugHelper::Done() { Detach(DebugLog()); }
TMemoryLogAppender* TDebugHelper::Appender() { return DebugLog().get(); }
std::string TDebugHelper::GetLogText() { return DebugLog() ? DebugLog()->GetText() : std::string(); }
void TDebugHelper::Clear() {
  if (DebugLog()) DebugLog()->Clear();
}

void TExceptionStat::CreateLog() { Attach(ErrorLog(), llError, MaxSize); }
void TExceptionStat::FreeLog() { Detach(ErrorLog()); }
TMemoryLogAppender* TExceptionStat::Appender() { return ErrorLog().get(); }
bool TExceptionStat::HasErrors() { return ErrorLog() && !ErrorLog()->Lines().empty(); }
void TExceptionStat::Clear() {
  if (ErrorLog()) ErrorLog()->Clear();
}
void TExceptionStat::ShowErrors(const std::string& message) {
  if (!HasErrors()) return;
  ShowErrorReport(message);
  Clear();
}

}  // namespace pelmora
