#pragma once
// One kind factory per database side: owns the logon of its kind (with the connection), the
// catalogue reader (dictionary) and an SQL script executor, and creates the other kind-specific
// objects by qualified class name (KindClassName). Class-level creators raise the class
// registry's "Can not find class type: " and "Cast Error: " failures.
#include <memory>
#include <string>

#include "db/db_dictionary.h"
#include "db/db_kind.h"
#include "db/db_logon.h"
#include "db/dialect_helper.h"
#include "db/sql_executor.h"
#include "platform/class_registry.h"
#include "platform/uni_connection.h"

namespace pelmora {

class TDBObjectFactory : public TObject {
public:
  // Creates the logon of the kind (which creates the connection), the dictionary of the
  // connection's provider and the SQL executor.
  explicit TDBObjectFactory(const std::string& kindName);
  ~TDBObjectFactory() override;

  virtual std::string GetDBType() const { return dbType_; }
  // The dictionary of the logon's connection (owned).
  virtual TDBDictionary* GetDictionary() const { return dictionary_.get(); }
  virtual TDBLogon* GetLogon() const { return logon_.get(); }  // owned
  virtual TSqlExecutor* GetSqlExecutor() const { return sqlExecutor_.get(); }
  TUniConnection* GetConnection() const;

  // Class-level creators.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TUniConnection* connection);
  static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TUniConnection* connection);
  // A connection with LoginPrompt off and ProviderName ProviderNameOf(NormalizeDBType(kindName)).
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kindName);
  // kind or provider name -> TSqliteDBHelper / TPostgresDBHelper.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& name);
  static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& kindName);
  static std::unique_ptr<TDBLogon> CreateLogon(const std::string& kindName);

  // Creates KindClassName(name, suffix) and checks it against T (named expectedBase in the cast
  // error, declaredType being "TObject" or "TComponent").
  template <class T>
  static std::unique_ptr<T> CreateKindObject(const std::string& name, const std::string& suffix,
                                             const std::string& expectedBase,
                                             const std::string& declaredType = "TObject") {
    return TRttiUtil::CreateAs<T>(KindClassName(name, suffix), expectedBase, declaredType);
  }
  // Creators of classes that live in libraries above this one (the caller names the type):
  // CreateTableCreator<TTableCreator>("Postgres"), CreateLogonForm<TDBLogonForm>("Sqlite").
  template <class T>
  static std::unique_ptr<T> CreateTableCreator(const std::string& kindName) {
    return CreateKindObject<T>(kindName, "TableCreator", "TTableCreator");
  }
  template <class T>
  static std::unique_ptr<T> CreateLogonForm(const std::string& kindName) {
    return CreateKindObject<T>(kindName, "LogonForm", "TDBLogonForm", "TComponent");
  }

private:
  std::string dbType_;
  // Declared in creation order so they are freed executor, dictionary, logon.
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TUniSqlExecutor> sqlExecutor_;
};

}  // namespace pelmora
