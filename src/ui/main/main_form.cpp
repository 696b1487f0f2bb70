/*
 * Builds the main window: a tab for each database on the left, each holding a schema combo and an
 * object tree run by a TDBObjectView, and a tab bar over an MDI area on the right, tied together
 * by TMDIPager. One TMainActions object supplies the menus, the toolbar and both tree popups.
 * BindActions attaches handlers only where the source and target factories and the logon form
 * exist, so commands without them stay disabled. Logging on connects both views and retitles the
 * window. The first show tries to log on by itself, and the window geometry is stored in the
 * registry.
 */
#include "ui/main/main_form.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "app/app.h"
#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "log/log.h"
#include "platform/global_store.h"
#include "platform/registry_store.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/desktop_opener.h"
#include "ui/common/guarded.h"
#include "ui/common/help_window.h"
#include "ui/common/message_box.h"
#include "ui/common/wizard_starter.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/create_table_command.h"
#include "ui/main/db_convert_form_manager.h"
#include "ui/main/db_info_dlg.h"
#include "ui/main/db_object_view.h"
#include "ui/main/main_actions.h"
#include "ui/main/mdi_pager.h"
#include "ui/main/scheduled_tasks_dlg.h"
#include "ui/main/sql_form.h"
#include "ui/main/start_task_dlg.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {

namespace {
// Registry key that holds the window geometry, saved base64-encoded under "Geometry".
const char* const kWindowKey = "Software\\Korvalen\\Pelmora\\MainForm";
// Wide enough for both tab captions ("PostgreSQL (Target)") in the default font.
constexpr int kBrowserWidth = 300;

// An existing file chosen by the user, "" when cancelled. A name typed without an extension gets
// the default one.
std::string AskOpenFile(QWidget* parent, const char* name, const char* extension, const char* filter) {
  QFileDialog dialog(parent, "Open", QString(), filter);
  dialog.setObjectName(name);
  dialog.setDefaultSuffix(extension);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Cancelling, or accepting with no file selected, returns "".
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  QString file = dialog.selectedFiles().first();
  // A name with no suffix that does not exist as typed gets the extension: "report" with extension
  // "sql" becomes "report.sql".
  if (QFileInfo(file).suffix().isEmpty() && !QFileInfo::exists(file)) file += QString(".") + extension;
  return file.toStdString();
}
// The start-a-task dialog hands its choice to this window's own commands.
TStartTaskHandlers StartTaskHandlers(TMainForm* form) {
  TMainActions* a = form->Actions();
  // The three handlers, in order, start a wizard of a type, open a session of a type, and open a
  // given session file.
  return {[form](const std::string& type) { form->StartWizard(type); },
          [a](const std::string& type) {
            // Maps the start dialog's type names to the session actions; a type not in the table
            // triggers nothing.
            const std::pair<const char*, QAction*> actions[] = {{"TableToTable", a->actTableToTableSession},
                                                                {"QueryToTable", a->actQueryToTableSession},
                                                                {"TableSetToTable", a->actTablesToTableSession},
                                                                {"TableSetToTableSet", a->actTablesToTablesSession}};
            for (auto [name, action] : actions)
              if (type == name) action->trigger();
          },
          [form](const std::string& file) {
            OpenSessionWizard(file);
            // The window is brought back to the front after the wizard opens.
            form->raise();
            form->activateWindow();
          }};
}
}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), source_(GlobalStore().SourceObjectFactory), target_(GlobalStore().TargetObjectFactory) {
  setObjectName("MainForm");
  sourceFacade_.SetFactory(source_);
  targetFacade_.SetFactory(target_);
  // The actions must exist before CreateControls, which adds the wizard actions to the tree
  // popups.
  actions_ = new TMainActions(this);
  CreateControls();
  CreateMenus();
  CreateToolBar();
  if (source_ && target_) logonForm_ = new TDBToDBLogonForm(source_, target_, this);
  // This comes after the controls and the toolbar, because it sets the views' handlers and
  // UpdateToolButtons finds the drop-down buttons by object name.
  BindActions();
  setWindowTitle("Pelmora");
  resize(1024, 700);
  // This runs after resize, so a saved geometry overrides the default size.
  RestoreWindowState();
}

