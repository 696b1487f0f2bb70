/*
 * One process-wide handler slot decides where error reports go: ShowErrorReport calls it when set,
 * otherwise it logs and prints.
 */
#include "log/error_report.h"

#include <cstdio>

#include "log/log.h"

namespace pelmora {

namespace {
TErrorReportHandler& Handler() {
  static TErrorReportHandler handler;
  return handler;
}
}  // namespace

TErrorReportHandler SetErrorReportHandler(TErrorReportHandler handler) {
  TErrorReportHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void ShowErrorReport(const std::string& message) {
  if (Handler()) {
    Handler()(message);
    return;
  }
  // Headless path: the message goes to the global logger at debug level and to standard error.
  TLog::GetLogger()->Debug("Error report: " + message);
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace pelmora
