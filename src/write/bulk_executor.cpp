#include "write/bulk_executor.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

#include "db/dialect_helper.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "write/copy_date_conversion.h"

namespace pelmora {

namespace {

// True when some constraint of the database is checked at the commit unless told otherwise.
bool HasDeferredChecks(TUniConnection* connection) {
  TUniQuery q(connection);
  q.SetSQL("select exists (select 1 from pg_constraint where condeferred)");
  q.Open();
  const bool deferred = !q.Eof() && q.Fields(0).AsString() == "True";
  q.Close();
  return deferred;
}

// A connection error is no row's failure: every later row would fail the same way. So is an error
// of the server's own means (out of disk, memory, ...), and a statement that a stop cancelled ends
// the write as well: none of them is replayed row by row.
bool IsConnectionError(const std::exception& e, TUniConnection* connection) {
  if (connection && connection->Lost()) return true;
  auto* db = dynamic_cast<const EDatabaseError*>(&e);
  if (db && db->SqlState().rfind("08", 0) == 0) return true;
  return IsServerResourceError(e) || IsStopCancel(e);
}

}  // namespace

TBulkExecutor::TBulkExecutor() = default;
TBulkExecutor::~TBulkExecutor() = default;

void TBulkExecutor::Prepare() {
  if (!query_ || !query_->Connection()) throw EPelmoraError("TBulkExecutor.Prepare: no connection.");
  if (!query_->Connection()->IsPostgreSQL())
    throw EPelmoraError("The bulk write strategy needs a PostgreSQL target.");
  rowByRow_.Setup(creator_, fieldNames_);
  rowByRow_.SetDataSet(query_);
  rowByRow_.SetInWriteTransaction(inWriteTransaction_);
  rowByRow_.Prepare();  // builds the statement of the import mode, so the builder is prepared
  const std::string mode = LowerCase(creator_->GetTableStruct() ? creator_->GetTableStruct()->LoadType : "");
  stageName_.clear();
  stageInsertSql_.clear();
  stageCheckSql_.clear();
  const bool keyed = mode == "update" || mode == "upsert";
  useCopy_ = !keyed && !RowsNeedStatementsOfTheirOwn();
  columnTypes_.reset();
  clientDates_.clear();
  clientDateFallbacks_ = 0;
  rowsSeen_ = 0;
  if (useCopy_ && (creator_->HasOnlyPlainValueRefs() || PrepareClientDates()))
    copySql_ = creator_->GetCopySql();
  else if (useCopy_)
    useCopy_ = PrepareStage();
  else if (keyed && KeyedRowsAreIndependent())
    useCopy_ = PrepareStage(mode);
  deferredChecks_ = HasDeferredChecks(query_->Connection());
  window_ = kFirstWindow;
  copy_ = std::make_unique<TUniCopyIn>(query_->Connection());
  batch_.clear();
  batchValues_.Clear();
  batchBytes_ = 0;
  batchOpen_ = unitOpen_ = ended_ = false;
  limits_ = BulkBatchLimits();
  static const std::string kNoValue;
  current_.assign(creator_->ColumnCount(), &kNoValue);
  currentNulls_.assign(creator_->ColumnCount(), 0);
}

namespace {
// The declared type of every column of a table, without its modifier (varchar, numeric, ...).
// A blank-padded character type is named bpchar: without a length, "character" means one
// character, and longer values would never fit the staging table.
constexpr const char* kColumnBaseTypesSql =
    "select a.attname, case when a.atttypid = 'bpchar'::regtype then 'bpchar' "
    "else format_type(a.atttypid, null) end from pg_attribute a "
    "where a.attrelid = :rel::regclass and a.attnum > 0 and not a.attisdropped";
std::atomic<int> gStageCounter{0};
}  // namespace

const std::map<std::string, std::string>* TBulkExecutor::ColumnTypes() {
  if (columnTypes_) return &*columnTypes_;
  TUniConnection* connection = query_->Connection();
  TTableStruct* table = creator_->GetTableStruct();
  std::map<std::string, std::string> types;
  try {
    TUniQuery q(connection);
    q.SetSQL(kColumnBaseTypesSql);
    q.ParamByName("rel").SetAsString(creator_->Helper()->QualifiedName(table->Schema, table->Table));
    q.Open();
    for (; !q.Eof(); q.Next()) types[q.Fields(0).AsString()] = q.Fields(1).AsString();
    q.Close();
  } catch (const std::exception& e) {
    if (IsConnectionError(e, connection)) RaiseLost(e);
    return nullptr;
  }
  columnTypes_ = std::move(types);
  return &*columnTypes_;
}

bool TBulkExecutor::PrepareClientDates() {
  // The statement's date calls are the only thing between the values and a COPY into the table:
  // when every one of them can be read on the client, no staging table is needed. Values the
  // client cannot read with certainty go alone through the row statement (see ExecuteRow).
  const std::map<std::string, std::string>* types = ColumnTypes();
  if (!types) return false;
  std::string zone;
  try {
    TUniQuery q(query_->Connection());
    q.SetSQL("select current_setting('TimeZone')");
    q.Open();
    zone = q.Fields(0).AsString();
    q.Close();
  } catch (const std::exception& e) {
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    return false;
  }
  const auto& columns = creator_->TargetColumns();
  std::vector<std::unique_ptr<TCopyDateConversion>> dates(creator_->ColumnCount());
  for (int i = 0; i < creator_->ColumnCount(); ++i) {
    const std::string param = ":" + creator_->GetParamName(i);
    if (creator_->ValueRefs[i] == param) continue;
    auto it = types->find(columns[i]);
    if (it == types->end()) return false;
    dates[i] = TCopyDateConversion::Create(creator_->ValueRefs[i], param, it->second, zone);
    if (!dates[i]) return false;
  }
  clientDates_ = std::move(dates);
  return true;
}

bool TBulkExecutor::RowsNeedStatementsOfTheirOwn() {
  // COPY, and an insert from the staging table, are one statement for a whole batch: a trigger
  // of the user's then fires once a batch (or sees the batch's other rows), a foreign key into the
  // table itself is checked when the batch is complete, and rules are not applied at all. Each
  // row then goes as a statement of its own, as row by row.
  // The partitions (at every level) of a partitioned table are the table too: a row trigger on
  // one of them, or a foreign key from one into the tree, sees the batch as the table's would.
  TUniConnection* connection = query_->Connection();
  TTableStruct* table = creator_->GetTableStruct();
  try {
    TUniQuery q(connection);
    q.SetSQL(std::string(kTableTreeSql) +
             "select c.relhasrules or exists (select 1 from pg_trigger g where g.tgrelid in (select oid from pelmora_tree) "
             "and not g.tgisinternal) "
             "or exists (select 1 from pg_constraint k where k.contype = 'f' and k.conrelid in (select oid from pelmora_tree) "
             "and k.confrelid in (select oid from pelmora_tree)) "
             "from pg_class c where c.oid = :rel::regclass");
    q.ParamByName("rel").SetAsString(creator_->Helper()->QualifiedName(table->Schema, table->Table));
    q.Open();
    const bool own = !q.Eof() && q.Fields(0).AsString() == "True";
    q.Close();
    return own;
  } catch (const std::exception& e) {
    if (IsConnectionError(e, connection)) RaiseLost(e);
    return false;
  }
}

bool TBulkExecutor::KeyedRowsAreIndependent() {
  // Update and Upsert rows with different keys touch different rows, so one statement over a
  // batch ends each row as its own statement would, in whatever order the server takes them, as
  // long as nothing else ties the rows together: no trigger (foreign keys included), rule, row
  // security or inheriting table, and no unique index other than one on the key alone. Without
  // the table's own privileges the row statement (which reads every column back) may be refused
  // where the batch statement would not. A batch whose keys repeat is refused before it is
  // written (see Flush).
  TUniConnection* connection = query_->Connection();
  TTableStruct* table = creator_->GetTableStruct();
  try {
    TUniQuery q(connection);
    q.SetSQL(
        "select c.relkind = 'r' and not c.relhasrules and not c.relrowsecurity and not c.relhassubclass "
        "and has_table_privilege(c.oid, 'SELECT') and has_table_privilege(c.oid, 'INSERT') "
        "and has_table_privilege(c.oid, 'UPDATE') "
        "and not exists (select 1 from pg_trigger g where g.tgrelid = c.oid) "
        "and not exists (select 1 from pg_constraint k where k.conrelid = c.oid and k.contype = 'x') "
        "and not exists (select 1 from pg_index i where i.indrelid = c.oid and i.indisunique and not "
        "(i.indnatts = 1 and i.indexprs is null and i.indpred is null and i.indkey[0] = "
        "(select a.attnum from pg_attribute a where a.attrelid = c.oid and a.attname = :key))) "
        "from pg_class c where c.oid = :rel::regclass");
    q.ParamByName("rel").SetAsString(creator_->Helper()->QualifiedName(table->Schema, table->Table));
    q.ParamByName("key").SetAsString(creator_->TargetColumns()[KeyIndex()]);
    q.Open();
    const bool independent = !q.Eof() && q.Fields(0).AsString() == "True";
    q.Close();
    return independent;
  } catch (const std::exception& e) {
    if (IsConnectionError(e, connection)) RaiseLost(e);
    return false;
  }
}

int TBulkExecutor::KeyIndex() const {
  // The statement builder refused the write when the key is not among the target columns.
  const std::string& key = creator_->GetTableStruct()->UpdateKey;
  const auto& columns = creator_->TargetColumns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == key) return static_cast<int>(i);
  for (size_t i = 0; i < columns.size(); ++i)
    if (SameText(columns[i], key)) return static_cast<int>(i);
  return 0;
}

