#include "platform/uni_query.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <cmath>
#include <deque>

#include "platform/number_date.h"
#include "platform/strings.h"
#include "platform/uni_internal.h"

namespace pelmora {

// ---- TUniParam -----------------------------------------------------------------------------------

void TUniParam::Clear() {
  kind_ = Kind::Null;
  text_.clear();
  ref_ = nullptr;
  int_ = 0;
  float_ = 0;
  dataType_ = ftUnknown;
}

void TUniParam::SetNull(TFieldType type) {
  Clear();
  dataType_ = type;
}

void TUniParam::SetText(const std::string& text, Kind kind, TFieldType type) {
  kind_ = kind;
  ref_ = nullptr;
  text_ = text;
  dataType_ = type;
}

void TUniParam::SetAsString(const std::string& value) {
  SetText(value, Kind::Text, dataType_ == ftUnknown ? ftString : dataType_);
}

void TUniParam::SetAsWideString(const std::string& value) { SetText(value, Kind::Text, ftWideString); }

void TUniParam::SetAsMemo(const std::string& value, TFieldType type) { SetText(value, Kind::Text, type); }

void TUniParam::SetAsInteger(long long value) {
  kind_ = Kind::Integer;
  int_ = value;
  if (dataType_ == ftUnknown) dataType_ = (value >= INT32_MIN && value <= INT32_MAX) ? ftInteger : ftLargeint;
}

void TUniParam::SetAsFloat(double value) {
  kind_ = Kind::Float;
  float_ = value;
  if (dataType_ == ftUnknown) dataType_ = ftFloat;
}

void TUniParam::SetAsBoolean(bool value) {
  kind_ = Kind::Boolean;
  int_ = value ? 1 : 0;
  if (dataType_ == ftUnknown) dataType_ = ftBoolean;
}

void TUniParam::SetAsBytes(const std::string& bytes, TFieldType type) { SetText(bytes, Kind::Bytes, type); }

void TUniParam::SetValue(const std::string& text, TFieldType type) { SetText(text, Kind::Text, type); }

void TUniParam::SetTextRef(const std::string& text, TFieldType type) {
  kind_ = Kind::Text;
  // A large text held before would otherwise stay allocated beside the one referred to.
  std::string().swap(text_);
  ref_ = &text;
  dataType_ = type;
}

void TUniParam::SetBytesRef(const std::string& bytes, TFieldType type) {
  SetTextRef(bytes, type);
  kind_ = Kind::Bytes;
}

std::string TUniParam::AsString() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(int_);
    case Kind::Float: return ShortestDouble(float_);
    case Kind::Boolean: return int_ ? "true" : "false";
    default: return TextValue();
  }
}

void TUniParam::AsStringTo(std::string& out) const {
  switch (kind_) {
    case Kind::Null: out.clear(); return;
    case Kind::Integer: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, int_);
      out.assign(buf, r.ptr);
      return;
    }
    case Kind::Float: out = ShortestDouble(float_); return;
    case Kind::Boolean: out.assign(int_ ? "true" : "false"); return;
    default: out.assign(TextValue());
  }
}

TUniParam* TUniParams::FindParam(const std::string& name) {
  for (auto& p : params_)
    if (SameText(p->Name(), name)) return p.get();
  return nullptr;
}

TUniParam& TUniParams::ParamByName(const std::string& name) {
  if (TUniParam* p = FindParam(name)) return *p;
  throw EPelmoraError("Parameter '" + name + "' not found");
}

void TUniParams::Reset(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TUniParam>> next;
  for (const std::string& n : names) {
    auto it = std::find_if(params_.begin(), params_.end(), [&](auto& p) { return p && SameText(p->Name(), n); });
    if (it != params_.end()) next.push_back(std::move(*it));
    else next.push_back(std::make_unique<TUniParam>(n));
  }
  params_ = std::move(next);
}

// ---- TUniQuery -----------------------------------------------------------------------------------

namespace {
struct PgParamValues {
  std::vector<std::string> texts;  // values that needed converting (numbers, bytes as hex text)
  std::vector<const char*> values;
  std::vector<Oid> types;
  std::vector<int> lengths, formats;
  std::vector<char> isNull;
  // Some text holds a NUL character (see PgParams).
  bool hasNulText = false;
};

}  // namespace

struct TUniQuery::PreparedStatement {
  unsigned long generation = 0;
  SqliteStmtPtr stmt;       // SQLite
  std::string name;         // PostgreSQL server-side statement
  std::vector<Oid> types;   // PostgreSQL parameter types as the server settled them at prepare
  PgParamValues binding;    // PostgreSQL: reused by every execution
};

TUniQuery::TUniQuery(TUniConnection* connection) { SetConnection(connection); }

TUniQuery::~TUniQuery() { SetConnection(nullptr); }

