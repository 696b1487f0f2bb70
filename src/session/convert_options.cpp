/*
 * Reads and writes the rows-selection and miscellaneous options as named keys of one ini section.
 * Each model saves and loads the same keys it compares in IsEqual. The descriptions list those
 * same fields for the log.
 */
#include "session/convert_options.h"

#include "platform/ini_file.h"
#include "platform/strings.h"

namespace pelmora {

// "Part", "PART" and "part" all select a row window. Any other text, including an empty one,
// leaves every row selected.
bool TConvertRowsSelectOptions::IsPart() const { return LowerCase(LoadRowsType) == "part"; }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "LoadRowsType", LoadRowsType);
  ini.WriteInteger(section, "LoadRows", LoadRows);
  ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // A section without these keys loads as "", 0 and 0, which means all rows are copied.
  LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
  LoadRows = ini.ReadInteger(section, "LoadRows", 0);
  SkipRows = ini.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::IsEqual(const TDataConvertModel& other) const {
  // The cast is null when the other model is of a different class, so models of different kinds
  // never compare equal.
  auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

std::string TConvertRowsSelectOptions::GetDescription() {
  return "LoadRowsType: " + LoadRowsType + ", LoadRows: " + std::to_string(LoadRows) +
         ", SkipRows: " + std::to_string(SkipRows);
}

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // A missing key gives 50 here, while a freshly constructed object starts at 0. A loaded session
  // and a new one can therefore differ until this key is saved.
  ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", 50);
  LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

std::string TConvertMiscOptions::GetDescription() {
  return "ErrorsToAllow: " + std::to_string(ErrorsToAllow) + ", LogFile: " + LogFile;
}

}  // namespace pelmora
