#include "write/db_writer.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/field_kind_class.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "parse/number_format.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "write/bulk_executor.h"
#include "write/copy_date_conversion.h"
#include "write/sequence_sync.h"

namespace pelmora {

bool ReadBooleanText(const std::string& text, bool& result);  // sql_creator.cpp

namespace {

// "statement" + line break + message, keeping the database's SQLSTATE when there is one.
[[noreturn]] void RaiseWithStatement(const std::string& statement, const std::exception& e) {
  if (auto* db = dynamic_cast<const EDatabaseError*>(&e))
    throw EDatabaseError(db->DBMessage(), db->SqlState(), statement);
  throw EDatabaseError(e.what(), {}, statement);
}

std::mutex& ExecutorRegistryLock() {
  static std::mutex m;
  return m;
}

std::map<std::string, TWriteExecutorFactory, TextLess>& ExecutorRegistry() {
  static std::map<std::string, TWriteExecutorFactory, TextLess> registry{
      {"one_by_one", [] { return std::unique_ptr<TDBWriteExecutor>(new TOneByOneExecutor()); }},
      {"bulk", [] { return std::unique_ptr<TDBWriteExecutor>(new TBulkExecutor()); }}};
  return registry;
}

}  // namespace

void RegisterWriteExecutor(const std::string& name, TWriteExecutorFactory factory) {
  std::lock_guard<std::mutex> lock(ExecutorRegistryLock());
  ExecutorRegistry()[name] = std::move(factory);
}

std::unique_ptr<TDBWriteExecutor> CreateWriteExecutor(const std::string& name) {
  TWriteExecutorFactory factory;
  {
    std::lock_guard<std::mutex> lock(ExecutorRegistryLock());
    auto it = ExecutorRegistry().find(name);
    if (it == ExecutorRegistry().end()) throw EPelmoraError("Unknown write strategy: " + name);
    factory = it->second;
  }
  return factory();
}

// ---------------------------------------------------------------------------------------------

TDBWriter::TDBWriter() : creator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  creator_->SetTableStruct(tableStruct);
}

std::vector<std::string> TDBWriter::GetFieldNames() const {
  return tableStruct_ ? tableStruct_->SelectedFields : std::vector<std::string>{};
}

bool TDBWriter::NeedsSourceSample() const {
  if (!tableStruct_) return false;
  for (const auto& field : tableStruct_->SelectedFields)
    if (SameText(tableStruct_->DateFormats.Value(field), "auto detect")) return true;
  return false;
}

void TDBWriter::ReadSourceSample(const TWriterSampleRows& sampleRows) {
  if (tableStruct_) tableStruct_->ReadSourceSample(sampleRows);
}

// ---------------------------------------------------------------------------------------------

TDBWriteExecutor::~TDBWriteExecutor() = default;

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::Prepare() {
  if (!query_ || !query_->Connection()) throw EPelmoraError("TOneByOneExecutor.Prepare: no connection.");
  if (!creator_) throw EPelmoraError("TOneByOneExecutor.Prepare: no SQL builder.");
  TUniConnection* connection = query_->Connection();
  dateTrace_.clear();
  providerName_ = LowerCase(connection->ProviderName());
  helper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(connection->ProviderName(), "DBHelper"), "TDBHelper");
  commitCount_ = helper_->GetCommitCount();
  if (commitCount_ < 1) commitCount_ = 1;
  unicode_ = connection->SpecificOptions().BoolValue("UseUnicode", false);
  useTransaction_ = helper_->UseTransaction();
  if (useTransaction_ && connection->InTransaction()) connection->Rollback();
  if (query_->Prepared()) query_->UnPrepare();
  UseGenericPlans();
  query_->SetAutoPrepare(false);
  query_->SetSQL(creator_->GetWriteSql());
  try {
    // Prepared even with large-object columns: PostgreSQL maps every text column to a memo
    // kind, and an unprepared statement is parsed and planned again for each row (about half
    // of a row's time). The data-access layer binds text and bytes to a prepared statement
    // exactly as to an unprepared one.
    query_->Prepare();
    if (useTransaction_) connection->StartTransaction();
    params_.clear();
    kinds_.clear();
    const int n = creator_->ColumnCount();
    for (int i = 0; i < n; ++i) {
      TUniParam* param = query_->FindParam(creator_->GetParamName(i));
      // A NULL-only expression may drop a parameter from the statement: nothing to bind then.
      params_.push_back(param);
      kinds_.push_back(creator_->GetColumnKind(i));
    }
  } catch (const std::exception& e) {
    RaiseWithStatement(query_->SQL(), e);
  }
}

