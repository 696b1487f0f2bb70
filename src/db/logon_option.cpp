/*
 * Moves the settings of one database logon, for SQLite or PostgreSQL, between a live connection,
 * the per-user registry store of remembered servers, a session-file section and command-line text.
 * TLogonOption owns the password and the store entry points, which call the virtual Read/Write
 * steps; each subclass runs its parent's step first and then adds its own values. Passwords stay
 * plain in memory and are scrambled on write, with PasswordEncrypted always written as true, so a
 * read unscrambles only entries that were written scrambled.
 */
#include "db/logon_option.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "db/import_settings.h"
#include "db/password_scrambler.h"
#include "db/ssh_connection.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "platform/uni_connection.h"
#include "platform/strings.h"
#include "platform/uni_query.h"

namespace pelmora {

namespace {

// Root of every remembered-server list key; GetRecentListKey appends the database type and "List".
constexpr char kRegistryRoot[] = "Software\\Korvalen\\";

// Accepts a trimmed decimal int with an optional sign, and only when the whole text is consumed: "
// +42 " gives true with 42, while "42x", "+" and out-of-range text give false.
bool ParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && ptr == t.data() + t.size();
}

// Registry values of another type than expected, or missing, read as the default instead of
// failing the whole load: a remembered server is a convenience, not a contract.
bool RegBool(const TRegistry& reg, const std::string& name, bool def) {
  if (!reg.ValueExists(name)) return def;
  try {
    return reg.ReadBool(name);
  } catch (const std::exception&) {
    return def;
  }
}

int RegInt(const TRegistry& reg, const std::string& name, int def) {
  if (!reg.ValueExists(name)) return def;
  try {
    return reg.ReadInteger(name);
  } catch (const std::exception&) {
    return def;
  }
}

// Stores an empty value when the password is not to be kept or is empty, so an empty password is
// never scrambled.
std::string ScrambledOrEmpty(bool store, const std::string& plain) {
  return store && !plain.empty() ? ScramblePassword(plain) : std::string();
}

// Text from an entry not marked encrypted passes through unchanged, and an empty value is never
// unscrambled.
std::string UnscrambledIf(bool encrypted, const std::string& stored) {
  return encrypted && !stored.empty() ? UnscramblePassword(stored) : stored;
}

// Each item starts with its own space, so items can be concatenated directly; e.g. value a"b gives
// name="a\"b".
std::string CmdParam(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + ShellDoubleQuoteEscape(value) + "\"";
}

// The first non-empty value of the names, tried in order.
std::string FirstValue(const TCmdLineParams& params, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string v = CmdLineValue(params, name);
    if (!v.empty()) return v;
  }
  return {};
}

// One row ties an optional PostgreSQL text field to its stored key and command-line name, so the
// read, write and apply loops treat all five extras alike through the member pointer.
struct TPostgresExtra {
  const char* Key;      // session-file key and registry value
  const char* CmdName;  // command-line parameter
  std::string TPostgresDBLogonOption::*Field;
};

// Written only when set, so the files of logons without them stay as they were.
constexpr TPostgresExtra kPostgresExtras[] = {
    {"ConnectionString", "postgres_uri", &TPostgresDBLogonOption::ConnectionString},
    {"SSLMode", "postgres_sslmode", &TPostgresDBLogonOption::SSLMode},
    {"SSLRootCert", "postgres_sslrootcert", &TPostgresDBLogonOption::SSLRootCert},
    {"SSLCert", "postgres_sslcert", &TPostgresDBLogonOption::SSLCert},
    {"SSLKey", "postgres_sslkey", &TPostgresDBLogonOption::SSLKey},
};

}  // namespace

// Linear scan that returns at the first match, so a repeated name keeps its first value; a
// parameter without '=' matches by its whole trimmed text and yields "", the same as no match.
std::string CmdLineValue(const TCmdLineParams& params, const std::string& name) {
  for (const std::string& p : params) {
    size_t eq = p.find('=');
    std::string key = Trim(eq == std::string::npos ? p : p.substr(0, eq));
    if (SameText(key, name)) return eq == std::string::npos ? std::string() : Trim(p.substr(eq + 1));
  }
  return {};
}

