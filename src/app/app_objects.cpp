#include "app/app_objects.h"

namespace pelmora {

// Not yet in the build: the session object factory and session manager (persist), the kind
// factory's implementation (db/object_factory.cpp), the convert object factory (session) and the
// logon batch-file creator (persist). Until each arrives its creator gives no object, and the
// application runs without it; every owner and reader of these objects already handles "none".
TOwned<TSessionObjectFactory> NewDBToDBSessionObjectFactory() { return NoObject<TSessionObjectFactory>(); }

TOwned<TDBObjectFactory> NewDBObjectFactory(const std::string&) { return NoObject<TDBObjectFactory>(); }

TOwned<TDBConvertObjectFactory> NewDBConvertObjectFactory(TDBObjectFactory*) {
  return NoObject<TDBConvertObjectFactory>();
}

TOwned<TLogonBatchFileCreator> NewLogonBatchFileCreator(TDBLogonOption*, TDBLogonOption*) {
  return NoObject<TLogonBatchFileCreator>();
}

TOwned<TSessionManager> NewSessionManager(TLogonBatchFileCreator*) { return NoObject<TSessionManager>(); }

TDBLogonOption* LogonOptionOf(const TDBObjectFactory*) { return nullptr; }

std::string OpenServerVersionOf(const TDBObjectFactory*) { return ""; }

std::string DBTypeOf(const TDBObjectFactory*) { return ""; }

}  // namespace pelmora
