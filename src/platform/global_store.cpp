/*
 * A function-local static gives one store per process, made on first use.
 */
#include "platform/global_store.h"

namespace pelmora {

TGlobalStore& GlobalStore() {
  static TGlobalStore store;
  return store;
}

bool IsGUIMode() { return GlobalStore().App != nullptr && GlobalStore().GUIMode; }

}  // namespace pelmora