std::string TOneByOneExecutor::NumberText(int columnIndex, const std::string& value) {
  std::string_view text = TrimView(value);
  const size_t open = text.find('(');
  if (open != std::string_view::npos) {
    const size_t close = text.find(')', open + 1);
    text = text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  }
  // The number is bound as its exact text, which the server reads with a decimal point. The
  // parameter form of the parser carries the user's decimal separator instead (and leaves a
  // decimal-comma text as written), which cannot be turned back into digits without guessing;
  // the literal form is that same number with a decimal point and no thousands separators.
  return creator_->ParseNumber(columnIndex, text, "SQL");
}

void TOneByOneExecutor::BindValue(int rowIndex, int i, TUniParam& param, TFieldType k, const std::string& value) {
  if (IsNullText(value) || creator_->IsNullIf(i, value)) {
    param.SetNull(k);
    return;
  }
  // Texts and bytes are bound by reference: the caller keeps its values until the row is written,
  // and a large value is then held once, not once more by the parameter.
  if (IsLargeObjectFieldKind(k)) {
    if (IsBinaryFieldKind(k)) {
      // The source's bytes as they are: bytea receives exactly them.
      param.SetBytesRef(value, k);
    } else {
      param.SetTextRef(value, unicode_ && k == ftOraClob ? ftWideMemo : k);
    }
    param.SetParamType(ptInput);
    return;
  }
  switch (k) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint: {
      if (IsEmptyNumberText(TrimView(value))) {
        param.SetNull(k);
        return;
      }
      // Bound as the exact number text: a floating-point value would change a numeric(20,6) or
      // a bigint beyond 2^53 on its way.
      param.SetValue(NumberText(i, value), k);
      return;
    }
    case ftBoolean: {
      const std::string t = Trim(value);
      if (t.empty() || SameText(t, "N/A")) {
        param.SetNull(k);
        return;
      }
      bool flag = false;
      // An unreadable text would silently become false; the row is refused instead.
      if (!ReadBooleanText(t, flag)) throw EPelmoraError("'" + value + "' is not a valid boolean value");
      param.SetAsBoolean(flag);
      return;
    }
    default:
      break;
  }
  if (IsDateTimeFieldKind(k) || creator_->IsDateColumn(i)) {
    const std::string t = Trim(value);
    // Only the first rows of a run log their dates on failure (see ExecuteRow).
    if (rowIndex <= kDateTraceRows) dateTrace_.append(creator_->TargetColumns()[i]).append("=>\"").append(t).append("\"    ");
    if (TSqlCreator::IsNullDate(t)) {
      param.SetNull(IsDateTimeFieldKind(k) ? k : ftDateTime);
      return;
    }
    param.SetValue(creator_->ConvertDate(i, t), ftString);
    return;
  }
  param.SetTextRef(value, unicode_ ? ftWideString : ftString);
}

void TOneByOneExecutor::SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) {
  if (columnIndex < 0 || columnIndex >= static_cast<int>(params_.size()))
    throw EPelmoraError("TOneByOneExecutor.SetValue column index " + std::to_string(columnIndex) +
                        " out of range");
  // A row that failed while its values were set never reached ExecuteRow: its dates do not
  // belong to this row's trace.
  if (columnIndex == 0) dateTrace_.clear();
  TUniParam* param = params_[columnIndex];
  if (!param) return;
  const TFieldType k = kinds_[columnIndex];
  try {
    param->Clear();
    if (isNull) {
      param->SetNull(k);
      return;
    }
    BindValue(rowIndex, columnIndex, *param, k, value);
  } catch (const std::exception& e) {
    throw EPelmoraError("TOneByOneExecutor.SetValue " + creator_->TargetColumns()[columnIndex] + "\r\n" +
                        e.what());
  }
}

