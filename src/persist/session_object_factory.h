#pragma once
// The session object factory: the one place that knows which classes make up a session of a given
// transfer type. It creates sessions and their option objects (by transfer type, and by class
// names registered per item type and category), recognises and loads session files, and makes the
// executor and outputer of a command-line run. The wizard's packages, views, controllers and
// dialogs are created by registered class name too; their classes live in the user interface and
// register themselves there.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/class_registry.h"
#include "platform/strings.h"
#include "session/session_parts.h"
#include "session/task_session.h"

namespace pelmora {

class TConvertSession;
class TConvertTypeOptions;
class TSourceSetOptions;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TDestOptions;
class TDestSetContainOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;
class TSessionExecutor;
class TConvertOutputer;

// What a wizard-side object created by name needs besides its class: the arguments its
// constructor would take. Objects that want them derive from TFactoryCreatedObject.
struct TFactoryCreateArgs {
  std::string ItemType;  // item type or destination/source type the object serves
  std::string SetType;   // "SetType1To1", "SetTypeNTo1" or "SetTypeNToN" where it matters
  TConvertTypeOptions* ConvertTypeOptions = nullptr;  // not owned
  TConvertSession* Session = nullptr;                 // not owned
  TObject* UIPackage = nullptr;                       // not owned
  std::unique_ptr<TObject> Inner;  // a wrapper's inner object, for the wrapper to take over
};

class TFactoryCreatedObject {
 public:
  virtual ~TFactoryCreatedObject() = default;
  virtual void InitCreated(TFactoryCreateArgs& args) = 0;
};

class TSessionObjectFactory : public TObject {
 public:
  ~TSessionObjectFactory() override;
  // True when the file's extension, dot included, is one of the registered ones, letter case
  // included (loading by extension ignores case; this test does not).
  virtual bool IsSessionFile(const std::string& fileName) = 0;
  virtual std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) = 0;
  // Refuses, with an EPelmoraError naming the file and the reason, a file that cannot describe a
  // run whatever the databases hold: an empty file, one without the data section of its kind, or
  // one whose type keys name no registered transfer type. Reads the file only.
  virtual void CheckSessionFile(const std::string& fileName) = 0;
  // A session about to run: CheckSessionFile, LoadSession, and a refusal when the loaded session
  // has no item to convert (its chosen tables or table map give none). LoadSession alone keeps
  // loading such files as blank sessions, as a window that opens them expects.
  virtual std::unique_ptr<TConvertSession> LoadSessionToRun(const std::string& fileName) = 0;
  virtual std::unique_ptr<TSessionExecutor> NewExecutor() = 0;
  // The outputer of a command-line run, writing the run's lines to logFile.
  virtual std::unique_ptr<TConvertOutputer> NewOutputer(const std::string& sessionFile,
                                                        const std::string& logFile) = 0;
};

class TConvertSessionObjectFactory : public TSessionObjectFactory, public TSessionModelFactory {
 public:
  ~TConvertSessionObjectFactory() override;

  // Fills the registries; called once right after construction (Create does it).
  void Initialize();

