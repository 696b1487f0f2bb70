#pragma once
// Logon options: everything needed to connect to one database, moved between the connection,
// the logon form, the remembered servers of the per-user registry store, one section of a
// session file ("SourceDB"/"TargetDB") and command-line parameters.
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

class TUniConnection;
class TSSHConnection;
class TRegistry;
class TIniFile;

// Command-line parameters as the command-line processor hands them over: one "name=value" text
// per argument; names compare without case, the first occurrence of a name counts.
using TCmdLineParams = std::vector<std::string>;
// The trimmed value of the first parameter called name ("" when there is none).
std::string CmdLineValue(const TCmdLineParams& params, const std::string& name);

// A boolean kept as text ("True", "false", "-1", "0", ...): true/false words without case, or an
// integer (non-zero is true); anything else gives def.
bool TextToBool(const std::string& text, bool def = false);

// "user@server:port:database", each part only when present (port only when > 0), without a
// trailing ":". A SQLite title is therefore the file path.
std::string FormatConnectionTitle(const std::string& userName, const std::string& server, int port,
                                  const std::string& database);
// The title of a connection in the form above.
std::string ConnectionTitleOf(const TUniConnection& connection);

// Registry key names cannot hold a backslash (it separates keys): it is stored as "//".
std::string EncodeKeyName(const std::string& title);
std::string DecodeKeyName(const std::string& keyName);

// Values a string gets for the shell when it is put into a generated script between double
// quotes: backslash, double quote, dollar and backquote are escaped with a backslash.
std::string ShellDoubleQuoteEscape(const std::string& value);

class TSSHConnectionOption {
public:
  std::string SSHHost;
  int SSHPort = 0;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;  // plain while in memory
  bool SSHPasswordEncrypted = false;
};

class TLogonOption : public TObject {
public:
  std::string Password;  // plain while in memory
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorMessage;  // of the last failed Validate

  virtual std::string GetRecentListKey() const = 0;
  virtual bool Validate() = 0;
  // Remembered server under the list key; reading opens (and so creates) the server's key.
  virtual void LoadFromRegistry(const std::string& serverTitle);
  virtual void SaveToRegistry(const std::string& serverTitle);
  // One section of a session file.
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetTitle() const = 0;
  virtual void LoadFromCmdLine(const TCmdLineParams& params) = 0;
  // The logon as command-line parameters, " name=\"value\"" each, values escaped for the shell.
  virtual std::string GetCmdLineText() const = 0;
  virtual std::string GetDescription() const { return {}; }

  // Remembered servers.
  std::string GetServerKey(const std::string& serverTitle) const;
  void LoadRecentServers(std::vector<std::string>& list) const;
  std::string ReadLastServer(const std::string& role) const;
  void WriteLastServer(const std::string& title, const std::string& role) const;

protected:
  // The values of an open server key / a session-file section, in the stored order. Subclasses
  // call the inherited step first and add their own values after it.
  virtual void ReadRegistryValues(TRegistry& reg);
  virtual void WriteRegistryValues(TRegistry& reg);
  virtual void ReadIniValues(const TIniFile& ini, const std::string& section);
  virtual void WriteIniValues(TIniFile& ini, const std::string& section);
  // Checks run before anything is written, so a store that cannot succeed changes nothing.
  virtual void CheckRegistryValues() const {}
};

class TDBLogonOption : public TLogonOption {
public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  // Handed unchanged to the connection option "UseUnicode".
  std::string UseUnicode;
  bool UseSSH = false;
  std::unique_ptr<TSSHConnectionOption> SSHOption;

  std::string GetRecentListKey() const override;
  std::string GetTitle() const override { return GetDBType(); }
  std::string GetDescription() const override;

  virtual void ReadFromConnection(const TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) const = 0;
  virtual std::string GetDBType() const = 0;
  // SSH settings from/to the tunnel, then ReadFromConnection / ApplyToConnection.
  virtual void ReadFrom(const TUniConnection& connection, const TSSHConnection& ssh);
  virtual void ApplyTo(TUniConnection& connection, TSSHConnection& ssh) const;
  virtual void PrepareConnection(TUniConnection& connection) const;
  virtual void AfterConnect(TUniConnection& connection) const;
  virtual std::string GetConnectionTitle(const TUniConnection& connection) const;

protected:
  void ReadRegistryValues(TRegistry& reg) override;
  void WriteRegistryValues(TRegistry& reg) override;
  void ReadIniValues(const TIniFile& ini, const std::string& section) override;
  void WriteIniValues(TIniFile& ini, const std::string& section) override;
};

class TSqliteDBLogonOption : public TDBLogonOption {
public:
  std::string Database;  // path of the SQLite file

  bool Validate() override;
  void LoadFromCmdLine(const TCmdLineParams& params) override;
  std::string GetCmdLineText() const override;
  void ReadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) const override;
  std::string GetDBType() const override { return "Sqlite"; }
  void PrepareConnection(TUniConnection& connection) const override;

protected:
  void ReadRegistryValues(TRegistry& reg) override;
  void WriteRegistryValues(TRegistry& reg) override;
  void ReadIniValues(const TIniFile& ini, const std::string& section) override;
  void WriteIniValues(TIniFile& ini, const std::string& section) override;
};

class TPostgresDBLogonOption : public TDBLogonOption {
public:
  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port;  // the number as text
  // A libpq URI or key=value connection string; the fields above, when not empty, override its
  // parts, and what neither gives comes from libpq's environment (PGHOST, PGDATABASE, ...). A
  // password inside it is moved to Password when it is read (so no file carries it in plain text).
  std::string ConnectionString;
  // TLS: libpq's sslmode (disable, allow, prefer, require, verify-ca, verify-full), root
  // certificate, client certificate and key files; empty leaves each to the connection string or
  // libpq's default.
  std::string SSLMode, SSLRootCert, SSLCert, SSLKey;

  // Moves a password inside ConnectionString to Password (kept when Password is already set). A
  // connection string libpq cannot read is left as it is, for the connect to report.
  void TakePasswordFromConnectionString();

  bool Validate() override;
  void LoadFromCmdLine(const TCmdLineParams& params) override;
  std::string GetCmdLineText() const override;
  void ReadFromConnection(const TUniConnection& connection) override;
  void ApplyToConnection(TUniConnection& connection) const override;
  // The server and statement timeouts of config.ini.
  void PrepareConnection(TUniConnection& connection) const override;
  std::string GetDBType() const override { return "PostgreSQL"; }
  void AfterConnect(TUniConnection& connection) const override;
  // The title uses what the connection actually reached for parts the fields leave open.
  std::string GetConnectionTitle(const TUniConnection& connection) const override;

protected:
  void ReadRegistryValues(TRegistry& reg) override;
  void WriteRegistryValues(TRegistry& reg) override;
  void ReadIniValues(const TIniFile& ini, const std::string& section) override;
  void WriteIniValues(TIniFile& ini, const std::string& section) override;
  void CheckRegistryValues() const override;
};

}  // namespace pelmora