bool TBulkExecutor::PrepareStage(const std::string& mode) {
  // Values that pass through a conversion call of the statement (a date format), and the rows of
  // Update and Upsert, cannot go straight into the table: COPY fills a temporary table whose
  // columns take each value as the row statement's parameter would (the column's type without its
  // modifier, text where the call reads the value), and one statement moves the rows with the
  // statement's own expressions.
  TUniConnection* connection = query_->Connection();
  TTableStruct* table = creator_->GetTableStruct();
  TDBHelper* helper = creator_->Helper();
  const std::map<std::string, std::string>* types = ColumnTypes();
  if (!types) return false;
  std::vector<std::string> stageColumns, names, values;
  const auto& columns = creator_->TargetColumns();
  for (int i = 0; i < creator_->ColumnCount(); ++i) {
    const std::string name = "c" + std::to_string(i);
    const std::string param = ":" + creator_->GetParamName(i);
    const std::string& ref = creator_->ValueRefs[i];
    names.push_back(name);
    if (ref == param) {
      auto it = types->find(columns[i]);
      if (it == types->end()) return false;
      stageColumns.push_back(name + " " + it->second);
      values.push_back("s." + name);
    } else {
      stageColumns.push_back(name + " text");
      values.push_back(ReplaceAll(ref, param, "s." + name));
    }
  }
  const std::string stage = "pelmora_stage_" + std::to_string(++gStageCounter);
  const std::string target = helper->QualifiedName(table->Schema, table->Table);
  std::vector<std::string> quoted;
  for (const auto& c : columns) quoted.push_back(helper->QuoteName(c));
  const std::string insert = "insert into " + target + " (" + JoinStrings(quoted, ",") + ") select " +
                             JoinStrings(values, ",") + " from " + stage + " s";
  if (mode.empty()) {
    stageInsertSql_ = insert;
  } else {
    // The rows of the target that the row statement's key condition finds, and the columns its
    // SET writes: every other column (Update compares names without case, Upsert as written).
    const int key = KeyIndex();
    std::vector<std::string> sets;
    for (size_t i = 0; i < columns.size(); ++i) {
      const bool isKey = mode == "update" ? SameText(columns[i], columns[key]) : columns[i] == columns[key];
      if (!isKey) sets.push_back(quoted[i] + "=" + values[i]);
    }
    const std::string update = "update " + target + " pelmora_t set " + JoinStrings(sets, ",") + " from " + stage +
                               " s where pelmora_t." + quoted[key] + "=" + values[key];
    // Upsert inserts the rows no key found, in their order, so that defaults such as serial
    // numbers come as row by row.
    stageInsertSql_ = mode == "update" ? update
                                       : "with pelmora_u as (" + update + " returning s.n) " + insert +
                                             " where s.n not in (select n from pelmora_u) order by s.n";
    stageCheckSql_ = "select 1 from " + stage + " s group by " + values[key] + " having count(*) > 1 limit 1";
    stageColumns.push_back("n bigint generated always as identity");
  }
  try {
    connection->ExecSQL("create temporary table " + stage + " (" + JoinStrings(stageColumns, ",") + ")");
  } catch (const std::exception& e) {
    if (IsConnectionError(e, connection)) RaiseLost(e);
    stageInsertSql_.clear();
    stageCheckSql_.clear();
    return false;
  }
  stageName_ = stage;
  copySql_ = "copy " + stage + " (" + JoinStrings(names, ",") + ") from stdin";
  return true;
}

