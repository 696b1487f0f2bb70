#pragma once
// The single application object: TApp -> TConvertApp -> TDBConvertApp -> TDBToDB -> TPelmora.
// The entry asks TPelmora::Instance() for it (constructing it on first call) and calls Run, which
// chooses window mode (no parameters) or command-line mode (any parameter) and frees the object
// when it returns.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/global_store.h"

namespace pelmora {

class TFileLogAppender;
class TSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBLogonOption;

// Owner of an object whose class may live in a subsystem this one does not include: the deleter
// is supplied by whoever creates the object (where its type is complete), so the owner compiles
// against a forward declaration and a null pointer needs no deleter at all.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(T*)>;
template <class T>
TOwned<T> NoObject() {
  return TOwned<T>(nullptr, nullptr);
}
template <class T>
TOwned<T> Own(std::unique_ptr<T> object) {
  return TOwned<T>(object.release(), [](T* p) { delete p; });
}

class TApp {
public:
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // The process's parameters, set once by the entry before Instance (argv[0] excluded).
  static void SetCommandLine(int argc, char** argv);
  static void SetCommandLine(std::vector<std::string> params);
  static const std::vector<std::string>& Params();
  static int& Argc();     // for the window library, which wants the original argc/argv
  static char** Argv();

  // The existing application object; raises "TApp not create." when there is none.
  static TApp& Instance();
  static bool Exists();

  // The executable's file name without its folder and the first ".exe" (exact case).
  std::string AppName;
  static std::string AppNameFromPath(const std::string& path);

  bool IsGUIMode() const { return isGUIMode_; }
  // The exit code a command-line run ends with (see command_line.h); 0 in window mode.
  int CommandLineExitCode() const { return commandLineExitCode_; }
  // The exception log of window mode: "exception.log" in the application-data folder named after
  // AppName. A name that differs from the product's folder "Pelmora" only in case uses that
  // folder, as it would where folder names ignore case, so the log, the settings and "Open
  // Exception File" meet in one folder.
  std::string ExceptionLogFile() const;
  // The exception log's appender; exists only while window mode runs.
  TFileLogAppender* ExceptionLogAppender() const { return exceptionLogAppender_.get(); }

  virtual bool IsCommandLineMode() const;
  // Runs the chosen mode; returns the process exit code: CommandLineExitCode after a command-line
  // run (StartupFailedExitCode when an exception escaped it), 0 after window mode.
  virtual int Run();
  virtual bool RunCommandLine();
  virtual void RunGUI() = 0;
  // Operating-system and locale lines, CR LF between them.
  virtual std::string GetSystemInfo() const;

  // The application's exception event: logs the message at error level to the default logger,
  // shows it in window mode, then clears the error memory log so it is not shown twice.
  void HandleException(const std::string& message);
  // Routes an exception that reached the top of the entry or of the event loop to the
  // application object's HandleException, or logs and reports it when none exists any more.
  static void ApplicationException(const std::exception& e);

  // Exit code of a start-up that failed (the error has been shown); see main.cpp.
  static constexpr int StartupFailedExitCode = 1;

protected:
  TApp();
  void SetGUIMode(bool value);
  void AttachExceptionLog();
  void DetachExceptionLog();
  // Set by RunCommandLine: how the command-line run went.
  int commandLineExitCode_ = 0;
  // The process-wide holder of the application object (TPelmora::Instance fills it).
  static std::unique_ptr<TApp>& Holder();
  // Frees the application object (after its Finalize).
  static void FreeInstance();
  // Frees owned objects while every override is still callable (a destructor cannot call
  // overrides of derived classes).
  virtual void Finalize() {}

private:
  bool isGUIMode_ = false;
  std::unique_ptr<TFileLogAppender> exceptionLogAppender_;
};

class TConvertApp : public TApp {
public:
  ~TConvertApp() override;
  // The application object as a TConvertApp; raises "TConvertApp not create.".
  static TConvertApp& Instance();