void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == connection_) return;
  if (connection_) {
    Close();
    UnPrepare();
    connection_->DetachQuery(this);
  }
  connection_ = connection;
  if (connection_) connection_->AttachQuery(this);
  parsed_ = {};
  parsedForPg_ = false;
  if (!sql_.empty()) SetSQL(std::string(sql_));
}

void TUniQuery::SetSQL(const std::string& sql) {
  Close();
  UnPrepare();
  sql_ = sql;
  parsedForPg_ = connection_ && connection_->IsPostgreSQL();
  if (paramCheck_) parsed_ = ParseSqlParams(sql_, parsedForPg_);
  else parsed_ = TParsedSql{sql_, {}};
  params_.Reset(parsed_.ParamNames);
}

void TUniQuery::SetParamCheck(bool value) {
  if (value == paramCheck_) return;
  paramCheck_ = value;
  SetSQL(std::string(sql_));
}

void TUniQuery::RequireConnection() const {
  if (!connection_) throw EDatabaseError("Connection is not defined", {}, sql_);
  if (!connection_->Connected()) throw EDatabaseError("Connection is not active", {}, sql_);
}

bool TUniQuery::Prepared() const {
  return prepared_ && connection_ && connection_->Connected() && prepared_->generation == connection_->GetImpl()->generation;
}

