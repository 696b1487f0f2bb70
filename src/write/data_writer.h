#pragma once
// The writer protocol shared by the database writers and the file writers: BeginWrite, then per
// row BeginRow, SetValue for every column, WriteRow; then EndWrite.
#include <functional>
#include <string>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

class TTableStruct;
class TUniConnection;

// Rows of a source sample, each a list of cell texts by source column index.
using TWriterSampleRows = std::vector<std::vector<std::string>>;

class TDataWriter : public TObject {
public:
  ~TDataWriter() override = default;

  virtual std::vector<std::string> GetFieldNames() const = 0;
  virtual void BeginWrite() {}
  virtual void EndWrite() {}
  virtual void BeginRow() {}
  // isNull carries the reader's SQL NULL: a NULL is written as NULL whatever the column kind,
  // while an empty text stays an empty text. value is ignored when isNull is set.
  virtual void SetValue(int columnIndex, const std::string& value, bool isNull) {
    (void)columnIndex, (void)value, (void)isNull;
  }
  void SetValue(int columnIndex, const std::string& value) { SetValue(columnIndex, value, false); }
  virtual void WriteRow() {}
  virtual std::string GetDescription() const { return {}; }
  // The database connection the writer writes through (not owned); null for file writers.
  virtual TUniConnection* GetConnection() const { return nullptr; }
  virtual bool NeedsSourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct* sourceStruct) { (void)sourceStruct; }
  virtual bool NeedsSourceSample() const { return false; }
  virtual void ReadSourceSample(const TWriterSampleRows& sampleRows) { (void)sampleRows; }

  // A writer that sends rows in batches learns a row's outcome after later rows reached it. Such
  // a writer (DefersRows, known after BeginWrite) only queues a row in WriteRow and reports every
  // queued row's outcome, in row order, through the handler: nullptr for a row written, else the
  // row's error as WriteRow would have raised it. The handler returns false to end the write: the
  // queued rows after that row are dropped unwritten. FlushRows settles every queued row now.
  // What WriteRow or FlushRows of such a writer raise is no row's failure: it fails the item.
  using TRowOutcomeHandler = std::function<bool(const std::string* error)>;
  virtual bool DefersRows() const { return false; }
  virtual void SetRowOutcomeHandler(TRowOutcomeHandler handler) { (void)handler; }
  virtual void FlushRows() {}
  // Ends a write that its item could not finish. Returns true when the rows written so far were
  // rolled back (a write that commits only at its end), false when they stay.
  virtual bool AbortWrite() {
    EndWrite();
    return false;
  }
};

}  // namespace pelmora
