/*
 * Makes each supported database kind known to the class registry under fixed "Unit.Class" names:
 * first the kind's connection provider, then its dialect helper, logon option and dictionary
 * class. Other code creates these classes by name, for instance TDBDictionary::SetConnection
 * builds the helper's name from the provider name, so a class must be registered here before it
 * can be created.
 */
#include "db/db_class_init.h"

#include "db/db_dictionary.h"
#include "db/dialect_helper.h"
#include "db/logon_option.h"
#include "platform/class_registry.h"
#include "platform/uni_connection.h"

namespace pelmora {

void RegisterSqliteDBClasses() {
  RegisterSQLiteUniProvider();
  TRttiUtil::RegisterClassType<TSqliteDBHelper>("USqliteDBHelper.TSqliteDBHelper");
  TRttiUtil::RegisterClassType<TSqliteDBLogonOption>("USqliteDBLogonOption.TSqliteDBLogonOption");
  TRttiUtil::RegisterClassType<TSqliteDBDictionary>("USqliteDBDictionary.TSqliteDBDictionary");
}

void RegisterPostgresDBClasses() {
  RegisterPostgreSQLUniProvider();
  TRttiUtil::RegisterClassType<TPostgresDBHelper>("UPostgresDBHelper.TPostgresDBHelper");
  TRttiUtil::RegisterClassType<TPostgresDBLogonOption>("UPostgresDBLogonOption.TPostgresDBLogonOption");
  TRttiUtil::RegisterClassType<TPostgresDBDictionary>("UPostgresDBDictionary.TPostgresDBDictionary");
}

}  // namespace pelmora
