/*
 * Implements the single application object and the process command line it reads. The command line
 * lives in a function-local static whose argv pointers point into its own string copies. TApp
 * registers itself in the global store when constructed and unregisters when destroyed. Run picks
 * command-line mode when there are any parameters and window mode otherwise.
 * TConvertApp::Initialize builds the factories, then the logon batch-file creator and the session
 * manager, and publishes them in the global store; Finalize tears them down in reverse order.
 * TPelmora::Instance constructs the object into Holder, and TConvertApp::Run frees it again
 * through FreeInstance.
 */
#include "app/app.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_objects.h"
#include "app/app_settings.h"
#include "app/class_init.h"
#include "app/command_line.h"
#include "app/gui_application.h"
#include "log/debug_helper.h"
#include "log/error_report.h"
#include "log/log.h"
#include "log/log_appenders.h"
#include "platform/class_registry.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

struct TCommandLine {
  std::vector<std::string> params;
  std::string programPath;
  // The window library keeps references to argc/argv for its whole life: keep stable copies.
  int argc = 0;
  // argv points into these strings' buffers, so every change to storage must be followed by
  // StoreArgv, or argv is left dangling.
  std::vector<std::string> storage;
  std::vector<char*> argv;
};

TCommandLine& CommandLine() {
  static TCommandLine commandLine;
  return commandLine;
}

// Ends argv with nullptr, as C argv is, and counts only the real entries: storage {"prog","-x"}
// gives three argv slots and argc 2.
void StoreArgv(TCommandLine& cl) {
  cl.argv.clear();
  for (auto& s : cl.storage) cl.argv.push_back(s.data());
  cl.argv.push_back(nullptr);
  cl.argc = int(cl.storage.size());
}

// The locale the user's environment selects, opened privately: switching the process's global C
// locale would change how every number in the program is printed and parsed.
struct TEnvironmentLocale {
  // The empty name takes the locale from the environment; on failure loc is locale_t(0), which
  // every user checks before reading from it.
  locale_t loc = newlocale(LC_ALL_MASK, "", locale_t(0));
  ~TEnvironmentLocale() {
    if (loc) freelocale(loc);
  }
};

// The first non-empty variable wins, in this order; with none set the result is "C".
std::string EnvironmentLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return "C";
}

}  // namespace

// ---------------------------------------------------------------------------------------- TApp

TApp::TApp() {
  // At most one application object per process; a second construction ends quietly.
  if (GlobalStore().App) throw ESilentAbort();
  // When the executable path cannot be found, argv[0] from SetCommandLine is used, then "pelmora"
  // as a last resort.
  std::string path = ExecutablePath();
  if (path.empty()) path = CommandLine().programPath;
  AppName = AppNameFromPath(path.empty() ? "pelmora" : path);
  // Registered only after the name is set, so a throw above never leaves a half-built object in
  // the store.
  GlobalStore().App = this;
}

TApp::~TApp() {
  DetachExceptionLog();
  // Clears the store only while it still points at this object.
  if (GlobalStore().App == this) {
    GlobalStore().App = nullptr;
    GlobalStore().GUIMode = false;
  }
}

// A null argv entry becomes "", and argc 0 gives an empty program path, so argv holds just the
// terminator.
void TApp::SetCommandLine(int argc, char** argv) {
  TCommandLine& cl = CommandLine();
  cl.params.clear();
  cl.storage.clear();
  cl.programPath = argc > 0 && argv[0] ? argv[0] : "";
  for (int i = 0; i < argc; ++i) {
    cl.storage.emplace_back(argv[i] ? argv[i] : "");
    if (i > 0) cl.params.emplace_back(argv[i] ? argv[i] : "");
  }
  StoreArgv(cl);
}

// Keeps a program path set earlier, so storage becomes that path followed by the new parameters.
void TApp::SetCommandLine(std::vector<std::string> params) {
  TCommandLine& cl = CommandLine();
  cl.params = std::move(params);
  if (cl.programPath.empty()) cl.programPath = ExecutablePath();
  cl.storage.assign(1, cl.programPath);
  cl.storage.insert(cl.storage.end(), cl.params.begin(), cl.params.end());
  StoreArgv(cl);
}

