#pragma once
// The program's error types. Every error raised by Pelmora code is an EPelmoraError (or derived)
// whose what() is the English message shown to the user or written to the log.
#include <stdexcept>
#include <string>

namespace pelmora {

class EPelmoraError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A database reported a failure. what() is the failing statement, a line break and the database's
// own message when a statement is known, else the message alone.
class EDatabaseError : public EPelmoraError {
public:
  EDatabaseError(const std::string& message, std::string sqlState = {}, std::string statement = {})
      : EPelmoraError(statement.empty() ? message : statement + "\n" + message),
        dbMessage_(message), sqlState_(std::move(sqlState)), statement_(std::move(statement)) {}
  const std::string& DBMessage() const { return dbMessage_; }
  const std::string& SqlState() const { return sqlState_; }
  const std::string& Statement() const { return statement_; }

private:
  std::string dbMessage_;
  std::string sqlState_;
  std::string statement_;
};

// Ends the current operation (or the program) quietly: callers catch it and show nothing.
class ESilentAbort : public EPelmoraError {
public:
  ESilentAbort() : EPelmoraError("Operation aborted") {}
};

}  // namespace pelmora
