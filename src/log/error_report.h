#pragma once
// The error-report hook: how an error message reaches the user. The window application installs
// a handler that shows a message box; without one (command line, tests) the message goes to
// standard error and the debug log, since there is nobody to click a dialog away.
#include <functional>
#include <string>

namespace pelmora {

using TErrorReportHandler = std::function<void(const std::string& message)>;

// Installs handler; an empty handler restores the headless default. Returns the previous one.
TErrorReportHandler SetErrorReportHandler(TErrorReportHandler handler);
void ShowErrorReport(const std::string& message);

}  // namespace pelmora
