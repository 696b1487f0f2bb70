#include "db/import_settings.h"

#include <filesystem>
#include <mutex>

#include "log/log.h"
#include "platform/ini_file.h"

namespace pelmora {

namespace {

std::mutex settingsMutex;
bool loaded = false;
std::string defaultFieldType;

void LoadLocked() {
  defaultFieldType.clear();
  std::string file = TDBImportSettings::ConfigFileName();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    TIniFile ini(file);
    defaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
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

}  // namespace pelmora