// Words are checked before numbers: " TRUE " gives true, "-1" true, "0" false, and "yes" falls
// back to def.
bool TextToBool(const std::string& text, bool def) {
  std::string t = Trim(text);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  int n = 0;
  if (ParseInt(t, n)) return n != 0;
  return def;
}

// Each present part adds its separator, then one trailing ':' is dropped: ("bob", "db1", 5432, "")
// builds "bob@db1:5432:" and returns "bob@db1:5432".
std::string FormatConnectionTitle(const std::string& userName, const std::string& server, int port,
                                  const std::string& database) {
  std::string title;
  if (!userName.empty()) title += userName + "@";
  if (!server.empty()) title += server + ":";
  if (port > 0) title += std::to_string(port) + ":";
  title += database;
  if (!title.empty() && title.back() == ':') title.pop_back();
  return title;
}

std::string EncodeKeyName(const std::string& title) { return ReplaceAll(title, "\\", "//"); }

// Both "//" and "_$slash$_" decode to a backslash, so either spelling in a key name reads back as
// the same title.
std::string DecodeKeyName(const std::string& keyName) {
  return ReplaceAll(ReplaceAll(keyName, "//", "\\"), "_$slash$_", "\\");
}

std::string ShellDoubleQuoteEscape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out;
}

std::string ConnectionTitleOf(const TUniConnection& connection) {
  return FormatConnectionTitle(connection.Username(), connection.Server(), connection.Port(),
                               connection.Database());
}

// ---- TLogonOption ----------------------------------------------------------------------------

std::string TLogonOption::GetServerKey(const std::string& serverTitle) const {
  // Each remembered server is a subkey of the list key, named by its encoded title.
  return GetRecentListKey() + "\\" + EncodeKeyName(serverTitle);
}

// If the list key cannot be opened the list stays empty; only subkey names are listed, and one
// called LastTime is skipped.
void TLogonOption::LoadRecentServers(std::vector<std::string>& list) const {
  list.clear();
  TRegistry reg;
  if (!reg.OpenKey(GetRecentListKey(), true)) return;
  for (const std::string& name : reg.GetKeyNames())
    if (name != "LastTime") list.push_back(DecodeKeyName(name));
}

// The role is spliced into the value name, e.g. role "Source" reads "LastSourceServer"; a key that
// cannot be opened gives "".
std::string TLogonOption::ReadLastServer(const std::string& role) const {
  TRegistry reg;
  if (!reg.OpenKey(GetRecentListKey(), true)) return {};
  return reg.ReadString("Last" + role + "Server");
}

// A key that cannot be opened skips the write without error.
void TLogonOption::WriteLastServer(const std::string& title, const std::string& role) const {
  TRegistry reg;
  if (reg.OpenKey(GetRecentListKey(), true)) reg.WriteString("Last" + role + "Server", title);
}

// If the key cannot be opened, every field keeps its current value.
void TLogonOption::LoadFromRegistry(const std::string& serverTitle) {
  TRegistry reg;
  if (reg.OpenKey(GetServerKey(serverTitle), true)) ReadRegistryValues(reg);
}

// CheckRegistryValues runs before the key is opened, so an invalid value throws with nothing
// written; a key that cannot be opened throws as well.
void TLogonOption::SaveToRegistry(const std::string& serverTitle) {
  CheckRegistryValues();
  TRegistry reg;
  if (!reg.OpenKey(GetServerKey(serverTitle), true))
    throw EPelmoraError("Can not open registry key " + GetServerKey(serverTitle));
  WriteRegistryValues(reg);
}

// The name is made absolute against the current directory when possible; if that fails, it is used
// as given.
void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(fileName, ec);
  TMyIniFile ini(ec ? fileName : full.string());
  ReadIniValues(ini, section);
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  WriteIniValues(ini, section);
}

// SavePassword and the stored password are read independently, so whatever password is stored is
// loaded even when the flag is off.
void TLogonOption::ReadRegistryValues(TRegistry& reg) {
  SavePassword = RegBool(reg, "Save Password", false);
  PasswordEncrypted = RegBool(reg, "PasswordEncrypted", false);
  Password = UnscrambledIf(PasswordEncrypted, reg.ReadString("Password"));
}

