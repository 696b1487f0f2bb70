/*
 * Adds advice to SQLite lock messages and passes exceptions caught in slots to the application's
 * exception handler.
 */
#include "ui/common/guarded.h"

#include "app/app.h"

namespace pelmora {

std::string WithLockedDatabaseAdvice(const std::string& message) {
  if (message.find("database is locked") == std::string::npos &&
      message.find("database table is locked") == std::string::npos)
    return message;
  return message +
         "\nThe SQLite file is in use: another program, or a tab of this one, is writing to it or "
         "holds a transaction open (a running script, BEGIN without COMMIT). Let it finish, COMMIT "
         "or ROLLBACK there, or close that tab or program, then try again.";
}

void ReportException(const std::exception& e) {
  const std::string advised = WithLockedDatabaseAdvice(e.what());
  // The advice only appends text, so an unchanged length means no lock message was found, and the
  // original exception goes on with its own type.
  if (advised.size() == std::string(e.what()).size()) {
    TApp::ApplicationException(e);
    return;
  }
  TApp::ApplicationException(EPelmoraError(advised));
}

}  // namespace pelmora