void TBulkExecutor::DropStage() {
  if (stageName_.empty()) return;
  const std::string name = std::move(stageName_);
  stageName_.clear();
  try {
    if (!Lost()) query_->Connection()->ExecSQL("drop table if exists " + name);
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TBulkExecutor: ") + e.what());
  }
}

bool TBulkExecutor::Lost() const { return query_->Connection()->Lost(); }

void TBulkExecutor::RaiseLost(const std::exception& e) {
  batch_.clear();
  batchValues_.Clear();
  batchOpen_ = false;
  if (!Lost()) {
    // The server refused for want of means, or a stop cancelled the statement: the connection is
    // there, and the batch's unit is rolled back so that the write can still end (a stop commits
    // what was written before).
    if (copy_) copy_->Cancel();
    query_->AbortPipeline();
    try {
      RollbackUnit();
    } catch (const std::exception& rollback) {
      TLog::GetLogger()->Debug(std::string("TBulkExecutor: ") + rollback.what());
    }
  }
  unitOpen_ = false;
  auto* db = dynamic_cast<const EDatabaseError*>(&e);
  if (db && !Lost() && IsStopCancel(e)) throw EDatabaseError(db->DBMessage(), db->SqlState(), db->Statement());
  if (db && !Lost() && IsServerResourceError(e)) throw EDatabaseError(ServerResourceMessage(e), db->SqlState());
  throw EDatabaseError(std::string("The connection to the server was lost; rows not yet committed were not written.\n") +
                       e.what());
}

