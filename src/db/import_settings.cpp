/*
 * Keeps the program-wide import settings in file-scope variables behind one mutex, filled from the
 * DBImport and PostgreSQL sections of the config file. Each getter goes through Loaded, which
 * under the lock reads the file on the first call and returns a copy; Load rereads it on demand.
 */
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
bool createForeignKeys = true;
bool notNullColumns = true;
bool createViews = true;

// A switch that is on unless set to 0, false, no or off.
bool SwitchOn(TIniFile& ini, const char* key) {
  // An absent key reads as empty, which is not in the off list, so the switch stays on; " Off "
  // counts as off.
  const std::string value = LowerCase(Trim(ini.ReadString("DBImport", key, "")));
  return !(value == "0" || value == "false" || value == "no" || value == "off");
}

// Caller holds settingsMutex. Every value is reset first, so a reload drops keys removed from the
// file instead of keeping their old values.
void LoadLocked() {
  defaultFieldType.clear();
  identityColumns = true;
  serverTimeout = TUniConnection::DefaultServerTimeoutSeconds;
  statementTimeout = 0;
  createForeignKeys = true;
  notNullColumns = true;
  createViews = true;
  std::string file = TDBImportSettings::ConfigFileName();
  std::error_code ec;
  // A failed existence check counts as no file, so the defaults stand.
  if (std::filesystem::exists(file, ec)) {
    TIniFile ini(file);
    defaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    identityColumns = SwitchOn(ini, "IdentityColumns");
    createForeignKeys = SwitchOn(ini, "CreateForeignKeys");
    notNullColumns = SwitchOn(ini, "NotNullColumns");
    createViews = SwitchOn(ini, "CreateViews");
    // A server timeout of 0 or less becomes 1, e.g. -5 gives 1; a negative statement timeout
    // becomes 0.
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

bool TDBImportSettings::CreateForeignKeys() { return Loaded(createForeignKeys); }

bool TDBImportSettings::NotNullColumns() { return Loaded(notNullColumns); }
bool TDBImportSettings::CreateViews() { return Loaded(createViews); }

}  // namespace pelmora
