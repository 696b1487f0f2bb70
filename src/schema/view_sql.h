#pragma once
// A view of a SQLite database as a PostgreSQL statement.
#include <string>

namespace pelmora {

class TDBHelper;

// "create view <schema>.<name> [(columns)] as <select>" from the statement SQLite keeps for the
// view ("CREATE VIEW [IF NOT EXISTS] name [(columns)] AS select"). Names SQLite quotes with
// brackets or backquotes get PostgreSQL's double quotes; texts in single quotes, double-quoted
// names and everything else stay as written. Empty when the statement has no AS.
std::string PostgresViewSql(const TDBHelper& helper, const std::string& schema, const std::string& name,
                            const std::string& sqliteSql);

// The text with every [name] and `name` outside texts and comments written as "name".
std::string DoubleQuotedNames(const std::string& sql);

}  // namespace pelmora