  TSessionObjectFactory* SessionObjectFactory() const { return sessionObjectFactory_.get(); }
  TSessionManager* SessionManager() const { return sessionManager_.get(); }
  TLogonBatchFileCreator* LogonBatchFileCreator() const { return logonBatchFileCreator_.get(); }

  int Run() override;  // frees the application object when the run ends

  virtual void CreateObjectFactories() = 0;
  virtual void FreeObjectFactories() = 0;
  virtual void CreateSessionObjectFactory() = 0;
  virtual bool ReadsDateTimeAsText() const { return false; }
  virtual TDBLogonOption* GetSourceLogonOption() const = 0;
  virtual TDBLogonOption* GetTargetLogonOption() const = 0;

protected:
  TConvertApp() = default;
  // Construction step that calls overrides: factories, settings of the global store, logon
  // batch-file creator and session manager. A failure is shown and ends in ESilentAbort.
  void Initialize();
  void Finalize() override;
  TOwned<TSessionObjectFactory> sessionObjectFactory_ = NoObject<TSessionObjectFactory>();
  TOwned<TSessionManager> sessionManager_ = NoObject<TSessionManager>();
  TOwned<TLogonBatchFileCreator> logonBatchFileCreator_ = NoObject<TLogonBatchFileCreator>();
};

class TDBConvertApp : public TConvertApp {
public:
  ~TDBConvertApp() override;
  // The application object as a TDBConvertApp; raises "TDBConvertApp not create.".
  static TDBConvertApp& Instance();

  std::string SourceDBType, TargetDBType;
  TDBObjectFactory* SourceObjectFactory() const { return sourceObjectFactory_.get(); }
  TDBObjectFactory* TargetObjectFactory() const;
  TDBConvertObjectFactory* SourceConvertObjectFactory() const { return sourceConvertObjectFactory_.get(); }
  TDBConvertObjectFactory* TargetConvertObjectFactory() const { return targetConvertObjectFactory_.get(); }

  bool RunCommandLine() override;
  std::string GetSystemInfo() const override;
  void CreateObjectFactories() override;
  void FreeObjectFactories() override;
  TDBLogonOption* GetSourceLogonOption() const override;
  TDBLogonOption* GetTargetLogonOption() const override;
  virtual void InitSourceDBType();
  virtual void InitTargetDBType();
  // True when one database serves as source and target (one factory for both).
  virtual bool IsSameDB() const { return false; }

  // "DB Type: " + kind + CR LF + "Version: " + server version when the side's factory exists and
  // its connection is open, else "".
  std::string GetSourceDBInfo() const;
  std::string GetTargetDBInfo() const;
  // The same text for any kind factory (none: "").
  static std::string DBInfoOf(const TDBObjectFactory* factory);

  // "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql", "Mdb" -> "Access".
  static std::string DBTypeAlias(const std::string& name);

protected:
  TDBConvertApp() = default;
  TOwned<TDBObjectFactory> sourceObjectFactory_ = NoObject<TDBObjectFactory>();
  TOwned<TDBObjectFactory> targetObjectFactory_ = NoObject<TDBObjectFactory>();
  TOwned<TDBConvertObjectFactory> sourceConvertObjectFactory_ = NoObject<TDBConvertObjectFactory>();
  TOwned<TDBConvertObjectFactory> targetConvertObjectFactory_ = NoObject<TDBConvertObjectFactory>();
};

class TDBToDB : public TDBConvertApp {
public:
  void RunGUI() override;
  void CreateSessionObjectFactory() override;
  bool ReadsDateTimeAsText() const override { return true; }

protected:
  TDBToDB() = default;
};

class TPelmora : public TDBToDB {
public:
  // The application object, constructed on the first call. A second object cannot exist: a
  // construction while one exists ends in ESilentAbort.
  static TPelmora& Instance();

private:
  TPelmora() = default;
};

// Program initialization, before the entry asks for the application object: the debug memory
// log, the application settings, the class registration.
void InitializeProgram();

}  // namespace pelmora
