/*
 * Builds the database objects of one kind. The constructor creates the logon first, then builds
 * the dictionary and SQL executor on the logon's connection, so all three share one connection.
 * Other kind-specific classes are created from a qualified class name through CreateKindObject.
 */
#include "db/object_factory.h"

#include "db/logon_option.h"

namespace pelmora {

TDBObjectFactory::TDBObjectFactory(const std::string& kindName) : dbType_(kindName) {
  // Must run first: the next two steps read the connection that the logon holds.
  logon_ = CreateLogon(kindName);
  dictionary_ = CreateDictionary(logon_->GetConnection());
  sqlExecutor_ = CreateSqlExecutor(logon_->GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
  // Explicit resets free the executor and dictionary before the logon whose connection they point
  // to.
  sqlExecutor_.reset();
  dictionary_.reset();
  logon_.reset();
}

// Null when no logon is held.
TUniConnection* TDBObjectFactory::GetConnection() const { return logon_ ? logon_->GetConnection() : nullptr; }

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  // The class is picked by the connection's provider name, not by the kind name.
  auto dictionary = CreateKindObject<TDBDictionary>(connection->ProviderName(), "DBDictionary", "TDBDictionary");
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection* connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kindName) {
  auto connection = std::make_unique<TUniConnection>();
  connection->SetLoginPrompt(false);
  // The kind name is normalized before it is mapped to a provider name.
  connection->SetProviderName(ProviderNameOf(NormalizeDBType(kindName)));
  return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& name) {
  return CreateKindObject<TDBHelper>(name, "DBHelper", "TDBHelper");
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const std::string& kindName) {
  return CreateKindObject<TDBLogonOption>(kindName, "DBLogonOption", "TDBLogonOption");
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& kindName) {
  return std::make_unique<TDBLogon>(kindName);
}

}  // namespace pelmora
