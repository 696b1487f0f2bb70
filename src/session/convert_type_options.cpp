/*
 * Holds a session's transfer type and saves it to a session file and loads it back. A type name
 * such as "TableToTable" is split at "To" into the source and destination item types.
 * CreateFromFile first finds which known section header the file contains and then loads that
 * section. Clone and LoadFromFile fill an empty SourceType or DestType from ConvertType, so older
 * files that store only ConvertType still give both sides. The Set-based predicates sort a loaded
 * or cloned type into one of three cases.
 */
#include "session/convert_type_options.h"

#include <fstream>
#include <sstream>

#include "platform/ini_file.h"
#include "platform/strings.h"

namespace pelmora {

// The split is at the first "To". For example, "QueryToTable" finds pos 5 and gives "Query" and
// "Table". A name without "To" becomes the whole source, and the destination is cleared.
void SplitConvertType(const std::string& convertType, std::string& sourceType, std::string& destType) {
  size_t pos = convertType.find("To");
  if (pos == std::string::npos) {
    sourceType = convertType;
    destType.clear();
    return;
  }
  sourceType = convertType.substr(0, pos);
  destType = convertType.substr(pos + 2);
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromConvertType(const std::string& convertType) {
  // Unlike Clone and LoadFromFile, this factory stores exactly what the split gives, so a name
  // without "To" leaves DestType empty here.
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = convertType;
  SplitConvertType(convertType, options->SourceType, options->DestType);
  return options;
}

// Reads the whole file as bytes, lower-cases it and looks for "[load]", "[unload]" and so on. The
// result follows kSections order, not file order: a file holding both "[Export]" and "[Load]"
// yields "Load". A file that cannot be opened, or that has none of the headers, yields "".
std::string TConvertTypeOptions::DetectSectionName(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  std::string lower = LowerCase(text.str());
  static const char* const kSections[] = {"Load", "Unload", "Import", "Export", "Convert"};
  for (const char* section : kSections) {
    if (lower.find("[" + LowerCase(section) + "]") != std::string::npos) return section;
  }
  return {};
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromFile(const std::string& fileName) {
  std::string section = DetectSectionName(fileName);
  // Without a known section there is nothing to load, so no options object is made.
  if (section.empty()) return nullptr;
  auto options = std::make_unique<TConvertTypeOptions>();
  options->LoadFromFile(fileName, section);
  // This check runs after LoadFromFile's fallback from ConvertType. Only a file whose type cannot
  // supply both sides is rejected.
  if (options->SourceType.empty() || options->DestType.empty()) return nullptr;
  return options;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
  auto copy = std::make_unique<TConvertTypeOptions>();
  copy->ConvertType = ConvertType;
  copy->SourceType = SourceType;
  copy->DestType = DestType;
  copy->SourceStoreType = SourceStoreType;
  // The same fill-in as in LoadFromFile, so a copy of an object built from a name-only type still
  // names both sides.
  if (copy->SourceType.empty() || copy->DestType.empty()) {
    std::string source, dest;
    SplitConvertType(ConvertType, source, dest);
    if (copy->SourceType.empty()) copy->SourceType = source;
    if (copy->DestType.empty()) copy->DestType = dest;
  }
  return copy;
}

// Only a "Set" substring counts. "Table" to "Table" is 1-to-1, "TableSet" to "Table" is N-to-1 and
// "TableSet" to "TableSet" is N-to-N. "Table" to "TableSet" satisfies none of the three.
bool TConvertTypeOptions::Is1To1() const {
  return SourceType.find("Set") == std::string::npos && DestType.find("Set") == std::string::npos;
}
bool TConvertTypeOptions::IsNTo1() const {
  return SourceType.find("Set") != std::string::npos && DestType.find("Set") == std::string::npos;
}
bool TConvertTypeOptions::IsNToN() const {
  return SourceType.find("Set") != std::string::npos && DestType.find("Set") != std::string::npos;
}

std::string TConvertTypeOptions::GetText() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // All four keys are written on every save, including empty ones, so a later load reads back
  // exactly these values.
  ini.WriteString(section, "ConvertType", ConvertType);
  ini.WriteString(section, "SourceType", SourceType);
  ini.WriteString(section, "DestType", DestType);
  ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // A missing key reads as "", which the fallback below may then fill.
  ConvertType = ini.ReadString(section, "ConvertType", "");
  SourceType = ini.ReadString(section, "SourceType", "");
  DestType = ini.ReadString(section, "DestType", "");
  SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
  // Files that carry only the transfer type still name both item types.
  if (!ConvertType.empty() && (SourceType.empty() || DestType.empty())) {
    std::string source, dest;
    SplitConvertType(ConvertType, source, dest);
    if (SourceType.empty()) SourceType = source;
    if (DestType.empty()) DestType = dest;
  }
}

bool TConvertTypeOptions::IsEqual(const TDataConvertModel& other) const {
  // An object of another model class fails the cast, so it is never equal.
  auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

}  // namespace pelmora
