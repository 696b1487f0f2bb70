#pragma once
// The pages' view of the global store: the kind factories of the two logged-on databases.
namespace pelmora {

class TDBObjectFactory;
class TDBDictionary;

// The kind factories of the logged-on sides, or nullptr when that side is not connected.
TDBObjectFactory* SourceSide();
TDBObjectFactory* TargetSide();
TDBDictionary* DictionaryOf(TDBObjectFactory* side);

}  // namespace pelmora