namespace {

Oid PgParamType(const TUniParam& p) {
  if (p.IsBytes()) return 17;
  switch (p.DataType()) {
    case ftBlob: case ftVarBytes: case ftBytes: case ftGraphic: case ftOraBlob: return 17;
    default: return 0;  // the server infers the type from where the parameter stands
  }
}

std::string ByteaHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

bool PgParamText(const TUniParam& p, std::string& out) {
  if (p.IsNull()) {
    out.clear();
    return false;
  }
  if (PgParamType(p) == 17)
    out = ByteaHex(p.TextValue());
  else
    p.AsStringTo(out);
  return true;
}

bool AppendCopyField(std::string& out, const TUniParam& p) {
  if (p.IsNull()) {
    out += "\\N";
    return true;
  }
  thread_local std::string converted;
  std::string_view text;
  if (p.ValueKind() == TUniParam::Kind::Text && PgParamType(p) != 17) {
    text = p.TextValue();
  } else {
    PgParamText(p, converted);
    text = converted;
  }
  // The letter after the backslash of each character COPY needs escaped; 1 for NUL.
  static constexpr auto kEscape = [] {
    std::array<char, 256> e{};
    e['\\'] = '\\';
    e['\n'] = 'n';
    e['\r'] = 'r';
    e['\t'] = 't';
    e[0] = 1;
    return e;
  }();
  const size_t start = out.size(), n = text.size();
  const char* d = text.data();
  size_t from = 0, i = 0;
  for (;;) {
    // Eight characters at a time while none of them is below 0x0E (NUL, tab, line breaks) or a
    // backslash: most texts need no escape at all.
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    while (i + 8 <= n) {
      uint64_t x;
      std::memcpy(&x, d + i, 8);
      const uint64_t y = x ^ (kOnes * '\\');
      if ((((x - kOnes * 0x0E) & ~x) | ((y - kOnes) & ~y)) & kHighs) break;
      i += 8;
    }
    const size_t end = std::min(n, i + 8);
    for (; i < end; ++i) {
      const char e = kEscape[static_cast<unsigned char>(d[i])];
      if (!e) continue;
      if (e == 1) {
        out.resize(start);
        return false;
      }
      out.append(d + from, i - from);
      out += '\\';
      out += e;
      from = i + 1;
    }
    if (i >= n) break;
  }
  out.append(d + from, n - from);
  return true;
}

namespace {

// libpq reads a text-format parameter up to its first NUL, so a text holding one would arrive cut
// short without a word. PostgreSQL text cannot hold NUL at all; such a parameter is sent whole,
// as the binary form of text, so that the server refuses it with its own message.
constexpr Oid kTextOid = 25;

// Fills v in place: a prepared statement keeps one PgParamValues across its executions, so the
// per-row binding reuses the vectors' and texts' storage instead of allocating them every row.
// Texts and bytes are handed to libpq where the parameters hold them, never copied: libpq copies
// each value once into the message it sends, and a large value should not be held more often.
// Bytes go in bytea's binary form (the raw bytes) wherever the parameter is a bytea: serverTypes
// are the prepared statement's parameter types, null for an unprepared one, whose bytes
// parameters are sent as bytea.
void PgParams(PgParamValues& v, TUniParams& params, const std::vector<std::string>& names,
              const std::vector<Oid>* serverTypes) {
  const size_t n = names.size();
  v.texts.resize(n);
  v.values.assign(n, nullptr);
  v.types.assign(n, 0);
  v.lengths.assign(n, 0);
  v.formats.assign(n, 0);
  v.isNull.assign(n, 1);
  v.hasNulText = false;
  for (size_t i = 0; i < n; ++i) {
    // The list is built from these names in this order (Reset), so the parameter normally sits
    // at the same position; the search by name stays for anything else.
    TUniParam* p = i < static_cast<size_t>(params.Count()) && params.Items(static_cast<int>(i)).Name() == names[i]
                       ? &params.Items(static_cast<int>(i))
                       : params.FindParam(names[i]);
    Oid type = p ? PgParamType(*p) : 0;
    v.types[i] = type;
    if (!p || p->IsNull()) {
      v.texts[i].clear();
      continue;
    }
    v.isNull[i] = 0;
    const std::string* value = &v.texts[i];
    if (type == 17) {
      if (!serverTypes || (i < serverTypes->size() && (*serverTypes)[i] == 17)) {
        value = &p->TextValue();
        v.formats[i] = 1;
      } else {
        // The statement reads this parameter as some other type: bytea's text form it is.
        v.texts[i] = ByteaHex(p->TextValue());
      }
    } else if (p->ValueKind() == TUniParam::Kind::Text) {
      value = &p->TextValue();
    } else {
      p->AsStringTo(v.texts[i]);
    }
    v.values[i] = value->c_str();
    v.lengths[i] = static_cast<int>(value->size());
    if (v.formats[i] == 0 && value->find('\0') != std::string::npos) {
      v.types[i] = kTextOid;
      v.formats[i] = 1;
      v.hasNulText = true;
    }
  }
}

// A parameter value this large does not go into the statement's own message: libpq builds that
// message whole in a buffer of its own, one more copy of a value its caller holds already. The
// value goes ahead by COPY, piece by piece, into a temporary table of the session, and the
// statement takes it from there as the type it gave the parameter.
constexpr size_t kSentAheadBytes = 1u << 20;
constexpr size_t kSendPiece = 1u << 20;

void PutBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The parameters (0-based) whose values go ahead: large texts and bytes of a type the prepared
// statement settled.
std::vector<size_t> ParamsSentAhead(const PgParamValues& v, const std::vector<Oid>& types) {
  constexpr Oid kUnknownOid = 705;
  std::vector<size_t> ahead;
  for (size_t i = 0; i < v.values.size() && i < types.size(); ++i)
    if (!v.isNull[i] && types[i] != 0 && types[i] != kUnknownOid && static_cast<size_t>(v.lengths[i]) >= kSentAheadBytes)
      ahead.push_back(i);
  return ahead;
}

// Bytes in binary form go to the table's bytea column, everything else (text) to its text column.
const char* AheadColumn(const PgParamValues& v, size_t i) { return v.formats[i] == 1 ? "b" : "t"; }

// Sends the values ahead and answers the type names of their parameters; false, with the session
// as it was, when the server refuses any of it (no right to temporary tables, a text that is not
// UTF-8, ...): the values then go the usual way, where the server tells what it refuses.
bool SendParamsAhead(PGconn* conn, int limitMs, const PgParamValues& v, const std::vector<size_t>& ahead,
                     const std::vector<Oid>& types, std::vector<std::string>& typeNames) {
  const bool inTransaction = PQtransactionStatus(conn) == PQTRANS_INTRANS;
  auto is = [](const PgResultPtr& r, ExecStatusType status) { return r && PQresultStatus(r.get()) == status; };
  auto undo = [&] {
    if (inTransaction && PQstatus(conn) == CONNECTION_OK)
      PgExec(conn, "ROLLBACK TO SAVEPOINT pelmora_ahead; RELEASE SAVEPOINT pelmora_ahead", limitMs);
    return false;
  };
  try {
    std::string prepare = inTransaction ? "SAVEPOINT pelmora_ahead; " : "";
    prepare += "CREATE TEMPORARY TABLE IF NOT EXISTS pelmora_param (n integer, t text, b bytea); "
               "TRUNCATE pg_temp.pelmora_param; SELECT ";
    for (size_t k = 0; k < ahead.size(); ++k)
      prepare += (k ? ", " : "") + std::string("format_type(") + std::to_string(types[ahead[k]]) + ", null)";
    PgResultPtr names = PgExec(conn, prepare, limitMs);
    if (!is(names, PGRES_TUPLES_OK) || PQntuples(names.get()) != 1) return undo();
    typeNames.clear();
    for (size_t k = 0; k < ahead.size(); ++k) typeNames.push_back(PQgetvalue(names.get(), 0, static_cast<int>(k)));

    const std::string copySql = "COPY pg_temp.pelmora_param (n, t, b) FROM STDIN (FORMAT binary)";
    if (!PQsendQuery(conn, copySql.c_str())) return undo();
    PgResultPtr begun(PgGetResult(conn, limitMs, copySql));
    if (!is(begun, PGRES_COPY_IN)) {
      while (PGresult* more = PgGetResult(conn, limitMs, copySql)) PQclear(more);
      return undo();
    }
    // Binary COPY: a header, then per row its field count and each field's length and bytes (-1
    // for NULL), then -1; the value is sent from where it is, piece by piece.
    std::string head("PGCOPY\n\377\r\n\0", 11);
    PutBigEndian(head, 0, 4);
    PutBigEndian(head, 0, 4);
    bool sent = true;
    for (size_t i : ahead) {
      const bool bytes = v.formats[i] == 1;
      const auto length = static_cast<size_t>(v.lengths[i]);
      PutBigEndian(head, 3, 2);
      PutBigEndian(head, 4, 4);
      PutBigEndian(head, static_cast<uint32_t>(i + 1), 4);
      if (bytes) PutBigEndian(head, 0xFFFFFFFFu, 4);  // t NULL
      PutBigEndian(head, static_cast<uint32_t>(length), 4);
      sent = sent && PQputCopyData(conn, head.data(), static_cast<int>(head.size())) == 1;
      head.clear();
      for (size_t at = 0; sent && at < length; at += kSendPiece)
        sent = PQputCopyData(conn, v.values[i] + at, static_cast<int>(std::min(kSendPiece, length - at))) == 1;
      if (!bytes) PutBigEndian(head, 0xFFFFFFFFu, 4);  // b NULL
    }
    PutBigEndian(head, 0xFFFFu, 2);
    sent = sent && PQputCopyData(conn, head.data(), static_cast<int>(head.size())) == 1;
    if (PQputCopyEnd(conn, sent ? nullptr : "not sent") != 1) return undo();
    PgResultPtr copied = PgFinishCommand(conn, limitMs, copySql);
    if (!sent || !is(copied, PGRES_COMMAND_OK)) return undo();
    if (inTransaction && !is(PgExec(conn, "RELEASE SAVEPOINT pelmora_ahead", limitMs), PGRES_COMMAND_OK)) return undo();
    return true;
  } catch (const EDatabaseError&) {
    // The server stopped answering; its connection is shut, and the statement fails on its own.
    return false;
  }
}

// The statement with every parameter sent ahead taken from the temporary table.
std::string SqlTakingParamsAhead(const std::string& sql, const PgParamValues& v, const std::vector<size_t>& ahead,
                                 const std::vector<std::string>& typeNames) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto inWord = [&](char c) { return isDigit(c) || c == '_' || c == '$' || std::isalpha(static_cast<unsigned char>(c)); };
  std::string out;
  size_t from = 0;
  for (const SqlSpan& span : ScanSql(sql, false)) {
    if (span.part != SqlPart::Code) continue;
    for (size_t i = span.begin; i + 1 < span.end; ++i) {
      if (sql[i] != '$' || !isDigit(sql[i + 1]) || (i > 0 && inWord(sql[i - 1]))) continue;
      size_t end = i + 1;
      while (end < span.end && isDigit(sql[end])) ++end;
      const size_t number = std::stoul(sql.substr(i + 1, end - i - 1));
      const auto at = std::find(ahead.begin(), ahead.end(), number - 1);
      if (at != ahead.end()) {
        out.append(sql, from, i - from);
        out += "(SELECT " + std::string(AheadColumn(v, number - 1)) + " FROM pg_temp.pelmora_param WHERE n = " +
               std::to_string(number) + ")::" + typeNames[at - ahead.begin()];
        from = end;
      }
      i = end - 1;
    }
  }
  out.append(sql, from, std::string::npos);
  return out;
}

void BindSqlite(sqlite3* db, sqlite3_stmt* stmt, TUniParams& params, const std::vector<std::string>& names,
                const std::string& sql) {
  for (size_t i = 0; i < names.size(); ++i) {
    TUniParam* p = params.FindParam(names[i]);
    int idx = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    if (!p || p->IsNull()) rc = sqlite3_bind_null(stmt, idx);
    else switch (p->ValueKind()) {
        case TUniParam::Kind::Integer:
        case TUniParam::Kind::Boolean: rc = sqlite3_bind_int64(stmt, idx, p->IntegerValue()); break;
        case TUniParam::Kind::Float: rc = sqlite3_bind_double(stmt, idx, p->FloatValue()); break;
        case TUniParam::Kind::Bytes:
          rc = sqlite3_bind_blob64(stmt, idx, p->TextValue().data(), p->TextValue().size(), SQLITE_TRANSIENT);
          break;
        default:
          rc = sqlite3_bind_text64(stmt, idx, p->TextValue().data(), p->TextValue().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    if (rc != SQLITE_OK) ThrowSqliteError(db, sql);
  }
}

// What sqlite3_stmt_readonly lets pass although a reader must not do it, told by the authorizer
// while a statement is compiled: transaction control (it would end a transaction of a writer on
// the same connection), ATTACH and DETACH, REINDEX and ANALYZE, and pragmas that set a value.
int ReadOnlyAuthorizer(void* violation, int action, const char* arg1, const char* arg2, const char*, const char*) {
  bool refused = false;
  switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE: refused = true; break;
    case SQLITE_PRAGMA: {
      // Without an argument a pragma reports its value ("optimize" may run ANALYZE, though). With
      // one, only the pragmas whose argument names what they describe.
      static const char* const kDescribing[] = {"table_info",       "table_xinfo",       "table_list",
                                                "index_list",       "index_info",        "index_xinfo",
                                                "foreign_key_list", "foreign_key_check", "integrity_check",
                                                "quick_check"};
      const std::string name = arg1 ? arg1 : "";
      refused = arg2 || SameText(name, "optimize");
      for (const char* describing : kDescribing) refused = refused && !SameText(name, describing);
      break;
    }
    default: break;
  }
  if (refused) *static_cast<bool*>(violation) = true;
  return SQLITE_OK;  // compiled all the same, and refused afterwards with a message of ours
}

// Prepares exactly one statement; text after it other than blanks and comments is refused, since
// SQLite would silently ignore it. With readOnly a statement that could change the database (or
// the connection's settings, or end a transaction of the connection's writer) is refused.
SqliteStmtPtr PrepareSqlite(sqlite3* db, const std::string& sql, const std::string& shownSql, bool persistent,
                            bool readOnly = false) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  bool violation = false;
  if (readOnly) sqlite3_set_authorizer(db, ReadOnlyAuthorizer, &violation);
  int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                              &raw, &tail);
  if (readOnly) sqlite3_set_authorizer(db, nullptr, nullptr);
  SqliteStmtPtr stmt(raw);
  if (rc != SQLITE_OK) ThrowSqliteError(db, shownSql);
  if (readOnly && stmt && (violation || !sqlite3_stmt_readonly(stmt.get())))
    throw EDatabaseError("The source database is only read: this statement would change it", {}, shownSql);
  if (tail) {
    std::string_view rest(tail, sql.data() + sql.size() - tail);
    for (const SqlSpan& sp : ScanSql(rest, true)) {
      if (sp.part == SqlPart::Comment) continue;
      std::string code(rest.substr(sp.begin, sp.end - sp.begin));
      if (sp.part != SqlPart::Code || !Trim(ReplaceAll(code, ";", "")).empty())
        throw EDatabaseError("Only one statement can be run at a time; run several statements as a script", {},
                             shownSql);
    }
  }
  return stmt;
}

}  // namespace

