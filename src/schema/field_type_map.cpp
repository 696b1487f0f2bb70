#include "schema/field_type_map.h"

#include <charconv>

#include "db/db_kind.h"
#include "db/import_settings.h"
#include "log/log.h"
#include "platform/field_type.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// Kind name normalized ("PostgreSQL" -> "Postgres") and lower-cased: the key of every decision.
std::string KindKey(const std::string& kind) { return LowerCase(NormalizeDBType(kind)); }

using Entry = std::pair<const char*, const char*>;

// SQLite declared base type -> common type name. The keys "float " and "decimal " (with a
// trailing blank) catch "float (n)" / "decimal (p,s)" written with a blank before the bracket.
// Besides the historical rows this table maps the ordinary declared types bigint, smallint,
// decimal, time and timestamp (they used to fall through to varchar(255)), and every floating
// type to "double": SQLite stores them as 8-byte doubles, and a 4-byte target column would round
// them to about 7 digits.
constexpr Entry kSqliteSource[] = {
    {"integer", "bigint"},
    {"int", "bigint"},
    {"tinyint", "int"},
    {"numeric", "numeric"},
    {"real", "double"},
    {"float ", "double"},
    {"decimal ", "decimal"},
    {"nvarchar", "nvarchar"},
    {"nchar", "nchar"},
    {"varchar", "varchar"},
    {"char", "char"},
    {"date", "date"},
    {"datetime", "datetime"},
    {"text", "clob"},
    {"ntext", "nclob"},
    {"clob", "clob"},
    {"blob", "blob"},
    {"boolean", "bit"},
    {"bit", "bit"},
    {"bigint", "bigint"},
    {"smallint", "int"},
    {"decimal", "decimal"},
    {"time", "time"},
    {"timestamp", "timestamp"},
    {"float", "double"},
    {"double", "double"},
    {"double precision", "double"},
};

// Common type name -> PostgreSQL column type; "other" is the fallback. "double" is an 8-byte
// float and goes to double precision so that no stored digit is lost.
// Fixed-length characters go to varchar: SQLite never pads a value, and a PostgreSQL character(n)
// column would give 'ab' back as 'ab' followed by blanks.
constexpr Entry kPostgresTarget[] = {
    {"char", "varchar"},       {"nchar", "varchar"},       {"varchar", "varchar"},
    {"nvarchar", "varchar"},   {"blob", "bytea"},          {"clob", "text"},
    {"nclob", "text"},         {"raw", "bytea"},           {"bigint", "bigint"},
    {"int", "bigint"},         {"bit", "boolean"},         {"xml", "xml"},
    {"date", "date"},          {"time", "time"},           {"datetime", "timestamp"},
    {"timestamp", "timestamp"}, {"real", "real"},          {"double", "double precision"},
    {"decimal", "decimal"},    {"float", "real"},          {"numeric", "numeric"},
    {"money", "decimal"},      {"other", "varchar"},
};

// Field-kind name without "ft", lower case -> PostgreSQL column type; "unknown" is the fallback.
constexpr Entry kPostgresFieldKinds[] = {
    {"integer", "integer"},     {"largeint", "bigint"},      {"bytes", "bit(127)"},
    {"boolean", "boolean"},     {"string", "varchar(255)"},  {"datetime", "timestamp"},
    {"date", "date"},           {"time", "time"},            {"float", "numeric"},
    {"blob", "bytea"},          {"widestring", "varchar(255)"}, {"memo", "text"},
    {"unknown", "varchar(255)"}, {"timestamp", "timestamp"},
};

template <size_t N>
constexpr TTypeTable MakeTable(const Entry (&entries)[N]) {
  return TTypeTable{entries, N};
}

const TTypeTable kSqliteSourceTable = MakeTable(kSqliteSource);
const TTypeTable kPostgresTargetTable = MakeTable(kPostgresTarget);
const TTypeTable kPostgresFieldKindTable = MakeTable(kPostgresFieldKinds);

// A whole-text decimal integer (optional sign); nothing else counts as a number.
bool ParseInt(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

// Text between the first "(" and the next ")", or npos-flagged empty when either is missing.
bool BracketText(std::string_view t, std::string& inner) {
  size_t open = t.find('(');
  if (open == std::string_view::npos) return false;
  size_t close = t.find(')', open + 1);
  if (close == std::string_view::npos) return false;
  inner = std::string(t.substr(open + 1, close - open - 1));
  return true;
}

// PostgreSQL types that take no length or precision: a declared int(11) or real(10) must not
// carry its bracket over, or CREATE TABLE fails.
constexpr const char* kPostgresTypesWithoutModifier[] = {
    "bigint", "integer", "smallint", "real", "double precision", "text", "boolean", "date", "xml"};

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The PostgreSQL column type of a declared SQLite type the table has no entry for. The kinds the
// reader recognises by name (booleans, dates and times) come first, then SQLite's own rule for
// what a column holds (its type affinity): INT, then CHAR/CLOB/TEXT, then BLOB or no type, then
// REAL/FLOA/DOUB, and NUMERIC for the rest. Lengths are carried over only where SQLite's text
// column would fit them; the table mapper widens a type whose source values do not fit it.
std::string AffinityType(const std::string& declared) {
  const TFieldTypeInfo kind = FieldTypeOfSqliteDecl(declared);
  std::string base = LowerCase(Trim(declared));
  base = Trim(base.substr(0, base.find('(')));
  switch (kind.Type) {
    case ftBoolean: return "boolean";
    case ftDate: return "date";
    case ftDateTime:
    case ftTimeStamp: return "timestamp";
    case ftTime: return "time";
    default: break;
  }
  if (base.empty()) return "text";  // what it holds decides (TTableInfoMapper)
  if (Has(base, "int")) return "bigint";
  if (Has(base, "char") || Has(base, "clob") || Has(base, "text"))
    return kind.Size > 0 && kind.Size <= 255 ? "varchar(" + std::to_string(kind.Size) + ")" : "text";
  if (Has(base, "blob")) return "bytea";
  if (Has(base, "real") || Has(base, "floa") || Has(base, "doub")) return "double precision";
  if ((kind.Type == ftBCD || kind.Type == ftFMTBcd) && kind.Precision > 0 && kind.Precision <= 1000 &&
      kind.Scale >= 0 && kind.Scale <= kind.Precision)
    return "numeric(" + std::to_string(kind.Precision) + "," + std::to_string(kind.Scale) + ")";
  return "numeric";
}

}  // namespace

