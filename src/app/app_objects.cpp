/*
 * Thin helpers that create the objects the application owns, each wrapped in TOwned through Own,
 * and that read a kind factory's logon option, open server version and database type. Every query
 * helper checks the factory, and where needed its logon or connection, for null and then returns
 * nullptr or an empty string instead of failing.
 */
#include "app/app_objects.h"

#include "db/db_logon.h"
#include "db/object_factory.h"
#include "persist/batch_file.h"
#include "persist/session_manager.h"
#include "persist/session_object_factory.h"
#include "platform/uni_connection.h"
#include "session/convert_object_factory.h"

namespace pelmora {

TOwned<TSessionObjectFactory> NewDBToDBSessionObjectFactory() {
  // Create's raw pointer goes straight into a unique_ptr, so it has an owner before Own takes it
  // over.
  return Own(std::unique_ptr<TSessionObjectFactory>(TDBToDBSessionObjectFactory::Create()));
}

TOwned<TLogonBatchFileCreator> NewLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* target) {
  auto creator = std::make_unique<TLogonBatchFileCreator>();
  creator->SourceLogonOption = source;
  creator->TargetLogonOption = target;
  return Own(std::move(creator));
}

TOwned<TSessionManager> NewSessionManager(TLogonBatchFileCreator* creator) {
  return Own(std::make_unique<TSessionManager>(creator));
}

TOwned<TDBObjectFactory> NewDBObjectFactory(const std::string& kindName) {
  return Own(std::make_unique<TDBObjectFactory>(kindName));
}

TOwned<TDBConvertObjectFactory> NewDBConvertObjectFactory(TDBObjectFactory* factory) {
  return Own(std::make_unique<TDBConvertObjectFactory>(factory ? factory->GetConnection() : nullptr));
}

TDBLogonOption* LogonOptionOf(const TDBObjectFactory* factory) {
  TDBLogon* logon = factory ? factory->GetLogon() : nullptr;
  return logon ? logon->GetLogonOption() : nullptr;
}

std::string OpenServerVersionOf(const TDBObjectFactory* factory) {
  TUniConnection* connection = factory ? factory->GetConnection() : nullptr;
  // A connection that exists but is not open also gives the empty string, so callers cannot tell a
  // missing factory from a closed connection.
  return connection && connection->Connected() ? connection->ServerVersion() : std::string();
}

std::string DBTypeOf(const TDBObjectFactory* factory) { return factory ? factory->GetDBType() : std::string(); }

}  // namespace pelmora