// PasswordEncrypted is written as true whatever its in-memory value, because the password always
// leaves scrambled or empty.
void TLogonOption::WriteRegistryValues(TRegistry& reg) {
  reg.WriteBool("Save Password", SavePassword);
  reg.WriteBool("PasswordEncrypted", true);
  reg.WriteString("Password", ScrambledOrEmpty(SavePassword, Password));
}

// The session-file key is SavePassword, without the space of the registry value name; each read
// must keep the spelling of its matching write.
void TLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
  Password = UnscrambledIf(PasswordEncrypted, ini.ReadString(section, "Password", ""));
}

void TLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
  ini.WriteBool(section, "SavePassword", SavePassword);
  ini.WriteBool(section, "PasswordEncrypted", true);
  // A session file carries the password whatever SavePassword says: a command-line run of the
  // session has no one to ask for it.
  ini.WriteString(section, "Password", ScrambledOrEmpty(true, Password));
}

// ---- TDBLogonOption --------------------------------------------------------------------------

TDBLogonOption::TDBLogonOption() : SSHOption(std::make_unique<TSSHConnectionOption>()) {}
TDBLogonOption::~TDBLogonOption() = default;

// The two server types get shorter names, e.g. PostgreSQL gives "PostgresList" under the root;
// other types such as Sqlite are used as they are.
std::string TDBLogonOption::GetRecentListKey() const {
  std::string type = GetDBType();
  if (type == "PostgreSQL") type = "Postgres";
  else if (type == "SQL Server") type = "SqlServer";
  return kRegistryRoot + type + "List";
}

// UseSSH shows as -1 or 0; UseUnicode is appended as its raw text.
std::string TDBLogonOption::GetDescription() const {
  return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") +
         ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadRegistryValues(TRegistry& reg) {
  TLogonOption::ReadRegistryValues(reg);
  // A missing UseUnicode value yields "0", not "False"; both store as false when written back
  // through TextToBool.
  UseUnicode = reg.ValueExists("UseUnicode") ? (RegBool(reg, "UseUnicode", false) ? "True" : "False")
                                             : "0";
  UseSSH = RegBool(reg, "UseSSH", false);
  // SSH values are read only when the tunnel is on, so with it off SSHOption keeps whatever it
  // held before.
  if (UseSSH) {
    TSSHConnectionOption& s = *SSHOption;
    s.SSHHost = reg.ReadString("SSHHost");
    // The SSH port defaults to 22 when missing or not an integer.
    s.SSHPort = RegInt(reg, "SSHPort", 22);
    s.SSHUserName = reg.ReadString("SSHUserName");
    s.SSHSavePassword = RegBool(reg, "SSHSavePassword", false);
    s.SSHPasswordEncrypted = RegBool(reg, "SSHPasswordEncrypted", false);
    s.SSHPassword = UnscrambledIf(s.SSHPasswordEncrypted, reg.ReadString("SSHPassword"));
  }
}

void TDBLogonOption::WriteRegistryValues(TRegistry& reg) {
  TLogonOption::WriteRegistryValues(reg);
  // UseUnicode text is stored as a boolean, so "-1", "true" and "1" all store true and unreadable
  // text stores false.
  reg.WriteBool("UseUnicode", TextToBool(UseUnicode, false));
  reg.WriteBool("UseSSH", UseSSH);
  // With SSH off nothing SSH-related is written, so SSH values stored earlier stay in the key.
  if (UseSSH) {
    const TSSHConnectionOption& s = *SSHOption;
    reg.WriteString("SSHHost", s.SSHHost);
    reg.WriteInteger("SSHPort", s.SSHPort);
    reg.WriteString("SSHUserName", s.SSHUserName);
    reg.WriteBool("SSHSavePassword", s.SSHSavePassword);
    reg.WriteBool("SSHPasswordEncrypted", true);
    reg.WriteString("SSHPassword", ScrambledOrEmpty(s.SSHSavePassword, s.SSHPassword));
  }
}

void TDBLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
  TLogonOption::ReadIniValues(ini, section);
  // Always yields "True" or "False", unlike the registry read, which can give "0".
  UseUnicode = ini.ReadBool(section, "UseUnicode", false) ? "True" : "False";
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  if (UseSSH) {
    TSSHConnectionOption& s = *SSHOption;
    s.SSHHost = ini.ReadString(section, "SSHHost", "");
    s.SSHPort = ini.ReadInteger(section, "SSHPort", 22);
    s.SSHUserName = ini.ReadString(section, "SSHUserName", "");
    s.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    s.SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    s.SSHPassword = UnscrambledIf(s.SSHPasswordEncrypted, ini.ReadString(section, "SSHPassword", ""));
  }
}

void TDBLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
  TLogonOption::WriteIniValues(ini, section);
  ini.WriteBool(section, "UseUnicode", TextToBool(UseUnicode, false));
  ini.WriteBool(section, "UseSSH", UseSSH);
  // DBType goes only into the session file; a registry entry's type follows from its list key.
  ini.WriteString(section, "DBType", GetDBType());
  if (UseSSH) {
    const TSSHConnectionOption& s = *SSHOption;
    ini.WriteString(section, "SSHHost", s.SSHHost);
    ini.WriteInteger(section, "SSHPort", s.SSHPort);
    ini.WriteString(section, "SSHUserName", s.SSHUserName);
    ini.WriteBool(section, "SSHSavePassword", s.SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    // The SSH password goes into the session file even when SSHSavePassword is off, for the same
    // reason as the main password.
    ini.WriteString(section, "SSHPassword", ScrambledOrEmpty(true, s.SSHPassword));
  }
}

// UseSSH follows whether the tunnel is active now, while host, port, user and password are copied
// even from an inactive tunnel; SSHSavePassword is left as it is.
void TDBLogonOption::ReadFrom(const TUniConnection& connection, const TSSHConnection& ssh) {
  UseSSH = ssh.IsActive();
  SSHOption->SSHHost = ssh.SSHHost;
  SSHOption->SSHPort = ssh.SSHPort;
  SSHOption->SSHUserName = ssh.SSHUserName;
  SSHOption->SSHPassword = ssh.SSHPassword;
  ReadFromConnection(connection);
}

// The SSH fields are copied whether UseSSH is set or not; UseSSH itself is not applied here.
void TDBLogonOption::ApplyTo(TUniConnection& connection, TSSHConnection& ssh) const {
  ssh.SSHHost = SSHOption->SSHHost;
  ssh.SSHPort = SSHOption->SSHPort;
  ssh.SSHUserName = SSHOption->SSHUserName;
  ssh.SSHPassword = SSHOption->SSHPassword;
  ApplyToConnection(connection);
}

// Default no-ops for database types with nothing to set before or check after connecting.
void TDBLogonOption::PrepareConnection(TUniConnection&) const {}

void TDBLogonOption::AfterConnect(TUniConnection&) const {}

std::string TDBLogonOption::GetConnectionTitle(const TUniConnection& connection) const {
  return ConnectionTitleOf(connection);
}

// ---- TSqliteDBLogonOption --------------------------------------------------------------------

bool TSqliteDBLogonOption::Validate() {
  // The first failing check sets ErrorMessage and returns false.
  if (Database.empty()) {
    ErrorMessage = "Please choose Sqlite file.";
    return false;
  }
  std::error_code ec;
  // An error while checking counts as a missing file.
  if (!std::filesystem::exists(Database, ec)) {
    ErrorMessage = "File " + Database + " not exists.";
    return false;
  }
  return true;
}

void TSqliteDBLogonOption::LoadFromCmdLine(const TCmdLineParams& params) {
  Database = FirstValue(params, {"sqlite_database", "database"});
  // The generic "password" is meant for the server: this build opens no encrypted SQLite file, so
  // taking it here would refuse every run that gives it. Only "sqlite_password" reaches SQLite (and
  // is refused with the reason).
  Password = CmdLineValue(params, "sqlite_password");
  // Any given text is lower-cased, e.g. TRUE gives true; an absent or empty value becomes "False".
  UseUnicode = LowerCase(CmdLineValue(params, "sqlite_unicode"));
  if (UseUnicode.empty()) UseUnicode = "False";
}

