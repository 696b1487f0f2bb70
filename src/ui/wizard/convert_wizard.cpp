/*
 * Builds and runs the conversion wizards. Create picks the subclass from the transfer type and
 * calls Build, which makes the pages through the session object factory, wires their Back, Next
 * and Close handlers, creates the UI package and binds its parts to pages, then creates the
 * session and the view configuration that ties them together. Start or OpenSession then runs a
 * local event loop until a page's close reaches CloseAll, which closes every other page and quits
 * the loop. ShowPage brings one page forward and hides the one it came from.
 */
#include "ui/wizard/convert_wizard.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>

#include "log/log.h"
#include "persist/session_object_factory.h"
#include "platform/strings.h"
#include "session/convert_options.h"
#include "session/convert_session.h"
#include "session/convert_type_options.h"
#include "ui/common/guarded.h"
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/convert_ui_package.h"
#include "ui/wizard/item_map_dlg.h"
#include "ui/wizard/summary_dlg.h"
#include "ui/wizard/view_configuration.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// factory_ is a reference bound here, so WizardObjectFactory raises at construction when no
// factory is published.
TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> typeOptions)
    : factory_(WizardObjectFactory()), ownTypeOptions_(std::move(typeOptions)) {
  // The raw pointer keeps reaching the options after Build moves their ownership into the session.
  TypeOptions = ownTypeOptions_.get();
}

// The UI package, which points at controls on the pages, and the session objects are reset before
// the pages in Dialogs are deleted.
TConvertWizard::~TConvertWizard() {
  UIPackage.reset();
  Session.reset();
  ViewConfiguration.reset();
  Steps.clear();
  Dialogs.clear();
}

std::unique_ptr<TConvertWizard> TConvertWizard::Create(const std::string& convertType) {
  auto type = TConvertTypeOptions::CreateFromConvertType(convertType);
  std::unique_ptr<TConvertWizard> wizard;
  // Example: a type whose Is1To1 is true yields a T1To1Wizard; a type matching none of the three
  // raises before any page is made.
  if (type->Is1To1())
    wizard.reset(new T1To1Wizard(std::move(type)));
  else if (type->IsNTo1())
    wizard.reset(new TNTo1Wizard(std::move(type)));
  else if (type->IsNToN())
    wizard.reset(new TNToNWizard(std::move(type)));
  else
    throw EPelmoraError("TConvertWizard.Create Error ConvertType: " + convertType);
  wizard->Build();
  return wizard;
}

TWizardDlg* TConvertWizard::NewDialog(const std::string& itemType, const std::string& role) {
  // The cast runs before release, so a wrong class is still deleted; after that Dialogs owns the
  // page.
  std::unique_ptr<TObject> object = factory_.NewWizardDlg(itemType, role);
  TWizardDlg& page = CheckedCast<TWizardDlg>(object.get(), "TObject", "TWizardDlg");
  object.release();
  page.setWindowModality(Qt::ApplicationModal);
  Dialogs.emplace_back(&page);
  return &page;
}

