/*
 * Sends each notice at info level to the default and "cmdline" loggers.
 */
#include "schema/schema_notice.h"

#include "log/log.h"

namespace pelmora {

void LogSchemaNotice(const std::string& text) {
  TLog::GetLogger()->Info(text);
  TLog::GetLogger("cmdline")->Info(text);
}

}  // namespace pelmora