void TUniQuery::Prepare() {
  RequireConnection();
  if (Prepared()) return;
  prepared_.reset();
  auto* impl = connection_->GetImpl();
  auto ps = std::make_unique<PreparedStatement>();
  ps->generation = impl->generation;
  if (!impl->postgres) {
    ps->stmt = PrepareSqlite(impl->db.get(), parsed_.Sql, sql_, true, ReadOnly());
  } else {
    connection_->FinishStreams(this);
    Close();
    ps->name = "pelmora_" + std::to_string(++impl->nextStatementId);
    for (const std::string& n : parsed_.ParamNames) {
      TUniParam* p = params_.FindParam(n);
      ps->types.push_back(p ? PgParamType(*p) : 0);
    }
    if (!PQsendPrepare(impl->pg.get(), ps->name.c_str(), parsed_.Sql.c_str(), static_cast<int>(ps->types.size()),
                       ps->types.data()))
      throw EDatabaseError(Trim(PQerrorMessage(impl->pg.get())), {}, sql_);
    PgResultPtr r = PgFinishCommand(impl->pg.get(), impl->answerLimitMs, sql_);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) ThrowPgResultError(r.get(), sql_);
    if (!ps->types.empty()) {
      // The types the server gave the parameters tell which ones take bytes in binary form.
      if (!PQsendDescribePrepared(impl->pg.get(), ps->name.c_str()))
        throw EDatabaseError(Trim(PQerrorMessage(impl->pg.get())), {}, sql_);
      PgResultPtr d = PgFinishCommand(impl->pg.get(), impl->answerLimitMs, sql_);
      if (!d || PQresultStatus(d.get()) != PGRES_COMMAND_OK) ThrowPgResultError(d.get(), sql_);
      for (int i = 0; i < PQnparams(d.get()) && i < static_cast<int>(ps->types.size()); ++i)
        ps->types[i] = PQparamtype(d.get(), i);
    }
  }
  prepared_ = std::move(ps);
}

