#pragma once
// Internals shared by the data-access layer's own files (never included from outside
// src/platform): the engine handles of a connection, the result cursor behind TUniField, the SQL
// text scanner and the date-time text reader.
#include <sqlite3.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/field_type.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace pelmora {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct PgCloser {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultCloser {
  void operator()(PGresult* r) const { PQclear(r); }
};
struct SqliteStmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultCloser>;
using SqliteStmtPtr = std::unique_ptr<sqlite3_stmt, SqliteStmtCloser>;

struct TUniConnection::Impl {
  bool postgres = false;
  std::unique_ptr<sqlite3, SqliteCloser> db;
  std::unique_ptr<PGconn, PgCloser> pg;
  // Counts sessions, so a statement prepared on an earlier session is never used or released on
  // a later one.
  unsigned long generation = 0;
  unsigned long nextStatementId = 0;
  // PostgreSQL: how long to wait for the answer to a statement before the server counts as gone
  // (0: as long as it takes); see TUniConnection::Connect.
  int answerLimitMs = 0;
};

// PostgreSQL: waits until libpq holds a whole result, no longer than limitMs (0: as long as it
// takes). A server that does not answer in time has its connection shut down, so every later call
// on it fails at once instead of waiting again; the result is then false.
bool PgAwaitResult(PGconn* conn, int limitMs);
// PQgetResult after PgAwaitResult; a server that did not answer raises EDatabaseError.
PGresult* PgGetResult(PGconn* conn, int limitMs, const std::string& statement);
// True for a result that reports an error.
inline bool PgIsError(const PGresult* result) {
  return result && (PQresultStatus(result) == PGRES_FATAL_ERROR || PQresultStatus(result) == PGRES_NONFATAL_ERROR);
}
// The results of the statement just sent, awaited within the limit: the first error, else the
// last result, as PQexec gives them (null when none came). A server that did not answer raises
// EDatabaseError.
PgResultPtr PgFinishCommand(PGconn* conn, int limitMs, const std::string& statement);
// PQexec within the limit; a statement that cannot be sent gives null.
PgResultPtr PgExec(PGconn* conn, const std::string& sql, int limitMs);

// Raises the engine's last error as EDatabaseError.
[[noreturn]] void ThrowSqliteError(sqlite3* db, const std::string& statement);
[[noreturn]] void ThrowPgResultError(const PGresult* result, const std::string& statement);
// Raises the connection's last error (PQerrorMessage) as EDatabaseError of the statement.
[[noreturn]] void ThrowConnectionError(PGconn* conn, const std::string& sql);

// The open result of a query: one SQLite statement being stepped or one PostgreSQL result being
// streamed. Column facts are fixed when the result opens.
class TQueryCursor {
public:
  virtual ~TQueryCursor() = default;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int col) const = 0;
  virtual TFieldTypeInfo ColumnType(int col) const = 0;
  virtual std::string ColumnDBType(int col) const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  virtual bool IsNull(int col) const = 0;
  // Value text by the rules of TUniField::AsString for a column of the given kind, written into
  // out (whose capacity is reused: the reading loop allocates nothing per value).
  virtual void TextTo(int col, TFieldType kind, std::string& out) const = 0;
  std::string Text(int col, TFieldType kind) const {
    std::string s;
    TextTo(col, kind, s);
    return s;
  }
  virtual std::string Bytes(int col) const = 0;
  virtual bool DateTime(int col, TFieldType kind, TDateTimeValue& value) const = 0;
  // Rows delivered so far (the current row included).
  virtual long long RowNumber() const = 0;
  // True when every row of the result has come from the engine.
  virtual bool Complete() const = 0;
  // Reads the rest of the result from the engine into memory (PostgreSQL) so the connection is
  // free; returns the total row count. SQLite has nothing to finish and returns -1.
  virtual long long Finish() = 0;
  virtual bool Streaming() const { return false; }
  bool trimFixedChar = false;
};

// The cursors of an open statement (uni_cursor.cpp): sql is the statement as shown in errors.
std::unique_ptr<TQueryCursor> NewSqliteCursor(sqlite3* db, sqlite3_stmt* stmt, bool owned, bool hasRow,
                                              std::string sql);
std::unique_ptr<TQueryCursor> NewPgCursor(PGconn* conn, int answerLimitMs, PgResultPtr first, int fetchRows,
                                          bool fetchAll, std::string sql);

// SQL text scanner: splits a text into code and the parts that are not code.
enum class SqlPart { Code, Literal, Identifier, Comment };
struct SqlSpan {
  SqlPart part;
  size_t begin, end;
};
// Literals '..' (E'..' with backslash escapes), $tag$..$tag$; identifiers "..", `..` and (SQLite
// only) [..]; comments -- and /* */. An unterminated part runs to the end of the text.
std::vector<SqlSpan> ScanSql(std::string_view text, bool sqliteBrackets);
// First word of the code of a statement, lower case ("select", "with", "insert", ...).
std::string LeadingKeyword(std::string_view sql);
// Statement may be wrapped in "select count(*) from (...)".
bool IsCountableSelect(std::string_view sql);
// The statement without trailing blanks, comments-free semicolons.
std::string StripTrailingSemicolons(std::string_view sql);

// Reads a date, time or date-time text ("yyyy-mm-dd[ hh:nn[:ss[.f]]][zone]", "T" as separator,
// or "hh:nn[:ss[.f]][zone]"); zone "Z", "+hh", "+hh:mm", "+hhmm". hasDate/hasTime tell what the
// text held.
bool ParseDateTimeText(std::string_view text, TDateTimeValue& value, bool& hasDate, bool& hasTime, bool& hasZone);
// Shifts a value by minutes, carrying into the date.
void AddMinutes(TDateTimeValue& value, long long minutes);
// From Unix milliseconds (UTC).
TDateTimeValue DateTimeFromUnixMs(long long ms);
// ISO text of a value for a kind: ftDate "yyyy-mm-dd", ftTime "hh:nn:ss[.f]", others
// "yyyy-mm-dd hh:nn:ss[.f]" (the fraction only when not zero, trailing zeros dropped).
std::string FormatDateTime(const TDateTimeValue& value, TFieldType kind);
void FormatDateTimeTo(const TDateTimeValue& value, TFieldType kind, std::string& out);
// Shortest text that reads back to the same double.
std::string ShortestDouble(double value);

}  // namespace pelmora
