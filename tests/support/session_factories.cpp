/*
 * Builds the option objects of a conversion session from its convert type: source sets for the
 * one-item and N-item shapes, the file setting each of the four convert types saves under, the
 * mapping between those types and session file extensions, and the run factory's destination sets
 * and item maps. New and LoadSession both end in NewSession, which wraps the type in a session and
 * applies its file setting. LoadSession then reads the file into that session.
 */
#include "support/session_factories.h"

#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"

namespace pelmora::test {

std::unique_ptr<TSourceSetOptions> TRealSourceSetsFactory::NewSourceSetOptions(const TConvertTypeOptions& type) {
  if (type.Is1To1()) {
    auto set = std::make_unique<T1ItemSourceSetOptions>(type.SourceType);
    // Only a "Query" source type gets query source options; every other one-item source reads a
    // table.
    if (type.SourceType == "Query")
      set->SetSourceOptions(std::make_unique<TQuerySourceOptions>());
    else
      set->SetSourceOptions(std::make_unique<TTableSourceOptions>());
    return set;
  }
  // Every N-item source is a set of tables; only the set-type name differs, "SetTypeNTo1" for
  // N-to-1 and "SetTypeNToN" otherwise.
  auto set = std::make_unique<TNItemSourceSetOptions>("Table", type.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN");
  set->SetSourceOptions(std::make_unique<TTableSourceOptions>());
  set->SetSourceSetChoice(std::make_unique<TSchemaChoiceOptions>());
  return set;
}

std::unique_ptr<TConvertSession> TRealSourceSetsFactory::NewSession(std::unique_ptr<TConvertTypeOptions> type) {
  // Copied first because the next line moves the type into the session.
  std::string kind = type->ConvertType;
  auto session = std::make_unique<TConvertSession>(this, std::move(type));
  // A convert type that none of the checks below matches keeps this setting, with only its section
  // name filled in; each match replaces the whole setting.
  TSessionFileSetting setting;
  setting.SectionName = "Load";
  if (kind == "TableToTable") setting = {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"};
  if (kind == "QueryToTable") setting = {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"};
  if (kind == "TableSetToTable")
    setting = {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"};
  if (kind == "TableSetToTableSet") setting = {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"};
  session->ApplyFileSetting(setting);
  return session;
}

std::string TRealSourceSetsFactory::GetConvertTypeOfExt(const std::string& ext) {
  if (SameText(ext, ".uld")) return "TableToTable";
  if (SameText(ext, ".ulq")) return "QueryToTable";
  if (SameText(ext, ".uls")) return "TableSetToTable";
  if (SameText(ext, ".ula")) return "TableSetToTableSet";
  return {};
}

std::unique_ptr<TConvertSession> TRealSourceSetsFactory::New(const std::string& convertType) {
  return NewSession(TConvertTypeOptions::CreateFromConvertType(convertType));
}

std::unique_ptr<TConvertSession> TRealSourceSetsFactory::LoadSession(const std::string& fileName) {
  auto type = TConvertTypeOptions::CreateFromFile(fileName);
  if (!type) {
    size_t dot = fileName.rfind('.');
    // When the file itself yields no type, the extension decides: rfind keeps the dot, so
    // "orders.uld" gives ".uld" and so "TableToTable".
    type = TConvertTypeOptions::CreateFromConvertType(GetConvertTypeOfExt(fileName.substr(dot)));
  }
  auto session = NewSession(std::move(type));
  // Loading follows NewSession so the file is read into option objects already built for its type.
  session->LoadFromFile(fileName);
  return session;
}

std::unique_ptr<TSessionDestSet> TRunSessionFactory::NewDestSetOptions(const TConvertTypeOptions& type) {
  // Only N-to-N gets a set destination with schema contain options; N-to-1 and 1-to-1 both write
  // one table.
  if (type.IsNToN()) {
    auto set = std::make_unique<TNItemDestSetOptions>("Table");
    set->SetDestOptions(std::make_unique<TTableDestOptions>());
    set->SetContainOptions(std::make_unique<TSchemaContainOptions>());
    return set;
  }
  auto set = std::make_unique<T1ItemDestSetOptions>("Table");
  set->SetDestOptions(std::make_unique<TTableDestOptions>());
  return set;
}

std::unique_ptr<TSessionItemMap> TRunSessionFactory::NewItemMapOptions(const TConvertTypeOptions& type) {
  // N-to-N is tested before N-to-1; any other type falls back to the 1-to-1 map.
  if (type.IsNToN()) return std::make_unique<TNToNItemMapOptions>();
  if (type.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
  return std::make_unique<T1To1ItemMapOptions>();
}

}  // namespace pelmora::test