void TUniQuery::UnPrepare() {
  if (!prepared_) return;
  Close();
  std::unique_ptr<PreparedStatement> ps = std::move(prepared_);
  if (!ps->name.empty() && connection_ && connection_->Connected() &&
      ps->generation == connection_->GetImpl()->generation) {
    try {
      connection_->FinishStreams(this);
      auto* impl = connection_->GetImpl();
      PgExec(impl->pg.get(), "DEALLOCATE " + ps->name, impl->answerLimitMs);
    } catch (const EDatabaseError&) {
      // A server that stopped answering has no statement left to release.
    }
  }
}

bool TUniQuery::Active() const { return cursor_ != nullptr; }

void TUniQuery::ClearResult() {
  fields_.clear();
  cursor_.reset();
  recordCount_.reset();
  isQuery_ = false;
}

void TUniQuery::Close() { ClearResult(); }

void TUniQuery::BuildFields() {
  fields_.clear();
  for (int i = 0; i < cursor_->ColumnCount(); ++i)
    fields_.push_back(std::make_unique<TUniField>(cursor_.get(), i, cursor_->ColumnName(i), cursor_->ColumnType(i),
                                                  cursor_->ColumnDBType(i)));
}

void TUniQuery::Execute() {
  RequireConnection();
  Close();
  rowsAffected_ = 0;
  bool pg = connection_->IsPostgreSQL();
  if (pg != parsedForPg_) SetSQL(std::string(sql_));  // provider changed since the text was set
  auto* impl = connection_->GetImpl();
  connection_->FinishStreams(this);
  if (!impl->postgres) {
    sqlite3* db = impl->db.get();
    sqlite3_stmt* stmt = nullptr;
    SqliteStmtPtr owned;
    if (Prepared()) {
      stmt = prepared_->stmt.get();
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    } else {
      owned = PrepareSqlite(db, parsed_.Sql, sql_, false, ReadOnly());
      stmt = owned.get();
      if (!stmt) return;  // only blanks or comments
    }
    BindSqlite(db, stmt, params_, parsed_.ParamNames, sql_);
    sqlite3_int64 before = sqlite3_total_changes64(db);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW || (rc == SQLITE_DONE && sqlite3_column_count(stmt) > 0)) {
      bool isOwned = owned != nullptr;
      cursor_ = NewSqliteCursor(db, isOwned ? owned.release() : stmt, isOwned, rc == SQLITE_ROW, sql_);
      cursor_->trimFixedChar = trimFixedChar_;
      isQuery_ = true;
      BuildFields();
      return;
    }
    if (rc != SQLITE_DONE) {
      std::string message = sqlite3_errmsg(db);
      if (!owned) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
      }
      throw EDatabaseError(message, {}, sql_);
    }
    rowsAffected_ = sqlite3_total_changes64(db) > before ? sqlite3_changes64(db) : 0;
    if (!owned) {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    return;
  }

  PGconn* conn = impl->pg.get();
  const int limit = impl->answerLimitMs;
  PgParamValues unprepared;
  PgParamValues& pv = Prepared() ? prepared_->binding : unprepared;
  PgParams(pv, params_, parsed_.ParamNames, Prepared() ? &prepared_->types : nullptr);
  // The count has to run before the result streams: the connection carries one statement at a time.
  std::optional<long long> count;
  std::string countError;
  if (queryRecCount_ && IsCountableSelect(sql_)) {
    bool inTx = connection_->InTransaction();
    if (inTx) PgExec(conn, "SAVEPOINT pelmora_count", limit);
    std::string countSql = "select count(*) from (" + StripTrailingSemicolons(parsed_.Sql) + ") pelmora_count";
    PgResultPtr r;
    if (PQsendQueryParams(conn, countSql.c_str(), static_cast<int>(pv.values.size()), pv.types.data(),
                          pv.values.data(), pv.lengths.data(), pv.formats.data(), 0))
      r = PgFinishCommand(conn, limit, countSql);
    if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1) {
      count = std::atoll(PQgetvalue(r.get(), 0, 0));
      if (inTx) PgExec(conn, "RELEASE SAVEPOINT pelmora_count", limit);
    } else {
      if (inTx) PgExec(conn, "ROLLBACK TO SAVEPOINT pelmora_count; RELEASE SAVEPOINT pelmora_count", limit);
    }
  }
  int sent;
  std::vector<size_t> ahead;  // parameters whose values went ahead
  std::vector<std::string> aheadTypes;
  // A text with a NUL goes unprepared: the prepared statement may have typed the parameter as
  // something other than text, whose binary reading would take the bytes for a value.
  if (Prepared() && !pv.hasNulText) {
    ahead = ParamsSentAhead(pv, prepared_->types);
    if (!ahead.empty() && !SendParamsAhead(conn, limit, pv, ahead, prepared_->types, aheadTypes)) ahead.clear();
    if (!ahead.empty()) {
      // The statement with those values taken from the table, its other parameters typed as the
      // prepared one types them.
      const std::string sql = SqlTakingParamsAhead(parsed_.Sql, pv, ahead, aheadTypes);
      std::vector<const char*> values = pv.values;
      for (size_t i : ahead) values[i] = nullptr;
      sent = PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), prepared_->types.data(),
                               values.data(), pv.lengths.data(), pv.formats.data(), 0);
    } else {
      sent = PQsendQueryPrepared(conn, prepared_->name.c_str(), static_cast<int>(pv.values.size()), pv.values.data(),
                                 pv.lengths.data(), pv.formats.data(), 0);
    }
  } else {
    sent = PQsendQueryParams(conn, parsed_.Sql.c_str(), static_cast<int>(pv.values.size()), pv.types.data(),
                             pv.values.data(), pv.lengths.data(), pv.formats.data(), 0);
  }
  if (!sent) throw EDatabaseError(Trim(PQerrorMessage(conn)), {}, sql_);
  PQsetSingleRowMode(conn);
  PgResultPtr first(PgGetResult(conn, limit, sql_));
  ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) {
    cursor_ =
        NewPgCursor(conn, limit, std::move(first), fetchRows_, options_.BoolValue("FetchAll", false), sql_);
    cursor_->trimFixedChar = trimFixedChar_;
    isQuery_ = true;
    recordCount_ = count;
    BuildFields();
    return;
  }
  // Later results matter: outside a transaction the statement is committed after it has
  // answered, and a deferred check that refuses the commit answers with an error of its own.
  PgResultPtr later = PgFinishCommand(conn, limit, sql_);
  // The values sent ahead are not kept on the server (a failed transaction drops them itself; a
  // statement that returns rows leaves them to the next values sent ahead).
  if (!ahead.empty() && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_INERROR) {
    try {
      PgExec(conn, "TRUNCATE pg_temp.pelmora_param", limit);
    } catch (const EDatabaseError&) {
      // A server that stopped answering: the statement's own outcome follows.
    }
  }
  if (st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY) {
    if (PgIsError(later.get())) ThrowPgResultError(later.get(), sql_);
    if (st == PGRES_COMMAND_OK) rowsAffected_ = std::atoll(PQcmdTuples(first.get()));
    return;
  }
  if (!first) throw EDatabaseError(Trim(PQerrorMessage(conn)), {}, sql_);
  ThrowPgResultError(first.get(), sql_);
}