void TBulkExecutor::SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) {
  // Bound exactly as row by row, so a value refused there is refused here with the same message.
  rowByRow_.SetValue(rowIndex, columnIndex, value, isNull);
  if (columnIndex == 0) currentBytes_ = 0;
  if (columnIndex >= 0 && columnIndex < static_cast<int>(current_.size())) {
    current_[columnIndex] = &value;
    currentNulls_[columnIndex] = isNull ? 1 : 0;
    currentBytes_ += value.size();
  }
}

void TBulkExecutor::BeginUnit() {
  query_->Connection()->ExecSQL(inWriteTransaction_ ? "SAVEPOINT pelmora_batch" : "BEGIN");
  unitOpen_ = true;
  // A row written alone is committed at once, so a deferred check sees it without the rows after
  // it: in a batch's transaction such checks run after each statement instead of at the commit.
  // (The write's own transaction has the table's constraints checked so from its start.)
  if (deferredChecks_ && !inWriteTransaction_) query_->Connection()->ExecSQL("SET CONSTRAINTS ALL IMMEDIATE");
}

bool TBulkExecutor::CommitUnit() {
  unitOpen_ = false;
  try {
    query_->Connection()->ExecSQL(inWriteTransaction_ ? "RELEASE SAVEPOINT pelmora_batch" : "COMMIT");
    return true;
  } catch (const std::exception& e) {
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    // A refused commit has ended the transaction; inside the write's transaction the savepoint
    // is gone with the error state, which the rollback clears.
    if (inWriteTransaction_) {
      query_->Connection()->ExecSQL("ROLLBACK TO SAVEPOINT pelmora_batch");
      query_->Connection()->ExecSQL("RELEASE SAVEPOINT pelmora_batch");
    }
    return false;
  }
}

