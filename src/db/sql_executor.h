#pragma once
// Runs an SQL script text on a connection (object browser drops, command-line scripts).
#include <memory>
#include <string>

#include "platform/class_registry.h"

namespace pelmora {

class TUniConnection;
class TUniScript;

class TSqlExecutor : public TObject {
public:
  // Runs the text; true on success. A statement error propagates as EDatabaseError (the failing
  // statement, a line break and the database's message) and the rest is not run.
  virtual bool Execute(const std::string& sqlText) = 0;
};

class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  ~TUniSqlExecutor() override;
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }
  bool Execute(const std::string& sqlText) override;

private:
  std::unique_ptr<TUniScript> script_;
  TUniConnection* connection_ = nullptr;
  bool success_ = false;
};

}  // namespace pelmora
