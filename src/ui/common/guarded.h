#pragma once
// Exceptions must not travel through Qt's signal delivery: slots and event handlers run their work
// through Guarded, which hands what it raises to the application's exception event.
#include <exception>
#include <string>

#include "platform/error.h"

namespace pelmora {

// A SQLite "database is locked" message with what the user can do about it; other messages as
// they are.
std::string WithLockedDatabaseAdvice(const std::string& message);

// Hands an exception caught in a slot to the application's exception event (logged and shown).
void ReportException(const std::exception& e);

// Runs fn, reporting any exception it raises. ESilentAbort ends the operation quietly (the exception
// event would pass it over too).
template <class Fn>
void Guarded(Fn&& fn) {
  try {
    fn();
  } catch (const ESilentAbort&) {
  } catch (const std::exception& e) {
    ReportException(e);
  }
}

}  // namespace pelmora
