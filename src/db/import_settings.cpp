#include "db/import_settings.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "log/log.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"

namespace pelmora {

namespace {

std::mutex settingsMutex;
bool loaded = false;
std::string defaultFieldType;
bool identityColumns = true;
int serverTimeout = TUniConnection::DefaultServerTimeoutSeconds;
int statementTimeout = 0;

void LoadLocked() {
  defaultFieldType.clear();
  identityColumns = true;
  serverTimeout = TUniConnection::DefaultServerTimeoutSeconds;
  statementTimeout = 0;
  std::string file = TDBImportSettings::ConfigFileName();
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    TIniFile ini(file);
    defaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    const std::string identity = LowerCase(Trim(ini.ReadString("DBImport", "IdentityColumns", "")));
    identityColumns = !(identity == "0" || identity == "false" || identity == "no" || identity == "off");
    serverTimeout = std::max(1, ini.ReadInteger("PostgreSQL", "ServerTimeout", serverTimeout));
    statementTimeout = std::max(0, ini.ReadInteger("PostgreSQL", "StatementTimeout", 0));
  }
  loaded = true;
}

template <class T>
T Loaded(const T& value) {
  std::lock_guard lock(settingsMutex);
  if (!loaded) LoadLocked();
  return value;
}

}  // namespace

std::string TDBImportSettings::ConfigFileName() { return AppDataDir("Pelmora") + "config.ini"; }

void TDBImportSettings::Load() {
  std::lock_guard lock(settingsMutex);
  LoadLocked();
}

std::string TDBImportSettings::DefaultFieldType() { return Loaded(defaultFieldType); }
int TDBImportSettings::ServerTimeoutSeconds() { return Loaded(serverTimeout); }
int TDBImportSettings::StatementTimeoutSeconds() { return Loaded(statementTimeout); }

bool TDBImportSettings::IdentityColumns() { return Loaded(identityColumns); }

}  // namespace pelmora
