#include "app/class_init.h"

#include "schema/schema_class_init.h"

namespace pelmora {

// Each subsystem's registration function is added here as it joins the build (for example
// RegisterSqliteDBClasses and RegisterPostgresDBClasses of db/db_class_init.h).
void RegisterAllClasses() {
  RegisterSchemaClasses();
}

}  // namespace pelmora
