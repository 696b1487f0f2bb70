/*
 * Maps transfer types and item types to the classes that make up a session and its wizard.
 * Initialize fills registries once: extensions to transfer types, per-type file settings, form
 * classes, and per-category lists of item type to class name. The New* methods then pick a class
 * by the shape of the type (1To1, NTo1, NToN) and create it through TRttiUtil by the qualified
 * name "U<name>.T<name>". LoadSession and LoadSessionToRun detect a file's type, build a session
 * for it and load it, and the run path checks the file's keys strictly first.
 * TDBToDBSessionObjectFactory fills the registries for tables and queries and overrides the
 * table-specific creators.
 */
#include "persist/session_object_factory.h"

#include <algorithm>
#include <optional>

#include "log/log.h"
#include "persist/session_file.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "session/column_map_options.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"

namespace pelmora {

namespace {

// The match is a case-sensitive substring test: "TableSet" gives true, "Table" false.
bool HasSet(const std::string& type) { return type.find("Set") != std::string::npos; }

// Every occurrence is removed, so "TableSet" becomes "Table", the item type that a set of that
// kind holds.
std::string WithoutSet(const std::string& type) { return ReplaceAll(type, "Set", ""); }

// The registered lists are name-value lists: names compare without case, the first entry wins.
const std::string* FindValue(const std::vector<std::pair<std::string, std::string>>& list,
                             const std::string& name) {
  // This is a linear scan with case-insensitive names, so of duplicate entries only the first can
  // ever be found.
  for (const auto& [key, value] : list)
    if (SameText(key, name)) return &value;
  return nullptr;
}

// The registered name is qualified before creation, e.g. "TableSourceOptions" becomes
// "UTableSourceOptions.TTableSourceOptions", and expectedType names the base the created object
// must have.
template <class T>
std::unique_ptr<T> CreateOption(const std::string& registeredName, const char* expectedType) {
  return TRttiUtil::CreateAs<T>(TConvertSessionObjectFactory::QualifiedClassName(registeredName),
                                expectedType);
}

// SetType defaults to empty and ConvertTypeOptions to null for the per-item creators that need
// only the item type.
TFactoryCreateArgs MakeArgs(const std::string& itemType, const std::string& setType = "",
                            TConvertTypeOptions* type = nullptr) {
  TFactoryCreateArgs args;
  args.ItemType = itemType;
  args.SetType = setType;
  args.ConvertTypeOptions = type;
  return args;
}

// Marked noreturn so the shape-dispatching creators can end after their last branch without a
// return.
[[noreturn]] void ShapeError(const char* operation, const TConvertTypeOptions& type) {
  throw EPelmoraError(std::string("TConvertSessionObjectFactory.") + operation +
                      " Error ConvertTypeOptions: " + type.GetText());
}

}  // namespace

TSessionObjectFactory::~TSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// The four registration hooks run in this order on an already constructed factory; Create calls
// this right after building the object.
void TConvertSessionObjectFactory::Initialize() {
  RegisterFileExtensions();
  RegisterSessionFileSettings();
  RegisterFormClasses();
  RegisterTypeClasses();
}

// For example "ConvertUIPackage" gives "UConvertUIPackage.TConvertUIPackage"; every class created
// here is looked up by this pattern.
std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string& registeredName) {
  return "U" + registeredName + ".T" + registeredName;
}

// ---------------------------------------------------------------------------------------------
// Registries.

void TConvertSessionObjectFactory::RegisterFileExtension(const std::string& ext,
                                                         const std::string& convertType) {
  // Duplicates are kept in order; FindValue then returns the first, while IsSessionFile compares
  // extensions exactly.
  extensions_.emplace_back(ext, convertType);
}

void TConvertSessionObjectFactory::RegisterSessionFileSetting(const std::string& convertType,
                                                              const TSessionFileSetting& setting) {
  // A second setting for the same transfer type replaces the first.
  fileSettings_[convertType] = setting;
}

void TConvertSessionObjectFactory::RegisterFormClass(const std::string& name,
                                                     const std::string& qualifiedClassName) {
  formClasses_[name] = qualifiedClassName;
}

