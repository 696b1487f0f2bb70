/*
 * Maps query field kinds to target column types through a TFieldKindTypeMap set to the destination
 * kind, logging both lists at debug level.
 */
#include "schema/table_create_helper.h"

#include "log/log.h"

namespace pelmora {

namespace {
std::string ListText(const TNameValueList& list) {
  std::string text;
  for (const auto& [name, value] : list.Items()) text += name + "=" + value + "\r\n";
  return text;
}
}  // namespace

void TTableCreateHelper::MapFieldKinds(const TNameValueList& fields, const std::string& destDBType) {
  map_.SetDestDBType(destDBType);
  TLogger* log = TLog::GetLogger();
  log->Debug("Source DB Type: Query");
  log->Debug(ListText(fields));
  // Cleared first, so a repeated call leaves only this call's fields.
  MappedFields.Clear();
  for (const auto& [name, kind] : fields.Items()) MappedFields.SetValue(name, map_.MapFieldKind(kind));
  log->Debug("Dest DB Type: " + destDBType);
  log->Debug(ListText(MappedFields));
}

}  // namespace pelmora
