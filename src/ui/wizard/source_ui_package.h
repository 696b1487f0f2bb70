#pragma once
// The base of the source areas' packages: the set type ("SetType1To1", ...) an area serves.
#include <string>

#include "ui/wizard/data_convert_controller.h"

namespace pelmora {

// A source page area; it carries the set type it serves.
class TSourceUIPackage : public TPartUIPackage, public TFactoryCreatedObject {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  std::string SetType = "SetType1To1";
};

}  // namespace pelmora
