#include "app/class_init.h"

#include "db/db_class_init.h"
#include "parse/parse_class_init.h"
#include "persist/session_object_factory.h"
#include "run/session_executor.h"
#include "schema/schema_class_init.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/session_class_init.h"
#include "write/write_class_init.h"

namespace pelmora {

// Each subsystem's registration function is added here as it joins the build.
void RegisterAllClasses() {
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  RegisterSchemaClasses();
  RegisterSessionClasses();
  // What the session object factory creates by name: destination options, item maps, and the
  // writers, date parsers, executor and outputer of a run.
  RegisterDestOptionClasses();
  RegisterItemMapClasses();
  RegisterSqliteConvertParseClasses();
  RegisterPostgresConvertParseClasses();
  RegisterWriteClasses();
  RegisterRunClasses();
  RegisterPersistClasses();
}

}  // namespace pelmora
