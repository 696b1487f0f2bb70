#include "persist/session_object_factory.h"
#include "run/outputer.h"
#include "run/session_executor.h"

namespace pelmora {

// The run classes live in the run library, which builds on this one; they are reached by
// registered name so this library does not fix which executor and outputer a product uses.
std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor() {
  return TRttiUtil::CreateAs<TSessionExecutor>("UConvertSessionExecutor.TConvertSessionExecutor",
                                               "TSessionExecutor");
}

std::unique_ptr<TConvertOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string& sessionFile,
                                                                            const std::string& logFile) {
  (void)sessionFile;  // the run's lines go to the command-line log, not next to the session file
  auto outputer =
      TRttiUtil::CreateAs<TConvertOutputer>("ULogConvertOutputer.TLogConvertOutputer", "TConvertOutputer");
  outputer->LogFile = logFile;
  return outputer;
}

}  // namespace pelmora