void TUniQuery::Open() { Execute(); }

bool TUniQuery::Eof() const { return !cursor_ || cursor_->Eof(); }

void TUniQuery::Next() {
  if (cursor_) cursor_->Next();
}

int TUniQuery::RecNo() const {
  if (!cursor_) return 0;
  return static_cast<int>(cursor_->RowNumber());
}

long long TUniQuery::RecordCount() {
  if (!cursor_) return 0;
  if (recordCount_) return *recordCount_;
  if (connection_->IsPostgreSQL()) {
    recordCount_ = cursor_->Finish();
    return *recordCount_;
  }
  if (cursor_->Complete()) {
    recordCount_ = cursor_->RowNumber();
    return *recordCount_;
  }
  // SQLite: count with a statement of its own (SQLite lets it run beside the open one).
  if (!IsCountableSelect(sql_)) throw EDatabaseError("The record count of this statement is not available", {}, sql_);
  sqlite3* db = connection_->GetImpl()->db.get();
  std::string countSql = "select count(*) from (" + StripTrailingSemicolons(parsed_.Sql) + ")";
  SqliteStmtPtr stmt = PrepareSqlite(db, countSql, countSql, false, ReadOnly());
  BindSqlite(db, stmt.get(), params_, parsed_.ParamNames, countSql);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) ThrowSqliteError(db, countSql);
  recordCount_ = sqlite3_column_int64(stmt.get(), 0);
  return *recordCount_;
}

