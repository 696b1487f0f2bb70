// TDBTableStruct reads the catalogue and the data-access layer; kept apart from table_struct.cpp,
// which works with the date format parser only.
#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/uni_query.h"

namespace pelmora {

// A null factory clears the DB type instead of failing; FillStruct and FetchFieldNamesAndTypes
// raise later.
void TDBTableStruct::Bind(TDBObjectFactory* factory) {
  factory_ = factory;
  SetDBType(factory ? factory->GetDBType() : std::string());
}

void TDBTableStruct::FillStruct() {
  if (!factory_) throw EPelmoraError("TDBTableStruct.FillStruct: no object factory bound");
  TLogger* log = TLog::GetLogger();
  log->Info("TDBTableStruct.FillStruct, DBType: " + GetDBType());
  TDBDictionary* dictionary = factory_->GetDictionary();
  // Catalogue types come from the dictionary, apart from the data-access field kinds read below.
  FieldDBTypes = dictionary->GetFieldDBTypes(Schema, Table);
  log->Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + Table);
  // "where 1=0" makes the select return no rows, so opening it only describes the columns.
  std::string sql = dictionary->GetSelectSql(Schema, Table) + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  log->Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  // The lists are cleared before the factory check, so a failed call leaves them empty, not stale.
  FieldNames.clear();
  SelectedFields.clear();
  FieldKinds.clear();
  if (!factory_) throw EPelmoraError("TDBTableStruct.FetchFieldNamesAndTypes: no object factory bound");
  TUniQuery query(factory_->GetConnection());
  // A one-way cursor, one row per fetch and no record count keep the describing query from reading
  // or counting more than it must.
  query.SetUniDirectional(true);
  query.SetFetchRows(1);
  query.SetQueryRecCount(false);
  query.SpecificOptions().SetValue("ReadOnly", "True");  // describing a result never changes the database
  query.SetSQL(sql);
  query.Open();
  for (int i = 0; i < query.FieldCount(); ++i) {
    const TUniField& field = query.Fields(i);
    FieldNames.push_back(field.FieldName());
    SelectedFields.push_back(field.FieldName());
    // A repeated column name appears twice in both lists but keeps a single kind, that of the last
    // one.
    FieldKinds[field.FieldName()] = field.DataType();
  }
  query.Close();
}

}  // namespace pelmora
