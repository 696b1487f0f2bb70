#pragma once
// Catalogue rows of the data-access layer, by metadata kind and restrictions:
//
//   "Tables":       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE" or "VIEW")
//   "Columns":      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION, DATA_TYPE,
//                   DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE ("1"/"0"), DEFAULT_VALUE
//   "Indexes":      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA,
//                   INDEX_NAME, UNIQUE ("1"/"0")
//   "IndexColumns": TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA,
//                   INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, SORT_ORDER ("ASC"/"DESC")
//
// Restrictions are the column names above (TABLE_TYPE may list "TABLE,VIEW"); an empty value
// restricts nothing. A value in double quotes (or SQLite brackets) is the exact name; SQLite
// compares names without case, PostgreSQL with case.
//
// DATA_TYPE is the type name without its length part (SQLite: the declared type lower-cased,
// "varchar" for varchar(50), empty when none is declared; PostgreSQL: the catalogue's type name,
// "varchar", "int4", "numeric"); DATA_LENGTH, DATA_PRECISION and DATA_SCALE are NULL (empty) when
// the type has none. SQLite lists no index of its own primary key (PrimaryKey flags come from
// PRAGMA table_info) but does list the indexes behind UNIQUE constraints.
#include <string>
#include <vector>

#include "platform/uni_connection.h"

namespace pelmora {

class TUniMetaData {
public:
  explicit TUniMetaData(TUniConnection* connection = nullptr) : connection_(connection) {}

  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  const std::string& MetaDataKind() const { return kind_; }
  void SetMetaDataKind(const std::string& kind) { kind_ = kind; }
  TSpecificOptions& Restrictions() { return restrictions_; }
  void SetRestriction(const std::string& name, const std::string& value) { restrictions_.SetValue(name, value); }
  // A restriction value that stands for exactly this name: the name itself when it is read as
  // written, otherwise the name in double quotes (a name such as "x" with its own quotes, or one
  // with blanks around it, would else restrict to another name).
  static std::string ExactName(const std::string& name);

  // Reads the rows; raises "Unknown metadata kind: <kind>" or the database's error.
  void Open();
  void Close();
  bool Active() const { return active_; }

  bool Eof() const { return !active_ || row_ >= rows_.size(); }
  void Next() { if (!Eof()) ++row_; }
  void First() { row_ = 0; }
  int RecordCount() const { return static_cast<int>(rows_.size()); }

  int FieldCount() const { return static_cast<int>(columns_.size()); }
  const std::string& FieldName(int index) const { return columns_.at(index); }
  // Value of a column of the current row; empty for NULL. Raises "Field '<name>' not found".
  const std::string& AsString(const std::string& column) const;
  bool IsNull(const std::string& column) const;

  // Layer internal: the rows read by the provider.
  struct Row {
    std::vector<std::string> Values;
    std::vector<bool> Nulls;
  };

private:
  int ColumnIndex(const std::string& column) const;

  TUniConnection* connection_ = nullptr;
  std::string kind_;
  TSpecificOptions restrictions_;
  bool active_ = false;
  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  size_t row_ = 0;
};

}  // namespace pelmora
