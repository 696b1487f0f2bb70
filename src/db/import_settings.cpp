#include "db/import_settings.h"

#include <filesystem>
#include <mutex>

#include "log/log.h"
#include "platform/ini_file.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

std::mutex settingsMutex;
bool loaded = false;
std::string defaultFieldType;
bool identityColumns = true;

void LoadLocked() {
  defaultFieldType.clear();
  identityColumns = true;
  std::string file = TDBImportSettings::ConfigFileName();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    TIniFile ini(file);
    defaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    const std::string identity = LowerCase(Trim(ini.ReadString("DBImport", "IdentityColumns", "")));
    identityColumns = !(identity == "0" || identity == "false" || identity == "no" || identity == "off");
  }
  loaded = true;
}

}  // namespace

std::string TDBImportSettings::ConfigFileName() { return AppDataDir("Pelmora") + "config.ini"; }

void TDBImportSettings::Load() {
  std::lock_guard lock(settingsMutex);
  LoadLocked();
}

std::string TDBImportSettings::DefaultFieldType() {
  std::lock_guard lock(settingsMutex);
  if (!loaded) LoadLocked();
  return defaultFieldType;
}

bool TDBImportSettings::IdentityColumns() {
  std::lock_guard lock(settingsMutex);
  if (!loaded) LoadLocked();
  return identityColumns;
}

}  // namespace pelmora