void TConvertWizard::Build() {
  CreateSourceDialogs();
  // Pages enter Dialogs in the order source pages, target, middle pages, summary, run page; GoBack
  // and the SetSteps loop both depend on that index order.
  TargetDlg = NewDialog(TypeOptions->DestType, TypeOptions->IsNToN() ? "DestSet" : "Dest");
  CreateMiddleDialogs();
  SummaryDlg = &CheckedCast<TSummaryDlg>(NewDialog(TypeOptions->DestType, "Summary"), "TWizardDlg", "TSummaryDlg");
  ConvertDlg = &CheckedCast<TConvertDlg>(NewDialog(TypeOptions->SourceType, "Convert"), "TWizardDlg", "TConvertDlg");
  TargetDlg->OnNext = [this](TWizardDlg*) { Guarded([this] { TargetNext(); }); };
  SummaryDlg->OnNext = [this](TWizardDlg*) { StartConvert(); };
  // The loop also covers the pages CreateMiddleDialogs made, since every page is in Dialogs by
  // now.
  for (auto& page : Dialogs) {
    page->OnBack = [this](TWizardDlg* sender) { Guarded([this, sender] { GoBack(sender); }); };
    page->OnClose = [this](TWizardDlg* sender) { CloseAll(sender); };
  }
  ConvertDlg->OnStop = [this](TConvertDlg*) { Guarded([this] { ViewConfiguration->Stop(); }); };
  ConvertDlg->OnSaveSession = [this](TConvertDlg*) { Guarded([this] { ViewConfiguration->Save(); }); };
  // Returns CloseQuery's answer directly; unlike the other handlers it is not wrapped in Guarded.
  ConvertDlg->OnCanClose = [this](TConvertDlg*) { return ViewConfiguration->CloseQuery(); };
  ConvertDlg->OnView = [this](TConvertDlg*) { Guarded([this] { ViewConfiguration->ViewData(); }); };

  std::unique_ptr<TObject> package = factory_.NewConvertUIPackage(*TypeOptions);
  UIPackage.reset(&CheckedCast<TConvertUIPackage>(package.get(), "TObject", "TConvertUIPackage"));
  package.release();
  // Parts are bound before the session exists, so AfterPackageCreated may touch pages but not the
  // session.
  BindPackages();
  AfterPackageCreated();
  // Moves the type options away; from here on only TypeOptions reaches them.
  Session = factory_.NewSession(std::move(ownTypeOptions_));
  AfterSessionCreated();
  std::unique_ptr<TObject> configuration = factory_.NewViewConfiguration(*Session, *UIPackage);
  ViewConfiguration.reset(&CheckedCast<TConvertSessionViewConfiguration>(configuration.get(), "TObject",
                                                                          "TConvertSessionViewConfiguration"));
  configuration.release();
  // Steps and Dialogs have the same count for each kind (four, four and five), so index i gives
  // page i its own step.
  FillSteps();
  for (int i = 0; i < static_cast<int>(Dialogs.size()); ++i) Dialogs[i]->SetSteps(Steps, i);
}

// Blocks in a nested event loop; loop_ is set only while it runs, which lets CloseAll end it.
void TConvertWizard::RunPages(TWizardDlg* first) {
  QEventLoop loop;
  loop_ = &loop;
  first->show();
  first->raise();
  first->activateWindow();
  loop.exec();
  loop_ = nullptr;
}

// The first page is the source or source-set page, because CreateSourceDialogs runs first in
// Build.
void TConvertWizard::Start() { RunPages(Dialogs.front().get()); }

void TConvertWizard::OpenSession(const std::string& path) {
  TLog::GetLogger()->Debug("Load session file: " + path);
  ViewConfiguration->Load(path);
  ShowLoadedSession();
}

// Skips the earlier pages: the summary is filled from the loaded session and is the first page
// shown.
void TConvertWizard::ShowLoadedSession() {
  SummaryDlg->ShowSummary(*Session);
  RunPages(SummaryDlg);
}

void TConvertWizard::ShowPage(TWizardDlg* show, TWizardDlg* hide) {
  show->show();
  show->raise();
  show->activateWindow();
  // The hide != show check keeps a page from hiding itself.
  if (hide && hide != show) hide->hide();
}

void TConvertWizard::ShowSummaryFrom(TWizardDlg* page) {
  SummaryDlg->ShowSummary(*Session);
  ShowPage(SummaryDlg, page);
}

void TConvertWizard::GoBack(TWizardDlg* page) {
  // Starts at 1 because the first page has no predecessor; a page not found in Dialogs does
  // nothing.
  for (size_t i = 1; i < Dialogs.size(); ++i)
    if (Dialogs[i].get() == page) {
      ShowPage(Dialogs[i - 1].get(), page);
      return;
    }
}

bool TConvertWizard::TargetValidAndApplied() {
  // Stops at the first failed check and leaves the page shown so it can be corrected.
  if (!ViewConfiguration->DestSetController->Validate() || !ViewConfiguration->FieldMapController->Validate())
    return false;
  ViewConfiguration->FieldMapController->ApplyChanges();  // so the preview sees the final map
  return true;
}

