#pragma once
// The full set of controllers of one session: built from the session object factory's classes,
// given the session's option objects, bound to the already bound UI package, wired so that a change
// of the source, the destination or the field map reaches the areas that depend on it, and
// registered with a form mapper that loads, saves and validates all of them at once.
#include <memory>
#include <vector>

#include "persist/session_manager.h"
#include "persist/session_object_factory.h"
#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/session_user_dialogs.h"

namespace pelmora {

class TConvertSession;
class TConvertUIPackage;
class TConvertRowsSelectController;
class TConvertMiscController;
class TConvertSessionExecuteController;

class TConvertSessionFormMapper : public TSessionFormMapper {
public:
  void AddController(TDataConvertController* controller) { Controllers.push_back(controller); }
  void SessionToForm() override;
  void FormToSession() override;
  // Stops at the first controller that fails.
  bool Validate() override;

  std::vector<TDataConvertController*> Controllers;  // not owned
};

class TConvertSessionViewConfiguration : public TObject, public TFactoryCreatedObject {
public:
  TConvertSessionViewConfiguration();
  ~TConvertSessionViewConfiguration() override;

  // Builds everything for args.Session and args.UIPackage (a bound TConvertUIPackage).
  void InitCreated(TFactoryCreateArgs& args) override;

  void ViewData();
  bool CloseQuery();
  bool Save();
  void Load(const std::string& path);
  void FormToSession();
  bool Execute();
  void Stop();

  // The session store that asks about and saves the session; its questions and dialogs are the
  // window's (tests may hand in their own).
  TSessionManager& SessionManager() { return sessionManager_; }
  TConvertSessionFormMapper& FormMapper() { return *formMapper_; }

  TSourceSetController* SourceSetController = nullptr;
  TDestSetController* DestSetController = nullptr;
  TItemMapController* ItemMapController = nullptr;
  TFieldMapController* FieldMapController = nullptr;
  TPreviewController* PreviewController = nullptr;
  TConvertRowsSelectController* RowsSelectController = nullptr;
  TConvertSessionExecuteController* ExecuteController = nullptr;
  TConvertMiscController* MiscController = nullptr;
  TConvertSession* Session = nullptr;       // not owned
  TConvertUIPackage* UIPackage = nullptr;  // not owned

private:
  void SourceChanged();
  void DestChanged();
  void FieldMapChanged();

  TQtSessionUserDialogs userDialogs_;
  TSessionManager sessionManager_;
  // Freed in reverse: the agent, the mapper, then the controllers with their views.
  std::vector<std::unique_ptr<TDataConvertController>> controllers_;
  std::unique_ptr<TConvertSessionFormMapper> formMapper_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> saveLoadAgent_;
};

}  // namespace pelmora
