#pragma once
// The in-memory description of one source or destination table, or of one query result: its
// fields with catalogue types and field kinds, the fields in use, the date format and NULL-marker
// settings per field and the import mode. Before rows are written it resolves every "auto detect"
// date format from a sample of source rows.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/table_info.h"
#include "platform/class_registry.h"
#include "platform/field_type.h"
#include "platform/strings.h"

namespace pelmora {

class TDateFormatParser;
class TDBObjectFactory;

// The date format parser of a database type ("U" + type + "DateFormatParser.T" + type +
// "DateFormatParser", created by name); the plain parser for "".
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& dbType);

// Sample rows: each row a list of cell texts, cell i being column i of the rows as a reader of
// the same columns delivers them.
using TSampleRows = std::vector<std::vector<std::string>>;

class TTableStruct : public TObject {
public:
  TTableStruct();
  ~TTableStruct() override;

  std::string Schema;
  std::string Table;
  std::string LoadType = "Replace";  // the import mode
  std::string UpdateKey;
  std::vector<std::string> FieldNames;             // all fields, in order
  TNameValueList FieldDBTypes;                      // field = catalogue type name
  std::map<std::string, TFieldType, TextLess> FieldKinds;
  std::vector<std::string> SelectedFields;          // the fields in use, in order
  TNameValueList DateFormats;                       // field = date format
  TNameValueList NullIfs;                           // field = NULL marker
  std::vector<std::string> NumericFields;           // fields whose sample values are all numbers

  const std::string& GetDBType() const { return dbType_; }
  // A different type replaces the date format parser by that type's (an empty type gives the
  // plain parser); the same type keeps the current parser.
  void SetDBType(const std::string& dbType);
  TDateFormatParser* GetDateFormatParser();

  // Empties everything but the database type; LoadType becomes "Replace".
  void Reset();
  void SetSelectedFields(const std::vector<std::string>& names);
  // ftUnknown for a field without a recorded kind.
  TFieldType GetFieldKind(const std::string& name) const;
  // Field = field kind name, for the selected fields.
  TNameValueList GetSelectedFieldKinds() const;
  bool IsDateField(const std::string& name) const;
  // Some DateFormats entry is "auto detect" (any case).
  bool HasAutoDetectDateFormat() const;
  int IndexOfSelectedField(const std::string& name) const;  // without case, -1 when missing

  // Replaces every "auto detect" date format by the format detected from the sample column at
  // the field's position among SelectedFields.
  void ReadSourceSample(const TSampleRows& sampleRows);
  // For SQL script files: detected date formats (in the parser's database form) and numeric
  // columns of the selected fields.
  void ReadSourceSampleForToFile(const TSampleRows& sampleRows);

  std::string GetDescription() const;

protected:
  std::string dbType_;
  std::unique_ptr<TDateFormatParser> parser_;
  bool parserMade_ = false;
};

class TDBTableStruct : public TTableStruct {
public:
  // Binds the structure to the object factory of its side; the database type follows it.
  void Bind(TDBObjectFactory* factory);
  TDBObjectFactory* GetFactory() const { return factory_; }
  // Reads field types from the catalogue and names and kinds from an empty result of the table.
  void FillStruct();
  // Field names (into FieldNames and SelectedFields) and kinds of a statement's result columns.
  void FetchFieldNamesAndTypes(const std::string& sql);

private:
  TDBObjectFactory* factory_ = nullptr;  // not owned
};

}  // namespace pelmora
