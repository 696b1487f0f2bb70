#pragma once
// The actions of the main window (menus, toolbar and tree popups share them) and their enable
// rules: logged off, only Logon and the always-usable commands; logged on, everything but Logon.
// An action enables only once something is bound to it, so nothing enabled can fail to work.
#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace pelmora {

class TMainActions : public QObject {
  Q_OBJECT
public:
  explicit TMainActions(QWidget* form);

  QAction *actLogon, *actLogoff;
  QAction *actTableToTable, *actQueryToTable, *actTablesToTable, *actTablesToTables;
  QAction *actTableToTableSession, *actQueryToTableSession, *actTablesToTableSession, *actTablesToTablesSession;
  QAction *actQuerySource, *actQueryTarget, *actOpenSourceSql, *actOpenTargetSql;
  QAction *actCreateBatchFile, *actExit;
  QAction *actDatabaseInformation, *actScheduledTasks, *actSelectTask;
  QAction *actHelpContent, *actShowLog, *actOpenExceptionFile, *actAbout;
  QAction *actCloseTab;

  // What the action does (run with exceptions reported); binding makes it usable.
  void Bind(QAction* action, std::function<void()> handler);
  bool IsBound(const QAction* action) const;
  void SetLoggedOn(bool loggedOn);
  bool LoggedOn() const { return loggedOn_; }
  const std::vector<QAction*>& WizardActions() const { return wizards_; }
  const std::vector<QAction*>& SessionActions() const { return sessions_; }
  const std::vector<QAction*>& QueryActions() const { return queries_; }
  // Enables the always-usable actions that are bound and applies the logged-on rule again.
  void UpdateEnabled();

private:
  QAction* Make(const char* name, const char* caption, const char* shortcut = nullptr);

  QWidget* form_;
  bool loggedOn_ = false;
  std::vector<QAction*> loggedOnOnly_;
  std::vector<QAction*> always_;
  std::vector<QAction*> wizards_, sessions_, queries_;
};

}  // namespace pelmora
