/*
 * Registers both database writer classes under the qualified names the factory asks for, so either
 * can be created by name.
 */
#include "write/write_class_init.h"

#include "platform/class_registry.h"
#include "write/db_writer.h"

namespace pelmora {

void RegisterWriteClasses() {
  TRttiUtil::RegisterClassType<TSqliteWriter>("USqliteWriter.TSqliteWriter");
  TRttiUtil::RegisterClassType<TPostgresWriter>("UPostgresWriter.TPostgresWriter");
}

}  // namespace pelmora
