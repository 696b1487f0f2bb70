#pragma once
// The conversion wizards: one page per step, chained with Back and Next, a session of the chosen
// kind bound to the pages through its UI package and view configuration, and the run started from
// the summary page. Only one page is visible at a time; closing any page ends the wizard.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "session/convert_type_options.h"
#include "ui/common/wizard_starter.h"
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/summary_dlg.h"
#include "ui/wizard/wizard_dlg.h"

class QEventLoop;

namespace pelmora {

class TConvertSession;
class TConvertUIPackage;
class TConvertSessionViewConfiguration;
class TConvertSessionObjectFactory;

class TConvertWizard : public QObject {
  Q_OBJECT
public:
  ~TConvertWizard() override;

  // A wizard for a transfer type ("TableToTable", "QueryToTable", "TableSetToTable",
  // "TableSetToTableSet"), fully built and not shown yet.
  static std::unique_ptr<TConvertWizard> Create(const std::string& convertType);

  // Shows the first page and returns when the wizard's pages are closed.
  void Start();
  // Loads a session file into the session and its pages and starts on the summary page.
  void OpenSession(const std::string& path);

  TConvertTypeOptions* TypeOptions = nullptr;  // owned by the session
  std::unique_ptr<TConvertSession> Session;
  std::unique_ptr<TConvertUIPackage> UIPackage;
  std::unique_ptr<TConvertSessionViewConfiguration> ViewConfiguration;
  TWizardSteps Steps;
  TWizardDlg* TargetDlg = nullptr;
  TSummaryDlg* SummaryDlg = nullptr;
  TConvertDlg* ConvertDlg = nullptr;
  std::vector<std::unique_ptr<TWizardDlg>> Dialogs;
  bool Closing = false;

protected:
  explicit TConvertWizard(std::unique_ptr<TConvertTypeOptions> typeOptions);
  // Construction in the wizard's order; called once right after the constructor.
  void Build();

  virtual void CreateSourceDialogs() = 0;
  virtual void CreateMiddleDialogs() = 0;
  virtual void FillSteps() = 0;
  virtual void BindPackages() = 0;
  virtual void AfterSessionCreated() {}
  virtual void AfterPackageCreated() {}
  virtual void TargetNext() = 0;
  virtual void ShowLoadedSession();

  // A page of the item type and role, appended to Dialogs.
  TWizardDlg* NewDialog(const std::string& itemType, const std::string& role);
  // Shows one page (brought to front) and hides another.
  void ShowPage(TWizardDlg* show, TWizardDlg* hide);
  // Shows the summary (with the session's description) instead of the page.
  void ShowSummaryFrom(TWizardDlg* page);
  // The source-set page of the many-table kinds, its Next wired.
  TWizardDlg* NewSourceSetDialog();
  void SourceSetNext(TWizardDlg* page);
  // The target page's areas validated, then the column map applied; false keeps the page.
  bool TargetValidAndApplied();
  TConvertSessionObjectFactory& factory_;

private:
  void GoBack(TWizardDlg* page);
  void StartConvert();
  void CloseAll(TWizardDlg* page);
  void RunPages(TWizardDlg* first);

  std::unique_ptr<TConvertTypeOptions> ownTypeOptions_;  // until the session takes them
  QEventLoop* loop_ = nullptr;
};

class T1To1Wizard : public TConvertWizard {
public:
  explicit T1To1Wizard(std::unique_ptr<TConvertTypeOptions> typeOptions) : TConvertWizard(std::move(typeOptions)) {}
  TWizardDlg* SourceDlg = nullptr;

protected:
  void CreateSourceDialogs() override;
  void CreateMiddleDialogs() override {}
  void FillSteps() override;
  void BindPackages() override;
  void TargetNext() override;
};

class TNTo1Wizard : public TConvertWizard {
public:
  explicit TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> typeOptions) : TConvertWizard(std::move(typeOptions)) {}
  TWizardDlg* SourceSetDlg = nullptr;

protected:
  void CreateSourceDialogs() override;
  void CreateMiddleDialogs() override {}
  void FillSteps() override;
  void BindPackages() override;
  void AfterSessionCreated() override;
  void TargetNext() override;
};

class TNToNWizard : public TConvertWizard {
public:
  explicit TNToNWizard(std::unique_ptr<TConvertTypeOptions> typeOptions) : TConvertWizard(std::move(typeOptions)) {}
  TWizardDlg* SourceSetDlg = nullptr;
  TWizardDlg* MapDlg = nullptr;

protected:
  void CreateSourceDialogs() override;
  void CreateMiddleDialogs() override;
  void FillSteps() override;
  void BindPackages() override;
  void AfterPackageCreated() override;
  void TargetNext() override;
};

// The main window's entries (ui/common/wizard_starter.h), registered by name.
class TConvertWizardStarter : public TWizardStarterIntf {
public:
  void RunWizard(const std::string& convertType) override;
  void OpenSessionWizard(const std::string& sessionFile) override;
};

}  // namespace pelmora
