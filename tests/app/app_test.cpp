/*
 * Tests the application object's life and the program's start as a whole, both in process and as a
 * separate process. The tests share process-wide state: the single application object, the global
 * store's factories, the error report handler, the command line and the class registrations. Tests
 * that change the command line, the handler or the registrations set them back at their end, so
 * later tests start from the usual state. TTestApp derives from TDBToDB so a test can replace the
 * command-line run and switch window mode itself. The process tests fork and exec the built
 * program and judge it only by its exit status and the files and settings it leaves.
 */
#include "app/app.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_settings.h"
#include "app/class_init.h"
#include "platform/class_registry.h"
#include "log/debug_helper.h"
#include "log/error_report.h"
#include "log/log.h"
#include "log/log_appenders.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// An application object made directly, to steer what the product class decides itself.
struct TTestApp : TDBToDB {
  // When set, this replaces the command-line run of Run; when empty, the base class's run is used.
  std::function<bool()> commandLine;
  bool RunCommandLine() override { return commandLine ? commandLine() : TDBToDB::RunCommandLine(); }
  void EnterGUIMode() { SetGUIMode(true); }
};

// Counted before and after a run to show that a command-line run leaves no extra log appender
// behind.
size_t AppenderCount() { return TLog::GetLogger()->Appenders().size(); }

TEST(App, AccessorsRaiseWithoutAnApplicationObject) {
  // Asserted first, as the expected errors below only arise while no application object exists.
  ASSERT_FALSE(TApp::Exists());
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {{[] { TApp::Instance(); }, "TApp not create."},
               {[] { TConvertApp::Instance(); }, "TConvertApp not create."},
               {[] { TDBConvertApp::Instance(); }, "TDBConvertApp not create."}};
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EPelmoraError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_FALSE(IsGUIMode());
}

TEST(App, FailedConstructionIsShownAndEndsQuietly) {
  InitializeProgram();
  // Without the provider class the product's construction fails; the class is registered again at
  // the end through RegisterAllClasses.
  TRttiUtil::UnregisterClassType("SQLiteUniProvider.TSQLiteUniProvider");
  std::vector<std::string> shown;
  auto previous = SetErrorReportHandler([&](const std::string& m) { shown.push_back(m); });
  TApp::SetCommandLine(std::vector<std::string>{"x"});
  EXPECT_THROW(TPelmora::Instance(), ESilentAbort);
  EXPECT_EQ(shown, std::vector<std::string>{"Can not find class type: SQLiteUniProvider.TSQLiteUniProvider"});
  EXPECT_FALSE(TApp::Exists());
  // Neither factory is left in the global store after the failed construction.
  EXPECT_EQ(GlobalStore().SourceObjectFactory, nullptr);
  EXPECT_EQ(GlobalStore().SourceConvertObjectFactory, nullptr);
  SetErrorReportHandler(previous);
  RegisterAllClasses();
  TApp::SetCommandLine(std::vector<std::string>{});
}

TEST(App, CommandLineRunLivesOnceAndEndsQuietly) {
  InitializeProgram();
  TDebugHelper::Clear();
  TApp::SetCommandLine(std::vector<std::string>{"nothing=recognises this"});
  // Taken before Instance creates the object, so the later equality covers everything the whole
  // run added.
  const size_t appendersBefore = AppenderCount();

  TPelmora& app = TPelmora::Instance();
  // Repeated calls through any of the class accessors must return the same object.
  EXPECT_EQ(&TPelmora::Instance(), &app);
  EXPECT_EQ(&TApp::Instance(), &app);
  EXPECT_EQ(&TDBConvertApp::Instance(), &app);
  EXPECT_EQ(GlobalStore().App, &app);
  EXPECT_TRUE(GlobalStore().DateTimeAsText);
  EXPECT_EQ(app.SourceDBType, "Sqlite");
  EXPECT_EQ(app.TargetDBType, "Postgres");
  ASSERT_NE(app.SourceObjectFactory(), nullptr);
  EXPECT_EQ(GlobalStore().SourceObjectFactory, app.SourceObjectFactory());
  EXPECT_EQ(GlobalStore().TargetObjectFactory, app.TargetObjectFactory());
  EXPECT_NE(app.SourceObjectFactory(), app.TargetObjectFactory());
  EXPECT_EQ(GlobalStore().SourceConvertObjectFactory, app.SourceConvertObjectFactory());
  ASSERT_NE(app.TargetConvertObjectFactory(), nullptr);
  EXPECT_EQ(app.AppName, "test_app");
  EXPECT_TRUE(app.IsCommandLineMode());
  EXPECT_THROW(TTestApp(), ESilentAbort);  // a second application object cannot exist
  EXPECT_EQ(GlobalStore().App, &app);
  // The exception log's folder follows the name, but one differing from the product's folder
  // only in case is that folder, not a second one beside it.
  EXPECT_EQ(app.ExceptionLogFile(), ApplicationDataFolder() + "/test_app/exception.log");
  app.AppName = "pelmora";
  EXPECT_EQ(app.ExceptionLogFile(), ApplicationDataFolder() + "/Pelmora/exception.log");
  app.AppName = "test_app";

  // Nothing to log on with: the run ends at the logon, and its exit code says so.
  EXPECT_EQ(app.Run(), 3);
  EXPECT_FALSE(TApp::Exists());  // Run freed it
  EXPECT_EQ(GlobalStore().App, nullptr);
  EXPECT_EQ(GlobalStore().SourceObjectFactory, nullptr);
  EXPECT_EQ(GlobalStore().TargetConvertObjectFactory, nullptr);
  EXPECT_FALSE(IsGUIMode());
  EXPECT_EQ(AppenderCount(), appendersBefore);  // no exception log in command-line mode
  EXPECT_FALSE(std::filesystem::exists(ApplicationDataFolder() + "/test_app/exception.log"));
  // The debug log keeps the start line with a tab after the level and CRLF at its end.
  EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tStart test_app\r\n"), std::string::npos);
  TApp::SetCommandLine(std::vector<std::string>{});
}

