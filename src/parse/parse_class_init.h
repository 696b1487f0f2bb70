#pragma once
// Registration of the kind-specific value parsers with the class registry, so the table structure
// creates its date-format parser from the kind name ("U" + kind + "DateFormatParser.T" + ...).

namespace pelmora {

void RegisterSqliteConvertParseClasses();
void RegisterPostgresConvertParseClasses();

}  // namespace pelmora