void TBulkExecutor::RollbackUnit() {
  if (!unitOpen_) return;
  unitOpen_ = false;
  TUniConnection* connection = query_->Connection();
  if (inWriteTransaction_) {
    connection->ExecSQL("ROLLBACK TO SAVEPOINT pelmora_batch");
    connection->ExecSQL("RELEASE SAVEPOINT pelmora_batch");
  } else {
    connection->ExecSQL("ROLLBACK");
  }
}

void TBulkExecutor::OpenBatch() {
  BeginUnit();
  if (useCopy_) {
    try {
      if (!stageName_.empty()) query_->Connection()->ExecSQL("truncate " + stageName_);
      copy_->Begin(copySql_);
    } catch (const std::exception& e) {
      if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
      // A target COPY cannot fill (a view with triggers, a rule): the row statement does it.
      TLog::GetLogger()->Debug(std::string("TBulkExecutor: copy refused, rows go as statements: ") + e.what());
      RollbackUnit();
      useCopy_ = false;
      BeginUnit();
    }
  }
  if (!useCopy_) query_->BeginPipeline();
  batchOpen_ = true;
}

bool TBulkExecutor::EncodeCopyLine(std::string& out, bool& dateRead) const {
  dateRead = true;
  for (int i = 0; i < static_cast<int>(current_.size()); ++i) {
    if (i > 0) out += '\t';
    TUniParam* param = rowByRow_.Param(i);
    if (!param) return false;
    if (!clientDates_.empty() && clientDates_[i] && !param->IsNull()) {
      dateRead = param->ValueKind() == TUniParam::Kind::Text && clientDates_[i]->Append(param->TextValue(), out);
      if (!dateRead) return false;
    } else if (!AppendCopyField(out, *param)) {
      return false;
    }
  }
  return true;
}

namespace {
// Rows of more source bytes than this go alone whatever the batch byte limit.
constexpr size_t kAloneRowBytes = 1u << 20;
}  // namespace

void TBulkExecutor::ExecuteRow(int rowIndex) {
  if (ended_) return;
  const TBulkBatchLimits& limits = limits_;
  try {
    if (currentBytes_ > std::min(limits.Bytes, kAloneRowBytes)) {
      // A row this large would be held several times over on its way through a batch (its
      // values kept for a replay, its COPY line, bytes as hex text, the client library's
      // buffer): it goes alone, through the row statement, which sends large values as they are.
      FlushThenAlone(rowIndex);
      return;
    }
    if (window_ <= 1) {
      // Rows are being refused one after another (see Isolate): this one goes alone at once, as
      // row by row sends it, not in a batch that would be refused as well; a row that passes
      // brings the batches back.
      bool failed = false;
      FlushThenAlone(rowIndex, &failed);
      if (!failed && !ended_) window_ = 2;
      return;
    }
    if (!batchOpen_) OpenBatch();
    if (useCopy_) {
      bool dateRead = true;
      ++rowsSeen_;
      if (!EncodeCopyLine(copy_->BeginLine(), dateRead)) {
        // A text holding a NUL: the row statement makes the server refuse it with its own words.
        // A date the client cannot read with certainty: the server's call reads it.
        copy_->DropLine();
        FlushThenAlone(rowIndex);
        if (!dateRead) DateFallback();
        return;
      }
      copy_->AddLine();
    } else {
      query_->SendPipelined();
    }
  } catch (const EDatabaseError& e) {
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    throw;
  }
  batch_.push_back(rowIndex);
  batchValues_.Add(current_, currentNulls_);
  batchBytes_ += currentBytes_;
  if (static_cast<int>(batch_.size()) >= limits.Rows || batchBytes_ >= limits.Bytes) Flush();
}

