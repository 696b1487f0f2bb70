#pragma once
// The writer protocol shared by the database writers and the file writers: BeginWrite, then per
// row BeginRow, SetValue for every column, WriteRow; then EndWrite.
#include <string>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

class TTableStruct;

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
  virtual bool NeedsSourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct* sourceStruct) { (void)sourceStruct; }
  virtual bool NeedsSourceSample() const { return false; }
  virtual void ReadSourceSample(const TWriterSampleRows& sampleRows) { (void)sampleRows; }
};

}  // namespace pelmora