TEST(App, ExceptionOfTheCommandLineRunIsLoggedAndSwallowed) {
  TDebugHelper::Init();
  TApp::SetCommandLine(std::vector<std::string>{"session=x.uld"});
  {
    // The block ends the object's life before the log check and before later tests, as a second
    // application object cannot be created while this one exists.
    TTestApp app;
    app.commandLine = []() -> bool { throw EPelmoraError("Session file is missing"); };
    // The thrown error is caught inside Run, and the run still ends with the startup-failure code.
    EXPECT_EQ(app.Run(), TApp::StartupFailedExitCode);  // swallowed, but not reported as success
    EXPECT_FALSE(app.IsGUIMode());
  }
  EXPECT_NE(TDebugHelper::GetLogText().find("[debug]\tSession file is missing\r\n"), std::string::npos);
  TApp::SetCommandLine(std::vector<std::string>{});
}

TEST(App, ExceptionHookShowsOnlyInWindowModeAndClearsTheErrorLog) {
  std::vector<std::string> shown;
  auto previous = SetErrorReportHandler([&](const std::string& m) { shown.push_back(m); });
  // The error log exists for the object's whole life and is freed only after it.
  TExceptionStat::CreateLog();
  {
    TTestApp app;
    // Outside window mode an exception is only logged, so the report handler sees nothing.
    app.HandleException("quiet");
    EXPECT_TRUE(shown.empty());
    app.EnterGUIMode();
    EXPECT_TRUE(IsGUIMode());
    app.HandleException("Cannot connect");
    EXPECT_EQ(shown, std::vector<std::string>{"Cannot connect"});
    EXPECT_FALSE(TExceptionStat::HasErrors());  // shown once, not again at the end of a run
    TApp::ApplicationException(ESilentAbort());  // quiet by definition
    EXPECT_EQ(shown.size(), 1u);
  }
  // Destroying the application object switched window mode off again.
  EXPECT_FALSE(IsGUIMode());
  TExceptionStat::FreeLog();
  SetErrorReportHandler(previous);
}

TEST(App, AppNameFromTheExecutableFileName) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/usr/bin/pelmora", "pelmora"},
               {"/opt/x/Pelmora.exe", "Pelmora"},
               {"/opt/x/PELMORA.EXE", "PELMORA.EXE"},  // exact case only
               {"copy.exe.exe", "copy.exe"},           // first occurrence only
               {"/tmp/my.exetool", "mytool"},
               {"renamed", "renamed"}};
  for (const auto& c : cases) EXPECT_EQ(TApp::AppNameFromPath(c.path), c.name) << c.path;
}

TEST(App, DBTypeAliases) {
  // Only the exact forms "PG" and "My" are aliases; every other name, lowercase "pg" included,
  // comes back unchanged.
  EXPECT_EQ(TDBConvertApp::DBTypeAlias("PG"), "Postgres");
  EXPECT_EQ(TDBConvertApp::DBTypeAlias("My"), "Mysql");
  EXPECT_EQ(TDBConvertApp::DBTypeAlias("Sqlite"), "Sqlite");
  EXPECT_EQ(TDBConvertApp::DBTypeAlias("pg"), "pg");
}