// Every parameter is written even when empty, e.g. sqlite_password="" for no password, which
// LoadFromCmdLine reads back as empty.
std::string TSqliteDBLogonOption::GetCmdLineText() const {
  return CmdParam("sqlite_database", Database) + CmdParam("sqlite_password", Password) +
         CmdParam("sqlite_unicode", UseUnicode);
}

// UseUnicode is copied as the connection option's raw text.
void TSqliteDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Database = connection.Database();
  Password = connection.Password();
  UseUnicode = connection.SpecificOptions().Values("UseUnicode");
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) const {
  connection.SetDatabase(Database);
  connection.SetPassword(Password);
  connection.SpecificOptions().SetValue("UseUnicode", UseUnicode);
}

// Set on every connect and kept in no store.
void TSqliteDBLogonOption::PrepareConnection(TUniConnection& connection) const {
  connection.SpecificOptions().SetValue("Direct", "True");
  connection.SpecificOptions().SetValue("NativeDate", "False");
}

void TSqliteDBLogonOption::ReadRegistryValues(TRegistry& reg) {
  TDBLogonOption::ReadRegistryValues(reg);
  Database = reg.ReadString("Database");
}

void TSqliteDBLogonOption::WriteRegistryValues(TRegistry& reg) {
  TDBLogonOption::WriteRegistryValues(reg);
  reg.WriteString("Database", Database);
}

void TSqliteDBLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIniValues(ini, section);
  Database = ini.ReadString(section, "Database", "");
}

void TSqliteDBLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIniValues(ini, section);
  ini.WriteString(section, "Database", Database);
}

// ---- TPostgresDBLogonOption ------------------------------------------------------------------

bool TPostgresDBLogonOption::Validate() {
  // A connection string (or libpq's environment) may hold what the fields leave empty.
  if (!Trim(ConnectionString).empty()) return true;
  // Checked in this order, so with several empty fields the message names the first of Username,
  // Password, Server and Port; Database may stay empty.
  const std::pair<const std::string*, const char*> checks[] = {
      {&Username, "Please enter Username."},
      {&Password, "Please enter Password."},
      {&Server, "Please enter Server (hostname or ip)."},
      {&Port, "Please enter Port."},
  };
  for (const auto& [field, message] : checks) {
    if (field->empty()) {
      ErrorMessage = message;
      return false;
    }
  }
  return true;
}

void TPostgresDBLogonOption::LoadFromCmdLine(const TCmdLineParams& params) {
  // Each value takes the postgres_ name first and the generic one as fallback: postgres_server=a
  // server=b gives a. The extras have no generic form.
  Database = FirstValue(params, {"postgres_database", "database"});
  Password = FirstValue(params, {"postgres_password", "password"});
  UseUnicode = LowerCase(FirstValue(params, {"postgres_unicode", "unicode"}));
  Username = FirstValue(params, {"postgres_username", "username"});
  Server = FirstValue(params, {"postgres_server", "server"});
  Port = FirstValue(params, {"postgres_port", "port"});
  for (const TPostgresExtra& extra : kPostgresExtras) this->*extra.Field = CmdLineValue(params, extra.CmdName);
  // Runs last, so a password given as a parameter wins over one inside the connection string.
  TakePasswordFromConnectionString();
}

// ConnectionString is replaced only when parsing succeeds; on an exception both it and Password
// stay unchanged. The password handed out is used only when Password is empty, e.g. with Password
// "a" it is discarded and "a" kept.
void TPostgresDBLogonOption::TakePasswordFromConnectionString() {
  std::string password;
  try {
    ConnectionString = PgConnectionStringWithoutPassword(ConnectionString, password);
  } catch (const std::exception&) {
    return;  // kept as given: connecting reports what is wrong with it
  }
  if (Password.empty()) Password = password;
}