const std::vector<std::string>& TApp::Params() { return CommandLine().params; }
int& TApp::Argc() { return CommandLine().argc; }
char** TApp::Argv() {
  // Builds a command line with no parameters on first use, so the window library always receives a
  // terminated argv.
  if (CommandLine().argv.empty()) SetCommandLine(std::vector<std::string>{});
  return CommandLine().argv.data();
}

std::unique_ptr<TApp>& TApp::Holder() {
  static std::unique_ptr<TApp> holder;
  return holder;
}

bool TApp::Exists() { return GlobalStore().App != nullptr; }

TApp& TApp::Instance() {
  if (!GlobalStore().App) throw EPelmoraError("TApp not create.");
  return *GlobalStore().App;
}

void TApp::FreeInstance() {
  std::unique_ptr<TApp>& holder = Holder();
  if (!holder) return;
  // Finalize runs before the delete, while the object is still of its most derived type and its
  // overrides can be called.
  holder->Finalize();
  holder.reset();
}

// "/opt/x/Pelmora.exe" gives "Pelmora". Only the first exact ".exe" is removed, so ".EXE" stays in
// the name.
std::string TApp::AppNameFromPath(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (size_t pos = name.find(".exe"); pos != std::string::npos) name.erase(pos, 4);
  return name;
}

void TApp::SetGUIMode(bool value) {
  isGUIMode_ = value;
  // The store's GUIMode mirrors only the registered object.
  if (GlobalStore().App == this) GlobalStore().GUIMode = value;
}

bool TApp::IsCommandLineMode() const { return !Params().empty(); }

int TApp::Run() {
  TLog::GetLogger()->Debug("Start " + AppName);
  // Exceptions from command-line mode end in exit code 1. Exceptions from window mode propagate,
  // but only after the exception log is detached.
  if (IsCommandLineMode()) {
    try {
      RunCommandLine();
    } catch (const std::exception& e) {
      // Logged and swallowed as before, but a calling script must not read it as success.
      TLog::GetLogger()->Debug(e.what());
      return StartupFailedExitCode;
    }
    return commandLineExitCode_;
  }
  SetGUIMode(true);
  AttachExceptionLog();
  try {
    RunGUI();
  } catch (...) {
    DetachExceptionLog();
    throw;
  }
  DetachExceptionLog();
  return 0;
}

bool TApp::RunCommandLine() { return false; }

void TApp::AttachExceptionLog() {
  // Repeated calls add no second appender.
  if (exceptionLogAppender_) return;
  exceptionLogAppender_ = std::make_unique<TFileLogAppender>(ExceptionLogFile());
  exceptionLogAppender_->SetLevelError();
  TLog::GetLogger()->AddAppender(exceptionLogAppender_.get());
  TExceptionStat::CreateLog();
}

std::string TApp::ExceptionLogFile() const {
  static const std::string product = "Pelmora";
  // "PELMORA" maps to the folder "Pelmora"; "tool" stays "tool".
  return ExceptionLogFileName(LowerCase(AppName) == LowerCase(product) ? product : AppName);
}

void TApp::DetachExceptionLog() {
  if (exceptionLogAppender_) {
    TLog::GetLogger()->RemoveAppender(exceptionLogAppender_.get());
    exceptionLogAppender_.reset();
    TExceptionStat::FreeLog();
  }
}

std::string TApp::GetSystemInfo() const {
  std::string os = "Unknown operating system";
  struct utsname u {};
  // If uname fails, the "Unknown operating system" text stays.
  if (uname(&u) == 0)
    os = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;

  TEnvironmentLocale env;
  // A locale without a language name falls back to the environment variable's value, such as "C".
  std::string language = env.loc ? nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, env.loc) : "";
  if (language.empty()) language = EnvironmentLocaleName();  // the C locale names no language
  std::string decimal = env.loc ? nl_langinfo_l(RADIXCHAR, env.loc) : ".";
  if (decimal.empty()) decimal = ".";
  return os + "\r\nSystem Language: " + language + "\r\nSystem Decimal Separator: " + decimal;
}

// Clearing the statistics after reporting keeps one error from being shown twice.
void TApp::HandleException(const std::string& message) {
  TLog::GetLogger()->Error(message);
  if (IsGUIMode()) ShowErrorReport(message);
  TExceptionStat::Clear();
}