TEST(App, SystemInfo) {
  TTestApp app;
  const char* saved = std::getenv("LC_ALL");
  // The C locale makes the language and decimal-separator lines predictable; the previous value is
  // restored at once, before any check can fail.
  setenv("LC_ALL", "C", 1);
  const std::string info = app.GetSystemInfo();
  saved ? setenv("LC_ALL", saved, 1) : unsetenv("LC_ALL");
  auto lines = [&] {
    std::vector<std::string> out;
    size_t pos = 0, next;
    // The info uses CRLF between lines; the text after the last separator is the final line.
    while ((next = info.find("\r\n", pos)) != std::string::npos) {
      out.push_back(info.substr(pos, next - pos));
      pos = next + 2;
    }
    out.push_back(info.substr(pos));
    return out;
  }();
  ASSERT_EQ(lines.size(), 3u) << info;  // no server lines without open connections
  EXPECT_EQ(lines[0].rfind("Linux ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "System Language: C");
  EXPECT_EQ(lines[2], "System Decimal Separator: .");
  EXPECT_EQ(app.GetSourceDBInfo(), "");
}

TEST(AppSettings, NotShowLaunchIsStoredInvertedAndCreatedWhenMissing) {
  TRegistry reg;
  // Deleting the key makes the first Load see the value as missing.
  reg.DeleteKey(TAppSettings::KeyPath);
  TAppSettings::ShowStartTaskDialog = false;
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowStartTaskDialog);  // missing: the dialog shows
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Pelmora", false));
  EXPECT_TRUE(reg.ValueExists("NotShowLaunch"));
  // Load creates the missing value as an empty string, which reads as showing the dialog.
  EXPECT_EQ(reg.ReadString("NotShowLaunch"), "");

  struct Case {
    const char* stored;
    bool show;
  } cases[] = {{"-1", false}, {"0", true}, {"", true}, {"1", false}, {"True", false}, {"junk", true}};
  for (const auto& c : cases) {
    reg.WriteString("NotShowLaunch", c.stored);
    TAppSettings::Load();
    EXPECT_EQ(TAppSettings::ShowStartTaskDialog, c.show) << c.stored;
  }
  TAppSettings::ShowStartTaskDialog = false;
  TAppSettings::Save();
  // Save writes "-1" to hide the dialog and "0" to show it.
  EXPECT_EQ(reg.ReadString("NotShowLaunch"), "-1");
  TAppSettings::ShowStartTaskDialog = true;
  TAppSettings::Save();
  EXPECT_EQ(reg.ReadString("NotShowLaunch"), "0");
}

// Runs the program as a process with the given parameters and environment changes; returns its
// exit status, or -1 when it did not end within the time limit (it is then killed).
int RunProgram(const std::vector<std::string>& params, const std::vector<std::pair<std::string, std::string>>& env,
               const std::vector<std::string>& unset, int seconds) {
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child's environment changes, so the test process keeps its own.
    for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    for (auto& k : unset) unsetenv(k.c_str());
    // argv starts with the program path; the casts only satisfy execv's char* signature, and the
    // vector ends with the required null.
    std::vector<char*> argv{const_cast<char*>(PELMORA_EXE)};
    for (auto& p : params) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    execv(PELMORA_EXE, argv.data());
    // Reached only when execv fails; _exit ends the child without running the forked test
    // process's exit handlers or flushing its copied buffers.
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  // WNOHANG lets the parent poll every 20 milliseconds and watch the deadline instead of blocking.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A normal exit gives its status, and a signal gives 128 plus its number, so a crash cannot look
  // like a clean exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(AppProcess, AnyParameterRunsWithoutWindow) {
  // No display at all and a window system that would fail at once: a window would not go unnoticed.
  const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY"};
  const std::vector<std::pair<std::string, std::string>> env{{"QT_QPA_PLATFORM", "xcb"}};
  for (std::string param : {"nothing-recognises-this", "session=missing.uld"}) {
    SCOPED_TRACE(param);
    // Both parameters lead to a command-line run with no logon parameters, so each ends with 3
    // within the limit instead of opening a window.
    EXPECT_EQ(RunProgram({param}, env, noDisplay, 60), 3);  // no logon parameters: logon failed
  }
  // A command-line run writes no exception log and creates no data folder for it.
  EXPECT_FALSE(std::filesystem::exists(ApplicationDataFolder() + "/pelmora/exception.log"));
  EXPECT_FALSE(std::filesystem::exists(ApplicationDataFolder() + "/pelmora"));
  // program initialization loaded the settings
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Pelmora", false));
  EXPECT_TRUE(reg.ValueExists("NotShowLaunch"));
}

}  // namespace
}  // namespace pelmora
