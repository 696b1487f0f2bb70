/*
 * Registers three source option classes by qualified name, then the item map classes, so the
 * session object factory can create each of them by name.
 */
#include "session/session_class_init.h"

#include "platform/class_registry.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"

namespace pelmora {

void RegisterSessionClasses() {
  TRttiUtil::RegisterClassType<TTableSourceOptions>("UTableSourceOptions.TTableSourceOptions");
  TRttiUtil::RegisterClassType<TQuerySourceOptions>("UQuerySourceOptions.TQuerySourceOptions");
  TRttiUtil::RegisterClassType<TSchemaChoiceOptions>("USchemaChoiceOptions.TSchemaChoiceOptions");
  RegisterItemMapClasses();
}

}  // namespace pelmora