void TOneByOneExecutor::ExecuteRow(int rowIndex) {
  rowIndex_ = rowIndex;
  TUniConnection* connection = query_->Connection();
  try {
    if (inWriteTransaction_) connection->ExecSQL("SAVEPOINT pelmora_row");
    try {
      query_->Execute();
    } catch (const std::exception&) {
      // The row's own failure must not end the write's transaction.
      if (inWriteTransaction_ && !connection->Lost()) {
        connection->ExecSQL("ROLLBACK TO SAVEPOINT pelmora_row");
        connection->ExecSQL("RELEASE SAVEPOINT pelmora_row");
      }
      throw;
    }
    if (inWriteTransaction_) connection->ExecSQL("RELEASE SAVEPOINT pelmora_row");
    if (useTransaction_ && (rowIndex + 1) % commitCount_ == 0) {
      query_->Connection()->Commit();
      query_->Connection()->StartTransaction();
    }
  } catch (const std::exception& e) {
    if (rowIndex <= kDateTraceRows && !dateTrace_.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
    dateTrace_.clear();
    RaiseWithStatement(query_->SQL(), e);
  }
  dateTrace_.clear();
}

void TOneByOneExecutor::UseGenericPlans() {
  // PostgreSQL plans the first executions of a statement with their values in place and folds a
  // value's conversion to the column's type into the plan: a text too long for char(3) is then
  // refused before the key is looked up, even when no row has that key; later executions get a
  // plan that converts a value only when a row takes it. One rule for every row, whatever its
  // position, the plan cache or the strategy: a value is refused when a row is to take it (an
  // Update whose key matches nothing changes nothing and refuses nothing).
  planModeToRestore_.clear();
  TUniConnection* connection = query_->Connection();
  if (!connection->IsPostgreSQL()) return;
  TUniQuery q(connection);
  q.SetSQL("select current_setting('plan_cache_mode', true)");
  q.Open();
  const std::string mode = q.Eof() || q.Fields(0).IsNull() ? "" : q.Fields(0).AsString();
  q.Close();
  if (mode.empty() || mode == "force_generic_plan") return;  // a server without the setting: nothing to do
  connection->ExecSQL("set plan_cache_mode = force_generic_plan");
  planModeToRestore_ = mode;
}

void TOneByOneExecutor::RestorePlans() {
  if (planModeToRestore_.empty()) return;
  const std::string mode = std::move(planModeToRestore_);
  planModeToRestore_.clear();
  TUniConnection* connection = query_->Connection();
  if (connection->Lost()) return;
  TUniQuery q(connection);
  q.SetSQL("select set_config('plan_cache_mode', :mode, false)");
  q.ParamByName("mode").SetAsString(mode);
  q.Open();
  q.Close();
}

void TOneByOneExecutor::Finish() {
  if (useTransaction_ && query_->Connection()->InTransaction()) query_->Connection()->Commit();
  if (query_->Prepared()) query_->UnPrepare();
  dateTrace_.clear();
  RestorePlans();
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace {

std::mutex gWriteSettingsLock;
std::optional<TBulkBatchLimits> gBatchLimits;
bool gBatchLimitsSet = false;
std::optional<std::string> gConfiguredStrategy;
std::string gStrategyOverride;

std::string ConfigFile() { return AppDataDir("Pelmora") + "config.ini"; }

std::string CheckedStrategyName(const std::string& name) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return {};
  if (SameText(trimmed, "one_by_one")) return "one_by_one";
  if (SameText(trimmed, "bulk")) return "bulk";
  throw EPelmoraError("Unknown write strategy: " + trimmed + " (one_by_one or bulk)");
}

}  // namespace

TBulkBatchLimits BulkBatchLimits() {
  std::lock_guard<std::mutex> lock(gWriteSettingsLock);
  if (!gBatchLimits) {
    TBulkBatchLimits limits;
    if (std::filesystem::exists(ConfigFile())) {
      TIniFile ini(ConfigFile());
      const int rows = ini.ReadInteger("DBImport", "BulkBatchRows", limits.Rows);
      const int bytes = ini.ReadInteger("DBImport", "BulkBatchBytes", static_cast<int>(limits.Bytes));
      if (rows > 0) limits.Rows = rows;
      if (bytes > 0) limits.Bytes = static_cast<size_t>(bytes);
    }
    gBatchLimits = limits;
  }
  return *gBatchLimits;
}

void SetBulkBatchLimits(const TBulkBatchLimits& limits) {
  std::lock_guard<std::mutex> lock(gWriteSettingsLock);
  gBatchLimits = limits;
  gBatchLimitsSet = true;
}

std::string ChosenWriteStrategy() {
  std::string configured;
  {
    std::lock_guard<std::mutex> lock(gWriteSettingsLock);
    if (!gStrategyOverride.empty()) return gStrategyOverride;
    if (!gConfiguredStrategy) {
      std::string text;
      if (std::filesystem::exists(ConfigFile())) text = TIniFile(ConfigFile()).ReadString("DBImport", "WriteStrategy", "");
      gConfiguredStrategy = text;
    }
    configured = *gConfiguredStrategy;
  }
  return CheckedStrategyName(configured);
}

void SetWriteStrategyOverride(const std::string& name) {
  const std::string checked = CheckedStrategyName(name);
  std::lock_guard<std::mutex> lock(gWriteSettingsLock);
  gStrategyOverride = checked;
}

void ReloadWriteSettings() {
  std::lock_guard<std::mutex> lock(gWriteSettingsLock);
  gConfiguredStrategy.reset();
  if (!gBatchLimitsSet) gBatchLimits.reset();
}

// ---------------------------------------------------------------------------------------------

TUniDBWriter::TUniDBWriter() : query_(std::make_unique<TUniQuery>()) {}
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) { query_->SetConnection(connection); }

