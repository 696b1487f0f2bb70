/*
 * Registers the SQLite and PostgreSQL table creator classes with the class registry, each under
 * its own qualified name.
 */
#include "schema/schema_class_init.h"

#include "platform/class_registry.h"
#include "schema/table_creator.h"

namespace pelmora {

void RegisterSchemaClasses() {
  TRttiUtil::RegisterClassType<TSqliteTableCreator>("USqliteTableCreator.TSqliteTableCreator");
  TRttiUtil::RegisterClassType<TPostgresTableCreator>("UPostgresTableCreator.TPostgresTableCreator");
}

}  // namespace pelmora
