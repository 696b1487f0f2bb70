#include "persist/session_object_factory.h"

#include "platform/error.h"

namespace pelmora {

// The run objects arrive with the executor and outputer classes.
std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor() {
  throw EPelmoraError("TConvertSessionObjectFactory.NewExecutor: no session executor in this build");
}

std::unique_ptr<TConvertOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string&, const std::string&) {
  throw EPelmoraError("TConvertSessionObjectFactory.NewOutputer: no outputer in this build");
}

}  // namespace pelmora
