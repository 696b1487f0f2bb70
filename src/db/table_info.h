#pragma once
// The catalogue's description of one table (TTableInfo) and of one column while a table is being
// created (TFieldInfo). The table creator is their main consumer.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

// An ordered name=value list; names compare without case. Setting a name that is present
// changes its value in place, a new name is appended.
class TNameValueList {
public:
  using Item = std::pair<std::string, std::string>;

  std::string Value(std::string_view name) const;  // "" when the name is missing
  void SetValue(const std::string& name, const std::string& value);
  bool Contains(std::string_view name) const { return IndexOfName(name) >= 0; }
  int IndexOfName(std::string_view name) const;  // -1 when missing
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<Item>& Items() const { return items_; }
  std::vector<std::string> Names() const;
  void Clear() { items_.clear(); }

private:
  std::vector<Item> items_;
};

// Flag texts of the lists below read as booleans: "-1" and "1" (any non-zero number, or "True")
// are true, "0" and "" false.
bool FlagIsSet(std::string_view flag);

// One foreign key of a table: its columns in key order and the columns of the referenced table
// they point at, pair by pair. Actions are the SQL words ("NO ACTION", "CASCADE", "SET NULL",
// "SET DEFAULT", "RESTRICT").
struct TForeignKeyInfo {
  std::string Name;  // "" when the source gives the key no name
  std::vector<std::string> Columns;
  std::string RefSchema;
  std::string RefTable;
  std::vector<std::string> RefColumns;
  std::string OnDelete = "NO ACTION";
  std::string OnUpdate = "NO ACTION";
  bool Deferrable = false;
  bool InitiallyDeferred = false;  // only with Deferrable

  bool operator==(const TForeignKeyInfo&) const = default;
};

// One CHECK constraint of a table: its name ("" when the source gives none) and its expression as
// the source wrote it, or as the target reads it once a mapper has adapted it.
struct TCheckInfo {
  std::string Name;
  std::string Expression;

  bool operator==(const TCheckInfo&) const = default;
};

class TTableInfo {
public:
  TTableInfo() = default;
  TTableInfo(std::string schemaName, std::string tableName)
      : SchemaName(std::move(schemaName)), TableName(std::move(tableName)) {}

  std::string SchemaName;  // as asked for
  std::string TableName;   // as asked for
  std::vector<std::string> Columns;  // in catalogue order
  TNameValueList ColumnTypes;         // column = type text: varchar(50), numeric(10,2), integer
  TNameValueList NotNullFlags;        // column = "-1" NOT NULL, "0" nullable
  TNameValueList PrimaryKeyFlags;     // key columns only: PostgreSQL "-1"; SQLite "1", "2", ...
  TNameValueList AutoIncrementFlags;  // SQLite: last key column = "-1" with AUTOINCREMENT
  TNameValueList DefaultValues;       // column = default text as the catalogue gives it
  TNameValueList IndexColumns;        // index = its columns joined by ","
  TNameValueList IndexKinds;          // every column = "No", then index = "UNIQUE"/"NON_UNIQUE"
  TNameValueList IndexPredicates;     // index = the WHERE condition of a partial index
  std::vector<TCheckInfo> Checks;     // column and table CHECK constraints, in declaration order
};

class TFieldInfo {
public:
  std::string Name;
  std::string TypeName;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;  // kept trimmed: set it through SetDefaultValue

  void SetDefaultValue(std::string_view value);
};

}  // namespace pelmora