std::string TPostgresDBLogonOption::GetCmdLineText() const {
  // The six core parameters are always written, even when empty.
  std::string text = CmdParam("postgres_username", Username) + CmdParam("postgres_password", Password) +
                     CmdParam("postgres_server", Server) + CmdParam("postgres_database", Database) +
                     CmdParam("postgres_port", Port) + CmdParam("postgres_unicode", UseUnicode);
  // An extra is written only when set, so a logon without TLS or connection-string settings
  // produces no such parameters.
  for (const TPostgresExtra& extra : kPostgresExtras)
    if (!(this->*extra.Field).empty()) text += CmdParam(extra.CmdName, this->*extra.Field);
  return text;
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
  Username = connection.Username();
  Password = connection.Password();
  Server = connection.Server();
  Database = connection.Database();
  // Port becomes decimal text, so a connection with port 0 gives "0"; the extras are read from the
  // connection options under their stored keys.
  Port = std::to_string(connection.Port());
  UseUnicode = connection.SpecificOptions().Values("UseUnicode");
  for (const TPostgresExtra& extra : kPostgresExtras)
    this->*extra.Field = connection.SpecificOptions().Values(extra.Key);
}

void TPostgresDBLogonOption::PrepareConnection(TUniConnection& connection) const {
  // No run may wait for ever on a server that stopped answering (config.ini, [PostgreSQL]).
  connection.SpecificOptions().SetValue("ServerTimeout", std::to_string(TDBImportSettings::ServerTimeoutSeconds()));
  connection.SpecificOptions().SetValue("StatementTimeout",
                                        std::to_string(TDBImportSettings::StatementTimeoutSeconds()));
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) const {
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetServer(Server);
  connection.SetDatabase(Database);
  // No port leaves it to the connection string or libpq (PGPORT, 5432); a text that is no number
  // still means 5432.
  int port = 0;
  // Blank Port gives 0, numeric text its value, anything else 5432: "" gives 0, " 6543 " gives
  // 6543, "abc" gives 5432.
  connection.SetPort(Trim(Port).empty() ? 0 : ParseInt(Port, port) ? port : 5432);
  connection.SpecificOptions().SetValue("UseUnicode", UseUnicode);
  for (const TPostgresExtra& extra : kPostgresExtras)
    connection.SpecificOptions().SetValue(extra.Key, this->*extra.Field);
  connection.SpecificOptions().Remove("TLSHostName");  // set again when a tunnel is opened
}

std::string TPostgresDBLogonOption::GetConnectionTitle(const TUniConnection& connection) const {
  auto either = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
  // For each part the configured value wins and the active one fills in when it is empty, e.g. an
  // empty Server with ActiveServer db1 shows db1; port 0 falls back to ActivePort.
  return FormatConnectionTitle(either(connection.Username(), connection.ActiveUsername()),
                               either(connection.Server(), connection.ActiveServer()),
                               connection.Port() > 0 ? connection.Port() : connection.ActivePort(),
                               either(connection.Database(), connection.ActiveDatabase()));
}

namespace {

// First column of the first row, "" on any error or without rows.
std::string ScalarOrEmpty(TUniConnection& connection, const std::string& sql) {
  // The query lives only in this scope; any exception, including one from Open, turns into "".
  try {
    TUniQuery query(&connection);
    query.SetSQL(sql);
    query.Open();
    return query.Eof() || query.FieldCount() == 0 ? std::string() : query.Fields(0).AsString();
  } catch (const std::exception&) {
    return {};
  }
}

// The language of the user's locale as the environment names it ("de_DE", "C").
std::string SystemLanguageName() {
  // LC_ALL is tried first; the first non-empty variable wins, cut before its codeset or modifier:
  // de_DE.UTF-8@euro gives de_DE.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      std::string name = value;
      return name.substr(0, name.find_first_of(".@"));
    }
  }
  return "C";
}

}  // namespace

