#pragma once
// Maps the field kinds of a query result to target column types for a new table.
#include <string>

#include "schema/field_type_map.h"

namespace pelmora {

class TTableCreateHelper {
public:
  // fields: column name = field-kind name ("ftString", ...); fills MappedFields in source order.
  void MapFieldKinds(const TNameValueList& fields, const std::string& destDBType);

  TNameValueList MappedFields;
  std::string TableName;  // proposed target table name, set and read by the table-creation flows

private:
  TFieldKindTypeMap map_;
};

}  // namespace pelmora