TMainForm::~TMainForm() = default;

// Builds one browser page, a label and combo row above a tree, and hands the three widgets back
// through the reference parameters.
QWidget* TMainForm::CreateBrowserTab(const char* pageName, const char* treeName, const char* comboName,
                                     QTreeWidget*& tree, QLabel*& label, QComboBox*& combo) {
  auto* page = new QWidget;
  page->setObjectName(pageName);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 4, 2, 2);
  auto* row = new QHBoxLayout;
  label = new QLabel("Schema", page);
  // The label's name is derived from the combo's, for example "cbbSourceSchemaLabel".
  label->setObjectName(QString(comboName) + "Label");
  combo = new QComboBox(page);
  combo->setObjectName(comboName);
  combo->setEditable(false);
  row->addWidget(label);
  row->addWidget(combo, 1);
  layout->addLayout(row);
  tree = new QTreeWidget(page);
  tree->setObjectName(treeName);
  layout->addWidget(tree, 1);
  return page;
}

void TMainForm::CreateControls() {
  auto* pnlBg = new QWidget;
  pnlBg->setObjectName("pnlBg");
  auto* left = new QVBoxLayout(pnlBg);
  left->setContentsMargins(0, 0, 0, 0);
  pgDBs_ = new QTabWidget(pnlBg);
  pgDBs_->setObjectName("pgDBs");
  left->addWidget(pgDBs_);

  QTreeWidget *sourceTree, *targetTree;
  QLabel *sourceLabel, *targetLabel;
  QComboBox *sourceSchema, *targetSchema;
  auto* sourcePopup = new QMenu(this);
  sourcePopup->setObjectName("pmSourceDBTree");
  auto* targetPopup = new QMenu(this);
  targetPopup->setObjectName("pmTargetDBTree");
  // The wizard actions go in first; each view adds its own items to the same popup when it is
  // constructed.
  for (QMenu* popup : {sourcePopup, targetPopup})
    for (QAction* a : actions_->WizardActions()) popup->addAction(a);
  pgDBs_->addTab(CreateBrowserTab("tsSourceDB", "tvSourceDB", "cbbSourceSchema", sourceTree,
                                  sourceLabel, sourceSchema),
                 "Source DB");
  pgDBs_->addTab(CreateBrowserTab("tsTargetDB", "tvTargetDB", "cbbTargetSchema", targetTree,
                                  targetLabel, targetSchema),
                 "Target DB");
  sourceView_ = new TDBObjectView(sourceTree, sourceLabel, sourceSchema, sourcePopup, this);
  targetView_ = new TDBObjectView(targetTree, targetLabel, targetSchema, targetPopup, this);
  sourceView_->setObjectName("SourceDBView");
  targetView_->setObjectName("TargetDBView");

  auto* right = new QWidget;
  right->setObjectName("pnlChild");
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pgcChild_ = new QTabBar(right);
  pgcChild_->setObjectName("pgcChild");
  mdiArea_ = new QMdiArea(right);
  mdiArea_->setObjectName("mdiArea");
  rightLayout->addWidget(pgcChild_);
  rightLayout->addWidget(mdiArea_, 1);
  pager_ = new TMDIPager(mdiArea_, pgcChild_, this);
  // The manager keeps a reference to the pager. formManager_ is destroyed with the members, before
  // Qt deletes the pager as a child of this window.
  formManager_ = std::make_unique<TDBConvertFormManager>(*pager_);

  // The browser keeps its width when the window is resized; the children take the rest.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("splMain");
  splitter->addWidget(pnlBg);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // The starting sizes assume the default width of 1024, giving 300 for the browser and 724 for
  // the children.
  splitter->setSizes({kBrowserWidth, 1024 - kBrowserWidth});
  pnlBg->setMinimumWidth(160);
  setCentralWidget(splitter);
  statusBar()->setObjectName("sbMain");
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mmMain");
  TMainActions& a = *actions_;

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("mnuFile");
  for (QAction* w : a.WizardActions()) file->addAction(w);
  file->addSeparator();
  file->addAction(a.actQuerySource);
  file->addAction(a.actQueryTarget);
  file->addAction(a.actOpenSourceSql);
  file->addAction(a.actOpenTargetSql);
  file->addSeparator();
  sessionMenu_ = file->addMenu("Open Session");
  sessionMenu_->setObjectName("mnuOpenSession");
  for (QAction* s : a.SessionActions()) sessionMenu_->addAction(s);
  file->addSeparator();
  file->addAction(a.actExit);

  QMenu* database = bar->addMenu("&Database");
  database->setObjectName("mnuDatabase");
  database->addAction(a.actLogon);
  database->addAction(a.actLogoff);
  database->addSeparator();
  database->addAction(a.actDatabaseInformation);

  QMenu* tools = bar->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addAction(a.actCreateBatchFile);
  tools->addAction(a.actScheduledTasks);

  QMenu* window = bar->addMenu("&Window");
  window->setObjectName("mnuWindow");
  // The Window menu is rebuilt each time it opens, so its page list and its enabled state match
  // the current pages.
  connect(window, &QMenu::aboutToShow, this, [this, window] { FillWindowMenu(window); });
  FillWindowMenu(window);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("mnuHelp");
  help->addAction(a.actHelpContent);
  help->addSeparator();
  help->addAction(a.actShowLog);
  help->addAction(a.actOpenExceptionFile);
  help->addSeparator();
  help->addAction(a.actAbout);
}

