#pragma once
// The writer protocol shared by the database writers and the file writers: BeginWrite, then per
// row BeginRow, SetValue for every column, WriteRow; then EndWrite.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

class TTableStruct;
class TUniConnection;

// Rows of a source sample, each a list of cell texts by source column index.
using TWriterSampleRows = std::vector<std::vector<std::string>>;

// Rows of values kept for later (rows a batch may write again, rows whose outcome is not known
// yet): every value one after another in one text, so keeping a row allocates nothing per value.
class TRowValueStore {
public:
  size_t Count() const { return starts_.size(); }
  void Clear() {
    starts_.clear();
    offsets_.clear();
    lengths_.clear();
    data_.clear();
    large_.clear();
  }
  // values: a row of std::string, or of pointers to the caller's values. Values of largeFrom
  // bytes or more are kept by reference, never copied: the caller keeps them unchanged until
  // Adopt hands them over, or until Clear.
  template <class Values>
  void Add(const Values& values, const std::vector<char>& nulls, size_t largeFrom = SIZE_MAX) {
    starts_.push_back(lengths_.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string& value = Text(values[i]);
      if (i < nulls.size() && nulls[i] != 0) {
        lengths_.push_back(kNull);
      } else if (value.size() >= largeFrom) {
        lengths_.push_back(kLarge | large_.size());
        large_.push_back({&value, {}});
      } else {
        lengths_.push_back(value.size());
        data_ += value;
      }
    }
    offsets_.push_back(data_.size());
  }
  // Row r (added from values) takes its large values over: moved out of values.
  void Adopt(size_t r, std::vector<std::string>& values) {
    const auto [first, last] = Range(r);
    for (size_t i = first; i < last; ++i) {
      if (lengths_[i] == kNull || !(lengths_[i] & kLarge)) continue;
      TLarge& large = large_[lengths_[i] & ~kLarge];
      large.owned = std::move(values[i - first]);
      large.ref = nullptr;
    }
  }
  // Row r's values written into values and nulls (resized to the row's width).
  void Get(size_t r, std::vector<std::string>& values, std::vector<char>& nulls) const {
    const auto [first, last] = Range(r);
    size_t at = r == 0 ? 0 : offsets_[r - 1];
    values.resize(last - first);
    nulls.resize(last - first);
    for (size_t i = first; i < last; ++i) {
      const bool isNull = lengths_[i] == kNull;
      nulls[i - first] = isNull ? 1 : 0;
      if (isNull) {
        values[i - first].clear();
        continue;
      }
      if (lengths_[i] & kLarge) {
        const TLarge& large = large_[lengths_[i] & ~kLarge];
        values[i - first] = large.ref ? *large.ref : large.owned;
        continue;
      }
      values[i - first].assign(data_, at, lengths_[i]);
      at += lengths_[i];
    }
  }
private:
  // Row r's entries in lengths_: [first, last).
  std::pair<size_t, size_t> Range(size_t r) const {
    return {starts_[r], r + 1 < starts_.size() ? starts_[r + 1] : lengths_.size()};
  }
  static const std::string& Text(const std::string& value) { return value; }
  static const std::string& Text(const std::string* value) { return *value; }
  static constexpr uint64_t kNull = UINT64_MAX;
  static constexpr uint64_t kLarge = uint64_t(1) << 63;  // the rest is the value's place in large_
  std::vector<size_t> starts_;   // first value of each row
  std::vector<size_t> offsets_;  // end of each row's text in data_
  std::vector<uint64_t> lengths_;
  std::string data_;
  struct TLarge {
    const std::string* ref;  // the caller's value until adopted
    std::string owned;
  };
  std::vector<TLarge> large_;
};

class TDataWriter : public TObject {
public:
  ~TDataWriter() override = default;

  virtual std::vector<std::string> GetFieldNames() const = 0;
  virtual void BeginWrite() {}
  virtual void EndWrite() {}
  virtual void BeginRow() {}
  // isNull carries the reader's SQL NULL: a NULL is written as NULL whatever the column kind,
  // while an empty text stays an empty text. value is ignored when isNull is set.
  // A writer may read the value as late as WriteRow (a database writer refers to it rather than
  // copying a value that may be large): it must stay unchanged until WriteRow returns.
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
  // row's error as WriteRow would have raised it. The handler returns false to end the write (the
  // error limit, a stop): the queued rows not yet written are dropped unwritten, and rows already
  // written are still reported. FlushRows settles every queued row now.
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
