/*
 * Implements the two source-set controllers, each a thin shell around one child controller that
 * the wizard factory builds from the item type. Each shell lists the child as its single
 * sub-controller and forwards the child's change events as its own. SetOptions hands the child the
 * matching inner options, and InitUI binds the child to a package. For the set kinds, the package
 * wraps the item type's choice package and binds only that.
 */
#include "ui/wizard/source_set_controller.h"

#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/wizard/source_ui_package.h"

namespace pelmora {

void TNItemSourceSetUIPackage::InitCreated(TFactoryCreateArgs& args) {
  TSourceUIPackage::InitCreated(args);
  ItemType = args.ItemType;
  // args.Inner is moved in only when it is given; otherwise choice_ stays empty and Bind does
  // nothing.
  if (args.Inner) choice_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TPartUIPackage");
}

void TNItemSourceSetUIPackage::Bind(QWidget* owner) {
  if (choice_) choice_->Bind(owner);
}

void T1ItemSourceSetController::InitCreated(TFactoryCreateArgs& args) {
  TSourceSetController::InitCreated(args);
  child_ = TakeAs<TSourceController>(WizardObjectFactory().NewSourceController(args.ItemType), "TSourceController");
  child_->SetSetType(args.SetType.empty() ? "SetType1To1" : args.SetType);
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* model) {
  TSourceSetController::SetOptions(model);
  // The 1To1 child gets the set's single source options, not the set options themselves.
  if (child_) child_->SetOptions(SourceSetOptions->GetSourceOptions());
}

void T1ItemSourceSetController::InitUI() {
  if (child_) child_->BindUIPackage(UIPackage);
}

void TNItemSourceSetController::InitCreated(TFactoryCreateArgs& args) {
  TSourceSetController::InitCreated(args);
  child_ = TakeAs<TDataConvertController>(WizardObjectFactory().NewSourceSetChoiceController(args.ItemType),
                                          "TDataConvertController");
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* model) {
  TSourceSetController::SetOptions(model);
  auto& set = CheckedCast<TNItemSourceSetOptions>(model, "TDataConvertModel", "TNItemSourceSetOptions");
  if (child_) child_->SetOptions(set.GetSourceSetChoice());
}

void TNItemSourceSetController::InitUI() {
  auto& package = CheckedCast<TNItemSourceSetUIPackage>(UIPackage, "TPartUIPackage", "TNItemSourceSetUIPackage");
  if (child_) child_->BindUIPackage(package.ChoicePackage());
}

void TNItemSourceSetController::ApplyChoice() {
  if (child_) child_->ApplyChanges();
}

}  // namespace pelmora