TUniField* TUniQuery::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TUniField& TUniQuery::FieldByName(const std::string& name) {
  if (TUniField* f = FindField(name)) return *f;
  throw EPelmoraError("Field '" + name + "' not found");
}

void TUniQuery::MoveResultTo(TUniQuery& target) {
  if (&target == this) return;
  if (target.connection_ != connection_) target.SetConnection(connection_);
  target.Close();
  target.sql_ = sql_;
  target.parsed_ = parsed_;
  target.parsedForPg_ = parsedForPg_;
  target.params_.Reset(parsed_.ParamNames);
  target.cursor_ = std::move(cursor_);
  target.fields_ = std::move(fields_);
  target.recordCount_ = recordCount_;
  target.isQuery_ = isQuery_;
  target.rowsAffected_ = rowsAffected_;
  ClearResult();
}

void TUniQuery::FinishStream() {
  if (cursor_ && cursor_->Streaming()) cursor_->Finish();
}

// ---- pipelined executions -----------------------------------------------------------------------

struct TUniQuery::Pipeline {
  PGconn* conn = nullptr;
  int answerLimitMs = 0;  // see TUniConnection::Impl
  int sent = 0;       // executions sent
  int answered = 0;   // executions whose answer has been read
  int failed = -1;    // first failed execution
  std::optional<EDatabaseError> error;
  PgParamValues values;
};

[[noreturn]] void ThrowConnectionError(PGconn* conn, const std::string& sql) {
  std::string message = Trim(PQerrorMessage(conn));
  if (message.empty()) message = "the connection to the server was lost";
  throw EDatabaseError(message, "08006", sql);
}

