#pragma once
// Field kinds of the data-access layer: what a result column or a parameter holds. The names are
// the ones the rest of the program classifies (readers, writers, type maps), so they stay in the
// ft... form. FieldTypeOfSqliteDecl and FieldTypeOfPgOid hold the one mapping table from database
// types to kinds (see field_type.cpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

enum TFieldType : int {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraBlob,
  ftOraClob,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftTimeStampOffset,
  ftSingle,
};

// "ftString" for ftString and so on; "ftUnknown" for anything out of range.
std::string FieldTypeName(TFieldType type);
// Inverse of FieldTypeName, without case; ftUnknown when the name is no kind.
TFieldType FieldTypeFromName(std::string_view name);

// Size facts of a column type, filled alongside its kind (0 when the type has none).
struct TFieldTypeInfo {
  TFieldType Type = ftUnknown;
  int Size = 0;       // declared character or byte length
  int Precision = 0;  // numeric precision
  int Scale = 0;      // numeric scale
};

// Kind of a SQLite column from its declared type text (as sqlite3_column_decltype or PRAGMA
// table_info give it). An empty declared type gives ftUnknown: the caller then takes the kind from
// the storage class of a value (FieldTypeOfSqliteStorage).
TFieldTypeInfo FieldTypeOfSqliteDecl(std::string_view declaredType);
// Kind of a value's storage class (SQLITE_INTEGER = 1 ... SQLITE_NULL = 5).
TFieldType FieldTypeOfSqliteStorage(int storageClass);

// Kind of a PostgreSQL result column from its type OID and type modifier (PQftype, PQfmod).
TFieldTypeInfo FieldTypeOfPgOid(unsigned int oid, int typmod);

}  // namespace pelmora
