// The open results of TUniQuery: a stepped SQLite statement or a streamed PostgreSQL result,
// and TUniField reading the current row through them.
#include "platform/uni_query.h"

#include <charconv>
#include <cmath>
#include <deque>

#include "platform/number_date.h"
#include "platform/strings.h"
#include "platform/uni_internal.h"

namespace pelmora {

// ---- cursors ---------------------------------------------------------------------------------------

namespace {

// Kinds whose values DateTime and TextTo try to read as a date or time before falling back to the
// raw value.
bool IsDateKind(TFieldType k) {
  return k == ftDate || k == ftTime || k == ftDateTime || k == ftTimeStamp || k == ftTimeStampOffset;
}

// Whether a parsed text is a value of the kind: date kinds need a date, ftTime a time.
bool FitsKind(TFieldType kind, bool hasDate, bool hasTime) { return kind == ftTime ? hasTime : hasDate; }

// 2440587.5 days × 86 400 000 ms per day gives this value; subtracting it turns milliseconds since
// Julian day 0 into Unix milliseconds.
constexpr long long kUnixEpochJulianMs = 210866760000000LL;  // 2440587.5 days

// Wraps a statement that its caller has already stepped once: hasRow says whether that step gave a
// row, so the first row is current as soon as the cursor exists. When owned the cursor finalizes
// the statement; otherwise it only resets it and clears its bindings so the statement can be run
// again.
class SqliteCursor : public TQueryCursor {
public:
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, bool owned, bool hasRow, std::string sql)
      : db_(db), stmt_(stmt), owned_(owned), eof_(!hasRow), sql_(std::move(sql)) {
    int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      const char* decl = sqlite3_column_decltype(stmt, i);
      names_.push_back(name ? name : "");
      decl_.push_back(decl ? LowerCase(decl) : "");
      TFieldTypeInfo t = FieldTypeOfSqliteDecl(decl ? decl : "");
      // Without a declared type the first row's storage class decides.
      if (t.Type == ftUnknown) t.Type = FieldTypeOfSqliteStorage(hasRow ? sqlite3_column_type(stmt, i) : SQLITE_NULL);
      types_.push_back(t);
    }
    // Row numbers start at 1 for the first row; 0 means the result had no rows.
    rowNumber_ = hasRow ? 1 : 0;
  }
  ~SqliteCursor() override {
    if (owned_) sqlite3_finalize(stmt_);
    else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int c) const override { return names_[c]; }
  TFieldTypeInfo ColumnType(int c) const override { return types_[c]; }
  std::string ColumnDBType(int c) const override { return decl_[c]; }
  bool Eof() const override { return eof_; }
  void Next() override {
    if (eof_) return;
    // A failing step sets eof_ before raising, so later reads of this cursor see no current row.
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) ++rowNumber_;
    else if (rc == SQLITE_DONE) eof_ = true;
    else {
      eof_ = true;
      ThrowSqliteError(db_, sql_);
    }
  }
  // Past the end every column reads as null.
  bool IsNull(int c) const override { return eof_ || sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

  bool DateTime(int c, TFieldType kind, TDateTimeValue& value) const override {
    if (eof_) return false;
    switch (sqlite3_column_type(stmt_, c)) {
      // In a date or date-time column a number is a date only in a form with one reading (see
      // number_date.h). A time column reads an integer as seconds and a real as a Julian day,
      // keeping the time of day.
      case SQLITE_INTEGER:
        if (kind != ftTime)
          return ReadStoredNumberAsDate(static_cast<long long>(sqlite3_column_int64(stmt_, c)), value) != nullptr;
        // An integer in a time column counts as seconds since the Unix epoch: 3600 becomes 3 600
        // 000 ms.
        value = DateTimeFromUnixMs(sqlite3_column_int64(stmt_, c) * 1000);
        return true;
      case SQLITE_FLOAT: {
        const double number = sqlite3_column_double(stmt_, c);
        if (kind != ftTime) return ReadStoredNumberAsDate(number, value) != nullptr;
        // A real is a Julian day with fraction; values that are not finite, negative or above
        // 5373484.5 are refused. For example 2440588.0 gives 2440588 × 86 400 000 −
        // 210866760000000 = 43 200 000 ms, noon of the epoch day.
        if (!std::isfinite(number) || number < 0 || number > 5373484.5) return false;
        value = DateTimeFromUnixMs(std::llround(number * 86400000.0) - kUnixEpochJulianMs);
        return true;
      }
      case SQLITE_TEXT: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        std::string_view text(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
        TDateTimeValue v;
        bool hasDate, hasTime, hasZone;
        // Text that does not parse, or lacks the part its kind needs (a date for date kinds, a
        // time for ftTime), is not a date; TextTo then shows the text as stored.
        if (!ParseDateTimeText(text, v, hasDate, hasTime, hasZone) || !FitsKind(kind, hasDate, hasTime)) return false;
        // SQLite's own date functions read a zone suffix by converting to UTC; so does this layer.
        if (hasZone && hasDate) AddMinutes(v, -v.OffsetMinutes);
        // After the conversion the value carries no offset, so a "+02:00" suffix has moved the
        // time back by 120 minutes and is then dropped.
        v.HasOffset = false;
        v.OffsetMinutes = 0;
        value = v;
        return true;
      }
      default: return false;
    }
  }

  // Booleans render as True/False only for 0 and 1; other integers stay numbers. In a date-kind
  // column a value that DateTime can read is formatted as a date; otherwise the stored number or
  // text is given unchanged.
  void TextTo(int c, TFieldType kind, std::string& out) const override {
    if (eof_) {
      out.clear();
      return;
    }
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_NULL: out.clear(); return;
      case SQLITE_INTEGER: {
        long long v = sqlite3_column_int64(stmt_, c);
        if (kind == ftBoolean && (v == 0 || v == 1)) {
          out.assign(v ? "True" : "False");
          return;
        }
        if (IsDateKind(kind)) {
          TDateTimeValue dt;
          if (DateTime(c, kind, dt)) return FormatDateTimeTo(dt, kind, out);
        }
        // 24 bytes hold any 64-bit integer, sign included.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.assign(buf, r.ptr);
        return;
      }
      case SQLITE_FLOAT: {
        if (IsDateKind(kind)) {
          TDateTimeValue dt;
          if (DateTime(c, kind, dt)) return FormatDateTimeTo(dt, kind, out);
        }
        // 32 bytes hold the shortest round-trip form of any double that std::to_chars produces.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt_, c));
        out.assign(buf, r.ptr);
        return;
      }
      case SQLITE_TEXT: {
        if (IsDateKind(kind)) {
          TDateTimeValue dt;
          if (DateTime(c, kind, dt)) return FormatDateTimeTo(dt, kind, out);
        }
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        out.assign(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
        // Only when trimFixedChar is set does a fixed-char column lose its trailing blanks.
        if (trimFixedChar && kind == ftFixedChar) out = TrimRight(out);
        return;
      }
      // A BLOB column gives its bytes as they are stored.
      default: out = Bytes(c);
    }
  }

  std::string Bytes(int c) const override {
    if (eof_) return {};
    const void* p = sqlite3_column_blob(stmt_, c);
    int n = sqlite3_column_bytes(stmt_, c);
    // SQLite returns a null pointer for a zero-length BLOB or a NULL; both read as an empty
    // string.
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

  long long RowNumber() const override { return rowNumber_; }
  bool Complete() const override { return eof_; }
  // A stepped SQLite statement knows no total row count, so Finish answers -1.
  long long Finish() override { return -1; }

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool owned_;
  bool eof_;
  std::string sql_;
  long long rowNumber_ = 0;
  std::vector<std::string> names_, decl_;
  std::vector<TFieldTypeInfo> types_;
};

// Decodes PostgreSQL's hex output form, a "\x" prefix then two hex digits per byte: "\x4142" gives
// "AB".
std::string DecodeBytea(std::string_view text) {
  if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
    std::string out;
    out.reserve((text.size() - 2) / 2);
    auto hex = [](char ch) -> int {
      if (ch >= '0' && ch <= '9') return ch - '0';
      if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
      if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
      return 0;
    };
    for (size_t i = 2; i + 1 < text.size(); i += 2) out += static_cast<char>(hex(text[i]) * 16 + hex(text[i + 1]));
    return out;
  }
  return std::string(text);  // "escape" output form is not requested by this layer
}

