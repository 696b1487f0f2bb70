/*
 * Creates every main-window action disabled and sorts them into a logged-on-only group and an
 * always-usable group, with Logon kept apart from both. Bind marks an action with a dynamic
 * property and reruns UpdateEnabled. SetLoggedOn stores the flag and reruns it as well. Because
 * each action's enabled state is worked out from both the flag and the mark, Bind and SetLoggedOn
 * can be called in any order.
 */
#include "ui/common/guarded.h"
#include "ui/main/main_actions.h"

#include <QAction>
#include <QWidget>


namespace pelmora {

namespace {
// Name of the dynamic property set by Bind; an action that lacks it reads as false in IsBound.
const char* const kBound = "pelmoraBound";
}

TMainActions::TMainActions(QWidget* form) : QObject(form), form_(form) {
  actLogon = Make("actLogon", "Logon", "Ctrl+L");
  actLogoff = Make("actLogoff", "Logoff");
  actTableToTable = Make("actTableToTable", "Table To Table", "Ctrl+T");
  actQueryToTable = Make("actQueryToTable", "Query To Table");
  actTablesToTable = Make("actTablesToTable", "Similar Tables To 1 Table");
  actTablesToTables = Make("actTablesToTables", "Tables To Tables");
  actTableToTableSession = Make("actTableToTableSession", "Table To Table Session");
  actQueryToTableSession = Make("actQueryToTableSession", "Query To Table Session");
  actTablesToTableSession = Make("actTablesToTableSession", "Similar Tables To 1 Table Session");
  actTablesToTablesSession = Make("actTablesToTablesSession", "Tables To Tables Session");
  actQuerySource = Make("actQuerySource", "Source DB Sql Query", "Ctrl+N");
  actQueryTarget = Make("actQueryTarget", "Target DB Sql Query", "Ctrl+Shift+N");
  actOpenSourceSql = Make("actOpenSourceSql", "Open Source Sql File", "Ctrl+O");
  actOpenTargetSql = Make("actOpenTargetSql", "Open Target Sql File", "Ctrl+Shift+O");
  actCreateBatchFile = Make("actCreateBatchFile", "Create Batch File");
  actExit = Make("actExit", "Exit", "Ctrl+Q");
  actDatabaseInformation = Make("actDatabaseInformation", "Database Information");
  actScheduledTasks = Make("actScheduledTasks", "Scheduled Tasks");
  actSelectTask = Make("actSelectTask", "Select Task");
  actHelpContent = Make("actHelpContent", "Content", "F1");
  actShowLog = Make("actShowLog", "Show Log");
  actOpenExceptionFile = Make("actOpenExceptionFile", "Open Exception File");
  actAbout = Make("actAbout", "About Pelmora");
  actCloseTab = Make("actCloseTab", "Close Tab", "Ctrl+W");
  // This replaces the shortcut that Make set, so both Ctrl+W and Ctrl+F4 close the active tab.
  actCloseTab->setShortcuts({QKeySequence("Ctrl+W"), QKeySequence("Ctrl+F4")});

  wizards_ = {actTableToTable, actQueryToTable, actTablesToTable, actTablesToTables};
  sessions_ = {actTableToTableSession, actQueryToTableSession, actTablesToTableSession, actTablesToTablesSession};
  queries_ = {actQuerySource, actQueryTarget};
  // The query actions sit in this group too. Once the wizards and sessions are appended, every
  // action except Logon belongs to either loggedOnOnly_ or always_.
  loggedOnOnly_ = {actLogoff, actQuerySource, actQueryTarget, actOpenSourceSql, actOpenTargetSql, actCreateBatchFile,
                   actSelectTask};
  loggedOnOnly_.insert(loggedOnOnly_.end(), wizards_.begin(), wizards_.end());
  loggedOnOnly_.insert(loggedOnOnly_.end(), sessions_.begin(), sessions_.end());
  always_ = {actExit, actDatabaseInformation, actScheduledTasks, actHelpContent, actShowLog, actOpenExceptionFile,
             actAbout, actCloseTab};
  actSelectTask->setToolTip("Select Task");
  // Nothing is bound yet, so this leaves every action disabled.
  UpdateEnabled();
}

QAction* TMainActions::Make(const char* name, const char* caption, const char* shortcut) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  if (shortcut) action->setShortcut(QKeySequence(shortcut));
  // An action stays disabled until Bind marks it.
  action->setEnabled(false);
  form_->addAction(action);  // shortcuts work wherever the focus is in the window
  return action;
}

void TMainActions::Bind(QAction* action, std::function<void()> handler) {
  action->setProperty(kBound, true);
  // The handler is moved into the slot and run through Guarded. Binding the same action again adds
  // a second connection, so both handlers run.
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
  UpdateEnabled();
}

bool TMainActions::IsBound(const QAction* action) const { return action->property(kBound).toBool(); }

void TMainActions::SetLoggedOn(bool loggedOn) {
  loggedOn_ = loggedOn;
  UpdateEnabled();
}

void TMainActions::UpdateEnabled() {
  // Logon is the only action that is usable only while logged off.
  actLogon->setEnabled(!loggedOn_ && IsBound(actLogon));
  for (QAction* a : loggedOnOnly_) a->setEnabled(loggedOn_ && IsBound(a));
  for (QAction* a : always_) a->setEnabled(IsBound(a));
}

}  // namespace pelmora
