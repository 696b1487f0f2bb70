/*
 * Builds and wires every controller of one conversion session. InitCreated asks the wizard factory
 * for each controller kind by the session's convert type and takes ownership in controllers_. It
 * then registers all of them with the form mapper, gives each its options and binds each to its
 * area of the UI package. Change callbacks fan out: a source change reaches the destination, item
 * map, field map and preview controllers; a destination change reaches the item and field maps; a
 * field map change reaches the preview. Saving, loading and closing go through the save/load
 * agent, which works over the form mapper.
 */
#include "ui/wizard/view_configuration.h"

#include "app/app.h"
#include "platform/global_store.h"
#include "session/convert_session.h"
#include "ui/wizard/run_options.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/convert_ui_package.h"

namespace pelmora {

void TConvertSessionFormMapper::SessionToForm() {
  // Controllers run in the order they were added, which InitCreated sets as source set first and
  // misc last.
  for (TDataConvertController* c : Controllers) c->LoadSessionOptions();
}

void TConvertSessionFormMapper::FormToSession() {
  for (TDataConvertController* c : Controllers) c->SaveSessionOptions();
}

bool TConvertSessionFormMapper::Validate() {
  for (TDataConvertController* c : Controllers)
    if (!c->Validate()) return false;
  return true;
}

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration() {
  // Without a TConvertApp, the batch file creator is not set here.
  if (auto* app = dynamic_cast<TConvertApp*>(GlobalStore().App))
    sessionManager_.LogonBatchFileCreator = app->LogonBatchFileCreator();
  sessionManager_.SetUserDialogs(&userDialogs_);
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

namespace {

// Moves a factory-made object into the owner list as a T and returns the typed pointer. The cast
// comes before release, so if the cast does not return, object still owns the instance and frees
// it. T must derive from TDataConvertController for the emplace to compile.
template <class T>
T* Adopt(std::vector<std::unique_ptr<TDataConvertController>>& list, std::unique_ptr<TObject> object,
         const char* expected) {
  T& typed = CheckedCast<T>(object.get(), "TObject", expected);
  object.release();
  list.emplace_back(&typed);
  return &typed;
}

}  // namespace

void TConvertSessionViewConfiguration::InitCreated(TFactoryCreateArgs& args) {
  // A missing session stops construction with an exception before any controller exists.
  if (!args.Session) throw EPelmoraError("TConvertSessionViewConfiguration.Create Session Empty Error");
  Session = args.Session;
  UIPackage = &CheckedCast<TConvertUIPackage>(args.UIPackage, "TObject", "TConvertUIPackage");
  TConvertSessionObjectFactory& factory = WizardObjectFactory();
  TConvertTypeOptions& type = *Session->ConvertTypeOptions();

  SourceSetController =
      Adopt<TSourceSetController>(controllers_, factory.NewSourceSetController(type), "TSourceSetController");
  SourceSetController->OnChange = [this](QObject*) { SourceChanged(); };
  DestSetController = Adopt<TDestSetController>(controllers_, factory.NewDestSetController(type), "TDestSetController");
  DestSetController->OnChange = [this](QObject*) { DestChanged(); };
  ItemMapController = Adopt<TItemMapController>(controllers_, factory.NewItemMapController(type), "TItemMapController");
  FieldMapController =
      Adopt<TFieldMapController>(controllers_, factory.NewFieldMapController(type), "TFieldMapController");
  FieldMapController->OnChange = [this](QObject*) { FieldMapChanged(); };
  PreviewController = Adopt<TPreviewController>(controllers_, factory.NewPreviewController(type), "TPreviewController");
  // The rows-select and misc controllers are made directly rather than by the factory, and are
  // owned the same way.
  RowsSelectController = new TConvertRowsSelectController();
  controllers_.emplace_back(RowsSelectController);
  ExecuteController = Adopt<TConvertSessionExecuteController>(controllers_, factory.NewExcuteController(type),
                                                              "TConvertSessionExecuteController");
  MiscController = new TConvertMiscController();
  controllers_.emplace_back(MiscController);

  formMapper_ = std::make_unique<TConvertSessionFormMapper>();
  for (auto& c : controllers_) formMapper_->AddController(c.get());

  // The agent keeps pointers to the session, the mapper and the session manager.
  saveLoadAgent_ = std::make_unique<TConvertSessionSaveLoadAgent>(Session, formMapper_.get(), &sessionManager_);
  SourceSetController->SetOptions(Session->SourceSetOptions());
  DestSetController->SetOptions(Session->DestSetOptions());
  DestSetController->SetSourceSetOptions(Session->SourceSetOptions());
  ItemMapController->SetOptions(Session->ItemMapOptions());
  // The field map and preview controllers work on the single source and destination options under
  // the sets, fetched once here.
  TSourceOptions* source = Session->SourceSetOptions()->GetSourceOptions();
  TSessionDestOptions* dest = Session->DestSetOptions()->GetDestOptions();
  FieldMapController->SetSourceOptions(source);
  FieldMapController->SetDestOptions(dest);
  PreviewController->SetSourceOptions(source);
  PreviewController->SetDestOptions(dest);
  RowsSelectController->SetOptions(Session->RowsSelectOptions());
  ExecuteController->SetSession(Session);
  MiscController->SetOptions(Session->MiscOptions());

  SourceSetController->BindUIPackage(UIPackage->SourceArea.get());
  DestSetController->BindUIPackage(UIPackage->DestArea.get());
  ItemMapController->BindUIPackage(UIPackage->ItemMap.get());
  FieldMapController->BindUIPackage(UIPackage->FieldMap.get());
  PreviewController->BindUIPackage(UIPackage->Preview.get());
  RowsSelectController->BindUIPackage(UIPackage->RowsSelect.get());
  // For the N-item execute package, the batch output grid shares the item map package's column
  // config. This link is made before the execute controller binds its package.
  if (auto* nItem = dynamic_cast<TNItemConvertExecuteUIPackage*>(UIPackage->Execute.get()))
    if (auto* itemMap = dynamic_cast<TItemMapPartUIPackage*>(UIPackage->ItemMap.get()))
      nItem->GridBatchOutput->ColumnConfig = &itemMap->ColumnConfig;
  ExecuteController->BindUIPackage(UIPackage->Execute.get());
  MiscController->BindUIPackage(UIPackage->Misc.get());
}

void TConvertSessionViewConfiguration::SourceChanged() {
  // The order is fixed: destination first, then item map, field map and preview.
  DestSetController->SourceChanged();
  ItemMapController->SourceChanged();
  FieldMapController->SourceChanged();
  PreviewController->SourceChanged();
}

void TConvertSessionViewConfiguration::DestChanged() {
  ItemMapController->DestChanged();
  FieldMapController->DestChanged();
}

void TConvertSessionViewConfiguration::FieldMapChanged() { PreviewController->FieldMapChanged(); }

void TConvertSessionViewConfiguration::ViewData() { DestSetController->ViewData(); }
// These delegate to the agent, the mapper or the execute controller, and so assume InitCreated has
// run.
bool TConvertSessionViewConfiguration::CloseQuery() { return saveLoadAgent_->CloseQuery(); }
bool TConvertSessionViewConfiguration::Save() { return saveLoadAgent_->Save(); }
void TConvertSessionViewConfiguration::Load(const std::string& path) { saveLoadAgent_->Load(path); }
void TConvertSessionViewConfiguration::FormToSession() { formMapper_->FormToSession(); }
bool TConvertSessionViewConfiguration::Execute() { return ExecuteController->Execute(); }
void TConvertSessionViewConfiguration::Stop() { ExecuteController->Stop(); }

}  // namespace pelmora
