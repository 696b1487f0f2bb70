/*
 * Shared setup for the persistence tests. NewProductFactory registers the session, destination and
 * item map classes before creating the factory, so those classes are known when the factory builds
 * a session. TableDest and TableSource cast a session down to its single table destination and
 * table source. FilledSession asks the factory for a session of a given kind, then uses
 * dynamic_cast to decide which options it has and fills those.
 */
#pragma once
// The product's session object factory with the session classes registered, and a session of
// each kind with every persisted field set away from its default.
#include <memory>
#include <string>

#include "persist/session_object_factory.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/session_class_init.h"
#include "session/source_set_options.h"

namespace pelmora::test {

inline std::unique_ptr<TDBToDBSessionObjectFactory> NewProductFactory() {
  RegisterSessionClasses();
  RegisterDestOptionClasses();
  RegisterItemMapClasses();
  return TDBToDBSessionObjectFactory::Create();
}

// A reference dynamic_cast throws std::bad_cast when the session has no single destination set or
// its options are not table options, so a misused helper fails the calling test.
inline TTableDestOptions& TableDest(TConvertSession& s) {
  return dynamic_cast<TTableDestOptions&>(*dynamic_cast<TDestSetOptions&>(*s.DestSetOptions()).DestOptions());
}

inline TTableSourceOptions& TableSource(TConvertSession& s) {
  // Valid only for kinds whose source options are table options; a query source makes the cast
  // throw.
  return dynamic_cast<TTableSourceOptions&>(*s.SourceSetOptions()->GetSourceOptions());
}

inline std::unique_ptr<TConvertSession> FilledSession(TConvertSessionObjectFactory& factory,
                                                      const std::string& kind,
                                                      const std::string& loadType = "Update") {
  auto s = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(kind));
  TSourceOptions* source = s->SourceSetOptions()->GetSourceOptions();
  // Columns are added out of order, index 1 before 0, and one name holds a blank. A save must keep
  // that selection order and cope with spaces in names.
  source->AddColumnSelection(1, "b");
  source->AddColumnSelection(0, "a a");
  source->MapColumns = true;
  if (auto* query = dynamic_cast<TQuerySourceOptions*>(source)) {
    // CRLF breaks inside the SQL test how a multi-line value fits into a one-line ini entry.
    query->SetSql("select a,\r\n b\r\nfrom src");
  } else {
    TableSource(*s).SetSchema("main");
    TableSource(*s).SetShowViews(true);
    TableSource(*s).SetTable("orders");
  }
  // Only set sources have a schema choice. The same schema and view flag are set there, plus two
  // selected items, one of them with a blank.
  if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSetOptions())) {
    auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*set->GetSourceSetChoice());
    choice.SchemaOptions.SourceSchema = "main";
    choice.SchemaOptions.ShowViews = true;
    choice.ItemsOptions.SelectedItems = {"orders", "order lines"};
  }
  // Many-to-many sessions get a destination schema, a batch load type, table maps and field maps.
  // Every other kind gets one table destination with load type, key, fields and SQL-file output.
  if (s->ConvertTypeOptions()->IsNToN()) {
    auto& contain = dynamic_cast<TSchemaContainOptions&>(
        *dynamic_cast<TNItemDestSetOptions&>(*s->DestSetOptions()).ContainOptions());
    contain.DestSchemaOptions()->DestSchema = "public";
    contain.BatchOptions()->LoadType = "Struct Only";
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions());
    // The second target is kToBeCreated, which the saved TableMaps spell out as text.
    map.Items = {{true, "orders", "orders_copy"}, {true, "order lines", kToBeCreated}};
    dynamic_cast<TTableItemMapDestColumnOptions&>(*map.DestColumnOptions())
        .FieldsMaps.SetValue("orders", "-1;id;order_id;;0|0;note;;;0|-1;placed;placed_at;yyyy-mm-dd;0");
  } else {
    TTableDestOptions& dest = TableDest(*s);
    dest.SetSchema("public");
    dest.SetTable("target table");
    // loadType is a parameter so tests can check how different load types are stored, for example
    // Update against Upsert.
    dest.SetLoadType(loadType);
    dest.SetUpdateKey("id");
    dest.SetSaveToSqlFile("/tmp/out.sql");
    dest.SetSqlToSqlEncoding("UTF-8");
    dest.AddFieldAsStored({"id", "", "NULL", false});
    dest.AddFieldAsStored({"placed", "dd.mm.yyyy", "", false});
  }
  // Row and misc options are set for every kind, so the shared tail keys always differ from their
  // defaults.
  s->RowsSelectOptions()->LoadRowsType = "Part";
  s->RowsSelectOptions()->LoadRows = 7;
  s->RowsSelectOptions()->SkipRows = 3;
  s->MiscOptions()->ErrorsToAllow = 5;
  s->MiscOptions()->LogFile = "/tmp/run.log";
  return s;
}

}  // namespace pelmora::test