void TConvertSessionObjectFactory::AddTypeClasses(TTypeClassMap& map, const std::string& itemType,
                                                  const std::vector<std::string>& categories,
                                                  const std::vector<std::string>& classNames) {
  // The two lists are parallel: categories[i] is registered with classNames[i], so their lengths
  // must match.
  if (categories.size() != classNames.size())
    throw EPelmoraError(
        "TConvertSessionObjectFactory.RegisterTypeClasses: categories and classes differ in number");
  // operator[] creates the category's list on first use. An item type registered twice in one
  // category keeps both entries, and the first one wins on lookup.
  for (size_t i = 0; i < categories.size(); ++i) map[categories[i]].emplace_back(itemType, classNames[i]);
}

void TConvertSessionObjectFactory::RegisterSourceTypeClasses(const std::string& itemType,
                                                             const std::vector<std::string>& categories,
                                                             const std::vector<std::string>& classNames) {
  AddTypeClasses(sourceTypeClasses_, itemType, categories, classNames);
}

void TConvertSessionObjectFactory::RegisterDestTypeClasses(const std::string& itemType,
                                                           const std::vector<std::string>& categories,
                                                           const std::vector<std::string>& classNames) {
  AddTypeClasses(destTypeClasses_, itemType, categories, classNames);
}

