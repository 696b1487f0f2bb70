#pragma once
// Moves the sequences of a PostgreSQL table's identity and serial columns past the highest value
// in them, so that rows inserted after a load that brought its own ids do not collide.
#include <string>
#include <vector>

namespace pelmora {

class TDBHelper;
class TUniConnection;

// One line per sequence that was moved ("Sequence of t.id set to 1234"); a sequence already past
// the column's highest value, or the column of an empty table, is left alone.
std::vector<std::string> AdvanceSequences(TUniConnection& connection, const TDBHelper& helper,
                                          const std::string& schema, const std::string& table);

}  // namespace pelmora