TUniConnection* TUniDBWriter::GetConnection() const { return query_->Connection(); }

void TUniDBWriter::EmptyTable() {
  const std::string truncateSql = creator_->GetTruncateSql();
  TUniConnection* connection = query_->Connection();
  try {
    // Inside the write's transaction a failed statement would end it: the attempt gets a
    // savepoint of its own.
    if (writeTransaction_) connection->ExecSQL("SAVEPOINT pelmora_empty");
    query_->SetSQL(truncateSql);
    query_->Execute();
    if (writeTransaction_) connection->ExecSQL("RELEASE SAVEPOINT pelmora_empty");
    return;
  } catch (const std::exception& e) {
    // A table that cannot be truncated (referenced by a foreign key, no TRUNCATE in the
    // dialect, no privilege) is emptied row by row instead.
    if (writeTransaction_ && !connection->Lost()) {
      connection->ExecSQL("ROLLBACK TO SAVEPOINT pelmora_empty");
      connection->ExecSQL("RELEASE SAVEPOINT pelmora_empty");
    }
    // A stop, or a server out of means, would end the DELETE the same way.
    if (IsStopCancel(e) || IsServerResourceError(e)) RaiseWithStatement(truncateSql, e);
  }
  // DELETE alone would not keep a second Replace of the table out: it would delete only the rows
  // committed before its statement began and add its own rows to the first run's. The lock
  // serialises such runs as TRUNCATE does, while readers still see the old rows.
  const std::string lockSql = writeTransaction_ ? LockBeforeDeleteSql() : std::string();
  const std::string deleteSql = creator_->GetDeleteSql();
  for (const std::string& sql : {lockSql, deleteSql}) {
    if (sql.empty()) continue;
    try {
      query_->SetSQL(sql);
      query_->Execute();
    } catch (const std::exception& e) {
      RaiseWithStatement(sql, e);
    }
  }
}

bool TUniDBWriter::RollbackWriteTransaction() {
  if (!writeTransaction_) return false;
  writeTransaction_ = false;
  TUniConnection* connection = query_->Connection();
  try {
    // A lost connection has taken the transaction with it.
    if (connection && !connection->Lost()) connection->Rollback();
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TUniDBWriter rollback: ") + e.what());
  }
  return true;
}