void TMainForm::FillWindowMenu(QMenu* menu) {
  menu->clear();
  // With no pages, every Window command is disabled.
  const bool any = pager_->PageCount() > 0;
  auto add = [&](const char* caption, std::function<void()> fn) {
    QAction* action = menu->addAction(caption);
    action->setEnabled(any);
    connect(action, &QAction::triggered, this, [fn = std::move(fn)] { Guarded(fn); });
  };
  // Arrange puts the children back as maximized tabs.
  add("&Arrange", [this] { pager_->ActivatePage(pager_->ActivePage()); });
  add("&Cascade", [this] { mdiArea_->cascadeSubWindows(); });
  add("C&lose", [this] { pager_->ClosePage(pager_->ActivePage()); });
  add("&Minimize All", [this] {
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) w->showMinimized();
  });
  add("Tile &Horizontally", [this] { mdiArea_->tileSubWindows(); });
  add("&Tile Vertically", [this] { mdiArea_->tileSubWindows(); });
  // The page list is added only when there is at least one page.
  if (!any) return;
  menu->addSeparator();
  for (int i = 0; i < pager_->PageCount(); ++i) {
    QAction* item = menu->addAction(pager_->Tabs()->tabText(i));
    item->setCheckable(true);
    item->setChecked(i == pager_->ActivePage());
    // The index is captured at build time; it stays valid because the menu is rebuilt on every
    // opening.
    connect(item, &QAction::triggered, this, [this, i] { pager_->ActivatePage(i); });
  }
}