// Reads a PostgreSQL result that arrives one row per PGRES_SINGLE_TUPLE result and keeps up to
// fetchRows_ of them queued in rows_, the front being the current row; fetchAll reads the whole
// stream at once. The stream must be read to its end, here or by the destructor, before the
// connection can run another statement.
class PgCursor : public TQueryCursor {
public:
  PgCursor(PGconn* conn, int answerLimitMs, PgResultPtr first, int fetchRows, bool fetchAll, std::string sql)
      : conn_(conn), answerLimitMs_(answerLimitMs), fetchRows_(fetchRows), sql_(std::move(sql)) {
    PGresult* r = first.get();
    int n = PQnfields(r);
    for (int i = 0; i < n; ++i) {
      names_.push_back(PQfname(r, i));
      oids_.push_back(PQftype(r, i));
      types_.push_back(FieldTypeOfPgOid(PQftype(r, i), PQfmod(r, i)));
    }
    // The first result is either the first row or, for a result without rows, the closing
    // PGRES_TUPLES_OK.
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) rows_.push_back(std::move(first));
    else DrainOrThrow();  // PGRES_TUPLES_OK: an empty result, the stream is over
    if (fetchAll) Finish();
    else Fill();
    if (!rows_.empty()) rowNumber_ = 1;
  }
  ~PgCursor() override {
    // The connection must be free for the next statement: cancel a stream left half read.
    if (!finished_) {
      // The cancel request goes over a separate connection of its own and its error text is
      // ignored; Drain then reads off whatever the server still sends.
      if (PGcancel* cancel = PQgetCancel(conn_)) {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
      }
      Drain();
    }
  }
  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int c) const override { return names_[c]; }
  TFieldTypeInfo ColumnType(int c) const override { return types_[c]; }
  // Names for the built-in type OIDs this layer knows; any other type comes back as "oid:" and its
  // number, for example "oid:114".
  std::string ColumnDBType(int c) const override {
    switch (oids_[c]) {
      case 16: return "bool"; case 17: return "bytea"; case 20: return "int8"; case 21: return "int2";
      case 23: return "int4"; case 25: return "text"; case 700: return "float4"; case 701: return "float8";
      case 1042: return "bpchar"; case 1043: return "varchar"; case 1082: return "date"; case 1083: return "time";
      case 1114: return "timestamp"; case 1184: return "timestamptz"; case 1700: return "numeric";
      case 2950: return "uuid"; default: return "oid:" + std::to_string(oids_[c]);
    }
  }
  bool Eof() const override { return rows_.empty(); }
  // Drops the current row and refills the queue from the stream once it runs empty; rowNumber_
  // counts only rows that became current.
  void Next() override {
    if (rows_.empty()) return;
    rows_.pop_front();
    if (rows_.empty() && !finished_) Fill();
    if (!rows_.empty()) ++rowNumber_;
  }
  // Each queued result holds exactly one row, hence row index 0.
  bool IsNull(int c) const override { return rows_.empty() || PQgetisnull(rows_.front().get(), 0, c); }
  std::string_view Raw(int c) const {
    const PGresult* r = rows_.front().get();
    return std::string_view(PQgetvalue(r, 0, c), static_cast<size_t>(PQgetlength(r, 0, c)));
  }
  void TextTo(int c, TFieldType kind, std::string& out) const override {
    (void)kind;
    if (IsNull(c)) {
      out.clear();
      return;
    }
    std::string_view raw = Raw(c);
    switch (oids_[c]) {
      // PostgreSQL sends a boolean as "t" or "f".
      case 16: out.assign(raw == "t" ? "True" : "False"); return;
      case 17: out = DecodeBytea(raw); return;
      case 1042: out = trimFixedChar ? TrimRight(raw) : std::string(raw); return;
      default: out.assign(raw.data(), raw.size());
    }
  }
  std::string Bytes(int c) const override {
    if (IsNull(c)) return {};
    return oids_[c] == 17 ? DecodeBytea(Raw(c)) : std::string(Raw(c));
  }
  // The text is parsed as sent; unlike the SQLite cursor no zone is converted to UTC here.
  bool DateTime(int c, TFieldType kind, TDateTimeValue& value) const override {
    if (IsNull(c) || !IsDateKind(kind)) return false;
    TDateTimeValue v;
    bool hasDate, hasTime, hasZone;
    if (!ParseDateTimeText(Raw(c), v, hasDate, hasTime, hasZone) || !FitsKind(kind, hasDate, hasTime)) return false;
    value = v;
    return true;
  }
  long long RowNumber() const override { return rowNumber_; }
  bool Complete() const override { return finished_; }
  bool Streaming() const override { return !finished_; }
  // Reads the rest of the stream into rows_ and returns the total row count, the rows already
  // passed plus the queued ones: at row 3 with 5 rows queued (the current one included), 3 − 1 + 5
  // = 7.
  long long Finish() override {
    while (!finished_) Pull();
    return rowNumber_ - (rows_.empty() ? 0 : 1) + static_cast<long long>(rows_.size());
  }

