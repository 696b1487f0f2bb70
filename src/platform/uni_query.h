#pragma once
// The data-access layer's query: SQL text with :name parameters, forward-only reading of the
// result with a fetch size, a record count on demand, and result fields that give every value as
// text. SQLite statements are stepped row by row; PostgreSQL results are streamed (single-row
// mode) and buffered FetchRows rows at a time, all in text format.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/field_type.h"
#include "platform/uni_connection.h"

namespace pelmora {

// A date, time or date-time read from the database, in its own parts (no time zone arithmetic
// beyond what the database itself applies).
struct TDateTimeValue {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0;
  int Microsecond = 0;
  bool HasOffset = false;  // PostgreSQL timestamptz/timetz: OffsetMinutes is meaningful
  int OffsetMinutes = 0;   // east of UTC
  // Set when the value is a number SQLite kept in a date column (see number_date.h): the form it
  // was read in, and the number.
  const char* NumberForm = nullptr;
  double StoredNumber = 0;
};

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput };

// One named parameter. A parameter used twice in the SQL text is one TUniParam.
class TUniParam {
public:
  explicit TUniParam(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type) { dataType_ = type; }
  TParamType ParamType() const { return paramType_; }
  void SetParamType(TParamType type) { paramType_ = type; }

  // Back to NULL without a kind.
  void Clear();
  bool IsNull() const { return kind_ == Kind::Null; }
  // NULL of the given kind.
  void SetNull(TFieldType type);

  // Setters give the parameter its value and (unless it already has one) a fitting kind.
  void SetAsString(const std::string& value);      // ftString
  void SetAsWideString(const std::string& value);  // ftWideString (UTF-8 in, as every text here)
  void SetAsMemo(const std::string& value, TFieldType type = ftMemo);
  void SetAsInteger(long long value);              // ftInteger (ftLargeint beyond 32 bits)
  void SetAsFloat(double value);                   // ftFloat
  void SetAsBoolean(bool value);                   // ftBoolean
  void SetAsBytes(const std::string& bytes, TFieldType type = ftBlob);  // raw bytes
  // Any value as text under an explicit kind (dates, numbers already converted to text, ...).
  void SetValue(const std::string& text, TFieldType type);
  // A text (or raw bytes) that stays the caller's: the parameter refers to it instead of copying
  // it, so a large value is not held twice. It must stay unchanged until the statement has been
  // executed or the parameter has another value; rvalues are refused for that reason.
  void SetTextRef(const std::string& text, TFieldType type);
  void SetBytesRef(const std::string& bytes, TFieldType type);
  void SetTextRef(std::string&&, TFieldType) = delete;
  void SetBytesRef(std::string&&, TFieldType) = delete;

  // The value as the text sent to the database ("" for NULL); booleans "true"/"false".
  std::string AsString() const;
  // AsString written into out, reusing its capacity (the form for reading loops).
  void AsStringTo(std::string& out) const;
  bool IsBytes() const { return kind_ == Kind::Bytes; }

  enum class Kind { Null, Text, Integer, Float, Boolean, Bytes };
  Kind ValueKind() const { return kind_; }
  long long IntegerValue() const { return int_; }
  double FloatValue() const { return float_; }
  const std::string& TextValue() const { return ref_ ? *ref_ : text_; }  // text or raw bytes

private:
  void SetText(const std::string& text, Kind kind, TFieldType type);

  std::string name_;
  TFieldType dataType_ = ftUnknown;
  TParamType paramType_ = ptInput;
  Kind kind_ = Kind::Null;
  std::string text_;
  const std::string* ref_ = nullptr;  // the caller's text (SetTextRef, SetBytesRef)
  long long int_ = 0;
  double float_ = 0;
};

// The value of a parameter in the text form PostgreSQL receives it (bytes as bytea hex text);
// false for NULL.
bool PgParamText(const TUniParam& param, std::string& out);
// Appends the parameter as one field of a COPY text-format line (NULL as \N, the special
// characters escaped); false, with out unchanged, for a text holding a NUL, which COPY cannot carry.
bool AppendCopyField(std::string& out, const TUniParam& param);

class TUniParams {
public:
  int Count() const { return static_cast<int>(params_.size()); }
  TUniParam& Items(int index) { return *params_.at(index); }
  TUniParam* FindParam(const std::string& name);  // without case; nullptr when unknown
  // Raises "Parameter '<name>' not found" when unknown.
  TUniParam& ParamByName(const std::string& name);
  // Replaces the list by these names, keeping the values of names that stay.
  void Reset(const std::vector<std::string>& names);

private:
  std::vector<std::unique_ptr<TUniParam>> params_;
};

