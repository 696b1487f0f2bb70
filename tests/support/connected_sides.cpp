/*
 * Test setup for both database sides. It registers every class a transfer creates by name and
 * connects a SQLite source and a PostgreSQL target through kind factories. Each side gets a
 * convert factory, and all four are published in the global store for as long as a TConnectedSides
 * lives.
 */
#include "support/connected_sides.h"

#include "db/db_class_init.h"
#include "parse/parse_class_init.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "schema/schema_class_init.h"
#include "session/session_class_init.h"
#include "support/test_support.h"
#include "write/write_class_init.h"

namespace pelmora::test {

void RegisterCoreClasses() {
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  RegisterSqliteConvertParseClasses();
  RegisterPostgresConvertParseClasses();
  RegisterSchemaClasses();
  RegisterSessionClasses();
  RegisterWriteClasses();
}

// Uses the test server's logon settings; Connect runs before the factory is returned.
std::unique_ptr<TDBObjectFactory> ConnectPostgres() {
  auto factory = std::make_unique<TDBObjectFactory>("Postgres");
  SetPgLogon(*factory->GetConnection());
  factory->GetConnection()->Connect();
  return factory;
}

std::unique_ptr<TDBObjectFactory> ConnectSqlite(const std::string& file) {
  auto factory = std::make_unique<TDBObjectFactory>("Sqlite");
  factory->GetConnection()->SetDatabase(file);
  factory->GetConnection()->Connect();
  return factory;
}

// Classes are registered first, because the connections are made by kind name.
TConnectedSides::TConnectedSides(const std::string& sqliteFile) {
  RegisterCoreClasses();
  source = ConnectSqlite(sqliteFile);
  target = ConnectPostgres();
  sourceConvert = std::make_unique<TDBConvertObjectFactory>(source->GetConnection());
  targetConvert = std::make_unique<TDBConvertObjectFactory>(target->GetConnection());
  auto& g = GlobalStore();
  g.SourceObjectFactory = source.get();
  g.TargetObjectFactory = target.get();
  g.SourceConvertObjectFactory = sourceConvert.get();
  g.TargetConvertObjectFactory = targetConvert.get();
}

// Only the store's pointers are cleared; the unique_ptr members then free the factories.
TConnectedSides::~TConnectedSides() {
  auto& g = GlobalStore();
  g.SourceObjectFactory = g.TargetObjectFactory = nullptr;
  g.SourceConvertObjectFactory = g.TargetConvertObjectFactory = nullptr;
}

}  // namespace pelmora::test