namespace {

EDatabaseError PgResultError(const PGresult* result, const std::string& statement) {
  try {
    ThrowPgResultError(result, statement);
  } catch (const EDatabaseError& e) {
    return e;
  }
}

}  // namespace

void TUniQuery::BeginPipeline() {
  RequireConnection();
  if (!connection_->IsPostgreSQL()) throw EDatabaseError("Pipelined execution needs a PostgreSQL connection", {}, sql_);
  if (pipeline_) throw EDatabaseError("A pipeline is already open", {}, sql_);
  Close();
  connection_->FinishStreams(this);
  auto pl = std::make_unique<Pipeline>();
  pl->conn = connection_->GetImpl()->pg.get();
  pl->answerLimitMs = connection_->GetImpl()->answerLimitMs;
  if (!PQenterPipelineMode(pl->conn)) ThrowConnectionError(pl->conn, sql_);
  pipeline_ = std::move(pl);
}

// Reads the answers that have arrived without waiting (wait: until every sent execution is
// answered and the sync point is reached).
static void ReadPipelineAnswers(TUniQuery::Pipeline& pl, bool wait, const std::string& sql) {
  for (;;) {
    if (!wait) {
      if (!PQconsumeInput(pl.conn)) ThrowConnectionError(pl.conn, sql);
      if (PQisBusy(pl.conn)) return;
    }
    if (!wait && pl.answered >= pl.sent) return;
    PGresult* raw = PgGetResult(pl.conn, pl.answerLimitMs, sql);
    if (!raw) {
      // The end of one execution's answer.
      if (PQstatus(pl.conn) == CONNECTION_BAD) ThrowConnectionError(pl.conn, sql);
      continue;
    }
    PgResultPtr r(raw);
    switch (PQresultStatus(raw)) {
      case PGRES_PIPELINE_SYNC:
        return;  // only reached when waiting: the sync follows every execution
      case PGRES_COMMAND_OK:
      case PGRES_TUPLES_OK:
      case PGRES_EMPTY_QUERY:
        ++pl.answered;
        break;
      case PGRES_PIPELINE_ABORTED:
        ++pl.answered;
        break;
      default:
        if (PQstatus(pl.conn) == CONNECTION_BAD) ThrowConnectionError(pl.conn, sql);
        if (pl.failed < 0) {
          pl.failed = pl.answered;
          pl.error = PgResultError(raw, sql);
        }
        ++pl.answered;
    }
  }
}

void TUniQuery::SendPipelined() {
  if (!pipeline_) throw EDatabaseError("No pipeline is open", {}, sql_);
  Pipeline& pl = *pipeline_;
  PgParams(pl.values, params_, parsed_.ParamNames, Prepared() ? &prepared_->types : nullptr);
  int sent;
  // As in Execute: a text with a NUL goes unprepared, as binary text the server refuses.
  if (Prepared() && !pl.values.hasNulText)
    sent = PQsendQueryPrepared(pl.conn, prepared_->name.c_str(), static_cast<int>(pl.values.values.size()),
                               pl.values.values.data(), pl.values.lengths.data(), pl.values.formats.data(), 0);
  else
    sent = PQsendQueryParams(pl.conn, parsed_.Sql.c_str(), static_cast<int>(pl.values.values.size()),
                             pl.values.types.data(), pl.values.values.data(), pl.values.lengths.data(),
                             pl.values.formats.data(), 0);
  if (!sent) ThrowConnectionError(pl.conn, sql_);
  ++pl.sent;
  // Answers are taken as they come so that neither side ever waits on a full socket buffer.
  if (pl.sent % 64 == 0) {
    if (PQflush(pl.conn) < 0) ThrowConnectionError(pl.conn, sql_);
    ReadPipelineAnswers(pl, false, sql_);
  }
}

int TUniQuery::EndPipeline(std::optional<EDatabaseError>& error) {
  if (!pipeline_) throw EDatabaseError("No pipeline is open", {}, sql_);
  std::unique_ptr<Pipeline> pl = std::move(pipeline_);
  error.reset();
  if (!PQpipelineSync(pl->conn)) ThrowConnectionError(pl->conn, sql_);
  ReadPipelineAnswers(*pl, true, sql_);
  if (!PQexitPipelineMode(pl->conn)) ThrowConnectionError(pl->conn, sql_);
  error = std::move(pl->error);
  return pl->failed;
}

void TUniQuery::AbortPipeline() {
  if (!pipeline_) return;
  std::unique_ptr<Pipeline> pl = std::move(pipeline_);
  if (PQstatus(pl->conn) == CONNECTION_BAD) return;
  try {
    if (PQpipelineSync(pl->conn)) ReadPipelineAnswers(*pl, true, sql_);
  } catch (const EDatabaseError&) {
  }
  PQexitPipelineMode(pl->conn);
}

}  // namespace pelmora