TWizardDlg* TConvertWizard::NewSourceSetDialog() {
  TWizardDlg* page = NewDialog(TypeOptions->SourceType, "SourceSet");
  page->OnNext = [this](TWizardDlg* sender) { Guarded([this, sender] { SourceSetNext(sender); }); };
  return page;
}

void TConvertWizard::SourceSetNext(TWizardDlg* page) {
  // The first sub-controller's edits are saved before validation, so the check sees the current
  // form.
  if (!ViewConfiguration->SourceSetController->SubControllers.empty())
    ViewConfiguration->SourceSetController->SubControllers.front()->ApplyChanges();
  if (!ViewConfiguration->SourceSetController->Validate()) return;
  // Item 0 becomes the selected item before the whole set is applied.
  Session->SourceSetOptions()->SelectItem(0);
  ViewConfiguration->SourceSetController->ApplyChanges();
  ShowPage(TargetDlg, page);
}

void TConvertWizard::StartConvert() {
  // The run page is shown first so its output is visible while Execute runs on this call stack.
  ShowPage(ConvertDlg, SummaryDlg);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  try {
    ViewConfiguration->FormToSession();
    ConvertDlg->LogFile = Session->MiscOptions() ? Session->MiscOptions()->LogFile : std::string();
    ConvertDlg->BeginConvert();
    ViewConfiguration->Execute();
  } catch (const std::exception& e) {
    // The page is usable again before the error is shown.
    QApplication::restoreOverrideCursor();
    ConvertDlg->EndConvert();
    ViewConfiguration->ItemMapController->ConvertFinished();
    ReportException(e);
    return;
  }
  QApplication::restoreOverrideCursor();
  ConvertDlg->EndConvert();
  // On success the finishing step is Guarded; in the catch branch it runs before the error is
  // reported.
  Guarded([this] { ViewConfiguration->ItemMapController->ConvertFinished(); });
}

void TConvertWizard::CloseAll(TWizardDlg* page) {
  // Closing guards reentry: a page's close handler that calls back in while the others are being
  // closed returns at once.
  if (Closing) return;
  Closing = true;
  for (auto& other : Dialogs)
    if (other.get() != page) other->close();
  Closing = false;
  // The loop quits only after every other page has had its close call.
  if (loop_) loop_->quit();
}

// ------------------------------------------------------------------------------------ T1To1Wizard

void T1To1Wizard::CreateSourceDialogs() {
  SourceDlg = NewDialog(TypeOptions->SourceType, "Source");
  SourceDlg->HideBack();
  SourceDlg->OnNext = [this](TWizardDlg*) {
    Guarded([this] {
      // Unlike SourceSetNext, this Next only validates and applies no changes.
      if (ViewConfiguration->SourceSetController->Validate()) ShowPage(TargetDlg, SourceDlg);
    });
  };
}

