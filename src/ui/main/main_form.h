#pragma once
// The main window (object name "MainForm"): the object browsers of the source and target
// databases on the left, the child windows (SQL windows, data views) as tabs on the right, the
// menus and toolbar of TMainActions. It logs on through the two-database logon dialog at first
// show and moves between logged off and logged on.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "db/db_facade.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QTabWidget;
class QTreeWidget;

namespace pelmora {

class TDBObjectFactory;
class TDBObjectView;
class TDBToDBLogonForm;
class TMainActions;
class TMDIPager;
class TDBConvertFormManager;
class TSqlForm;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Takes the two kind factories from the global store.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  TMainActions* Actions() const { return actions_; }
  TMDIPager* Pager() const { return pager_; }
  TDBObjectView* SourceView() const { return sourceView_; }
  TDBObjectView* TargetView() const { return targetView_; }
  TDBToDBLogonForm* LogonForm() const { return logonForm_; }
  TDBObjectFactory* SourceFactory() const { return source_; }
  TDBObjectFactory* TargetFactory() const { return target_; }

  // The Logon action: shows the logon dialog; when both databases are connected afterwards,
  // enables the logged-on actions, fills both browsers and sets the caption. True when logged on.
  bool Logon();
  // The Logoff action: logs off source, then target; when both are off, disables the logged-on
  // actions, clears the browsers, closes every child window and sets the caption.
  void Logoff();
  // A new SQL window on a side; one with a file the user picks.
  TSqlForm* NewQuery(bool source);
  TSqlForm* OpenSqlFile(bool source);
  // View Table Data of a side: the selected table or view in a new SQL window that runs
  // "select * from" it; without a selection, says which kind of object to select.
  TSqlForm* ViewData(bool source);
  // A new wizard of the transfer type; a saved session of the type in its wizard, the file
  // asked with the type's extension and filter.
  void StartWizard(const std::string& convertType);
  void OpenSession(const std::string& convertType);
  void ShowDatabaseInformation();
  void ShowAbout();
  void OpenExceptionFile();
  // The file the exception log of this run writes to (what "Open Exception File" opens).
  static std::string ExceptionFileName();
  // "Source SQLite:" / "Target PostgreSQL:", the titles handed to new child windows.
  std::string SideTitle(bool source) const;
  // The database type text of a side ("SQLite", "PostgreSQL").
  std::string SideType(bool source) const;

signals:
  // Emitted when the window has accepted a close request.
  void closed();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The logged-on state over the two open connections: actions, browsers, captions.
  void ApplyLoggedOn();
  void CreateControls();
  QWidget* CreateBrowserTab(const char* pageName, const char* treeName, const char* comboName, QTreeWidget*& tree,
                            QLabel*& label, QComboBox*& combo);
  void CreateMenus();
  void CreateToolBar();
  void BindActions();
  void UpdateToolButtons();
  void FillWindowMenu(QMenu* menu);
  void RestoreWindowState();
  void SaveWindowState() const;
  TDBObjectView* View(bool source) const { return source ? sourceView_ : targetView_; }

  TDBObjectFactory* source_;
  TDBObjectFactory* target_;
  TDBFacade sourceFacade_, targetFacade_;
  TMainActions* actions_ = nullptr;
  TDBToDBLogonForm* logonForm_ = nullptr;
  QTabWidget* pgDBs_ = nullptr;
  QMdiArea* mdiArea_ = nullptr;
  QTabBar* pgcChild_ = nullptr;
  TMDIPager* pager_ = nullptr;
  std::unique_ptr<TDBConvertFormManager> formManager_;
  TDBObjectView* sourceView_ = nullptr;
  TDBObjectView* targetView_ = nullptr;
  QMenu* sessionMenu_ = nullptr;
  bool shownOnce_ = false;
};

}  // namespace pelmora
