/*
 * Implements the set-level target controllers that the factory builds for an item type. The
 * one-item controller creates one dest controller, gives it the set's dest options and the source
 * of the source set, and forwards UI binding, source changes and data viewing to it. The N-item
 * controller creates a container controller for the page and a second dest controller kept aside
 * only for viewing data. Its package wraps the inner package that the container binds to.
 */
#include "ui/wizard/dest_set_controller.h"

#include "db/object_factory.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/schema_contain_controller.h"

namespace pelmora {

void TNItemDestSetUIPackage::InitCreated(TFactoryCreateArgs& args) {
  ItemType = args.ItemType;
  // Inner is moved out of args; with no inner package, Bind later does nothing.
  if (args.Inner) contain_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TPartUIPackage");
}

void TNItemDestSetUIPackage::Bind(QWidget* owner) {
  if (contain_) contain_->Bind(owner);
}

void T1ItemDestSetController::InitCreated(TFactoryCreateArgs& args) {
  TDestSetController::InitCreated(args);
  child_ = TakeAs<TDestController>(WizardObjectFactory().NewDestController(args.ItemType), "TDestController");
  // Only the child is a sub-controller, and its OnChange goes to ViewChanged, so edits inside it
  // count as changes of the set.
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* model) {
  TDestSetController::SetOptions(model);
  auto& set = CheckedCast<TDestSetOptions>(model, "TDataConvertModel", "TDestSetOptions");
  child_->SetOptions(set.DestOptions());
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* sourceSetOptions) {
  TDestSetController::SetSourceSetOptions(sourceSetOptions);
  // A null source set passes null down instead of being dereferenced.
  child_->SetSourceOptions(sourceSetOptions ? sourceSetOptions->GetSourceOptions() : nullptr);
}

void T1ItemDestSetController::InitUI() { child_->BindUIPackage(UIPackage); }

void T1ItemDestSetController::SourceChanged() { child_->SourceChanged(); }

void T1ItemDestSetController::ViewData() { child_->ViewData(); }

void TNItemDestSetController::InitCreated(TFactoryCreateArgs& args) {
  TDestSetController::InitCreated(args);
  child_ = TakeAs<TDestSetContainController>(WizardObjectFactory().NewDestSetContainController(args.ItemType),
                                             "TDestSetContainController");
  aside_ = TakeAs<TDestController>(WizardObjectFactory().NewDestController(args.ItemType), "TDestController");
  // aside_ is not a sub-controller: it gets options but no UI and raises no change events.
  SubControllers = {child_.get()};
  child_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TNItemDestSetController::SetOptions(TDataConvertModel* model) {
  TDestSetController::SetOptions(model);
  auto& set = CheckedCast<TNItemDestSetOptions>(model, "TDataConvertModel", "TNItemDestSetOptions");
  child_->SetOptions(set.ContainOptions());
  aside_->SetOptions(set.DestOptions());
}

void TNItemDestSetController::InitUI() {
  auto& package = CheckedCast<TNItemDestSetUIPackage>(UIPackage, "TPartUIPackage", "TNItemDestSetUIPackage");
  // The container binds to the inner package, which is null when the factory supplied none.
  child_->BindUIPackage(package.ContainPackage());
}

void TNItemDestSetController::SourceChanged() {
  // The container's SourceChanged takes the source options as an argument, so they are read from
  // the source set here.
  child_->SourceChanged(SourceSetOptions ? SourceSetOptions->GetSourceOptions() : nullptr);
}

void TNItemDestSetController::ViewData() { aside_->ViewData(); }

}  // namespace pelmora
