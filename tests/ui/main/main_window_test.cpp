/*
 * Runs the application's window mode end to end from a test. A TWhenShown hook cancels the logon
 * dialog, and a zero-delay timer inspects the visible main form and the exception log from inside
 * the event loop that TPelmora::Run drives. Run returns once the form closes. What the timer sees
 * is stored in a local struct and checked only after Run returns, next to the state left once the
 * window is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "log/debug_helper.h"
#include "log/log.h"
#include "log/log_appenders.h"
#include "platform/paths.h"
#include "support/qt_ui.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/main/main_form.h"
#include "ui/window_class_init.h"

namespace pelmora {
namespace {

// Returns the first file appender on the global logger, or null when none is attached at this
// moment.
TFileLogAppender* AttachedExceptionLog() {
  for (TLogAppender* a : TLog::GetLogger()->Appenders())
    if (auto* file = dynamic_cast<TFileLogAppender*>(a)) return file;
  return nullptr;
}

// Only a visible main form counts, so a hidden or closed one still among the top-level widgets is
// skipped.
TMainForm* FindMainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TMainForm*>(w); form && form->isVisible()) return form;
  return nullptr;
}

TEST(WindowMode, RunsTheMainWindowWithTheExceptionLogAttachedMeanwhile) {
  InitializeProgram();
  RegisterUIClasses();
  TApp::SetCommandLine(std::vector<std::string>{});
  // No exception log is attached before Run, so any appender seen inside the loop was attached by
  // Run.
  ASSERT_EQ(AttachedExceptionLog(), nullptr);
  // Clears a log left by an earlier run, which would otherwise fail the final exists check.
  std::filesystem::remove(ApplicationDataFolder() + "/test_ui_main/exception.log");

  struct Seen {
    bool ran = false, gui = false, errorLog = false;
    std::string title, objectName, logFile, logonTitle, exceptionFile;
  } seen;
  // The first show runs the logon: the user cancels it.
  test::TWhenShown<TDBToDBLogonForm> logon([&](TDBToDBLogonForm* d) {
    seen.logonTitle = d->windowTitle().toStdString();
    d->reject();
  });
  // The zero-delay timer fires once the event loop started by Run processes timers, which is while
  // the window runs.
  QTimer::singleShot(0, [&] {
    TMainForm* form = FindMainForm();
    seen.ran = true;
    seen.gui = IsGUIMode();
    seen.errorLog = TExceptionStat::Appender() != nullptr;
    if (TFileLogAppender* log = AttachedExceptionLog()) {
      seen.logFile = log->FileName;
      EXPECT_EQ(log->Level, llError);
    }
    if (form) {
      seen.title = form->windowTitle().toStdString();
      seen.objectName = form->objectName().toStdString();
      seen.exceptionFile = TMainForm::ExceptionFileName();
      // Closing the form is what lets Run return; the delay keeps the window up briefly first.
      QTimer::singleShot(300, form, [form] { form->close(); });
    }
  });
  // Should the window never appear or never close, end the loop anyway so the test fails
  // instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
  });
  guard.start(20000);

  // Logged while no appender is attached, so it must not reach the file; the exists check at the
  // end depends on this.
  TLog::GetLogger()->Error("before the window");
  EXPECT_EQ(TPelmora::Instance().Run(), 0);

  EXPECT_TRUE(seen.ran);
  EXPECT_TRUE(seen.gui);
  EXPECT_TRUE(seen.errorLog);
  EXPECT_EQ(seen.title, "Pelmora");
  EXPECT_EQ(seen.objectName, "MainForm");
  EXPECT_EQ(seen.logFile, ApplicationDataFolder() + "/test_ui_main/exception.log");
  EXPECT_EQ(seen.exceptionFile, seen.logFile) << "Open Exception File opens the log being written";
  EXPECT_EQ(seen.logonTitle, "Pelmora Logon");
  EXPECT_EQ(QApplication::applicationDisplayName().toStdString(), "Pelmora");
  // after the window: detached and freed, the application object gone
  EXPECT_EQ(AttachedExceptionLog(), nullptr);
  EXPECT_EQ(TExceptionStat::Appender(), nullptr);
  EXPECT_FALSE(TApp::Exists());
  EXPECT_FALSE(IsGUIMode());
  TLog::GetLogger()->Error("after the window");
  const std::string log = ApplicationDataFolder() + "/test_ui_main/exception.log";
  EXPECT_FALSE(std::filesystem::exists(log)) << "no error was logged while the window ran";
}

// The log is filtered at llError: the Info line must be absent and the error present. The error
// logged after Run must be absent because the appender is already detached.
TEST(WindowMode, ErrorsWhileTheWindowRunsReachTheExceptionLog) {
  InitializeProgram();
  RegisterUIClasses();
  TApp::SetCommandLine(std::vector<std::string>{});
  test::TWhenShown<TDBToDBLogonForm> logon([](TDBToDBLogonForm* d) { d->reject(); });
  QTimer::singleShot(0, [] {
    TLog::GetLogger()->Info("info is not an error");
    TLog::GetLogger()->Error("Cannot connect to the server");
    if (TMainForm* form = FindMainForm()) form->close();
  });
  EXPECT_EQ(TPelmora::Instance().Run(), 0);
  TLog::GetLogger()->Error("after the window");
  const std::string text = [] {
    std::ifstream in(ApplicationDataFolder() + "/test_ui_main/exception.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // Matches the whole error line, from the bracketed level tag through the CRLF ending.
  EXPECT_NE(text.find("] [error]\tCannot connect to the server\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("info is not an error"), std::string::npos);
  EXPECT_EQ(text.find("after the window"), std::string::npos);
}

}  // namespace
}  // namespace pelmora
