/*
 * Registers each kind's date-format parser under a dotted unit and class name, so the class
 * registry can create it from that name.
 */
#include "parse/parse_class_init.h"

#include "parse/date_format_parser.h"
#include "platform/class_registry.h"

namespace pelmora {

void RegisterSqliteConvertParseClasses() {
  TRttiUtil::RegisterClassType<TSqliteDateFormatParser>("USqliteDateFormatParser.TSqliteDateFormatParser");
}

void RegisterPostgresConvertParseClasses() {
  TRttiUtil::RegisterClassType<TPostgresDateFormatParser>("UPostgresDateFormatParser.TPostgresDateFormatParser");
}

}  // namespace pelmora
