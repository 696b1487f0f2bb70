/*
 * Maps free-form database type texts to the program's kind names and kind names to provider names.
 * It also builds the unit-qualified class names that kind-specific classes are looked up by.
 */
#include "db/db_kind.h"

#include "platform/strings.h"

namespace pelmora {

std::string NormalizeDBType(std::string_view text) {
  static const std::pair<const char*, const char*> kKinds[] = {
      {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
  std::string lower = LowerCase(text);
  // The first listed part found anywhere in the lowered text wins, so "PostgreSQL" gives
  // "Postgres" and "Microsoft SQL Server" gives "MsSql".
  for (const auto& [part, kind] : kKinds)
    if (lower.find(part) != std::string::npos) return kind;
  return std::string(text);
}

std::string ProviderNameOf(std::string_view kind) {
  if (kind == "MsSql") return "SQL Server";
  if (kind == "Mysql") return "MySQL";
  if (kind == "Postgres") return "PostgreSQL";
  if (kind == "Sqlite") return "SQLite";
  return std::string(kind);
}

std::string KindClassName(std::string_view text, std::string_view suffix) {
  std::string n = NormalizeDBType(text);
  std::string s(suffix);
  // Example: text "postgres" with suffix "DBHelper" gives "UPostgresDBHelper.TPostgresDBHelper".
  return "U" + n + s + ".T" + n + s;
}

}  // namespace pelmora
