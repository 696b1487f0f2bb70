// TUniCopyIn: rows sent into a table with COPY ... FROM STDIN.
#include "platform/uni_query.h"

#include "platform/strings.h"
#include "platform/uni_internal.h"

namespace pelmora {

// ---- TUniCopyIn ----------------------------------------------------------------------------------

namespace {
// Lines collect in buffer_ and go to libpq in batches of about this many bytes; Begin reserves a
// quarter more so that the line crossing the threshold rarely makes the buffer grow.
constexpr size_t kCopyChunk = 64 * 1024;
}

TUniCopyIn::~TUniCopyIn() { Cancel(); }

void TUniCopyIn::Begin(const std::string& copySql) {
  if (active_) throw EDatabaseError("A copy is already open", {}, copySql);
  if (!connection_ || !connection_->Connected() || !connection_->IsPostgreSQL())
    throw EDatabaseError("Connection is not active", {}, copySql);
  // A query result still being streamed is read to its end first, because libpq carries one
  // command at a time on a connection and the COPY must be the next one.
  connection_->FinishStreams();
  sql_ = copySql;
  PGconn* conn = connection_->GetImpl()->pg.get();
  const int limit = connection_->GetImpl()->answerLimitMs;
  if (!PQsendQuery(conn, copySql.c_str())) ThrowConnectionError(conn, copySql);
  PgResultPtr r(PgGetResult(conn, limit, copySql));
  // A statement that failed, or that is not a COPY FROM STDIN, still has results queued; they are
  // read off before raising so the connection is free. A missing first result or a broken
  // connection is reported as a connection error, anything else as the server's error for the
  // statement.
  if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
    while (PGresult* more = PgGetResult(conn, limit, copySql)) PQclear(more);
    if (!r || PQstatus(conn) == CONNECTION_BAD) ThrowConnectionError(conn, copySql);
    ThrowPgResultError(r.get(), copySql);
  }
  active_ = true;
  buffer_.clear();
  buffer_.reserve(kCopyChunk + kCopyChunk / 4);
  lineStart_ = 0;
}

// Ends the line being assembled and sends once the buffer reaches kCopyChunk bytes, so every batch
// handed to libpq ends at a line boundary.
void TUniCopyIn::AddLine() {
  buffer_ += '\n';
  if (buffer_.size() >= kCopyChunk) Send();
}

void TUniCopyIn::Send() {
  if (buffer_.empty()) return;
  PGconn* conn = connection_->GetImpl()->pg.get();
  // active_ is cleared before raising, so Cancel and the destructor do not try to end a copy whose
  // data could not be put.
  if (PQputCopyData(conn, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
    active_ = false;
    ThrowConnectionError(conn, sql_);
  }
  buffer_.clear();
  lineStart_ = 0;
}

long long TUniCopyIn::End() {
  if (!active_) throw EDatabaseError("No copy is open", {}, sql_);
  Send();
  // Cleared before the copy end is sent, so that a failure from here on does not make Cancel send
  // a second end.
  active_ = false;
  PGconn* conn = connection_->GetImpl()->pg.get();
  if (PQputCopyEnd(conn, nullptr) != 1) ThrowConnectionError(conn, sql_);
  const int limit = connection_->GetImpl()->answerLimitMs;
  PgResultPtr first(PgGetResult(conn, limit, sql_));
  // A COPY outside a transaction is committed before it answers; any later error is still its own.
  PgResultPtr later = PgFinishCommand(conn, limit, sql_);
  // The copy's own result can be OK while a later result carries an error; that error is raised as
  // the copy's.
  if (first && PQresultStatus(first.get()) == PGRES_COMMAND_OK && PgIsError(later.get()))
    ThrowPgResultError(later.get(), sql_);
  if (first && PQresultStatus(first.get()) == PGRES_COMMAND_OK) return std::atoll(PQcmdTuples(first.get()));
  if (!first || PQstatus(conn) == CONNECTION_BAD) ThrowConnectionError(conn, sql_);
  ThrowPgResultError(first.get(), sql_);
}

// Drops unsent lines; a copy that is open on a live connection is ended with an error message,
// which makes the server abort the COPY, and every remaining result is read off and freed.
void TUniCopyIn::Cancel() {
  buffer_.clear();
  lineStart_ = 0;
  if (!active_) return;
  active_ = false;
  if (!connection_ || !connection_->Connected()) return;
  PGconn* conn = connection_->GetImpl()->pg.get();
  if (PQputCopyEnd(conn, "cancelled by the client") != 1) return;
  // Never raises (the destructor cancels): a server that does not answer has its connection shut.
  for (;;) {
    PgAwaitResult(conn, connection_->GetImpl()->answerLimitMs);
    PGresult* r = PQgetResult(conn);
    if (!r) break;
    PQclear(r);
  }
}

}  // namespace pelmora
