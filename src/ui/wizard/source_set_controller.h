#pragma once
// The source area of a whole session: one source (1To1 kinds) or the set choice of the item
// type (the set kinds).
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/source_ui_package.h"

namespace pelmora {

// The source area of the set kinds: the set-choice package of the item type.
class TNItemSourceSetUIPackage : public TSourceUIPackage {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  TPartUIPackage* ChoicePackage() const { return choice_.get(); }
  std::string ItemType;

private:
  std::unique_ptr<TPartUIPackage> choice_;
};

class T1ItemSourceSetController : public TSourceSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  TSourceController* Source() const { return child_.get(); }

private:
  std::unique_ptr<TSourceController> child_;
};

class TNItemSourceSetController : public TSourceSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void ApplyChoice();

private:
  std::unique_ptr<TDataConvertController> child_;
};

}  // namespace pelmora
