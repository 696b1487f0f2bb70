#pragma once
// Program-wide import settings from "config.ini" in the per-user application-data folder.
#include <string>

namespace pelmora {

class TDBImportSettings {
public:
  TDBImportSettings() = delete;

  // Section "DBImport", key "DefaultFieldType": the column type the table creator uses for a
  // column without a mapped type; empty unless configured. Read once, on first use (or by Load).
  static std::string DefaultFieldType();
  // Section "DBImport", key "IdentityColumns" (on unless set to 0/False): a created PostgreSQL
  // table makes an auto-increment key an identity column, and the create-table dialog offers it.
  static bool IdentityColumns();
  // Section "PostgreSQL", whole seconds: "ServerTimeout" (90 unless configured), after which a
  // server (or SSH server) that acknowledges nothing counts as gone, and "StatementTimeout" (0,
  // none, unless configured), after which the server cancels a statement. See TUniConnection.
  static int ServerTimeoutSeconds();
  static int StatementTimeoutSeconds();
  // Key "CreateForeignKeys": whether a tables-to-tables run creates the foreign keys between the
  // tables it creates; on unless set to 0/False.
  static bool CreateForeignKeys();
  // Key "NotNullColumns": whether a table created from a source table keeps the NOT NULL of its
  // columns that are no key columns (key columns are always NOT NULL); on unless set to 0/False.
  static bool NotNullColumns();
  // Key "CreateViews": whether a tables-to-tables run makes the source's views in the target
  // schema after its tables; on unless set to 0/False.
  static bool CreateViews();
  // Reads the file again (start-up calls it once; tests after changing the file).
  static void Load();
  // AppDataDir("Pelmora") + "config.ini".
  static std::string ConfigFileName();
};

}  // namespace pelmora
