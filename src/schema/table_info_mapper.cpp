#include "schema/table_info_mapper.h"

#include <charconv>

#include "db/db_kind.h"
#include "db/db_dictionary.h"
#include "db/import_settings.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

// Kind name normalized ("PostgreSQL" -> "Postgres") and lower-cased: the key of every decision.
std::string KindKey(const std::string& kind) { return LowerCase(NormalizeDBType(kind)); }

// A quoted literal up to its closing quote with doubled quotes made single; false when the text
// does not start with a quote or the quote is never closed.
bool Dequote(const std::string& d, std::string& out) {
  if (d.empty() || d[0] != '\'') return false;
  std::string text;
  for (size_t i = 1; i < d.size(); ++i) {
    if (d[i] == '\'') {
      if (i + 1 < d.size() && d[i + 1] == '\'') {
        text += '\'';
        ++i;
        continue;
      }
      out = text;
      return true;
    }
    text += d[i];
  }
  return false;
}

// Declared SQLite types that become PostgreSQL boolean columns.
bool IsBooleanSourceType(const std::string& type) {
  return SameText(Trim(type), "boolean") || SameText(Trim(type), "bit");
}

// A SQLite boolean default as "1" or "0"; empty when it has no truth value.
std::string BooleanDefault(const std::string& simplified) {
  std::string t = LowerCase(Trim(simplified));
  for (const char* yes : {"true", "t", "yes", "y", "on"})
    if (t == yes) return "1";
  for (const char* no : {"false", "f", "no", "n", "off"})
    if (t == no) return "0";
  double number = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), number);
  if (!t.empty() && ec == std::errc() && ptr == t.data() + t.size()) return number != 0 ? "1" : "0";
  return {};
}

}  // namespace

TTableInfoMapper::TTableInfoMapper(TDBDictionary* sourceDictionary) : sourceDictionary_(sourceDictionary) {}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& defaultValue) {
  std::string d = defaultValue;
  // An N'...' literal is a plain literal.
  if (d.rfind("N'", 0) == 0) d = d.substr(1);
  // A quoted literal is only dequoted: brackets, "::" or "N'" inside it are part of the value.
  if (d.empty() || d[0] != '\'') {
    if (d.find("()") == std::string::npos && d.find('(') != std::string::npos &&
        d.find(')') != std::string::npos) {
      size_t open = d.find('(');
      size_t close = d.find(')', open + 1);
      d = close == std::string::npos ? d.substr(open + 1) : d.substr(open + 1, close - open - 1);
    }
    if (d.find('(') != std::string::npos) d = d.substr(d.find('(') + 1);
    if (d.find("::") != std::string::npos) {
      if (d.find("seq") != std::string::npos)
        d.clear();
      else
        d = d.substr(0, d.find("::"));
    }
    if (d.rfind("N'", 0) == 0) d = d.substr(1);
  }
  std::string unquoted;
  if (Dequote(d, unquoted)) d = unquoted;
  TLog::GetLogger()->Debug("TTableInfoMapper.SimplifyDefaultValue: " + defaultValue + " => " + d);
  return d;
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo& info) {
  const auto items = info.DefaultValues.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& [column, old] = *it;
    std::string value = SimplifyDefaultValue(old);
    // SQLite booleans keep their truth value (1 and TRUE alike); a default without one is dropped
    // rather than handed to the target as a text it cannot read as a boolean.
    if (KindsDiffer() && sourceDBTypeNorm_ == "sqlite" && IsBooleanSourceType(info.ColumnTypes.Value(column)) &&
        !value.empty() && !SameText(Trim(value), "null"))
      value = BooleanDefault(value);
    if (value != old) {
      TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + old + " => " + value);
      info.DefaultValues.SetValue(column, value);
    }
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo& info) {
  if (!KindsDiffer()) return;
  const auto items = info.DefaultValues.Items();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& [column, old] = *it;
    if (LowerCase(Trim(old)) != "null") continue;
    std::string value = info.ColumnTypes.Value(column).find("int") != std::string::npos ? "0" : "";
    TLog::GetLogger()->Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => " + value);
    info.DefaultValues.SetValue(column, value);
  }
}

void TTableInfoMapper::MarkRowidAlias(TTableInfo& info) const {
  // SQLite numbers a single-column INTEGER key by itself (it is the rowid): on PostgreSQL it
  // becomes an identity column like an AUTOINCREMENT key, so the application can go on inserting.
  if (!KindsDiffer() || sourceDBTypeNorm_ != "sqlite" || destDBTypeNorm_ != "postgres" ||
      !TDBImportSettings::IdentityColumns())
    return;
  std::string key;
  for (const auto& [column, flag] : info.PrimaryKeyFlags.Items()) {
    if (!FlagIsSet(flag)) continue;
    if (!key.empty()) return;  // a composite key is no rowid
    key = column;
  }
  if (!key.empty() && SameText(Trim(info.ColumnTypes.Value(key)), "integer"))
    info.AutoIncrementFlags.SetValue(key, "-1");
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceDBType, const std::string& sourceSchema,
                                                  const std::string& sourceTable, const std::string& destDBType,
                                                  const std::string& destSchema, const std::string& destTable) {
  TLog::GetLogger()->Debug("TTableInfoMapper.Map: " + sourceDBType + " " + sourceSchema + "." + sourceTable +
                           " to " + destDBType + " " + destSchema + "." + destTable);
  if (!sourceDictionary_) throw EPelmoraError("TTableInfoMapper.Map Source Dictionary Empty Error");
  sourceDBType_ = sourceDBType;
  destDBType_ = destDBType;
  sourceDBTypeNorm_ = KindKey(sourceDBType);
  destDBTypeNorm_ = KindKey(destDBType);

  std::unique_ptr<TTableInfo> info = sourceDictionary_->GetTableInfo(sourceSchema, sourceTable);
  info->SchemaName = destSchema;
  info->TableName = destTable;

  MarkRowidAlias(*info);
  ConvertDefaultValuesBySourceDBType(*info);

  typeMap_.SetSourceDBType(sourceDBType);
  typeMap_.SetDestDBType(destDBType);
  info->ColumnTypes = typeMap_.ConvertTypes(info->ColumnTypes);

  if (KindsDiffer())
    for (const auto& [column, flag] : info->AutoIncrementFlags.Items())
      if (FlagIsSet(flag) && info->ColumnTypes.Value(column) == "numeric(18,0)")
        info->ColumnTypes.SetValue(column, "bigint");

  ConvertDefaultValuesByDestDBType(*info);

  for (const auto& [column, flag] : info->AutoIncrementFlags.Items())
    if (FlagIsSet(flag) && !FlagIsSet(info->PrimaryKeyFlags.Value(column))) info->PrimaryKeyFlags.SetValue(column, "-1");
  return info;
}

}  // namespace pelmora