std::string DefaultFieldType() { return TDBImportSettings::DefaultFieldType(); }

std::string TTypeTable::Lookup(std::string_view key) const {
  for (size_t i = 0; i < Count; ++i)
    if (SameText(Entries[i].first, key)) return Entries[i].second;
  return {};
}

// ---------------------------------------------------------------------------------------------

TDBFieldTypeMap::TDBFieldTypeMap() = default;

void TDBFieldTypeMap::SetSourceDBType(const std::string& kind) {
  sourceDBType_ = kind;
  sourceDBTypeNorm_ = KindKey(kind);
  if (sourceDBTypeNorm_ == "sqlite") sourceTable_ = &kSqliteSourceTable;
}

void TDBFieldTypeMap::SetDestDBType(const std::string& kind) {
  destDBType_ = kind;
  destDBTypeNorm_ = KindKey(kind);
  if (destDBTypeNorm_ == "postgres") destTable_ = &kPostgresTargetTable;
}

TNameValueList TDBFieldTypeMap::ConvertTypes(const TNameValueList& types) const {
  TNameValueList result;
  for (const auto& [name, type] : types.Items()) result.SetValue(name, ConvertType(type));
  return result;
}

std::string TDBFieldTypeMap::GetBaseType(const std::string& declaredType) {
  std::string t = LowerCase(Trim(declaredType));
  if (t.find('(') != std::string::npos && t.find("(max)") == std::string::npos)
    t = t.substr(0, t.find('('));
  return t;
}

std::string TDBFieldTypeMap::ConvertType(const std::string& t) const {
  if (!sourceTable_ || !destTable_) return {};
  std::string base = GetBaseType(t);

  // The base is lower case; it is found in the declared text without regard to case, so that
  // VARCHAR(1000) keeps its length like varchar(1000) does.
  std::string suffix;
  size_t at = PosText(base, t);
  if (at != std::string::npos) suffix = t.substr(at + base.size());

  std::string common;
  if (sourceTable_->Lookup(base).empty()) {
    if (destDBTypeNorm_ == "postgres" && sourceDBTypeNorm_ == "sqlite") {
      std::string result = ApplyDestTypeLimits(AffinityType(t));
      TLog::GetLogger()->Info("TDBFieldTypeMap.ConvertType: " + sourceDBType_ + " " + t + " => " + destDBType_ +
                              " " + result);
      return result;
    }
    common = "other";
  } else if (PosText("varchar", t) != std::string::npos) {
    std::string inner;
    long long n = 0;
    if (!BracketText(suffix, inner) || !ParseInt(inner, n)) n = 0;
    if (n > 255) {
      common = "clob";
      suffix.clear();
    }
  } else {
    common = sourceTable_->Lookup(base);
  }

  std::string target = destTable_->Lookup(common);
  if (target.empty()) target = destTable_->Lookup("other");

  if (suffix == "(,)")
    suffix.clear();
  else if (suffix == "(0)")
    suffix = "(255)";

  std::string result = ApplyDestTypeLimits(Trim(target + suffix));
  TLog::GetLogger()->Info("TDBFieldTypeMap.ConvertType: " + sourceDBType_ + " " + t + " => " + destDBType_ +
                          " " + result);
  return result;
}

std::string TDBFieldTypeMap::ApplyDestTypeLimits(const std::string& t) const {
  if (destDBTypeNorm_ != "postgres") return t;
  for (const char* bare : {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"})
    if (t == bare) return t + "(255)";
  std::string inner;
  if (t.find("varchar") != std::string::npos && BracketText(t, inner)) {
    long long n = 0;
    if (!ParseInt(inner, n) && UpperCase(inner) != "MAX") return t.substr(0, t.find('(')) + "(255)";
    return t;
  }
  if (t.find("bytea") != std::string::npos) return "bytea";
  size_t open = t.find('(');
  if (open != std::string::npos) {
    std::string head = Trim(t.substr(0, open));
    for (const char* plain : kPostgresTypesWithoutModifier)
      if (head == plain) return head;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------

TFieldKindTypeMap::TFieldKindTypeMap() = default;

void TFieldKindTypeMap::SetDestDBType(const std::string& kind) {
  destDBType_ = kind;
  if (KindKey(kind) == "postgres") table_ = &kPostgresFieldKindTable;
}

std::string TFieldKindTypeMap::MapFieldKind(const std::string& fieldKindName) const {
  if (!table_) return {};
  std::string key = ReplaceAll(LowerCase(fieldKindName), "ft", "");
  if (key == "string") {
    std::string configured = DefaultFieldType();
    if (!configured.empty()) return configured;
  }
  std::string type = table_->Lookup(key);
  return type.empty() ? table_->Lookup("unknown") : type;
}

}  // namespace pelmora
