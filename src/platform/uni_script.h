#pragma once
// The data-access layer's script runner: splits a text into statements and runs them one at a
// time, telling after each whether it returned rows and how many rows it affected. The last
// row-returning statement's result is delivered into the caller's query (DataSet).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace pelmora {

// One statement of a script, without its terminating semicolon, trimmed.
struct TScriptStatement {
  std::string Text;
  int StartLine = 1;  // 1-based line of the statement's first character in the script
};

// Splits at semicolons outside string literals, quoted identifiers ("..", [..], `..`), comments
// (-- and /* */), PostgreSQL dollar-quoted bodies ($$..$$, $tag$..$tag$) and the body of a SQLite
// CREATE TRIGGER (BEGIN ... END;). Statements that hold only blanks and comments are dropped.
std::vector<TScriptStatement> SplitSqlScript(std::string_view text);

// What the error callback decides: abort quietly (the rest is not run), raise the error out of
// Execute (the default), or go on with the next statement.
enum TErrorAction { eaAbort, eaFail, eaContinue };

class TUniScript {
public:
  explicit TUniScript(TUniConnection* connection = nullptr);
  ~TUniScript();

  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  const std::string& SQL() const { return sql_; }
  void SetSQL(const std::string& sql) { sql_ = sql; }
  // The query that receives the result of a row-returning statement (not owned); its settings
  // (fetch size, record counting, trimming, FetchAll) apply to every statement of the script.
  TUniQuery* DataSet() const { return dataSet_; }
  void SetDataSet(TUniQuery* query) { dataSet_ = query; }

  // Called after each statement that ran without error.
  std::function<void(const std::string& sql, bool returnedRows, long long rowsAffected)> AfterExecute;
  // Called on a statement error; sets action (eaFail on entry).
  std::function<void(const EDatabaseError& error, const std::string& sql, TErrorAction& action)> OnError;

  // Macros: &name outside literals and comments (not "&&"), replaced by their values when run.
  // FindMacros lists the names in order of first use.
  std::vector<std::string> FindMacros() const;
  void SetMacro(const std::string& name, const std::string& value);
  void ClearMacros() { macros_.clear(); }
  std::string ApplyMacros(const std::string& text) const;

  // Runs every statement. Returns false when a statement failed and the script went on or
  // stopped (eaContinue, eaAbort) or when BreakExec stopped it; true when all ran.
  bool Execute();
  // Stops the running script after the current statement (callable from AfterExecute).
  void BreakExec() { break_ = true; }

  // Statements of the last Execute that returned rows / the total affected rows.
  long long TotalRowsAffected() const { return totalAffected_; }

private:
  TUniConnection* connection_ = nullptr;
  std::string sql_;
  TUniQuery* dataSet_ = nullptr;
  std::vector<std::pair<std::string, std::string>> macros_;
  bool break_ = false;
  long long totalAffected_ = 0;
};

}  // namespace pelmora
