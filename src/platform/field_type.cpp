#include "platform/field_type.h"

#include <array>
#include <cctype>
#include <charconv>

#include "platform/strings.h"

namespace pelmora {
namespace {

constexpr std::array<const char*, ftSingle + 1> kNames = {
    "ftUnknown",   "ftString",     "ftSmallint",     "ftInteger",       "ftWord",      "ftBoolean",
    "ftFloat",     "ftCurrency",   "ftBCD",          "ftDate",          "ftTime",      "ftDateTime",
    "ftBytes",     "ftVarBytes",   "ftAutoInc",      "ftBlob",          "ftMemo",      "ftGraphic",
    "ftFmtMemo",   "ftFixedChar",  "ftWideString",   "ftLargeint",      "ftGuid",      "ftTimeStamp",
    "ftFMTBcd",    "ftFixedWideChar", "ftWideMemo",  "ftOraBlob",       "ftOraClob",   "ftOraTimeStamp",
    "ftOraInterval", "ftLongWord", "ftShortint",     "ftByte",          "ftExtended",  "ftTimeStampOffset",
    "ftSingle"};

bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

int ToInt(std::string_view s) {
  std::string t = Trim(s);
  int v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// Decimal types keep their value exactly only as text: up to 15 digits a double holds every value
// (ftBCD, bound as a number), beyond that the kind is ftFMTBcd, which writers bind as text.
TFieldType DecimalKind(int precision) { return precision > 0 && precision <= 15 ? ftBCD : ftFMTBcd; }

}  // namespace

std::string FieldTypeName(TFieldType type) {
  if (type < 0 || type > ftSingle) return kNames[0];
  return kNames[type];
}

TFieldType FieldTypeFromName(std::string_view name) {
  for (int i = 0; i <= ftSingle; ++i)
    if (SameText(kNames[i], name)) return static_cast<TFieldType>(i);
  return ftUnknown;
}

// The mapping of SQLite declared types, checked in this order on the lower-cased type name (the
// part before "("), following SQLite's affinity rules where they decide and naming the date and
// decimal types SQLite itself does not know:
//
//   contains "bool"                                   ftBoolean
//   "date"                                            ftDate
//   contains "datetime"                               ftDateTime
//   starts with "timestamp"                           ftTimeStamp
//   "time" (or "time ...")                            ftTime
//   "tinyint", "smallint", "int2"                     ftSmallint
//   "mediumint"                                       ftInteger
//   any other name containing "int"                   ftLargeint (SQLite integers are 64-bit,
//                                                     INTEGER columns hold rowids beyond 2^31)
//   "nchar", "nvarchar", "national ..." with (n)      ftWideString, Size n
//   containing "char" with (n)                        ftString, Size n
//   containing "char", "clob" or "text" otherwise     ftMemo
//   "guid", "uuid", "uniqueidentifier"                ftGuid
//   containing "blob", "bytea" or "image"             ftBlob
//   "binary"/"varbinary"                              ftVarBytes, Size n
//   containing "real", "floa" or "doub"               ftFloat
//   "money", "currency"                               ftCurrency
//   "decimal", "numeric", "number" with (p[,s])       ftBCD for p <= 15, else ftFMTBcd
//   "decimal", "numeric", "number" without (p)        ftFloat
//   empty                                             ftUnknown: the value's storage class decides
//   anything else                                     ftMemo (read as text, nothing cut)
TFieldTypeInfo FieldTypeOfSqliteDecl(std::string_view declaredType) {
  TFieldTypeInfo info;
  std::string decl = LowerCase(Trim(declaredType));
  if (decl.empty()) return info;
  std::string base = decl;
  int a1 = 0, a2 = 0;
  bool hasArgs = false;
  if (size_t open = decl.find('('); open != std::string::npos) {
    base = Trim(decl.substr(0, open));
    size_t close = decl.find(')', open);
    std::string args = decl.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    size_t comma = args.find(',');
    a1 = ToInt(args.substr(0, comma));
    if (comma != std::string::npos) a2 = ToInt(args.substr(comma + 1));
    hasArgs = a1 > 0;
  }
  auto set = [&](TFieldType t, int size = 0, int prec = 0, int scale = 0) {
    info.Type = t;
    info.Size = size;
    info.Precision = prec;
    info.Scale = scale;
    return info;
  };
  if (Has(base, "bool")) return set(ftBoolean);
  if (base == "date") return set(ftDate);
  if (Has(base, "datetime")) return set(ftDateTime);
  if (base.rfind("timestamp", 0) == 0) return set(ftTimeStamp);
  if (base == "time" || base.rfind("time ", 0) == 0) return set(ftTime);
  if (Has(base, "int")) {
    if (base == "tinyint" || base == "smallint" || base == "int2") return set(ftSmallint);
    if (base == "mediumint") return set(ftInteger);
    return set(ftLargeint);
  }
  if (Has(base, "char") || Has(base, "clob") || Has(base, "text")) {
    if (Has(base, "char") && hasArgs) {
      bool wide = base.rfind("n", 0) == 0 || base.rfind("national", 0) == 0;
      return set(wide ? ftWideString : ftString, a1);
    }
    return set(ftMemo);
  }
  if (base == "guid" || base == "uuid" || base == "uniqueidentifier") return set(ftGuid, 38);
  if (Has(base, "blob") || Has(base, "bytea") || Has(base, "image")) return set(ftBlob);
  if (base == "binary" || base == "varbinary") return set(ftVarBytes, a1);
  if (Has(base, "real") || Has(base, "floa") || Has(base, "doub")) return set(ftFloat);
  if (base == "money" || base == "currency") return set(ftCurrency);
  if (base == "decimal" || base == "numeric" || base == "number") {
    if (!hasArgs) return set(ftFloat);
    return set(DecimalKind(a1), 0, a1, a2);
  }
  return set(ftMemo);
}

TFieldType FieldTypeOfSqliteStorage(int storageClass) {
  switch (storageClass) {
    case 1: return ftLargeint;  // SQLITE_INTEGER
    case 2: return ftFloat;     // SQLITE_FLOAT
    case 3: return ftMemo;      // SQLITE_TEXT
    case 4: return ftBlob;      // SQLITE_BLOB
    default: return ftString;   // SQLITE_NULL: nothing to go by
  }
}

// PostgreSQL type OIDs (pg_type.dat) and their kinds. Character types with a length modifier are
// ftString/ftFixedChar of that size, without one ftMemo; numeric with a modifier ftBCD or ftFMTBcd
// (as for SQLite), without one ftFMTBcd; any type not listed (arrays, enums, ranges, ...) ftMemo.
TFieldTypeInfo FieldTypeOfPgOid(unsigned int oid, int typmod) {
  TFieldTypeInfo info;
  auto set = [&](TFieldType t, int size = 0) {
    info.Type = t;
    info.Size = size;
    return info;
  };
  switch (oid) {
    case 16: return set(ftBoolean);
    case 17: return set(ftBlob);
    case 18: return set(ftFixedChar, 1);                  // "char"
    case 19: return set(ftString, 64);                    // name
    case 20: return set(ftLargeint);
    case 21: return set(ftSmallint);
    case 23: return set(ftInteger);
    case 25: return set(ftMemo);                          // text
    case 26: case 28: case 29: return set(ftLargeint);    // oid, xid, cid
    case 114: case 142: case 3802: return set(ftMemo);    // json, xml, jsonb
    case 700: case 701: return set(ftFloat);
    case 790: return set(ftCurrency);
    case 1042: return typmod > 4 ? set(ftFixedChar, typmod - 4) : set(ftFixedChar, 1);  // bpchar
    case 1043: return typmod > 4 ? set(ftString, typmod - 4) : set(ftMemo);              // varchar
    case 1082: return set(ftDate);
    case 1083: case 1266: return set(ftTime);             // time, timetz
    case 1114: return set(ftTimeStamp);
    case 1184: return set(ftTimeStampOffset);
    case 1186: return set(ftString, 64);                  // interval
    case 1700: {
      if (typmod < 4) return set(ftFMTBcd);
      int precision = ((typmod - 4) >> 16) & 0xffff;
      int scale = (typmod - 4) & 0xffff;
      set(DecimalKind(precision));
      info.Precision = precision;
      info.Scale = scale;
      return info;
    }
    case 2950: return set(ftGuid, 38);
    default: return set(ftMemo);
  }
}

}  // namespace pelmora
