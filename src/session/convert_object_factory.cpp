/*
 * Makes the database objects of one side from its connection. The reader kind, the writer class
 * and the date parser class each follow the connection's database type, which comes from its
 * provider name. NewDataReader and NewDataWriter throw when there is no connection. The reader's
 * fetch size is always set here, from the read buffer setting, with values outside range replaced.
 */
#include "session/convert_object_factory.h"

#include "db/db_kind.h"
#include "db/table_struct.h"
#include "parse/date_format_parser.h"
#include "platform/error.h"
#include "platform/uni_connection.h"
#include "read/db_reader.h"
#include "write/db_writer.h"

namespace pelmora {

std::string TDBConvertObjectFactory::GetDBType() const {
  return Connection ? NormalizeDBType(Connection->ProviderName()) : std::string();
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDataReader() {
  if (!Connection) throw EPelmoraError("TDBConvertObjectFactory.NewDataReader: no connection");
  std::unique_ptr<TDBReader> reader;
  std::string dbType = GetDBType();
  // DB2 gets a reader made by class name for its kind. Every other type gets the generic
  // connection reader, bound here to Connection.
  if (dbType == "DB2") {
    reader = TRttiUtil::CreateAs<TDBReader>(KindClassName(dbType, "Reader"), "TDBReader");
  } else {
    auto uniReader = std::make_unique<TUniDBReader>();
    uniReader->SetConnection(Connection);
    reader = std::move(uniReader);
  }
  int fetchRows = ReadBufferSetting();
  // The limits include 65,535 itself. For example 0, -3 or 70000 each become 50, while 1 and 65535
  // are kept.
  if (fetchRows <= 0 || fetchRows > 65535) fetchRows = 50;
  reader->SetFetchRows(fetchRows);
  return reader;
}

std::unique_ptr<TDataWriter> TDBConvertObjectFactory::NewDataWriter() {
  if (!Connection) throw EPelmoraError("TDBConvertObjectFactory.NewDataWriter: no connection");
  // The guard above means GetDBType always sees a connection here, so the class name is never
  // built from an empty type.
  auto writer = TRttiUtil::CreateAs<TUniDBWriter>(KindClassName(GetDBType(), "Writer"), "TDBWriter");
  writer->SetConnection(Connection);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& dbType) {
  return CreateDateFormatParser(dbType);
}

}  // namespace pelmora