void TMainForm::CreateToolBar() {
  QToolBar* bar = addToolBar("Main");
  bar->setObjectName("tlbMain");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  TMainActions& a = *actions_;
  QStyle* s = style();
  a.actLogon->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
  a.actLogoff->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
  bar->addAction(a.actLogon);
  // Toolbar buttons get object names so they can be looked up by name.
  bar->widgetForAction(a.actLogon)->setObjectName("btnLogon");
  bar->addAction(a.actLogoff);
  bar->widgetForAction(a.actLogoff)->setObjectName("btnLogoff");
  bar->addSeparator();
  auto dropDown = [&](const char* name, const char* caption, const char* hint, QStyle::StandardPixmap icon,
                      const std::vector<QAction*>& items) {
    auto* menu = new QMenu(this);
    for (QAction* item : items) menu->addAction(item);
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(s->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // Each drop-down starts disabled; UpdateToolButtons decides its state from the actions in its
    // menu.
    button->setEnabled(false);
    bar->addWidget(button);
  };
  dropDown("btnExport", "Import", "Import", QStyle::SP_ArrowRight, a.WizardActions());
  dropDown("btnQuery", "Sql Query", "Sql Query", QStyle::SP_FileDialogDetailedView, a.QueryActions());
  dropDown("btnSession", "Session", "Open Session File", QStyle::SP_DialogOpenButton, a.SessionActions());
  a.actSelectTask->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
  bar->addAction(a.actSelectTask);
  bar->widgetForAction(a.actSelectTask)->setObjectName("btnTaskList");
}

// Has to run after every change to the logged-on flag or to the bindings, because it reads the
// actions' current enabled states.
void TMainForm::UpdateToolButtons() {
  // A drop-down button is usable while one of its commands is.
  for (const char* name : {"btnExport", "btnQuery", "btnSession"}) {
    // Looks the button up by the name given in CreateToolBar, so the toolbar must already be
    // built.
    auto* button = findChild<QToolButton*>(name);
    bool any = false;
    for (QAction* item : button->menu()->actions()) any = any || item->isEnabled();
    // Example: logged off, every button is disabled even though the menu items are bound.
    button->setEnabled(actions_->LoggedOn() && any);
  }
  bool anySession = false;
  for (QAction* item : actions_->SessionActions()) anySession = anySession || item->isEnabled();
  sessionMenu_->setEnabled(anySession);
}

void TMainForm::BindActions() {
  TMainActions& a = *actions_;
  // Without a logon form, Logon and Logoff stay unbound and therefore disabled.
  if (logonForm_) {
    a.Bind(a.actLogon, [this] { Logon(); });
    a.Bind(a.actLogoff, [this] { Logoff(); });
  }
  if (source_ && target_) {
    a.Bind(a.actQuerySource, [this] { NewQuery(true); });
    a.Bind(a.actQueryTarget, [this] { NewQuery(false); });
    a.Bind(a.actOpenSourceSql, [this] { OpenSqlFile(true); });
    a.Bind(a.actOpenTargetSql, [this] { OpenSqlFile(false); });
    const std::pair<QAction*, const char*> wizards[] = {{a.actTableToTable, "TableToTable"},
                                                        {a.actQueryToTable, "QueryToTable"},
                                                        {a.actTablesToTable, "TableSetToTable"},
                                                        {a.actTablesToTables, "TableSetToTableSet"}};
    // Each lambda holds its own std::string copy of the type name.
    for (auto [action, type] : wizards) a.Bind(action, [this, type = std::string(type)] { StartWizard(type); });
    const std::pair<QAction*, const char*> sessions[] = {{a.actTableToTableSession, "TableToTable"},
                                                         {a.actQueryToTableSession, "QueryToTable"},
                                                         {a.actTablesToTableSession, "TableSetToTable"},
                                                         {a.actTablesToTablesSession, "TableSetToTableSet"}};
    for (auto [action, type] : sessions) a.Bind(action, [this, type = std::string(type)] { OpenSession(type); });
    for (TDBObjectView* view : {sourceView_, targetView_}) {
      // These handlers dereference the view's factory, which is set only once Connect has run.
      view->OnCreateTable = [this, view] { ShowNewTableDialog(*view->Factory(), nullptr, this); };
      view->OnViewTableStruct = [this, view] {
        ShowTableStructure(*view->Factory(), view->CatalogSchema(), view->GetSelectedTable(), this);
      };
    }
    sourceView_->OnViewData = [this] { ViewData(true); };
    targetView_->OnViewData = [this] { ViewData(false); };
    // A double-click is a signal rather than a bound action, so it goes through Guarded here
    // itself.
    connect(sourceView_, &TDBObjectView::objectActivated, this, [this] { Guarded([this] { ViewData(true); }); });
    connect(targetView_, &TDBObjectView::objectActivated, this, [this] { Guarded([this] { ViewData(false); }); });
  }
  // These commands need no factory, so they are bound in every case.
  a.Bind(a.actSelectTask, [this] { ShowStartTaskDlg(this, StartTaskHandlers(this)); });
  a.Bind(a.actScheduledTasks, [this] { ShowScheduledTasksDlg(this); });
  a.Bind(a.actCreateBatchFile, [this] { ShowCreateBatchFileDlg(this); });
  a.Bind(a.actShowLog, [this] { ShowLogViewer(this); });
  a.Bind(a.actExit, [this] { close(); });
  a.Bind(a.actDatabaseInformation, [this] { ShowDatabaseInformation(); });
  a.Bind(a.actHelpContent, [this] { ShowHelp(this, "index.html"); });
  a.Bind(a.actOpenExceptionFile, [this] { OpenExceptionFile(); });
  a.Bind(a.actAbout, [this] { ShowAbout(); });
  a.Bind(a.actCloseTab, [this] { pager_->ClosePage(pager_->ActivePage()); });
  UpdateToolButtons();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Log on once the window is on the screen, so the dialog shows over it.
  QTimer::singleShot(0, this, [this] {
    if (!logonForm_) return;
    const bool bothConnected = source_->GetLogon()->IsConnected() && target_->GetLogon()->IsConnected();
    // Connections already open (logged on before this window showed): take them as logged on
    // instead of showing a window that is logged off over open connections.
    // Both logons remembered with their passwords: connected without asking; the dialog shows
    // only when that fails (with the reason on the page) or something is not remembered.
    if (bothConnected || logonForm_->ConnectRemembered()) ApplyLoggedOn();
    else actions_->actLogon->trigger();
    // The start dialog is offered only when both sides ended up connected, whichever way the logon
    // went.
    if (source_->GetLogon()->IsConnected() && target_->GetLogon()->IsConnected())
      Guarded([this] { ShowStartTaskDlgOnce(this, StartTaskHandlers(this)); });
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  SaveWindowState();
  QMainWindow::closeEvent(event);
  // A close that was vetoed saves the geometry but does not emit closed.
  if (event->isAccepted()) emit closed();
}

std::string TMainForm::SideType(bool source) const {
  TDBObjectFactory* f = source ? source_ : target_;
  // Gives "" when the side has no factory.
  return f ? f->GetDictionary()->GetProviderName() : std::string();
}

std::string TMainForm::SideTitle(bool source) const {
  // A side whose provider name is T gives "Source T:" or "Target T:".
  return std::string(source ? "Source " : "Target ") + SideType(source) + ":";
}

bool TMainForm::Logon() {
  // A cancelled logon leaves the window exactly as it was.
  if (!logonForm_->ShowLogon()) return false;
  ApplyLoggedOn();
  return true;
}

void TMainForm::ApplyLoggedOn() {
  // The flag is set first, because UpdateToolButtons reads the enabled states that SetLoggedOn
  // produces.
  actions_->SetLoggedOn(true);
  UpdateToolButtons();
  {
    // The busy cursor covers only the two Connect calls, which fill the schemas and the trees.
    TBusyCursor busy(this);
    sourceView_->Connect(source_);
    targetView_->Connect(target_);
  }
  pgDBs_->setTabText(0, QString::fromStdString(SideType(true) + " (Source)"));
  pgDBs_->setTabText(1, QString::fromStdString(SideType(false) + " (Target)"));
  setWindowTitle(QString::fromStdString("Pelmora -- Source " + SideType(true) + ": " +
                                        sourceFacade_.GetConnectionTitle() + "  Target " + SideType(false) + ": " +
                                        targetFacade_.GetConnectionTitle()));
}

void TMainForm::Logoff() {
  // Returns as soon as either side does not log off, and the window then stays in its logged-on
  // state.
  if (!sourceFacade_.Logoff() || !targetFacade_.Logoff()) return;
  actions_->SetLoggedOn(false);
  UpdateToolButtons();
  sourceView_->Disconnect();
  targetView_->Disconnect();
  setWindowTitle("Pelmora -- Not Logged On");
  // All child pages are closed after logoff.
  pager_->CloseAll();
}

TSqlForm* TMainForm::NewQuery(bool source) {
  // Reached only through bindings made when both factories exist, so the dereference has a
  // factory.
  return formManager_->NewQuery(*(source ? source_ : target_), SideTitle(source));
}

TSqlForm* TMainForm::OpenSqlFile(bool source) {
  const std::string file = AskOpenFile(this, "dlgOpenSql", "sql", "Sql File (*.sql)");
  if (file.empty()) return nullptr;
  return formManager_->OpenSqlFile(*(source ? source_ : target_), file, SideTitle(source));
}

TSqlForm* TMainForm::ViewData(bool source) {
  TDBObjectView* view = View(source);
  const std::string object = view->GetSelectedObject();
  // Nothing selected, or a selected folder, gives "" and ends in a message instead of a query.
  if (object.empty()) {
    ShowMessage(this, "Please select a " + SideType(source) + " table or view.");
    return nullptr;
  }
  TDBObjectFactory& factory = *(source ? source_ : target_);
  const std::string statement =
      "select * from " + factory.GetDictionary()->GetQualifiedName(view->CatalogSchema(), object);
  TBusyCursor busy(this);
  return formManager_->ViewData(factory, statement, SideTitle(source));
}

void TMainForm::StartWizard(const std::string& convertType) {
  RunWizard(convertType);
  raise();
  activateWindow();
}

void TMainForm::OpenSession(const std::string& convertType) {
  const TSessionKind* kind = nullptr;
  for (const TSessionKind& k : kSessionKinds)
    if (convertType == k.ConvertType) kind = &k;
  if (!kind) throw EPelmoraError("TMainForm.OpenSession unknown convert type: " + convertType);
  const std::string file = AskOpenFile(this, "dlgOpenSession", kind->Extension, kind->Filter);
  if (file.empty()) return;
  OpenSessionWizard(file);
  raise();
  activateWindow();
}

void TMainForm::ShowDatabaseInformation() {
  TDBInfoDlg dialog(source_, target_, this);
  dialog.exec();
}

void TMainForm::ShowAbout() {
  ShowMessage(this,
              std::string("Pelmora ") + PELMORA_VERSION +
                  "\n\nCopies data from a SQLite database file into PostgreSQL: table to table, query to table, "
                  "similar tables into one table, or many tables into many tables.",
              QMessageBox::Information, "About Pelmora");
}

std::string TMainForm::ExceptionFileName() {
  // The application's own exception log is used when the app object exists; otherwise the default
  // name is built.
  if (TApp::Exists()) return TApp::Instance().ExceptionLogFile();
  return ExceptionLogFileName("Pelmora");
}

void TMainForm::OpenExceptionFile() {
  const std::string file = ExceptionFileName();
  // A missing file gets a message instead of opening the desktop viewer.
  if (!std::filesystem::exists(file)) {
    ShowMessage(this, "No error has been logged: " + file + " does not exist yet.");
    return;
  }
  OpenWithDesktop(this, file);
}

void TMainForm::RestoreWindowState() {
  TRegistry reg;
  // OpenKey is called without creating the key, so on a first run the default size is kept.
  if (!reg.OpenKey(kWindowKey, false)) return;
  const std::string geometry = reg.ReadString("Geometry");
  // An empty value is skipped, so the default size stays in effect.
  if (!geometry.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
}

void TMainForm::SaveWindowState() const {
  try {
    TRegistry reg;
    if (reg.OpenKey(kWindowKey, true)) reg.WriteString("Geometry", saveGeometry().toBase64().toStdString());
  } catch (const std::exception& e) {
    // Not remembering the window's place must not keep the window from closing.
    TLog::GetLogger()->Debug(std::string("TMainForm.SaveWindowState: ") + e.what());
  }
}

}  // namespace pelmora