private:
  void Fill() {
    while (!finished_ && static_cast<int>(rows_.size()) < fetchRows_) Pull();
  }
  // Takes the next result of the stream.
  void Pull() {
    PgResultPtr r(PgGetResult(conn_, answerLimitMs_, sql_));
    if (!r) {
      finished_ = true;
      return;
    }
    // Any status other than a row or the end of rows is the statement's error; the rest of the
    // stream is read off first so the connection is free again.
    switch (PQresultStatus(r.get())) {
      case PGRES_SINGLE_TUPLE: rows_.push_back(std::move(r)); break;
      // PGRES_TUPLES_OK closes the rows of single-row mode; the results after it may still hold an
      // error.
      case PGRES_TUPLES_OK: DrainOrThrow(); break;
      default: {
        Drain();
        ThrowPgResultError(r.get(), sql_);
      }
    }
  }
  // After the rows: a statement outside a transaction is committed when its rows have been sent,
  // and a deferred check may refuse that commit; such an error is the statement's.
  void DrainOrThrow() {
    PgResultPtr error = Drain();
    if (error) ThrowPgResultError(error.get(), sql_);
  }
  // The first error among the remaining results, if any. Never raises (destructors drain): a
  // server that does not answer has its connection shut, after which libpq ends the stream at once.
  PgResultPtr Drain() {
    // Keeps the first error result for the caller and frees every other result.
    PgResultPtr error;
    for (;;) {
      PgAwaitResult(conn_, answerLimitMs_);
      PGresult* r = PQgetResult(conn_);
      if (!r) break;
      if (!error && PgIsError(r)) error.reset(r);
      else PQclear(r);
    }
    finished_ = true;
    return error;
  }

  PGconn* conn_;
  int answerLimitMs_;
  int fetchRows_;
  std::string sql_;
  bool finished_ = false;
  long long rowNumber_ = 0;
  std::deque<PgResultPtr> rows_;
  std::vector<std::string> names_;
  std::vector<Oid> oids_;
  std::vector<TFieldTypeInfo> types_;
};

}  // namespace

