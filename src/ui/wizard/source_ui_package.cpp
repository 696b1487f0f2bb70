/*
 * Takes the factory's set type, keeping the default when none is given.
 */
#include "ui/wizard/source_ui_package.h"

#include "session/source_options.h"

namespace pelmora {

void TSourceUIPackage::InitCreated(TFactoryCreateArgs& args) {
  if (!args.SetType.empty()) SetType = args.SetType;
}

}  // namespace pelmora
