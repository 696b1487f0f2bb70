#pragma once
// Database kind names ("Sqlite", "Postgres"), provider names ("SQLite", "PostgreSQL") and the
// qualified class names of kind-specific classes ("UPostgresDBHelper.TPostgresDBHelper").
#include <string>
#include <string_view>

namespace pelmora {

// "PostgreSQL"/"postgres" -> "Postgres", "SQLite" -> "Sqlite", "sql server" -> "MsSql",
// "mysql" -> "Mysql", "dbf" -> "DBF"; anything else unchanged.
std::string NormalizeDBType(std::string_view text);
// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL", "Sqlite" -> "SQLite";
// anything else unchanged.
std::string ProviderNameOf(std::string_view kind);
// "U" + N + suffix + ".T" + N + suffix with N = NormalizeDBType(text).
std::string KindClassName(std::string_view text, std::string_view suffix);

}  // namespace pelmora