// SQL text rewritten for the engine: every :name outside literals, comments, quoted identifiers,
// dollar-quoted bodies and :: casts replaced by a positional marker ("?N" for SQLite, "$N" for
// PostgreSQL); a name used twice gets one number. Param names are in order of first use.
struct TParsedSql {
  std::string Sql;
  std::vector<std::string> ParamNames;
};
TParsedSql ParseSqlParams(const std::string& sql, bool postgres);

class TQueryCursor;  // engine-specific result reader (uni_internal.h)

// One result column of an open query; valid until the query closes.
class TUniField {
public:
  const std::string& FieldName() const { return name_; }
  const std::string& DisplayLabel() const { return name_; }
  int FieldNo() const { return index_ + 1; }
  TFieldType DataType() const { return type_.Type; }
  int Size() const { return type_.Size; }
  int Precision() const { return type_.Precision; }
  int Scale() const { return type_.Scale; }
  // Declared type text (SQLite) or type name (PostgreSQL), lower case as the engine gives it.
  const std::string& DBTypeName() const { return dbTypeName_; }
  bool IsBlob() const;  // large-object kinds: bytes and memo

  // Values of the current row.
  bool IsNull() const;
  // The value as text: integers as exact decimals, SQLite reals as the shortest text that reads
  // back to the same double, date-time kinds in ISO form when the value reads as a date-time (the
  // stored text unchanged when it does not), booleans "True"/"False", bytes raw, NULL empty.
  std::string AsString() const;
  // AsString written into out, reusing its capacity (the form for reading loops).
  void AsStringTo(std::string& out) const;
  // Raw bytes of a bytes value (PostgreSQL bytea decoded); the text for other values.
  std::string AsBytes() const;
  long long AsLargeInt() const;  // raises when the text is no integer
  int AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // Reads the value as a date-time; false (value untouched) when it is NULL or not one.
  bool GetDateTime(TDateTimeValue& value) const;

  // Layer internals: set when the result is described.
  TUniField(TQueryCursor* cursor, int index, std::string name, TFieldTypeInfo type, std::string dbType)
      : cursor_(cursor), index_(index), name_(std::move(name)), type_(type), dbTypeName_(std::move(dbType)) {}
  void SetFieldType(TFieldTypeInfo type) { type_ = type; }

private:
  TQueryCursor* cursor_;
  int index_;
  std::string name_;
  TFieldTypeInfo type_;
  std::string dbTypeName_;
};

