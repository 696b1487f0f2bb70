#pragma once
// The one place where the application object creates, and asks about, the objects it owns that
// other subsystems provide (session object factory, kind factories, convert factories, logon
// batch-file creator, session manager). Only app.cpp uses it.
#include <string>

#include "app/app.h"

namespace pelmora {

TOwned<TSessionObjectFactory> NewDBToDBSessionObjectFactory();
TOwned<TDBObjectFactory> NewDBObjectFactory(const std::string& kindName);
// A convert object factory bound to the connection of factory (none when factory is null).
TOwned<TDBConvertObjectFactory> NewDBConvertObjectFactory(TDBObjectFactory* factory);
TOwned<TLogonBatchFileCreator> NewLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* target);
TOwned<TSessionManager> NewSessionManager(TLogonBatchFileCreator* creator);

// The logon option of the factory's logon, or nullptr.
TDBLogonOption* LogonOptionOf(const TDBObjectFactory* factory);
// The server version text of the factory's connection when it is open, else "".
std::string OpenServerVersionOf(const TDBObjectFactory* factory);
std::string DBTypeOf(const TDBObjectFactory* factory);

}  // namespace pelmora
