#include "app/class_init.h"

#include "db/db_class_init.h"
#include "schema/schema_class_init.h"
#include "session/session_class_init.h"

namespace pelmora {

// Each subsystem's registration function is added here as it joins the build.
void RegisterAllClasses() {
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  RegisterSchemaClasses();
  RegisterSessionClasses();
}

}  // namespace pelmora
