/*
 * Answers the main window's connection questions by forwarding to what the bound object factory
 * hands out: its logon, its connection and its dictionary. Every call needs a factory set first.
 */
#include "db/db_facade.h"

#include "db/db_dictionary.h"
#include "db/db_logon.h"
#include "db/object_factory.h"
#include "platform/error.h"
#include "platform/uni_connection.h"

namespace pelmora {

namespace {
// Turns a missing factory into one error, so each method below fails the same way.
TDBObjectFactory& Require(TDBObjectFactory* factory) {
  if (!factory) throw EPelmoraError("TDBFacade: no factory");
  return *factory;
}
}  // namespace

bool TDBFacade::Logoff() {
  TDBObjectFactory& f = Require(factory_);
  // The logon is preferred because its Logoff also closes the tunnel; without a logon, only the
  // bare connection is disconnected.
  if (TDBLogon* logon = f.GetLogon()) logon->Logoff();
  else if (TUniConnection* c = f.GetConnection()) c->Disconnect();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const {
  TUniConnection* c = Require(factory_).GetConnection();
  return c && c->Connected();
}

std::string TDBFacade::GetConnectionTitle() const {
  TDBDictionary* dictionary = Require(factory_).GetDictionary();
  if (!dictionary) throw EPelmoraError("TDBFacade.GetConnectionTitle: no dictionary");
  return dictionary->GetConnectionTitle();
}

}  // namespace pelmora
