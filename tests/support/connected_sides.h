#pragma once
// The database side of the core test programs: every class a transfer creates by name registered,
// and connections to a SQLite file and to the private PostgreSQL server through the kind factories.
#include <memory>
#include <string>

#include "db/object_factory.h"
#include "session/convert_object_factory.h"

namespace pelmora::test {

// Registers the database kinds, date parsers, schema, session and writer classes of both kinds.
void RegisterCoreClasses();

// A kind factory connected to the private PostgreSQL server's test database.
std::unique_ptr<TDBObjectFactory> ConnectPostgres();
// A kind factory connected to a SQLite file (created when missing).
std::unique_ptr<TDBObjectFactory> ConnectSqlite(const std::string& file);

// Both sides connected and published in the global store, as the application does at start-up;
// the store's pointers are cleared again on destruction.
class TConnectedSides {
public:
  explicit TConnectedSides(const std::string& sqliteFile);
  ~TConnectedSides();
  TConnectedSides(const TConnectedSides&) = delete;
  TConnectedSides& operator=(const TConnectedSides&) = delete;

  std::unique_ptr<TDBObjectFactory> source, target;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvert, targetConvert;
};

}  // namespace pelmora::test
