/*
 * Gives the source and target factories from the global store, but only when each one's connection
 * reports that it is connected.
 */
#include "ui/wizard/logged_on_sides.h"

#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"

namespace pelmora {

namespace {
TDBObjectFactory* IfConnected(TDBObjectFactory* factory) {
  // A null factory, or a factory with no connection, also gives nullptr.
  return factory && factory->GetConnection() && factory->GetConnection()->Connected() ? factory : nullptr;
}
}  // namespace

TDBObjectFactory* SourceSide() { return IfConnected(GlobalStore().SourceObjectFactory); }
TDBObjectFactory* TargetSide() { return IfConnected(GlobalStore().TargetObjectFactory); }
// A side that is not connected, passed in as nullptr, gives a null dictionary.
TDBDictionary* DictionaryOf(TDBObjectFactory* side) { return side ? side->GetDictionary() : nullptr; }

}  // namespace pelmora
