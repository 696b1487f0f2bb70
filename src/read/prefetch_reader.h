#pragma once
// A reader that reads its inner reader's rows ahead on a thread of its own, so that the source is
// read while the consumer writes the rows before. The consumer sees the inner reader exactly as it
// would reading it itself: the same rows, values, NULLs, row numbers and row texts, and every error
// the inner reader raises at the same row and call (a value that cannot be read, a Next that fails,
// a HasData that fails).
//
// Only one thread ever uses the inner reader at a time: the reading thread from the first HasData
// after Start until it ends (the source's end, the row limit, a failing HasData or Next) or is
// halted; the consumer's thread before and after. Rows read ahead are bounded by a number of rows
// and a number of bytes, but there is always room for one row however large.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "read/data_reader.h"

namespace pelmora {

// One row as the inner reader gave it.
struct TPrefetchedRow {
  int RowIndex = 0;
  std::string RowText;
  // Every column's file value and NULL flag (an unreadable column: empty, not NULL; a refused
  // value: as stored).
  std::vector<std::string> Values;
  std::vector<char> Nulls;
  // The columns whose reading raised, with what they raised; empty for a sound row.
  std::vector<std::pair<int, std::exception_ptr>> Errors;
  // Raises what reading the column raised.
  void CheckColumn(int index) const;

private:
  friend class TPrefetchDataReader;
  std::exception_ptr nextError_;  // what the inner Next raised after this row
  size_t bytes_ = 0;
};

class TPrefetchDataReader : public TFilterDataReader {
public:
  static constexpr int kDefaultMaxRows = 256;
  static constexpr size_t kDefaultMaxBytes = 4u << 20;
  // A value buffer larger than this is freed when its row is done with (a consumer may as well
  // take it over), so that a few large values do not stay allocated in every row of the ring.
  static constexpr size_t kKeptCapacity = 4096;

  explicit TPrefetchDataReader(TDataReader* inner, int maxRows = kDefaultMaxRows,
                               size_t maxBytes = kDefaultMaxBytes);
  ~TPrefetchDataReader() override;
  TPrefetchDataReader(const TPrefetchDataReader&) = delete;
  TPrefetchDataReader& operator=(const TPrefetchDataReader&) = delete;

  // Reads ahead from the next HasData on (the inner reader stands at the first row to read).
  // lastRow: no row numbered above it is read (the consumer stops there); -1 for no limit.
  void Start(int lastRow = -1);
  // Stops reading ahead and waits for the thread. Rows read already are still delivered; after
  // them the inner reader is used directly again.
  void Halt();

  // The current row (after HasData said there is one): a row read ahead, or the inner reader's
  // current row read now. The consumer may take its values over (move them out) once it no
  // longer asks the reader for them.
  TPrefetchedRow& CurrentRow();

  int GetRowIndex() override;
  std::string GetRowText() override;
  void Open() override;
  void Close() override;
  void GotoIndex(int index) override;
  bool HasData() override;
  void Next() override;
  std::string GetFieldName(int index) override;
  std::string GetValue(int index) override;
  std::string GetValueForFile(int index) override;
  bool IsNull(int index) override;
  int GetRecordCount() override;
  int GetFieldCount() override;
  bool IsRecordCountUnknown() override;

private:
  enum class Mode { Direct, Armed, Running };
  void Produce();
  void Fill(TPrefetchedRow& row, int fieldCount);
  bool WaitForRoom();
  bool HasRoom() const;
  // Hands the rows read so far to the consumer; wake: wake it if it waits, however few they are.
  void Publish(bool wake);
  // The row read ahead at the reader's position; null when there is none (any more).
  TPrefetchedRow* Slot();
  // The row read ahead whose column index may be read (raising what reading it raised); null
  // when the inner reader is read directly.
  const TPrefetchedRow* ValueRow(int index);
  void Release(TPrefetchedRow& row);
  // Lets the thread see the rows the consumer is done with.
  void ShowReleased();
  void Join();
  void Reset();

  const int maxRows_;
  const size_t maxBytes_;
  Mode mode_ = Mode::Direct;
  int lastRow_ = -1;
  // What the consumer asks while the thread runs, taken before it starts.
  int fieldCount_ = 0;
  int recordCount_ = 0;
  bool countUnknown_ = false;
  std::vector<std::string> names_;
  std::vector<std::exception_ptr> nameErrors_;

  std::vector<TPrefetchedRow> slots_;  // a ring of maxRows_ rows
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable roomMade_, rowsReady_;
  // Each thread writes its counters on a cache line of their own, and the flags both read for
  // every row sit on one that is seldom written: no line goes back and forth for every row.
  alignas(64) std::atomic<uint64_t> published_{0};
  std::atomic<uint64_t> bytesPublished_{0};
  alignas(64) std::atomic<uint64_t> released_{0};
  std::atomic<uint64_t> bytesReleased_{0};
  alignas(64) std::atomic<bool> halt_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> producerWaiting_{false}, consumerWaiting_{false};
  std::exception_ptr finalError_;  // what ended the thread (a failing HasData); set before done_
  // The thread's side: rows (and their bytes) read into the ring, published or not yet.
  alignas(64) uint64_t filled_ = 0;
  uint64_t bytesFilled_ = 0;
  // Consumer side.
  alignas(64) uint64_t tail_ = 0;  // the slot of the current row
  uint64_t seenPublished_ = 0;
  uint64_t shownReleased_ = 0;
  uint64_t bytesTail_ = 0;  // bytes of the rows done with
  std::exception_ptr pendingError_;  // to be raised by the next HasData
  TPrefetchedRow direct_;            // the inner reader's current row read by CurrentRow
  bool directValid_ = false;
};

}  // namespace pelmora