std::string TConvertSessionObjectFactory::FindTypeClass(const TTypeClassMap& map, const std::string& type,
                                                        const std::string& category, const char* operation,
                                                        const char* typeLabel) {
  // A missing category and a missing or empty class name raise different messages, both naming the
  // type and category asked for.
  auto it = map.find(category);
  const std::string prefix = std::string("TConvertSessionObjectFactory.") + operation;
  if (it == map.end())
    throw EPelmoraError(prefix + " TryGetValue False Error " + typeLabel + "/ClassType: " + type + "/" +
                        category);
  // Delimited text files of every flavour share the plain text file's classes.
  std::string lookup = (SameText(type, "Csv") || SameText(type, "Tsv")) ? "Txt" : type;
  const std::string* name = FindValue(it->second, lookup);
  if (!name || name->empty())
    throw EPelmoraError(prefix + " Result Empty Error " + typeLabel + "/ClassType: " + type + "/" + category);
  return *name;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType,
                                                             const std::string& category) const {
  return FindTypeClass(sourceTypeClasses_, sourceType, category, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType,
                                                           const std::string& category) const {
  return FindTypeClass(destTypeClasses_, destType, category, "GetDestTypeClass", "DestType");
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(
    const std::string& convertType) const {
  auto it = fileSettings_.find(convertType);
  // An unknown transfer type gets a default-constructed setting, whose empty SectionName
  // CheckSessionFile reads as "Convert".
  return it == fileSettings_.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::GetConvertTypeOfExt(const std::string& ext) {
  // The extension is matched case-insensitively, and an unregistered one gives an empty type.
  const std::string* type = FindValue(extensions_, ext);
  return type ? *type : std::string();
}

std::string TConvertSessionObjectFactory::GetItemSetNoun(const std::string& type) const {
  // Only the exact name "TableSet" gives "tables"; every other type, including "Table", gives
  // "files".
  return type == "TableSet" ? "tables" : "files";
}

// ---------------------------------------------------------------------------------------------
// Session files.

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) {
  // This is an exact, case-sensitive comparison, unlike GetConvertTypeOfExt, so an extension
  // registered in another case is not reported here.
  const std::string ext = SessionFileExt(fileName);
  if (ext.empty()) return false;
  for (const auto& entry : extensions_)
    if (entry.first == ext) return true;
  return false;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
  // The interactive load remembers the file, whereas LoadSessionToRun passes false and adds the
  // file to RecentFiles itself after its checks.
  return LoadSessionFile(fileName, true);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSessionFile(const std::string& fileName,
                                                                               bool remember) {
  // The extension's transfer type is handed in for DetectSessionType to use where the file's keys
  // leave the type open.
  std::unique_ptr<TConvertTypeOptions> type =
      DetectSessionType(fileName, GetConvertTypeOfExt(SessionFileExt(fileName)));
  // A file typed neither by its keys nor by its extension gets an empty type, which the option
  // creators below reject with their errors.
  if (!type) type = TConvertTypeOptions::CreateFromConvertType("");
  // Item types without a transfer type: the transfer type they make, or the session would get
  // no file setting and read its keys from a section that is not the file's.
  if (type->ConvertType.empty() && !type->SourceType.empty() && !type->DestType.empty())
    type->ConvertType = type->SourceType + "To" + type->DestType;
  TLog::GetLogger()->Debug("TConvertSessionObjectFactory.LoadSession, " + fileName + ", " + type->GetText());
  // A copy is kept because the original moves into the session, and the comparison below needs the
  // detected values.
  std::unique_ptr<TConvertTypeOptions> detected = type->Clone();
  std::unique_ptr<TConvertSession> session = NewSession(std::move(type));
  // Without remembering, FileName is set directly and only the models are read from the file.
  if (remember) {
    session->LoadFromFile(fileName);
  } else {
    session->FileName = fileName;
    session->LoadModels(fileName);
  }
  // The type keys may stand in another section than the one the models read ("[Convert]" beside
  // a missing "[Load]"); the models then fall back to the extension's type. The session was built
  // for the detected type, so that is what it must keep, or its next save would write a type that
  // does not match its options and the file would reload as another kind.
  TConvertTypeOptions& loaded = *session->ConvertTypeOptions();
  // Only the four type fields are copied back; every other option keeps what the file loaded.
  if (!loaded.IsEqual(*detected)) {
    loaded.ConvertType = detected->ConvertType;
    loaded.SourceType = detected->SourceType;
    loaded.DestType = detected->DestType;
    loaded.SourceStoreType = detected->SourceStoreType;
  }
  return session;
}

namespace {

// The error is returned, not thrown, so each caller's throw statement shows the reason it rejects
// the file.
EPelmoraError InvalidSessionFile(const std::string& fileName, const std::string& reason) {
  return EPelmoraError("invalid session file: " + fileName + ": " + reason);
}

}  // namespace

// Runs four checks in order, each throwing with its own reason: the file can be read, it is not
// blank, its type keys name a registered transfer type consistently, and its data section exists.
void TConvertSessionObjectFactory::CheckSessionFile(const std::string& fileName) {
  std::optional<std::string> text = ReadWholeFile(fileName);
  if (!text) throw InvalidSessionFile(fileName, "the file cannot be read.");
  if (Trim(*text).empty()) throw InvalidSessionFile(fileName, "the file is empty.");

  // The known types are the transfer types registered for extensions; a type registered under
  // several extensions appears more than once, which does not affect the lookup.
  std::vector<std::string> known;
  for (const auto& entry : extensions_) known.push_back(entry.second);
  // Exact spelling: the item shapes are told apart by the letters of these names.
  auto isKnown = [&](const std::string& type) { return std::find(known.begin(), known.end(), type) != known.end(); };
  // The type keys as written: a type that is not understood must not fall back to the
  // extension's type and run as something the file never asked for.
  std::string convertType;
  // When no type section is found, no key is read and the type comes from the extension below.
  if (const std::string section = TConvertTypeOptions::DetectSectionName(fileName); !section.empty()) {
    TMyIniFile ini(fileName);
    convertType = Trim(ini.ReadString(section, "ConvertType", ""));
    const std::string sourceType = Trim(ini.ReadString(section, "SourceType", ""));
    const std::string destType = Trim(ini.ReadString(section, "DestType", ""));
    // A ConvertType key outranks SourceType and DestType; each of those two is checked against its
    // part of ConvertType only when it is set.
    if (!convertType.empty()) {
      if (!isKnown(convertType))
        throw InvalidSessionFile(fileName, "its ConvertType \"" + convertType + "\" is none of " +
                                               JoinStrings(known, ", ") + ".");
      std::string source, dest;
      SplitConvertType(convertType, source, dest);
      if ((!sourceType.empty() && sourceType != source) || (!destType.empty() && destType != dest))
        throw InvalidSessionFile(fileName, "its SourceType \"" + sourceType + "\" and DestType \"" + destType +
                                               "\" do not fit its ConvertType \"" + convertType + "\".");
    } else if (!sourceType.empty() || !destType.empty()) {
      // The type is built from whatever keys are set, so SourceType "Table" alone gives "TableTo",
      // which must itself be registered to pass.
      convertType = sourceType + "To" + destType;
      if (!isKnown(convertType))
        throw InvalidSessionFile(fileName, "its SourceType \"" + sourceType + "\" and DestType \"" + destType +
                                               "\" name no transfer type.");
    }
  }
  // Only a file with no type keys at all falls back to its extension, and it is matched
  // case-insensitively.
  if (convertType.empty()) convertType = GetConvertTypeOfExt(SessionFileExt(fileName));
  if (convertType.empty()) throw InvalidSessionFile(fileName, "neither its keys nor its extension name a transfer type.");

  TSessionFileSetting setting = GetSessionFileSetting(convertType);
  const std::string dataSection = setting.SectionName.empty() ? "Convert" : setting.SectionName;
  // The file is opened a second time here, so this check works even when no type section was found
  // above.
  if (!TMyIniFile(fileName).SectionExists(dataSection))
    throw InvalidSessionFile(fileName, "it has no \"[" + dataSection + "]\" section.");
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSessionToRun(const std::string& fileName) {
  // The check runs before anything is built, so a rejected file never yields a session.
  CheckSessionFile(fileName);
  // A refused file is not entered in the recent files.
  std::unique_ptr<TConvertSession> session = LoadSessionFile(fileName, false);
  // The message names TableMaps as well only for NToN sessions, whose items also depend on the
  // table map.
  if (session->GetItemCount() == 0) {
    const bool tableMap = session->ConvertTypeOptions()->IsNToN();
    throw InvalidSessionFile(fileName, std::string("it selects no table to convert (its ") +
                                           (tableMap ? "\"TableMaps\" and \"SelectedItems\" give" : "\"SelectedItems\" gives") +
                                           " no item).");
  }
  // The file joins the recent files only after every check has passed.
  session->RecentFiles.Add(fileName);
  return session;
}

// ---------------------------------------------------------------------------------------------
// Session model objects.

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(
    std::unique_ptr<TConvertTypeOptions> type) {
  if (!type) throw EPelmoraError("TConvertSessionObjectFactory.NewSession: no ConvertTypeOptions");
  // The setting is read while the type is still held here, before it moves into the session.
  TSessionFileSetting setting = GetSessionFileSetting(type->ConvertType);
  auto session = std::make_unique<TConvertSession>(this, std::move(type));
  session->ApplyFileSetting(setting);
  return session;
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(
    const TConvertTypeOptions& type) {
  // A 1To1 source set holds one source of SourceType as written, with no "Set" to strip.
  if (type.Is1To1()) {
    auto set = std::make_unique<T1ItemSourceSetOptions>(type.SourceType);
    set->SetSourceOptions(NewSourceOptions(type.SourceType));
    return set;
  }
  // N-item shapes hold items of the set's item type, "TableSet" gives "Table", plus the options
  // for choosing that set.
  if (type.IsNTo1() || type.IsNToN()) {
    const std::string itemType = WithoutSet(type.SourceType);
    auto set =
        std::make_unique<TNItemSourceSetOptions>(itemType, type.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN");
    set->SetSourceOptions(NewSourceOptions(itemType));
    set->SetSourceSetChoice(NewSourceSetChoiceOptions(itemType));
    return set;
  }
  ShapeError("NewSourceSetOptions", type);
}

std::unique_ptr<TSessionDestSet> TConvertSessionObjectFactory::NewDestSetOptions(
    const TConvertTypeOptions& type) {
  // NTo1 writes to a single destination, so it shares the 1To1 branch; only NToN gets a set with
  // contain options.
  if (type.Is1To1() || type.IsNTo1()) {
    auto set = std::make_unique<T1ItemDestSetOptions>(type.DestType);
    set->SetDestOptions(NewDestOptions(type.DestType));
    return set;
  }
  if (type.IsNToN()) {
    const std::string itemType = WithoutSet(type.DestType);
    auto set = std::make_unique<TNItemDestSetOptions>(itemType);
    set->SetDestOptions(NewDestOptions(itemType));
    set->SetContainOptions(NewDestSetContainOptions(itemType));
    return set;
  }
  ShapeError("NewDestSetOptions", type);
}

std::unique_ptr<TSessionItemMap> TConvertSessionObjectFactory::NewItemMapOptions(
    const TConvertTypeOptions& type) {
  // Only NToN gets column options, and these are asked for with the full set types, not the
  // stripped item types.
  if (type.Is1To1()) return std::make_unique<T1To1ItemMapOptions>();
  if (type.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
  if (type.IsNToN()) {
    auto map = std::make_unique<TNToNItemMapOptions>();
    map->SetSourceColumnOptions(NewItemMapSourceColumnOptions(type.SourceType));
    map->SetDestColumnOptions(NewItemMapDestColumnOptions(type.DestType));
    return map;
  }
  ShapeError("NewItemMapOptions", type);
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(
    const std::string& sourceType) {
  // The category name picks the class registered for this source type, e.g. "Table" gives
  // "TableSourceOptions" in the product factory.
  return CreateOption<TSourceOptions>(GetSourceTypeClass(sourceType, "SourceOptions"), "TSourceOptions");
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& sourceType) {
  return CreateOption<TSourceSetChoiceOptions>(GetSourceTypeClass(sourceType, "SourceSetChoiceOptions"),
                                               "TSourceSetChoiceOptions");
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) {
  return CreateOption<TDestOptions>(GetDestTypeClass(destType, "DestOptions"), "TDestOptions");
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& destType) {
  return CreateOption<TDestSetContainOptions>(GetDestTypeClass(destType, "DestSetContainOptions"),
                                              "TDestSetContainOptions");
}

// ---------------------------------------------------------------------------------------------
// Wizard-side objects.

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewByName(const std::string& name,
                                                                 TFactoryCreateArgs args) {
  // Only objects derived from TFactoryCreatedObject receive the arguments; any other object is
  // returned without them.
  std::unique_ptr<TObject> object = TRttiUtil::CreateObject(QualifiedClassName(name));
  if (auto* created = dynamic_cast<TFactoryCreatedObject*>(object.get())) created->InitCreated(args);
  return object;
}

namespace {

// Anything that is neither NTo1 nor NToN, including a type of no known shape, is reported as 1To1.
std::string SetTypeOf(const TConvertTypeOptions& type) {
  if (type.IsNTo1()) return "SetTypeNTo1";
  if (type.IsNToN()) return "SetTypeNToN";
  return "SetType1To1";
}

}  // namespace

// Here the item type passed on is the whole ConvertType, not a source or destination item type.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewConvertUIPackage(TConvertTypeOptions& type) {
  TFactoryCreateArgs args = MakeArgs(type.ConvertType, SetTypeOf(type), &type);
  if (type.Is1To1() || type.IsNTo1()) return NewByName("ConvertUIPackage", std::move(args));
  if (type.IsNToN()) return NewByName("BatchConvertUIPackage", std::move(args));
  ShapeError("NewConvertUIPackage", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewViewConfiguration(TConvertSession& session,
                                                                            TObject& uiPackage) {
  // The view configuration gets the session and UI package only; its type fields stay empty.
  TFactoryCreateArgs args;
  args.Session = &session;
  args.UIPackage = &uiPackage;
  return NewByName("ConvertSessionViewConfiguration", std::move(args));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(TConvertTypeOptions& type) {
  // 1To1 uses the item's own package; the N-item shapes wrap a set-choice package built for the
  // stripped item type.
  if (type.Is1To1()) return NewSourceUIPackage(type.SourceType);
  if (type.IsNTo1() || type.IsNToN()) {
    TFactoryCreateArgs args = MakeArgs(WithoutSet(type.SourceType), SetTypeOf(type), &type);
    args.Inner = NewSourceSetChoiceUIPackage(args.ItemType);
    return NewByName("NItemSourceSetUIPackage", std::move(args));
  }
  ShapeError("NewSourceAreaUIPackage", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(TConvertTypeOptions& type) {
  // As with the destination options, NTo1 shares the single-destination package.
  if (type.Is1To1() || type.IsNTo1()) return NewDestUIPackage(type.DestType);
  if (type.IsNToN()) {
    TFactoryCreateArgs args = MakeArgs(WithoutSet(type.DestType), SetTypeOf(type), &type);
    args.Inner = NewDestSetContainUIPackage(args.ItemType);
    return NewByName("NItemDestSetUIPackage", std::move(args));
  }
  ShapeError("NewDestAreaUIPackage", type);
}

// A source type registered both plainly and with "_Origin" is a data-view wrapper around the
// "_Origin" class: the wrapper is built here, around an inner object made for type + "_Origin".
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceTypeObject(const std::string& sourceType,
                                                                           const std::string& category) {
  // For "Table" in "SourceUIPackage" the product registers both "Table" (ShowDataSourceUIPackage)
  // and "Table_Origin". The outer object therefore gets an inner TableSourceUIPackage and ItemType
  // "Table_Origin", while the inner call stops because its name contains "_Origin".
  const std::string name = GetSourceTypeClass(sourceType, category);
  TFactoryCreateArgs args = MakeArgs(sourceType);
  const std::string origin = sourceType + "_Origin";
  auto it = sourceTypeClasses_.find(category);
  // The "_Origin" entry is looked up case-insensitively, without the Csv and Tsv mapping that
  // FindTypeClass applies.
  if (sourceType.find("_Origin") == std::string::npos && it != sourceTypeClasses_.end() &&
      FindValue(it->second, origin)) {
    args.Inner = NewSourceTypeObject(origin, category);
    args.ItemType = origin;
  }
  return NewByName(name, std::move(args));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& sourceType) {
  return NewSourceTypeObject(sourceType, "SourceUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const std::string& sourceType) {
  return NewSourceTypeObject(sourceType, "SourceController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(
    const std::string& sourceType) {
  // Set-choice objects take the class registered for the type directly and never get an "_Origin"
  // wrapper.
  return NewByName(GetSourceTypeClass(sourceType, "SourceSetChoiceUIPackage"), MakeArgs(sourceType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(
    const std::string& sourceType) {
  return NewByName(GetSourceTypeClass(sourceType, "SourceSetChoiceController"), MakeArgs(sourceType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& destType) {
  return NewByName(GetDestTypeClass(destType, "DestUIPackage"), MakeArgs(destType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string& destType) {
  return NewByName(GetDestTypeClass(destType, "DestController"), MakeArgs(destType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainUIPackage(
    const std::string& destType) {
  return NewByName(GetDestTypeClass(destType, "DestSetContainUIPackage"), MakeArgs(destType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainController(
    const std::string& destType) {
  return NewByName(GetDestTypeClass(destType, "DestSetContainController"), MakeArgs(destType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(TConvertTypeOptions& type) {
  // The 1To1 controller gets SourceType as written, while the N-item controllers get the stripped
  // item type.
  if (type.Is1To1())
    return NewByName("1ItemSourceSetController", MakeArgs(type.SourceType, SetTypeOf(type), &type));
  if (type.IsNTo1() || type.IsNToN())
    return NewByName("NItemSourceSetController",
                     MakeArgs(WithoutSet(type.SourceType), SetTypeOf(type), &type));
  ShapeError("NewSourceSetController", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(TConvertTypeOptions& type) {
  if (type.Is1To1() || type.IsNTo1())
    return NewByName("1ItemDestSetController", MakeArgs(type.DestType, SetTypeOf(type), &type));
  if (type.IsNToN())
    return NewByName("NItemDestSetController", MakeArgs(WithoutSet(type.DestType), SetTypeOf(type), &type));
  ShapeError("NewDestSetController", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(TConvertTypeOptions& type) {
  // Unlike the source and destination set creators, both execute packages get the SourceType
  // unstripped.
  if (type.Is1To1())
    return NewByName("ConvertExecuteUIPackage", MakeArgs(type.SourceType, SetTypeOf(type), &type));
  if (type.IsNTo1() || type.IsNToN())
    return NewByName("NItemConvertExecuteUIPackage", MakeArgs(type.SourceType, SetTypeOf(type), &type));
  ShapeError("NewExecuteUIPackage", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(TConvertTypeOptions& type) {
  if (type.Is1To1())
    return NewByName("ConvertSessionExecuteController", MakeArgs(type.SourceType, SetTypeOf(type), &type));
  if (type.IsNTo1() || type.IsNToN())
    return NewByName("NItemConvertSessionExecuteController",
                     MakeArgs(type.SourceType, SetTypeOf(type), &type));
  ShapeError("NewExcuteController", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(TConvertTypeOptions& type) {
  // 1To1 and NTo1 sessions have no table map page, so they get the null item map package.
  if (type.Is1To1() || type.IsNTo1())
    return NewByName("NullItemMapUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
  if (type.IsNToN()) return NewByName("ItemMapUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
  ShapeError("NewItemMapUIPackage", type);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(TConvertTypeOptions& type) {
  // No shape check here: every type that is not NToN, including an unknown one, gets the null
  // controller.
  if (type.IsNToN())
    return NewByName("NToNItemMapController", MakeArgs(type.DestType, SetTypeOf(type), &type));
  return NewByName("NullItemMapController", MakeArgs(type.DestType, SetTypeOf(type), &type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewUIPackage(TConvertTypeOptions& type) {
  // Only the exact destination type "TableSet" takes the part package; every other destination
  // previews in a grid.
  if (type.DestType == "TableSet")
    return NewByName("PartUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
  return NewByName("GridPreviewUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewController(TConvertTypeOptions& type) {
  if (type.DestType == "TableSet")
    return NewByName("NullPreviewController", MakeArgs(type.DestType, SetTypeOf(type), &type));
  return NewByName("GridPreviewController", MakeArgs(type.DestType, SetTypeOf(type), &type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapUIPackage(TConvertTypeOptions& type) {
  if (type.DestType == "TableSet")
    return NewByName("PartUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
  return NewByName("FieldMapUIPackage", MakeArgs(type.DestType, SetTypeOf(type), &type));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(TConvertTypeOptions& type) {
  // Tables-to-tables sessions map fields per table on the table map page instead.
  if (type.DestType == "TableSet")
    return NewByName("NullFieldMapController", MakeArgs(type.DestType, SetTypeOf(type), &type));
  // The base factory knows no field map controller for any other destination;
  // TDBToDBSessionObjectFactory adds "Table" before falling back here.
  throw EPelmoraError("TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: " +
                      type.GetText());
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizardDlg(const std::string& itemType,
                                                                    const std::string& dlgType) {
  // Only the exact item type "Table" gets the preview summary. For "Convert", any item type
  // containing "Set" gets OutputAllDlg.
  if (dlgType == "Summary")
    return NewByName(itemType == "Table" ? "PreviewSummaryDlg" : "SimpleSummaryDlg", MakeArgs(itemType));
  if (dlgType == "Convert")
    return NewByName(HasSet(itemType) ? "OutputAllDlg" : "OutputDlg", MakeArgs(itemType));
  throw EPelmoraError("Error ItemType/DlgType: " + itemType + "/" + dlgType);
}

// ---------------------------------------------------------------------------------------------
// The product's factory.

std::unique_ptr<TDBToDBSessionObjectFactory> TDBToDBSessionObjectFactory::Create() {
  // Initialize runs on the fully constructed object, so the registration hooks of this class are
  // the ones called.
  auto factory = std::make_unique<TDBToDBSessionObjectFactory>();
  factory->Initialize();
  return factory;
}

void TDBToDBSessionObjectFactory::RegisterFileExtensions() {
  // Extensions and file settings come from the same SessionFileKinds list, one entry of each per
  // kind.
  for (const TSessionFileKind& kind : SessionFileKinds()) RegisterFileExtension(kind.Ext, kind.ConvertType);
}

void TDBToDBSessionObjectFactory::RegisterSessionFileSettings() {
  for (const TSessionFileKind& kind : SessionFileKinds())
    RegisterSessionFileSetting(kind.ConvertType, TSessionFileSetting{kind.MruSubKey, kind.FileFilter,
                                                                     kind.DefaultExt(), kind.SectionName});
}

void TDBToDBSessionObjectFactory::RegisterTypeClasses() {
  // The category order here must match the order of each class list below, since AddTypeClasses
  // pairs them by position.
  const std::vector<std::string> source = {"SourceUIPackage", "SourceOptions", "SourceController"};
  RegisterSourceTypeClasses("Table_Origin", source,
                            {"TableSourceUIPackage", "TableSourceOptions", "TableSourceController"});
  RegisterSourceTypeClasses("Query_Origin", source,
                            {"QuerySourceUIPackage", "QuerySourceOptions", "QuerySourceController"});
  // Registering "Table" beside "Table_Origin" makes NewSourceTypeObject wrap the origin object in
  // ShowDataSource classes, while the options class stays TableSourceOptions.
  RegisterSourceTypeClasses("Table", source,
                            {"ShowDataSourceUIPackage", "TableSourceOptions", "ShowDataSourceController"});
  RegisterSourceTypeClasses("Query", source,
                            {"ShowDataSourceUIPackage", "QuerySourceOptions", "ShowDataSourceController"});
  // Set-choice classes exist for "Table" only, so a "QuerySet" source stripped to "Query" finds no
  // class and raises the empty-result error.
  RegisterSourceTypeClasses(
      "Table", {"SourceSetChoiceUIPackage", "SourceSetChoiceOptions", "SourceSetChoiceController"},
      {"SchemaChoiceUIPackage", "SchemaChoiceOptions", "SchemaChoiceController"});
  // Destinations are registered for "Table" only, in both the single and the set categories.
  RegisterDestTypeClasses("Table", {"DestUIPackage", "DestOptions", "DestController"},
                          {"TableDestUIPackage", "TableDestOptions", "TableDestController"});
  RegisterDestTypeClasses("Table",
                          {"DestSetContainUIPackage", "DestSetContainOptions", "DestSetContainController"},
                          {"SchemaContainUIPackage", "SchemaContainOptions", "SchemaContainController"});
}

std::unique_ptr<TItemMapSourceColumnOptions> TDBToDBSessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceType) {
  // Only "TableSet" has column options here; any other source type raises.
  if (sourceType != "TableSet")
    throw EPelmoraError("TDBToDBSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: " +
                        sourceType);
  return std::make_unique<TTableItemMapSourceColumnOptions>();
}

std::unique_ptr<TItemMapDestColumnOptions> TDBToDBSessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string& destType) {
  if (destType != "TableSet")
    throw EPelmoraError("TDBToDBSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: " +
                        destType);
  return std::make_unique<TTableItemMapDestColumnOptions>();
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewItemMapSourceColumnController(
    const std::string& sourceType) {
  if (sourceType != "TableSet")
    throw EPelmoraError("TDBToDBSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: " +
                        sourceType);
  return NewByName("TableItemMapSourceColumnController", MakeArgs(sourceType));
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewItemMapDestColumnController(
    const std::string& destType) {
  if (destType != "TableSet")
    throw EPelmoraError("TDBToDBSessionObjectFactory.NewItemMapDestColumnController Error DestType: " +
                        destType);
  return NewByName("TableItemMapDestColumnController", MakeArgs(destType));
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewItemMapFiledsConfigColumnController(
    const std::string& destType) {
  if (destType != "TableSet")
    throw EPelmoraError(
        "TDBToDBSessionObjectFactory.NewItemMapFiledsConfigColumnController Error DestType: " + destType);
  return NewByName("TableItemMapFieldsConfigColumnController", MakeArgs(destType));
}

// Single tables get a field map controller here; every other destination goes to the base, which
// accepts only "TableSet".
std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewFieldMapController(TConvertTypeOptions& type) {
  if (type.DestType == "Table")
    return NewByName("TableFieldMapController", MakeArgs(type.DestType, SetTypeOf(type), &type));
  return TConvertSessionObjectFactory::NewFieldMapController(type);
}

std::unique_ptr<TObject> TDBToDBSessionObjectFactory::NewWizardDlg(const std::string& itemType,
                                                                   const std::string& dlgType) {
  // Source and destination dialogs are matched by exact item type, and any other pair goes to the
  // base, which handles only "Summary" and "Convert".
  if (dlgType == "Source" && itemType == "Table") return NewByName("OpenTableDlg", MakeArgs(itemType));
  if (dlgType == "Source" && itemType == "Query") return NewByName("OpenQueryDlg", MakeArgs(itemType));
  if (dlgType == "SourceSet" && itemType == "TableSet")
    return NewByName("SelectSourceDBSchemaDlg", MakeArgs(itemType));
  if (dlgType == "Dest" && itemType == "Table") return NewByName("SetTableDlg", MakeArgs(itemType));
  if (dlgType == "DestSet" && itemType == "TableSet")
    return NewByName("SelectDestDBSchemaDlg", MakeArgs(itemType));
  return TConvertSessionObjectFactory::NewWizardDlg(itemType, dlgType);
}

void RegisterPersistClasses() {
  // The registered name equals QualifiedClassName("DBToDBSessionObjectFactory"), so the factory
  // can be created by name like the classes it makes. The unique_ptr releases ownership to the
  // TObject pointer, and Create has already initialized it.
  TRttiUtil::RegisterClassType("UDBToDBSessionObjectFactory.TDBToDBSessionObjectFactory", [] {
    return std::unique_ptr<TObject>(TDBToDBSessionObjectFactory::Create().release());
  });
}

}  // namespace pelmora
