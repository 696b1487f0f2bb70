#include "db/sql_executor.h"

#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_connection.h"
#include "platform/uni_script.h"

namespace pelmora {

TUniSqlExecutor::TUniSqlExecutor() : script_(std::make_unique<TUniScript>()) {}
TUniSqlExecutor::~TUniSqlExecutor() = default;

bool TUniSqlExecutor::Execute(const std::string& sqlText) {
  TLog::GetLogger()->Debug(sqlText);
  success_ = true;
  script_->SetConnection(connection_);
  script_->SetSQL(sqlText);
  // The first failing statement ends the script and reaches the caller with its own message.
  script_->OnError = [this](const EDatabaseError&, const std::string&, TErrorAction& action) {
    success_ = false;
    action = eaFail;
  };
  script_->Execute();
  return success_;
}

}  // namespace pelmora