void TApp::ApplicationException(const std::exception& e) {
  // ESilentAbort marks an error that has already been shown, so nothing more is done with it.
  if (dynamic_cast<const ESilentAbort*>(&e)) return;
  if (TApp::Exists()) {
    TApp::Instance().HandleException(e.what());
    return;
  }
  // With no application object, the error is both logged and shown, whatever the mode.
  TLog::GetLogger()->Error(e.what());
  ShowErrorReport(e.what());
}

// ---------------------------------------------------------------------------------- TConvertApp

TConvertApp::~TConvertApp() = default;

TConvertApp& TConvertApp::Instance() {
  // Null when no object exists or when it is of another class; both cases raise the error.
  auto* app = dynamic_cast<TConvertApp*>(GlobalStore().App);
  if (!app) throw EPelmoraError("TConvertApp not create.");
  return *app;
}

void TConvertApp::Initialize() {
  try {
    // Factories come first, because the logon options passed below are read from them.
    CreateSessionObjectFactory();
    CreateObjectFactories();
    GlobalStore().SessionObjectFactory = sessionObjectFactory_.get();
    GlobalStore().DateTimeAsText = ReadsDateTimeAsText();
    logonBatchFileCreator_ = NewLogonBatchFileCreator(GetSourceLogonOption(), GetTargetLogonOption());
    sessionManager_ = NewSessionManager(logonBatchFileCreator_.get());
  } catch (const std::exception& e) {
    ShowErrorReport(e.what());
    // The error has been shown here; TPelmora::Instance finalizes the object and rethrows.
    throw ESilentAbort();
  }
}

void TConvertApp::Finalize() {
  // The session manager and the batch-file creator hold references to the logon options of the
  // kind factories: they go first, so no reference outlives what it points at.
  sessionManager_.reset();
  logonBatchFileCreator_.reset();
  // The factory is removed from the store before it is freed, so the store never holds a freed
  // pointer.
  GlobalStore().SessionObjectFactory = nullptr;
  sessionObjectFactory_.reset();
  // The kind factories are freed only after the creator and the manager that refer to their logon
  // options.
  FreeObjectFactories();
  TApp::Finalize();
}

int TConvertApp::Run() {
  int exitCode = 0;
  try {
    exitCode = TApp::Run();
  } catch (...) {
    // FreeInstance runs on both paths; it does nothing when Holder is empty.
    FreeInstance();
    throw;
  }
  FreeInstance();  // `this` is gone from here on
  return exitCode;
}

// -------------------------------------------------------------------------------- TDBConvertApp

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::Instance() {
  auto* app = dynamic_cast<TDBConvertApp*>(GlobalStore().App);
  if (!app) throw EPelmoraError("TDBConvertApp not create.");
  return *app;
}