  // TSessionObjectFactory
  bool IsSessionFile(const std::string& fileName) override;
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) override;
  void CheckSessionFile(const std::string& fileName) override;
  std::unique_ptr<TConvertSession> LoadSessionToRun(const std::string& fileName) override;
  std::unique_ptr<TSessionExecutor> NewExecutor() override;
  std::unique_ptr<TConvertOutputer> NewOutputer(const std::string& sessionFile,
                                                const std::string& logFile) override;

  // Registration, in this order, by Initialize.
  virtual void RegisterFileExtensions() = 0;
  virtual void RegisterSessionFileSettings() = 0;
  virtual void RegisterFormClasses() = 0;
  virtual void RegisterTypeClasses() = 0;

  // Session model objects.
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) override;
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) override;
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions& type) override;
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions& type) override;
  std::string GetConvertTypeOfExt(const std::string& ext) override;

  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType);
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType);
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType);
  std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& destType);
  virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(
      const std::string& sourceType) = 0;
  virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(
      const std::string& destType) = 0;

  std::string GetSourceTypeClass(const std::string& sourceType, const std::string& category) const;
  std::string GetDestTypeClass(const std::string& destType, const std::string& category) const;
  TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
  std::string GetItemSetNoun(const std::string& type) const;
  // Whether the field map pages show their NULL-marker column.
  virtual bool ShowsNullIfColumn() const { return true; }

  // The registered extensions with their transfer types, in registration order.
  const std::vector<std::pair<std::string, std::string>>& FileExtensions() const { return extensions_; }
  // Form classes by name (qualified class names); nothing is registered in this product.
  const std::map<std::string, std::string, TextLess>& FormClasses() const { return formClasses_; }

  // Wizard-side objects, created by registered or by shape-chosen class name through TRttiUtil
  // (the classes arrive with the user interface). Each raises TRttiUtil's error while its class is
  // not registered.
  std::unique_ptr<TObject> NewConvertUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewViewConfiguration(TConvertSession& session, TObject& uiPackage);
  std::unique_ptr<TObject> NewSourceAreaUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewDestAreaUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewSourceUIPackage(const std::string& sourceType);
  std::unique_ptr<TObject> NewSourceController(const std::string& sourceType);
  std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string& sourceType);
  std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string& sourceType);
  std::unique_ptr<TObject> NewDestUIPackage(const std::string& destType);
  std::unique_ptr<TObject> NewDestController(const std::string& destType);
  std::unique_ptr<TObject> NewDestSetContainUIPackage(const std::string& destType);
  std::unique_ptr<TObject> NewDestSetContainController(const std::string& destType);
  std::unique_ptr<TObject> NewSourceSetController(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewDestSetController(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewExecuteUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewExcuteController(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewItemMapUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewItemMapController(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewPreviewUIPackage(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewPreviewController(TConvertTypeOptions& type);
  std::unique_ptr<TObject> NewFieldMapUIPackage(TConvertTypeOptions& type);
  virtual std::unique_ptr<TObject> NewWizardDlg(const std::string& itemType, const std::string& dlgType);
  virtual std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType) = 0;
  virtual std::unique_ptr<TObject> NewItemMapDestColumnController(const std::string& destType) = 0;
  virtual std::unique_ptr<TObject> NewItemMapFiledsConfigColumnController(const std::string& destType) = 0;
  virtual std::unique_ptr<TObject> NewFieldMapController(TConvertTypeOptions& type);

  // The qualified class name of a registered name: "TableSourceOptions" ->
  // "UTableSourceOptions.TTableSourceOptions".
  static std::string QualifiedClassName(const std::string& registeredName);

 protected:
  void RegisterFileExtension(const std::string& ext, const std::string& convertType);
  void RegisterSessionFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void RegisterFormClass(const std::string& name, const std::string& qualifiedClassName);
  // Adds itemType = className (without its leading "T") to each category's list.
  void RegisterSourceTypeClasses(const std::string& itemType, const std::vector<std::string>& categories,
                                 const std::vector<std::string>& classNames);
  void RegisterDestTypeClasses(const std::string& itemType, const std::vector<std::string>& categories,
                               const std::vector<std::string>& classNames);

  // Creates a registered or shape-chosen class by its short name ("ConvertUIPackage") and hands it
  // its constructor arguments when it asks for them.
  std::unique_ptr<TObject> NewByName(const std::string& name, TFactoryCreateArgs args);
  std::unique_ptr<TObject> NewSourceTypeObject(const std::string& sourceType, const std::string& category);

 private:
  // LoadSession, entering the file in the recent files only when remember is set.
  std::unique_ptr<TConvertSession> LoadSessionFile(const std::string& fileName, bool remember);

  using TTypeClassList = std::vector<std::pair<std::string, std::string>>;  // item type = class name
  using TTypeClassMap = std::map<std::string, TTypeClassList, TextLess>;    // category -> list
  static void AddTypeClasses(TTypeClassMap& map, const std::string& itemType,
                             const std::vector<std::string>& categories,
                             const std::vector<std::string>& classNames);
  static std::string FindTypeClass(const TTypeClassMap& map, const std::string& type,
                                   const std::string& category, const char* operation, const char* typeLabel);

  std::vector<std::pair<std::string, std::string>> extensions_;
  std::map<std::string, TSessionFileSetting, TextLess> fileSettings_;
  std::map<std::string, std::string, TextLess> formClasses_;
  TTypeClassMap sourceTypeClasses_;
  TTypeClassMap destTypeClasses_;
};

// The product's factory: database-to-database sessions of the four kinds.
class TDBToDBSessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  // A factory with its registries filled.
  static std::unique_ptr<TDBToDBSessionObjectFactory> Create();

  void RegisterFileExtensions() override;
  void RegisterSessionFileSettings() override;
  void RegisterFormClasses() override {}
  void RegisterTypeClasses() override;

  std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(
      const std::string& sourceType) override;
  std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(
      const std::string& destType) override;
  std::unique_ptr<TObject> NewWizardDlg(const std::string& itemType, const std::string& dlgType) override;
  std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType) override;
  std::unique_ptr<TObject> NewItemMapDestColumnController(const std::string& destType) override;
  std::unique_ptr<TObject> NewItemMapFiledsConfigColumnController(const std::string& destType) override;
  std::unique_ptr<TObject> NewFieldMapController(TConvertTypeOptions& type) override;
  bool ShowsNullIfColumn() const override { return false; }
};

// Registers the session object factory classes by qualified name
// ("UDBToDBSessionObjectFactory.TDBToDBSessionObjectFactory").
void RegisterPersistClasses();

}  // namespace pelmora