void TBulkExecutor::FlushThenAlone(int rowIndex, bool* failed) {
  if (batchOpen_) {
    Flush();
    if (ended_) return;
    // Settling the batch may have bound other rows' values.
    for (size_t i = 0; i < current_.size(); ++i)
      rowByRow_.SetValue(rowIndex, static_cast<int>(i), *current_[i], currentNulls_[i] != 0);
  }
  ExecuteAlone(rowIndex, failed);
}

void TBulkExecutor::DateFallback() {
  // A few such dates cost a batch each; when they are common, the staging table is cheaper.
  ++clientDateFallbacks_;
  if (clientDateFallbacks_ < 64 || clientDateFallbacks_ * 50 < rowsSeen_ || ended_) return;
  TLog::GetLogger()->Debug("TBulkExecutor: many dates need the server's reading; the rest goes through a staging table");
  clientDates_.clear();
  if (!PrepareStage()) useCopy_ = false;
}

bool TBulkExecutor::Report(const std::string* error) {
  if (!onOutcome_) return true;
  if (!onOutcome_(error)) ended_ = true;
  return !ended_;
}

void TBulkExecutor::BindBatchRow(size_t position) {
  batchValues_.Get(position, scratch_.values, scratch_.nulls);
  scratch_.index = batch_[position];
  Bind(scratch_);
}

void TBulkExecutor::Bind(const Row& row) {
  for (size_t i = 0; i < row.values.size(); ++i)
    rowByRow_.SetValue(row.index, static_cast<int>(i), row.values[i], row.nulls[i] != 0);
}

bool TBulkExecutor::ExecuteAlone(int rowIndex, bool* failed) {
  if (failed) *failed = false;
  try {
    rowByRow_.ExecuteRow(rowIndex);
  } catch (const std::exception& e) {
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    if (failed) *failed = true;
    const std::string message = e.what();
    return Report(&message);
  }
  return Report(nullptr);
}

int TBulkExecutor::RunPipelined(size_t from, size_t to, bool& commitFailed) {
  commitFailed = false;
  BeginUnit();
  query_->BeginPipeline();
  std::optional<EDatabaseError> error;
  int failed = -1;
  try {
    for (size_t i = from; i < to; ++i) {
      BindBatchRow(i);
      query_->SendPipelined();
    }
    failed = query_->EndPipeline(error);
    if (failed >= 0 && error && IsConnectionError(*error, query_->Connection())) throw *error;
  } catch (const std::exception& e) {
    query_->AbortPipeline();
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    throw;
  }
  if (failed >= 0) {
    RollbackUnit();
    return static_cast<int>(from) + failed;
  }
  if (!CommitUnit()) commitFailed = true;
  return -1;
}

