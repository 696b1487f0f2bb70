#pragma once
// One conversion object factory per side: makes the readers, writers and date format parsers of
// its side's connection. Readers and writers are created for the connection's database type,
// derived from its provider name; writers and parsers by qualified class name.
#include <memory>
#include <string>

#include "platform/class_registry.h"
#include "platform/global_store.h"

namespace pelmora {

class TUniConnection;
class TDBReader;
class TDataWriter;
class TDateFormatParser;
class TDBObjectFactory;

class TDBConvertObjectFactory : public TObject {
public:
  explicit TDBConvertObjectFactory(TUniConnection* connection = nullptr) : Connection(connection) {}

  TUniConnection* Connection;  // not owned: it belongs to the side's TDBObjectFactory

  // The database type of the connection's provider ("Postgres", "Sqlite", ...).
  std::string GetDBType() const;
  // A reader bound to Connection, with the read buffer of "config.ini" as fetch size (a stored
  // value of 0 or less, or above 65,535, becomes 50).
  std::unique_ptr<TDBReader> NewDataReader();
  // "U" + type + "Writer.T" + type + "Writer", bound to Connection.
  std::unique_ptr<TDataWriter> NewDataWriter();
  // "U" + type + "DateFormatParser.T" + type + "DateFormatParser"; the plain parser for "".
  static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType);
};

// The side factories session objects reach: those of the global store (set by the application at
// start-up, by tests directly).
inline TGlobalStore& ConvertSides() { return GlobalStore(); }

}  // namespace pelmora