void TPostgresDBLogonOption::AfterConnect(TUniConnection& connection) const {
  try {
    if (!connection.Connected()) return;
    TLogger* log = TLog::GetLogger();
    // The database name is quoted as a literal: a name with a single quote must not break it.
    // The database connected to, whether named by the settings, a connection string or libpq.
    const std::string serverEncoding = ScalarOrEmpty(
        connection, "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()");
    log->Debug("server encoding " + serverEncoding + ".");
    const std::string clientEncoding = ScalarOrEmpty(connection, "SHOW CLIENT_ENCODING");
    log->Debug("client encoding " + clientEncoding + ".");
    log->Debug("system language " + SystemLanguageName() + ".");
    log->Debug("use unicode " + UseUnicode + ".");
    // The encoding is switched only when the database is UTF8 and the session uses another; an
    // empty serverEncoding from a failed query skips it, and a failed switch is only logged.
    if (serverEncoding == "UTF8" && clientEncoding != serverEncoding) {
      const std::string change =
          "set client_encoding from " + clientEncoding + " to " + serverEncoding;
      try {
        connection.ExecSQL("set client_encoding to " + serverEncoding);
        log->Debug(change + ", ok.");
      } catch (const std::exception&) {
        log->Debug(change + ", failed.");
      }
    }
  } catch (const std::exception&) {
    // Only a diagnostic: the logon has already succeeded.
  }
}

void TPostgresDBLogonOption::CheckRegistryValues() const {
  int port = 0;
  // Port may be blank only with a connection string; otherwise it must parse, so "" without a
  // connection string throws, as does "54x".
  const bool portLeftToConnectionString = Trim(Port).empty() && !Trim(ConnectionString).empty();
  if (!portLeftToConnectionString && !ParseInt(Port, port))
    throw EPelmoraError("'" + Port + "' is not a valid integer value");
}

void TPostgresDBLogonOption::ReadRegistryValues(TRegistry& reg) {
  TDBLogonOption::ReadRegistryValues(reg);
  Server = reg.ReadString("Server");
  // A missing or non-integer Port reads as 5432, always kept as decimal text.
  Port = std::to_string(RegInt(reg, "Port", 5432));
  Username = reg.ReadString("Username");
  Database = reg.ReadString("Database");
  for (const TPostgresExtra& extra : kPostgresExtras) this->*extra.Field = reg.ReadString(extra.Key);
  // A blank Port is stored as 0 by WriteRegistryValues, so this turns it back to blank; it must
  // follow the extras loop so ConnectionString is already read.
  if (Port == "0" && !ConnectionString.empty()) Port.clear();  // stored without a port of its own
}

void TPostgresDBLogonOption::WriteRegistryValues(TRegistry& reg) {
  TDBLogonOption::WriteRegistryValues(reg);
  int port = 0;
  ParseInt(Port, port);  // checked by CheckRegistryValues before anything was written
  reg.WriteString("Server", Server);
  reg.WriteInteger("Port", port);
  reg.WriteString("Username", Username);
  reg.WriteString("Database", Database);
  // An empty extra deletes its stored value, so a cleared setting does not come back on the next
  // read.
  for (const TPostgresExtra& extra : kPostgresExtras) {
    if (!(this->*extra.Field).empty()) reg.WriteString(extra.Key, this->*extra.Field);
    else if (reg.ValueExists(extra.Key)) reg.DeleteValue(extra.Key);
  }
}

void TPostgresDBLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
  TDBLogonOption::ReadIniValues(ini, section);
  // Extras are read first, trimmed, because the Port default below depends on ConnectionString.
  for (const TPostgresExtra& extra : kPostgresExtras) this->*extra.Field = Trim(ini.ReadString(section, extra.Key, ""));
  Server = ini.ReadString(section, "Server", "");
  // With a connection string, a missing port is its (or libpq's) to give.
  Port = ini.ReadString(section, "Port", ConnectionString.empty() ? "5432" : "");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  // A password inside the file's connection string fills Password only when the file's own
  // Password key gave none.
  TakePasswordFromConnectionString();
}

void TPostgresDBLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
  TDBLogonOption::WriteIniValues(ini, section);
  ini.WriteString(section, "Server", Server);
  // Port is written as its text, blank included, unlike the registry, which stores an integer.
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  // Empty extras delete their key, as in the registry, so a cleared value does not read back.
  for (const TPostgresExtra& extra : kPostgresExtras) {
    if (!(this->*extra.Field).empty()) ini.WriteString(section, extra.Key, this->*extra.Field);
    else if (ini.ValueExists(section, extra.Key)) ini.DeleteKey(section, extra.Key);
  }
}

}  // namespace pelmora