void TBulkExecutor::Isolate(size_t from, int knownFailure) {
  // The rows go again in windows of pipelined statements, each window committed on its own: a
  // window that passes doubles the next one, a refused row halves it. Where rows are refused one
  // after another the window shrinks to a single row, written alone as row by row would write it,
  // so a batch of refused rows costs about what row by row costs, never a resend of the batch's
  // rest for each of its rows. Windows stay small enough that a stop (the outcome handler says
  // so) is honoured within a fraction of a second.
  const size_t n = batch_.size();
  // A deferred check refused a commit: which row did it cannot be told, so these rows go alone,
  // each in its own transaction (or savepoint), as row by row.
  auto eachAlone = [this](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !ended_; ++i) {
      BindBatchRow(i);
      ExecuteAlone(batch_[i]);
    }
  };
  size_t s = from;
  int k = knownFailure;
  while (s < n && !ended_) {
    bool commitFailed = false;
    if (k < 0) {
      if (window_ <= 1) {
        BindBatchRow(s);
        bool failed = false;
        ExecuteAlone(batch_[s], &failed);
        if (!failed) window_ = 2;
        ++s;
        continue;
      }
      const size_t end = std::min(n, s + window_);
      k = RunPipelined(s, end, commitFailed);
      if (commitFailed) {
        eachAlone(s, end);
        s = end;
        k = -1;
        continue;
      }
      if (k < 0) {
        for (size_t i = s; i < end; ++i) Report(nullptr);
        s = end;
        window_ = std::min(window_ * 2, kMaxWindow);
        continue;
      }
    }
    const size_t failing = static_cast<size_t>(k);
    if (failing > s) {
      const int again = RunPipelined(s, failing, commitFailed);
      if (commitFailed) {
        eachAlone(s, failing);
      } else if (again >= 0) {
        // The rows before the failing one did not all go through on their own: look again.
        k = again;
        continue;
      } else {
        for (size_t i = s; i < failing; ++i) Report(nullptr);
      }
    }
    if (ended_) return;
    BindBatchRow(failing);
    ExecuteAlone(batch_[failing]);
    s = failing + 1;
    k = -1;
    window_ = std::max<size_t>(window_ / 2, 1);
  }
}

void TBulkExecutor::Flush() {
  if (!batchOpen_) return;
  batchOpen_ = false;
  bool failed = false;
  int knownFailure = -1;
  try {
    if (useCopy_) {
      try {
        copy_->End();
        if (!stageCheckSql_.empty()) {
          // The planner knows nothing of a table filled a moment ago: without its figures it may
          // join the batch to the target by reading the whole target (several times slower).
          query_->Connection()->ExecSQL("analyze " + stageName_);
          // Rows that share a key depend on each other's order: they go as statements.
          TUniQuery check(query_->Connection());
          check.SetSQL(stageCheckSql_);
          check.Open();
          failed = !check.Eof();
        }
        if (!failed && !stageName_.empty()) query_->Connection()->ExecSQL(stageInsertSql_);
      } catch (const EDatabaseError& e) {
        if (IsConnectionError(e, query_->Connection())) throw;
        failed = true;
      }
    } else {
      std::optional<EDatabaseError> error;
      knownFailure = query_->EndPipeline(error);
      failed = knownFailure >= 0;
      if (failed && error && IsConnectionError(*error, query_->Connection())) throw *error;
    }
    if (failed) RollbackUnit();
  } catch (const std::exception& e) {
    if (IsConnectionError(e, query_->Connection())) RaiseLost(e);
    throw;
  }
  if (!failed && CommitUnit()) {
    for (size_t i = 0; i < batch_.size(); ++i) Report(nullptr);
  } else if (!failed) {
    // The commit was refused: nothing of the batch is stored.
    Isolate(0, -1);
  } else {
    Isolate(0, knownFailure);
  }
  batch_.clear();
  batchValues_.Clear();
  batchBytes_ = 0;
}

void TBulkExecutor::Finish() {
  Flush();
  DropStage();
  rowByRow_.Finish();
  copy_.reset();
}

void TBulkExecutor::Abort() {
  batch_.clear();
  batchValues_.Clear();
  batchOpen_ = false;
  if (copy_) copy_->Cancel();
  query_->AbortPipeline();
  try {
    if (!Lost()) RollbackUnit();
  } catch (const std::exception&) {
  }
  unitOpen_ = false;
  DropStage();
  try {
    rowByRow_.Finish();
  } catch (const std::exception&) {
  }
  copy_.reset();
}

}  // namespace pelmora