void TUniDBWriter::BeginWrite() {
  rowCount_ = 0;
  skip_ = false;
  if (GetFieldNames().empty()) throw EPelmoraError("FieldNames is not init.");
  if (!query_->Connection()) throw EPelmoraError("TUniDBWriter.BeginWrite: no connection.");
  BeforeEmpty();
  if (skip_) return;
  const bool replace = LowerCase(tableStruct_->LoadType) == "replace";
  TUniConnection* connection = query_->Connection();
  writeTransaction_ = false;
  if (replace && ReplaceInOneTransaction()) {
    // The old rows stay until the new ones are committed; TRUNCATE's lock makes another writer
    // of the table wait for this one.
    connection->StartTransaction();
    writeTransaction_ = true;
  }
  try {
    if (replace) EmptyTable();
    AfterEmpty();
    ChooseStrategy();
    strategy_ = CreateWriteExecutor(strategyName_);
    strategy_->Setup(creator_.get(), GetFieldNames());
    strategy_->SetDataSet(query_.get());
    strategy_->SetInWriteTransaction(writeTransaction_);
    strategy_->SetRowOutcomeHandler(onOutcome_);
    strategy_->Prepare();
  } catch (const std::exception&) {
    strategy_.reset();
    RollbackWriteTransaction();
    throw;
  }
  const std::string line = "Write strategy: " + strategy_->Description() + ", " + GetDescription();
  TLog::GetLogger()->Debug(line);
  TLog::GetLogger("cmdline")->Info(line);
}

void TUniDBWriter::SetValue(int columnIndex, const std::string& value, bool isNull) {
  if (!strategy_) throw EPelmoraError("TUniDBWriter.SetValue: BeginWrite was not called.");
  strategy_->SetValue(rowCount_, columnIndex, value, isNull);
}

void TUniDBWriter::WriteRow() {
  if (!strategy_) throw EPelmoraError("TUniDBWriter.WriteRow: BeginWrite was not called.");
  // The counter is the row's position, failed or not: only the first rows of a run log their
  // dates on failure, however many of them fail.
  const int row = rowCount_++;
  strategy_->ExecuteRow(row);
}

void TUniDBWriter::EndWrite() {
  TUniConnection* connection = query_->Connection();
  if (strategy_) {
    std::unique_ptr<TDBWriteExecutor> strategy = std::move(strategy_);
    try {
      strategy->Finish();
    } catch (const std::exception&) {
      RollbackWriteTransaction();
      throw;
    }
  }
  if (writeTransaction_) {
    writeTransaction_ = false;
    connection->Commit();
  }
  AfterEndWrite();
}

void TUniDBWriter::SetRowOutcomeHandler(TRowOutcomeHandler handler) {
  onOutcome_ = std::move(handler);
  if (strategy_) strategy_->SetRowOutcomeHandler(onOutcome_);
}

void TUniDBWriter::FlushRows() {
  if (strategy_) strategy_->Flush();
}

bool TUniDBWriter::AbortWrite() {
  if (strategy_) {
    std::unique_ptr<TDBWriteExecutor> strategy = std::move(strategy_);
    try {
      strategy->Abort();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("TUniDBWriter.AbortWrite: ") + e.what());
    }
  }
  const bool rolledBack = RollbackWriteTransaction();
  AfterEndWrite();
  return rolledBack;
}

namespace {
// The foreign keys of other tables that would change their rows when the rows they reference are
// deleted; the referenced table is bound as :t, its quoted qualified name.
const char* const kChangingKeysSql =
    "select n.nspname, t.relname, c.conname, c.confdeltype from pg_constraint c "
    "join pg_class t on t.oid = c.conrelid join pg_namespace n on n.oid = t.relnamespace "
    "where c.contype = 'f' and c.confrelid = to_regclass(:t) and c.conrelid <> c.confrelid "
    "and c.confdeltype in ('c', 'n', 'd') order by n.nspname, t.relname, c.conname";
}  // namespace

