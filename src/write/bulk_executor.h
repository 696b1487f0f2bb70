#pragma once
// The bulk write strategy: rows sent in batches by COPY or as pipelined executions, with the
// catalogue checks that decide between them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "write/db_writer.h"

namespace pelmora {

// The table :rel and every table that inherits from it, at any depth: the partitions and
// sub-partitions of a partitioned table.
inline constexpr const char* kTableTreeSql =
    "with recursive pelmora_tree(oid) as (select :rel::regclass::oid union "
    "select i.inhrelid from pg_inherits i join pelmora_tree t on i.inhparent = t.oid) ";

// Batches: rows are bound exactly as row by row, then sent many at a time, each batch in a
// transaction of its own (or under a savepoint inside the write's transaction). Inserts whose
// values need no conversion call travel by COPY, every other statement as pipelined executions of
// the row statement. A batch that fails is rolled back and its rows are written again so that
// each row ends as it would row by row: the rows before the failing one in one piece, the failing
// row alone through the row-by-row statement (its error is the row's), then the rest.
class TBulkExecutor : public TDBWriteExecutor {
public:
  TBulkExecutor();
  ~TBulkExecutor() override;

  void Prepare() override;
  void Finish() override;
  void ExecuteRow(int rowIndex) override;
  void SetValue(int rowIndex, int columnIndex, const std::string& value, bool isNull) override;
  bool DefersRows() const override { return true; }
  void Flush() override;
  void Abort() override;
  std::string Description() const override {
    return !useCopy_                ? "bulk (pipeline)"
           : !stageCheckSql_.empty() ? "bulk (copy through a staging table, one statement a batch)"
           : !stageName_.empty()    ? "bulk (copy through a staging table)"
           : !clientDates_.empty() ? "bulk (copy, dates converted by the client)"
                                    : "bulk (copy)";
  }
  bool UsesCopy() const { return useCopy_; }

private:
  // A row's values kept by the executor.
  struct Row {
    int index = 0;
    std::vector<std::string> values;
    std::vector<char> nulls;
  };
  // A temporary table for COPY when values need the statement's conversion calls; false when
  // the table's column types cannot be read (the rows then go as statements).
  // mode "update" or "upsert": the rows of the batch update (and insert) the target in one
  // statement; empty: they are inserted.
  bool PrepareStage(const std::string& mode = "");
  bool KeyedRowsAreIndependent();
  // True when the table's triggers, rules or a foreign key into itself would see a batch written
  // by one statement differently from rows written one statement each.
  bool RowsNeedStatementsOfTheirOwn();
  int KeyIndex() const;
  // Date calls read on the client, so that COPY goes straight into the table; false when some
  // call cannot be read there with certainty.
  bool PrepareClientDates();
  // The table's column types (see PrepareStage), read once per write; null when they cannot be read.
  const std::map<std::string, std::string>* ColumnTypes();
  // The row's COPY line appended to out; false for a row COPY cannot carry (dateRead: false when
  // that is a date the client cannot read).
  bool EncodeCopyLine(std::string& out, bool& dateRead) const;
  // A row whose date went alone to the server; many of them switch the write to the stage.
  void DateFallback();
  void DropStage();
  void OpenBatch();
  void BeginUnit();
  // False when the commit failed with the connection still up (a deferred check refused it).
  bool CommitUnit();
  void RollbackUnit();
  void Bind(const Row& row);
  void BindBatchRow(size_t position);
  // Sends rows [from, to) as pipelined executions in one unit; the index of the first failing
  // row, or -1 when all were written and committed. commitFailed: the unit's commit was refused.
  int RunPipelined(size_t from, size_t to, bool& commitFailed);
  // The row through the row-by-row statement, its outcome reported (failed: whether it was
  // refused). False: the write must end.
  bool ExecuteAlone(int rowIndex, bool* failed = nullptr);
  // Settles the batch, then writes the row being set alone (failed: whether it was refused).
  void FlushThenAlone(int rowIndex, bool* failed = nullptr);
  // Settles the failed batch's rows from position from on; knownFailure is the position of a row
  // known to fail after the rows before it, -1 when unknown.
  void Isolate(size_t from, int knownFailure);
  bool Report(const std::string* error);
  [[noreturn]] void RaiseLost(const std::exception& e);
  bool Lost() const;

  TOneByOneExecutor rowByRow_;
  std::vector<int> batch_;  // row indexes of the batch
  TRowValueStore batchValues_;
  Row scratch_;
  // The row being set: the caller's values, unchanged until ExecuteRow returns, so a large value
  // that goes alone is never copied.
  std::vector<const std::string*> current_;
  std::vector<char> currentNulls_;
  size_t currentBytes_ = 0;
  size_t batchBytes_ = 0;
  TBulkBatchLimits limits_;  // read once per write
  bool useCopy_ = false;
  bool batchOpen_ = false;
  bool unitOpen_ = false;
  bool ended_ = false;  // the outcome handler ended the write
  bool deferredChecks_ = false;  // some constraint waits for the commit unless told otherwise
  // Rows a refused batch sends again in one piece (see Isolate); kept from batch to batch.
  static constexpr size_t kFirstWindow = 64, kMaxWindow = 1024;
  size_t window_ = kFirstWindow;
  std::string copySql_;
  std::string stageName_, stageInsertSql_, stageCheckSql_;
  std::unique_ptr<TUniCopyIn> copy_;
  std::vector<std::unique_ptr<TCopyDateConversion>> clientDates_;  // by column; null: as bound
  std::optional<std::map<std::string, std::string>> columnTypes_;
  long long clientDateFallbacks_ = 0, rowsSeen_ = 0;
};

}  // namespace pelmora