std::unique_ptr<TQueryCursor> NewSqliteCursor(sqlite3* db, sqlite3_stmt* stmt, bool owned, bool hasRow,
                                              std::string sql) {
  return std::make_unique<SqliteCursor>(db, stmt, owned, hasRow, std::move(sql));
}

std::unique_ptr<TQueryCursor> NewPgCursor(PGconn* conn, int answerLimitMs, PgResultPtr first, int fetchRows,
                                          bool fetchAll, std::string sql) {
  return std::make_unique<PgCursor>(conn, answerLimitMs, std::move(first), fetchRows, fetchAll, std::move(sql));
}

// ---- TUniField -----------------------------------------------------------------------------------

bool TUniField::IsBlob() const {
  // These kinds hold long text or bytes rather than a scalar.
  switch (type_.Type) {
    case ftBlob: case ftMemo: case ftWideMemo: case ftGraphic: case ftFmtMemo: case ftOraBlob: case ftOraClob:
    case ftVarBytes: case ftBytes:
      return true;
    default: return false;
  }
}

bool TUniField::IsNull() const { return cursor_->IsNull(index_); }
std::string TUniField::AsString() const { return cursor_->Text(index_, type_.Type); }
void TUniField::AsStringTo(std::string& out) const { cursor_->TextTo(index_, type_.Type, out); }
std::string TUniField::AsBytes() const { return cursor_->Bytes(index_); }

