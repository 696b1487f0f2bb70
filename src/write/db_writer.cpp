#include "write/db_writer.h"

#include <map>
#include <mutex>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/field_kind_class.h"
#include "log/log.h"
#include "parse/number_format.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "session/table_struct.h"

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
      {"one_by_one", [] { return std::unique_ptr<TDBWriteExecutor>(new TOneByOneExecutor()); }}};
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
  std::string text = Trim(value);
  const size_t open = text.find('(');
  if (open != std::string::npos) {
    const size_t close = text.find(')', open + 1);
    text = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  // The number is bound as its exact text, which the server reads with a decimal point. The
  // parameter form of the parser carries the user's decimal separator instead (and leaves a
  // decimal-comma text as written), which cannot be turned back into digits without guessing;
  // the literal form is that same number with a decimal point and no thousands separators.
  return creator_->ParseNumber(columnIndex, text, "SQL");
}

void TOneByOneExecutor::BindValue(int i, TUniParam& param, TFieldType k, const std::string& value) {
  if (IsNullText(value) || creator_->IsNullIf(i, value)) {
    param.SetNull(k);
    return;
  }
  if (IsLargeObjectFieldKind(k)) {
    if (IsBinaryFieldKind(k)) {
      // The source's bytes as they are: bytea receives exactly them.
      param.SetAsBytes(value, k);
    } else {
      param.SetAsMemo(value, unicode_ && k == ftOraClob ? ftWideMemo : k);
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
      if (IsEmptyNumberText(Trim(value))) {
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
    dateTrace_ += creator_->TargetColumns()[i] + "=>\"" + t + "\"    ";
    if (TSqlCreator::IsNullDate(t)) {
      param.SetNull(IsDateTimeFieldKind(k) ? k : ftDateTime);
      return;
    }
    param.SetValue(creator_->ConvertDate(i, t), ftString);
    return;
  }
  if (unicode_) {
    param.SetAsWideString(value);
  } else {
    param.SetAsString(value);
  }
}

void TOneByOneExecutor::SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) {
  (void)rowIndex;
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
    BindValue(columnIndex, *param, k, value);
  } catch (const std::exception& e) {
    throw EPelmoraError("TOneByOneExecutor.SetValue " + creator_->TargetColumns()[columnIndex] + "\r\n" +
                        e.what());
  }
}

void TOneByOneExecutor::ExecuteRow(int rowIndex) {
  rowIndex_ = rowIndex;
  try {
    query_->Execute();
    if (useTransaction_ && (rowIndex + 1) % commitCount_ == 0) {
      query_->Connection()->Commit();
      query_->Connection()->StartTransaction();
    }
  } catch (const std::exception& e) {
    if (rowIndex <= 20 && !dateTrace_.empty())
      TLog::GetLogger()->Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
    dateTrace_.clear();
    RaiseWithStatement(query_->SQL(), e);
  }
  dateTrace_.clear();
}

void TOneByOneExecutor::Finish() {
  if (useTransaction_ && query_->Connection()->InTransaction()) query_->Connection()->Commit();
  if (query_->Prepared()) query_->UnPrepare();
  dateTrace_.clear();
}

// ---------------------------------------------------------------------------------------------

TUniDBWriter::TUniDBWriter() : query_(std::make_unique<TUniQuery>()) {}
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) { query_->SetConnection(connection); }

TUniConnection* TUniDBWriter::GetConnection() const { return query_->Connection(); }

void TUniDBWriter::EmptyTable() {
  const std::string truncateSql = creator_->GetTruncateSql();
  try {
    query_->SetSQL(truncateSql);
    query_->Execute();
    return;
  } catch (const std::exception&) {
    // A table that cannot be truncated (referenced by a foreign key, no TRUNCATE in the
    // dialect, no privilege) is emptied row by row instead.
  }
  const std::string deleteSql = creator_->GetDeleteSql();
  try {
    query_->SetSQL(deleteSql);
    query_->Execute();
  } catch (const std::exception& e) {
    RaiseWithStatement(deleteSql, e);
  }
}

void TUniDBWriter::BeginWrite() {
  rowCount_ = 0;
  skip_ = false;
  if (GetFieldNames().empty()) throw EPelmoraError("FieldNames is not init.");
  if (!query_->Connection()) throw EPelmoraError("TUniDBWriter.BeginWrite: no connection.");
  BeforeEmpty();
  if (skip_) return;
  if (LowerCase(tableStruct_->LoadType) == "replace") EmptyTable();
  AfterEmpty();
  ChooseStrategy();
  strategy_ = CreateWriteExecutor(strategyName_);
  strategy_->Setup(creator_.get(), GetFieldNames());
  strategy_->SetDataSet(query_.get());
  strategy_->Prepare();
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
  if (strategy_) {
    std::unique_ptr<TDBWriteExecutor> strategy = std::move(strategy_);
    strategy->Finish();
  }
  AfterEndWrite();
}

std::string TUniDBWriter::GetDescription() const {
  if (!tableStruct_ || !creator_->Helper()) return "To Table: ";
  return "To Table: " + creator_->Helper()->QualifiedName(tableStruct_->Schema, tableStruct_->Table);
}

}  // namespace pelmora