void TPostgresWriter::BeforeEmpty() {
  TUniConnection* connection = query_->Connection();
  if (!tableStruct_ || !creator_->Helper() || LowerCase(tableStruct_->LoadType) != "replace" || !connection) return;
  const TDBHelper& helper = *creator_->Helper();
  const std::string table = helper.QualifiedName(tableStruct_->Schema, tableStruct_->Table);
  struct Key {
    std::string Schema, Table, Name, Action;
  };
  std::vector<Key> keys;
  {
    TUniQuery q(connection);
    q.SetSQL(kChangingKeysSql);
    q.ParamByName("t").SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::string code = q.Fields(3).AsString();
      keys.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                      code == "c" ? "CASCADE" : code == "n" ? "SET NULL" : "SET DEFAULT"});
    }
  }
  for (const Key& key : keys) {
    // A table without rows loses nothing.
    TUniQuery rows(connection);
    rows.SetSQL("select 1 from " + helper.QualifiedName(key.Schema, key.Table) + " limit 1");
    rows.Open();
    if (rows.Eof()) continue;
    throw EPelmoraError("Table \"" + tableStruct_->Table + "\" is not replaced: emptying it would " +
                        (key.Action == "CASCADE" ? "delete" : "change") + " rows of table \"" + key.Table +
                        "\" through its foreign key \"" + key.Name + "\" (ON DELETE " + key.Action +
                        "). Replace empties only its own table.");
  }
}

void TPostgresWriter::ChooseStrategy() {
  const std::string chosen = ChosenWriteStrategy();
  strategyName_ = chosen.empty() ? "bulk" : chosen;
}

void TPostgresWriter::AfterEmpty() {
  // Without this a deferred check would wait for the end of the whole load, and one refused row
  // would fail it all. Only the constraints of the table (and of its partitions) are named: a
  // foreign key of another table into this one stays as declared, so that a Replace may bring
  // back the rows it refers to before the commit.
  if (!InWriteTransaction()) return;
  TUniConnection* connection = query_->Connection();
  std::string names;
  TUniQuery q(connection);
  q.SetSQL(std::string(kTableTreeSql) +
           "select string_agg(distinct format('%I.%I', n.nspname, k.conname), ', ') from pg_constraint k "
           "join pg_namespace n on n.oid = k.connamespace "
           "where k.condeferrable and k.conrelid in (select oid from pelmora_tree)");
  q.ParamByName("rel").SetAsString(creator_->Helper()->QualifiedName(tableStruct_->Schema, tableStruct_->Table));
  q.Open();
  if (!q.Eof() && !q.Fields(0).IsNull()) names = q.Fields(0).AsString();
  q.Close();
  if (!names.empty()) connection->ExecSQL("set constraints " + names + " immediate");
}

void TPostgresWriter::AfterEndWrite() {
  TUniConnection* connection = query_->Connection();
  if (!tableStruct_ || !creator_->Helper() || !connection || connection->Lost() || !connection->Connected()) return;
  // The rows are in the table whatever happens here: a sequence that cannot be moved (no
  // privilege, ids past its range) is logged and the load keeps its result.
  const bool inTransaction = connection->InTransaction();
  try {
    if (inTransaction) connection->ExecSQL("SAVEPOINT pelmora_sequences");
    for (const std::string& line :
         AdvanceSequences(*connection, *creator_->Helper(), tableStruct_->Schema, tableStruct_->Table)) {
      TLog::GetLogger()->Info(line);
      TLog::GetLogger("cmdline")->Info(line);
    }
    if (inTransaction) connection->ExecSQL("RELEASE SAVEPOINT pelmora_sequences");
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error(std::string("TPostgresWriter.AfterEndWrite: ") + e.what());
    TLog::GetLogger("cmdline")->Error(std::string("Sequences not set: ") + e.what());
    if (inTransaction && !connection->Lost()) {
      try {
        connection->ExecSQL("ROLLBACK TO SAVEPOINT pelmora_sequences");
        connection->ExecSQL("RELEASE SAVEPOINT pelmora_sequences");
      } catch (const std::exception& e2) {
        TLog::GetLogger()->Debug(std::string("TPostgresWriter.AfterEndWrite: ") + e2.what());
      }
    }
  }
}

std::string TPostgresWriter::LockBeforeDeleteSql() const {
  // Conflicts with itself and with every writer of the table, not with readers.
  return "lock table " + creator_->Helper()->QualifiedName(tableStruct_->Schema, tableStruct_->Table) +
         " in share row exclusive mode";
}

std::string TUniDBWriter::GetDescription() const {
  if (!tableStruct_ || !creator_->Helper()) return "To Table: ";
  return "To Table: " + creator_->Helper()->QualifiedName(tableStruct_->Schema, tableStruct_->Table);
}

}  // namespace pelmora