// Names match only in exact case: "pg" and "Sqlite" come back unchanged.
std::string TDBConvertApp::DBTypeAlias(const std::string& name) {
  static const std::pair<const char*, const char*> aliases[] = {
      {"My", "Mysql"}, {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"}, {"Mdb", "Access"}};
  for (auto [from, to] : aliases)
    if (name == from) return to;
  return name;
}

void TDBConvertApp::InitSourceDBType() { SourceDBType = DBTypeAlias("Sqlite"); }
void TDBConvertApp::InitTargetDBType() { TargetDBType = DBTypeAlias("Postgres"); }

TDBObjectFactory* TDBConvertApp::TargetObjectFactory() const {
  // With IsSameDB, the source factory serves both sides.
  return IsSameDB() ? sourceObjectFactory_.get() : targetObjectFactory_.get();
}

void TDBConvertApp::CreateObjectFactories() {
  InitSourceDBType();
  InitTargetDBType();
  // An empty type name leaves that kind factory null.
  if (!SourceDBType.empty()) sourceObjectFactory_ = NewDBObjectFactory(SourceDBType);
  if (!IsSameDB() && !TargetDBType.empty()) targetObjectFactory_ = NewDBObjectFactory(TargetDBType);
  // The convert factories are built from the kind factories, so they come after them.
  sourceConvertObjectFactory_ = NewDBConvertObjectFactory(SourceObjectFactory());
  targetConvertObjectFactory_ = NewDBConvertObjectFactory(TargetObjectFactory());
  GlobalStore().SourceObjectFactory = SourceObjectFactory();
  GlobalStore().TargetObjectFactory = TargetObjectFactory();
  GlobalStore().SourceConvertObjectFactory = sourceConvertObjectFactory_.get();
  GlobalStore().TargetConvertObjectFactory = targetConvertObjectFactory_.get();
}

void TDBConvertApp::FreeObjectFactories() {
  TGlobalStore& store = GlobalStore();
  // The store is cleared before anything is freed.
  store.SourceConvertObjectFactory = store.TargetConvertObjectFactory = nullptr;
  store.SourceObjectFactory = store.TargetObjectFactory = nullptr;
  // The convert factories use the kind factories' connections: free them first.
  sourceConvertObjectFactory_.reset();
  targetConvertObjectFactory_.reset();
  // Freed in reverse order of creation.
  targetObjectFactory_.reset();  // never set when IsSameDB: the source factory serves both
  sourceObjectFactory_.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const { return LogonOptionOf(SourceObjectFactory()); }
TDBLogonOption* TDBConvertApp::GetTargetLogonOption() const { return LogonOptionOf(TargetObjectFactory()); }

bool TDBConvertApp::RunCommandLine() {
  TDBConvertCmdLineProcessor processor;
  processor.SessionObjectFactory = SessionObjectFactory();
  processor.SourceObjectFactory = SourceObjectFactory();
  processor.TargetObjectFactory = TargetObjectFactory();
  processor.SourceConvertObjectFactory = SourceConvertObjectFactory();
  processor.TargetConvertObjectFactory = TargetConvertObjectFactory();
  const bool ok = processor.Execute(Params());
  // Run returns this value as the process exit code.
  commandLineExitCode_ = processor.ExitCode();
  return ok;
}

std::string TDBConvertApp::GetSystemInfo() const {
  std::string text = TApp::GetSystemInfo();
  // A side whose version text is empty adds no line.
  if (std::string v = OpenServerVersionOf(SourceObjectFactory()); !v.empty()) text += "\r\nSource DB Version: " + v;
  if (std::string v = OpenServerVersionOf(TargetObjectFactory()); !v.empty()) text += "\r\nDest DB Version: " + v;
  return text;
}

std::string TDBConvertApp::DBInfoOf(const TDBObjectFactory* factory) {
  std::string version = OpenServerVersionOf(factory);
  // An empty version, for example with no factory, gives "".
  if (version.empty()) return "";
  return "DB Type: " + DBTypeOf(factory) + "\r\nVersion: " + version;
}

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfoOf(SourceObjectFactory()); }
std::string TDBConvertApp::GetTargetDBInfo() const { return DBInfoOf(TargetObjectFactory()); }

// -------------------------------------------------------------------------------------- TDBToDB

void TDBToDB::RunGUI() {
  // Created by its registered class name, which RegisterAllClasses in InitializeProgram must have
  // registered beforehand.
  std::unique_ptr<TGUIApplication> gui =
      TRttiUtil::CreateAs<TGUIApplication>(TGUIApplication::GUIApplicationClassName, "TGUIApplication");
  gui->Run(*this);
}

void TDBToDB::CreateSessionObjectFactory() { sessionObjectFactory_ = NewDBToDBSessionObjectFactory(); }

// ------------------------------------------------------------------------------------- TPelmora

TPelmora& TPelmora::Instance() {
  std::unique_ptr<TApp>& holder = Holder();
  // The holder is filled only below, with a TPelmora, which makes the static_cast valid.
  if (holder) return static_cast<TPelmora&>(*holder);
  // If the constructor throws, for example ESilentAbort while another object exists, reset is
  // never reached and the holder stays empty.
  holder.reset(new TPelmora());
  try {
    static_cast<TPelmora&>(*holder).Initialize();
  } catch (...) {
    // Initialize may have published factories in the store; Finalize removes them before the
    // object is deleted.
    static_cast<TPelmora&>(*holder).Finalize();  // clears what construction published in the global store
    holder.reset();
    throw;
  }
  return static_cast<TPelmora&>(*holder);
}

void InitializeProgram() {
  // The logger is created first, so the hook and the later steps have it to write to; classes are
  // registered last.
  TLog::GetLogger();
  TRttiUtil::UnknownClassHook() = [](const std::string& message) { TLog::GetLogger()->Error(message); };
  TDebugHelper::Init();
  TAppSettings::Load();
  RegisterAllClasses();
}

}  // namespace pelmora