void T1To1Wizard::FillSteps() {
  Steps = {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

// ItemMap is not bound in this kind, so that part stays without controls.
void T1To1Wizard::BindPackages() {
  UIPackage->SourceArea->Bind(SourceDlg);
  UIPackage->DestArea->Bind(TargetDlg);
  UIPackage->FieldMap->Bind(TargetDlg);
  UIPackage->RowsSelect->Bind(SummaryDlg);
  UIPackage->Misc->Bind(SummaryDlg);
  UIPackage->Preview->Bind(SummaryDlg);
  UIPackage->Execute->Bind(ConvertDlg);
}

void T1To1Wizard::TargetNext() {
  if (TargetValidAndApplied()) ShowSummaryFrom(TargetDlg);
}

// ------------------------------------------------------------------------------------ TNTo1Wizard

void TNTo1Wizard::CreateSourceDialogs() {
  SourceSetDlg = NewSourceSetDialog();
}

void TNTo1Wizard::FillSteps() {
  Steps = {{"Open Source", "Open Source Set"}, {"Target", "Set Target"}, {"Summary", "Summary"},
           {"Convert", "Convert Data"}};
}

void TNTo1Wizard::BindPackages() {
  UIPackage->SourceArea->Bind(SourceSetDlg);
  UIPackage->DestArea->Bind(TargetDlg);
  UIPackage->FieldMap->Bind(TargetDlg);
  UIPackage->Misc->Bind(SummaryDlg);
  UIPackage->RowsSelect->Bind(SummaryDlg);
  UIPackage->Preview->Bind(SummaryDlg);
  UIPackage->Execute->Bind(ConvertDlg);
}

// Marks the single destination's options as shared by all source items, the many-to-one case.
void TNTo1Wizard::AfterSessionCreated() { Session->DestSetOptions()->GetDestOptions()->SharedByItems = true; }

void TNTo1Wizard::TargetNext() {
  if (TargetValidAndApplied()) ShowSummaryFrom(TargetDlg);
}

// ------------------------------------------------------------------------------------ TNToNWizard

void TNToNWizard::CreateSourceDialogs() {
  SourceSetDlg = NewSourceSetDialog();
}

void TNToNWizard::CreateMiddleDialogs() {
  // The map page is created from the class registry by qualified name, not through NewWizardDlg,
  // and is appended to Dialogs right after the target page.
  std::unique_ptr<TObject> object = TRttiUtil::CreateObject(TConvertSessionObjectFactory::QualifiedClassName("ItemMapDlg"));
  MapDlg = &CheckedCast<TWizardDlg>(object.get(), "TObject", "TItemMapDlg");
  object.release();
  MapDlg->setWindowModality(Qt::ApplicationModal);
  Dialogs.emplace_back(MapDlg);
  MapDlg->OnNext = [this](TWizardDlg*) {
    Guarded([this] {
      if (ViewConfiguration->ItemMapController->Validate()) ShowSummaryFrom(MapDlg);
    });
  };
}

void TNToNWizard::FillSteps() {
  Steps = {{"Open Source", "Open Source Set"}, {"Target", "Set Target Set"}, {"Map", "Map Items"},
           {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

// Preview is not bound in this kind; ItemMap goes to the map page instead.
void TNToNWizard::BindPackages() {
  UIPackage->SourceArea->Bind(SourceSetDlg);
  UIPackage->DestArea->Bind(TargetDlg);
  UIPackage->FieldMap->Bind(TargetDlg);
  UIPackage->ItemMap->Bind(MapDlg);
  UIPackage->RowsSelect->Bind(SummaryDlg);
  UIPackage->Misc->Bind(SummaryDlg);
  UIPackage->Execute->Bind(ConvertDlg);
}

// Runs after Build has made the run page, so btnView exists.
void TNToNWizard::AfterPackageCreated() { ConvertDlg->btnView->setText("View Last"); }

void TNToNWizard::TargetNext() {
  // Next on the target page leads to the map page rather than the summary.
  if (TargetValidAndApplied()) ShowPage(MapDlg, TargetDlg);
}

// ---------------------------------------------------------------------------------------- entries

void TConvertWizardStarter::RunWizard(const std::string& convertType) {
  TConvertWizard::Create(convertType)->Start();
}

void TConvertWizardStarter::OpenSessionWizard(const std::string& sessionFile) {
  // A file that names no transfer type (or cannot be read) is refused with its reason before any
  // page is made.
  WizardObjectFactory().CheckSessionFile(sessionFile);
  std::string convertType;
  // A type named inside the file wins; the file's extension is only the fallback.
  if (auto type = TConvertTypeOptions::CreateFromFile(sessionFile)) convertType = type->ConvertType;
  if (convertType.empty()) {
    const size_t dot = sessionFile.rfind('.');
    // Example: for "a.b.sess" rfind finds the last dot and passes ".sess"; a name with no dot
    // passes an empty extension.
    convertType = WizardObjectFactory().GetConvertTypeOfExt(dot == std::string::npos ? "" : sessionFile.substr(dot));
  }
  TConvertWizard::Create(convertType)->OpenSession(sessionFile);
}

}  // namespace pelmora