// A null reads as 0. The trimmed text form must be an integer as a whole, or else a double with no
// fraction within the long long range: "42.0" gives 42, while "42.5" or "abc" raises. A boolean
// field answers 1 or 0 through AsBoolean.
long long TUniField::AsLargeInt() const {
  if (IsNull()) return 0;
  std::string t = Trim(cursor_->Bytes(index_));
  if (type_.Type == ftBoolean) return AsBoolean() ? 1 : 0;
  long long v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    double d = 0;
    auto rd = std::from_chars(t.data(), t.data() + t.size(), d);
    if (rd.ec == std::errc() && rd.ptr == t.data() + t.size() && d == std::trunc(d) && std::fabs(d) < 9.2e18)
      return static_cast<long long>(d);
    throw EPelmoraError("'" + t + "' is not a valid integer value for field '" + name_ + "'");
  }
  return v;
}

int TUniField::AsInteger() const {
  long long v = AsLargeInt();
  // Values outside the 32-bit range raise instead of being cut down.
  if (v < INT32_MIN || v > INT32_MAX) throw EPelmoraError("'" + std::to_string(v) + "' is out of integer range for field '" + name_ + "'");
  return static_cast<int>(v);
}

// A null reads as 0; otherwise the whole trimmed text must parse as a double, so "1.5x" raises.
double TUniField::AsFloat() const {
  if (IsNull()) return 0;
  std::string t = Trim(cursor_->Bytes(index_));
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size())
    throw EPelmoraError("'" + t + "' is not a valid floating point value for field '" + name_ + "'");
  return d;
}

// A null and empty text read as false. "t", "true", "y" and "yes" in any case are true; "f",
// "false", "n" and "no" are false. Any other text must be a number, true when it is non-zero: "2"
// gives true, "0.0" false.
bool TUniField::AsBoolean() const {
  if (IsNull()) return false;
  std::string t = Trim(cursor_->Bytes(index_));
  if (SameText(t, "t") || SameText(t, "true") || SameText(t, "y") || SameText(t, "yes")) return true;
  if (SameText(t, "f") || SameText(t, "false") || SameText(t, "n") || SameText(t, "no") || t.empty()) return false;
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return d != 0;
  throw EPelmoraError("'" + t + "' is not a valid boolean value for field '" + name_ + "'");
}

bool TUniField::GetDateTime(TDateTimeValue& value) const {
  // Only date-kind fields are read as dates; for any other field this returns false and leaves
  // value unchanged.
  if (!IsDateKind(type_.Type)) return false;
  return cursor_->DateTime(index_, type_.Type, value);
}

}  // namespace pelmora
