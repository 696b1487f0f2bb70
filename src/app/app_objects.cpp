#include "app/app_objects.h"

#include "db/db_logon.h"
#include "db/object_factory.h"
#include "persist/session_manager.h"
#include "persist/session_object_factory.h"
#include "platform/uni_connection.h"
#include "session/convert_object_factory.h"

namespace pelmora {

// Not yet in the build: the logon batch-file creator (persist). Until it arrives its creator gives
// no object, and the application runs without it; every owner and reader handles "none".
TOwned<TSessionObjectFactory> NewDBToDBSessionObjectFactory() {
  return Own(std::unique_ptr<TSessionObjectFactory>(TDBToDBSessionObjectFactory::Create()));
}

TOwned<TLogonBatchFileCreator> NewLogonBatchFileCreator(TDBLogonOption*, TDBLogonOption*) {
  return NoObject<TLogonBatchFileCreator>();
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
  return connection && connection->Connected() ? connection->ServerVersion() : std::string();
}

std::string DBTypeOf(const TDBObjectFactory* factory) { return factory ? factory->GetDBType() : std::string(); }

}  // namespace pelmora
