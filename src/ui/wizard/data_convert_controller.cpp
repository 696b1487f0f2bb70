/*
 * Base behaviour of the wizard's area controllers: each binds to a part UI package, creates its
 * view and moves values between the view's form and its options model. Loading runs a controller
 * before its sub-controllers, while saving runs the sub-controllers first; both turn any failure
 * into a logged error plus a short message. Validation checks the view, then the options, then
 * each sub-controller in turn.
 */
#include "ui/wizard/data_convert_controller.h"

#include "log/log.h"
#include "session/session_parts.h"
#include "session/source_set_options.h"

namespace pelmora {

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitCreated(TFactoryCreateArgs& args) {
  ItemType = args.ItemType;
  SetType = args.SetType;
}

void TDataConvertController::InitUI() {
  // A controller with sub-controllers must override InitUI; reaching this base version with any
  // raises.
  if (!SubControllers.empty())
    throw EPelmoraError("Should inherited InitUIForSubControllers for " + RuntimeClassName(*this));
}

void TDataConvertController::BindUIPackage(TPartUIPackage* package) {
  UIPackage = package;
  CreateView();
  // Wired after CreateView so that edits in the view save options and notify listeners; InitUI
  // runs last.
  if (View) View->OnChange = [this](QObject* sender) { ViewChanged(sender); };
  InitUI();
}

void TDataConvertController::ViewChanged(QObject* sender) {
  SaveOptions();
  DoChange(sender);
}

void TDataConvertController::DoChange(QObject* sender) {
  // Without an OnChange listener nothing happens, not even the model refresh.
  if (!OnChange) return;
  if (Options) Options->Refresh();
  OnChange(sender);
}

void TDataConvertController::LoadSessionOptions() {
  try {
    LoadOptions();
    for (TDataConvertController* sub : SubControllers) sub->LoadSessionOptions();
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error("Class: " + RuntimeClassName(*this) + ".LoadSessionOptions, " + e.what());
    throw EPelmoraError("Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    for (TDataConvertController* sub : SubControllers) sub->SaveSessionOptions();
    SaveOptions();
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error("Class: " + RuntimeClassName(*this) + ".SaveSessionOptions, " + e.what());
    throw EPelmoraError("Can not save session");
  }
}

bool TDataConvertController::Validate() {
  if (View && !View->CheckInput()) return false;
  if (!CheckOptions()) return false;
  for (TDataConvertController* sub : SubControllers)
    if (!sub->Validate()) return false;
  return true;
}

void TDataConvertController::ApplyChanges() {
  // Saves before notifying, so listeners see the saved options; DoChange receives nullptr as the
  // sender.
  SaveSessionOptions();
  DoChange(nullptr);
}

void TSourceSetController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  // The base SetOptions runs first; a model of another class then raises a cast error.
  SourceSetOptions = &CheckedCast<TSourceSetOptions>(model, "TDataConvertModel", "TSourceSetOptions");
}

void TDestSetController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  DestSetOptions = &CheckedCast<TSessionDestSet>(model, "TDataConvertModel", "TDestSetOptions");
}

}  // namespace pelmora