class TUniQuery {
public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return connection_; }
  void SetConnection(TUniConnection* connection);  // closes and unprepares first

  const std::string& SQL() const { return sql_; }
  // Sets the statement and rebuilds Params (closing and unpreparing first).
  void SetSQL(const std::string& sql);

  TUniParams& Params() { return params_; }
  TUniParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
  TUniParam* FindParam(const std::string& name) { return params_.FindParam(name); }

  // Settings. "FetchAll" in SpecificOptions = "True" reads the whole result at open. "ReadOnly" =
  // "True" (SQLite) refuses, before it runs, a statement that could change the database or the
  // connection: what a transfer's source must never do.
  TSpecificOptions& SpecificOptions() { return options_; }
  bool ReadOnly() const { return options_.BoolValue("ReadOnly", false); }
  int FetchRows() const { return fetchRows_; }
  void SetFetchRows(int rows) { fetchRows_ = rows < 1 ? 1 : rows; }
  // Reading is always forward-only; the flag is kept for callers that set it.
  bool UniDirectional() const { return uniDirectional_; }
  void SetUniDirectional(bool value) { uniDirectional_ = value; }
  // Count the rows of a result (a "select count(*)" over the statement) when asked for RecordCount.
  bool QueryRecCount() const { return queryRecCount_; }
  void SetQueryRecCount(bool value) { queryRecCount_ = value; }
  // Trailing blanks of fixed-length character values removed.
  bool TrimFixedChar() const { return trimFixedChar_; }
  void SetTrimFixedChar(bool value) { trimFixedChar_ = value; }
  // Off: the text goes to the engine as written, with no :name parameters (scripts).
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value);
  bool AutoPrepare() const { return autoPrepare_; }
  void SetAutoPrepare(bool value) { autoPrepare_ = value; }

  // Explicit preparing: the statement is compiled once and executed many times.
  void Prepare();
  void UnPrepare();
  bool Prepared() const;

  // Executes the statement. A row-returning statement leaves the query open on its first row;
  // any other leaves it closed with RowsAffected set. Errors raise EDatabaseError carrying the
  // statement and the database's message.
  void Execute();
  void ExecSQL() { Execute(); }
  // Executes the statement; the same as Execute (a statement without rows leaves it closed).
  void Open();
  void Close();
  bool Active() const;
  // True when the last execution returned a result set.
  bool IsQuery() const { return isQuery_; }
  long long RowsAffected() const { return rowsAffected_; }

  bool Eof() const;
  void Next();
  int RecNo() const;  // 1-based number of the current row, 0 when closed
  // Number of rows of the open result. With QueryRecCount a count statement is run (once per
  // open); without it, or when the statement cannot be wrapped in a count, the rows are counted by
  // reading them to the end. Raises when counting fails.
  long long RecordCount();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TUniField& Fields(int index) { return *fields_.at(index); }
  TUniField* FindField(const std::string& name);
  TUniField& FieldByName(const std::string& name);  // raises "Field '<name>' not found"

  // Hands this query's open result to target (which is closed first); used by the script runner
  // to deliver the last row-returning statement's result into the caller's query.
  void MoveResultTo(TUniQuery& target);

  // Layer internal: read a streaming result to its end so the connection is free again.
  void FinishStream();

  // Pipelined executions of the prepared statement (PostgreSQL): each SendPipelined sends the
  // current parameter values without waiting for the answer; EndPipeline waits for all of them.
  // After a failing execution the server skips the ones sent after it up to EndPipeline.
  void BeginPipeline();
  void SendPipelined();
  // Returns the index (0-based, in sending order) of the first failed execution and its error, or
  // -1 when every execution succeeded. A lost connection raises instead.
  int EndPipeline(std::optional<EDatabaseError>& error);
  // Leaves pipeline mode discarding the answers (after an error of the caller's own).
  void AbortPipeline();
  bool InPipeline() const { return pipeline_ != nullptr; }
  struct Pipeline;  // layer internal

private:
  void RequireConnection() const;
  void BuildFields();
  void ClearResult();

  TUniConnection* connection_ = nullptr;
  std::string sql_;
  TParsedSql parsed_;
  bool parsedForPg_ = false;
  TUniParams params_;
  TSpecificOptions options_;
  int fetchRows_ = 50;
  bool uniDirectional_ = true;
  bool queryRecCount_ = false;
  bool trimFixedChar_ = true;
  bool autoPrepare_ = false;
  bool paramCheck_ = true;
  bool isQuery_ = false;
  long long rowsAffected_ = 0;
  std::optional<long long> recordCount_;
  struct PreparedStatement;
  std::unique_ptr<PreparedStatement> prepared_;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<TQueryCursor> cursor_;
  std::vector<std::unique_ptr<TUniField>> fields_;
};

// COPY ... FROM STDIN in text format (PostgreSQL). Lines are streamed while they are added, so the
// server stores rows while the caller prepares the next ones; only about 64 KB wait in memory.
class TUniCopyIn {
public:
  explicit TUniCopyIn(TUniConnection* connection) : connection_(connection) {}
  ~TUniCopyIn();  // an unfinished copy is cancelled: the server stores none of its rows
  TUniCopyIn(const TUniCopyIn&) = delete;
  TUniCopyIn& operator=(const TUniCopyIn&) = delete;

  // Raises EDatabaseError when the server refuses the COPY statement.
  void Begin(const std::string& copySql);
  bool Active() const { return active_; }
  // A line is appended straight to the text waiting to be sent: BeginLine gives that text to
  // append the line's fields to; AddLine ends the line (a line break is added) and sends when
  // enough has gathered; DropLine takes back what was appended since BeginLine.
  std::string& BeginLine() {
    lineStart_ = buffer_.size();
    return buffer_;
  }
  void AddLine();
  void DropLine() { buffer_.resize(lineStart_); }
  // Ends the data; returns the rows stored or raises the server's error (nothing stored then).
  long long End();
  void Cancel();

private:
  void Send();

  TUniConnection* connection_;
  std::string sql_;
  std::string buffer_;
  size_t lineStart_ = 0;
  bool active_ = false;
};

}  // namespace pelmora
