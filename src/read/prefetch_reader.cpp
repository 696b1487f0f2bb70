#include "read/prefetch_reader.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/error.h"

namespace pelmora {

namespace {
// Rows change hands in runs: the thread hands over rows it read this many at a time (at once to
// a consumer that waits), and the consumer gives back the rows it is done with the same way, so
// the two threads do not touch each other's counters for every row.
constexpr uint64_t kHandOverRows = 16;
// A waiting consumer is woken when this many rows wait (or the ring is full, or the thread ends);
// one that waits longer than its timeout takes what is there. Missed wake-ups only cost a timeout.
constexpr uint64_t kWakeRows = 32;
constexpr auto kConsumerWait = std::chrono::milliseconds(20);
constexpr auto kProducerWait = std::chrono::milliseconds(20);
}  // namespace

void TPrefetchedRow::CheckColumn(int index) const {
  for (const auto& [column, error] : Errors)
    if (column == index) std::rethrow_exception(error);
}

TPrefetchDataReader::TPrefetchDataReader(TDataReader* inner, int maxRows, size_t maxBytes)
    : TFilterDataReader(inner), maxRows_(std::max(maxRows, 1)), maxBytes_(maxBytes), slots_(maxRows_) {}

TPrefetchDataReader::~TPrefetchDataReader() { Halt(); }

void TPrefetchDataReader::Start(int lastRow) {
  if (mode_ == Mode::Running) throw EPelmoraError("TPrefetchDataReader.Start: already reading ahead");
  Reset();
  lastRow_ = lastRow;
  fieldCount_ = inner_->GetFieldCount();
  recordCount_ = inner_->GetRecordCount();
  countUnknown_ = inner_->IsRecordCountUnknown();
  names_.assign(fieldCount_, std::string());
  nameErrors_.assign(fieldCount_, nullptr);
  for (int i = 0; i < fieldCount_; ++i) {
    try {
      names_[i] = inner_->GetFieldName(i);
    } catch (...) {
      nameErrors_[i] = std::current_exception();
    }
  }
  mode_ = Mode::Armed;
}

void TPrefetchDataReader::Halt() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    halt_ = true;
  }
  roomMade_.notify_all();
  thread_.join();
}

void TPrefetchDataReader::Join() {
  if (thread_.joinable()) thread_.join();
}

void TPrefetchDataReader::Reset() {
  Halt();
  mode_ = Mode::Direct;
  published_ = 0;
  released_ = 0;
  bytesPublished_ = 0;
  bytesReleased_ = 0;
  halt_ = false;
  done_ = false;
  finalError_ = nullptr;
  tail_ = 0;
  seenPublished_ = 0;
  shownReleased_ = 0;
  bytesTail_ = 0;
  filled_ = 0;
  bytesFilled_ = 0;
  pendingError_ = nullptr;
  directValid_ = false;
}

// ---------------------------------------------------------------------------------------------
// The reading thread

void TPrefetchDataReader::Produce() {
  try {
    for (;;) {
      if (!WaitForRoom()) break;
      // The steps the consumer's loop would take: HasData, its row limit, the values, Next.
      if (!inner_->HasData()) break;
      if (lastRow_ >= 0 && inner_->GetRowIndex() > lastRow_) break;
      TPrefetchedRow& row = slots_[filled_ % slots_.size()];
      Fill(row, fieldCount_);
      bool nextFailed = false;
      try {
        inner_->Next();
      } catch (...) {
        row.nextError_ = std::current_exception();
        nextFailed = true;
      }
      ++filled_;
      bytesFilled_ += row.bytes_;
      if (nextFailed) break;
      if (filled_ - published_.load(std::memory_order_relaxed) >= kHandOverRows ||
          consumerWaiting_.load(std::memory_order_relaxed))
        Publish(false);
    }
  } catch (...) {
    finalError_ = std::current_exception();
  }
  Publish(false);
  {
    std::lock_guard<std::mutex> guard(lock_);
    done_ = true;
  }
  rowsReady_.notify_all();
}

void TPrefetchDataReader::Fill(TPrefetchedRow& row, int fieldCount) {
  row.RowIndex = inner_->GetRowIndex();
  row.RowText = inner_->GetRowText();
  row.Errors.clear();
  row.nextError_ = nullptr;
  row.Values.resize(fieldCount);
  row.Nulls.resize(fieldCount);
  size_t bytes = row.RowText.size();
  for (int i = 0; i < fieldCount; ++i) {
    std::string& value = row.Values[i];
    try {
      row.Nulls[i] = inner_->GetValueForFileTo(i, value) ? 1 : 0;
    } catch (const EValueRefused& e) {
      // Kept as stored, for the rejected-rows file.
      value = e.Value();
      row.Nulls[i] = 0;
      row.Errors.emplace_back(i, std::current_exception());
    } catch (...) {
      value.clear();
      row.Nulls[i] = 0;
      row.Errors.emplace_back(i, std::current_exception());
    }
    bytes += value.size();
  }
  row.bytes_ = bytes;
}

bool TPrefetchDataReader::HasRoom() const {
  const uint64_t queued = filled_ - released_.load();
  const uint64_t bytes = bytesFilled_ - bytesReleased_.load();
  return queued < static_cast<uint64_t>(maxRows_) && (queued == 0 || bytes < maxBytes_);
}

bool TPrefetchDataReader::WaitForRoom() {
  for (;;) {
    if (halt_) return false;
    if (HasRoom()) return true;
    // The consumer must have every row read before the thread waits for it to take them.
    Publish(true);
    producerWaiting_ = true;
    {
      std::unique_lock<std::mutex> guard(lock_);
      while (!halt_ && !HasRoom()) roomMade_.wait_for(guard, kProducerWait);
    }
    producerWaiting_ = false;
  }
}

void TPrefetchDataReader::Publish(bool wake) {
  // A row is the consumer's from the moment it is published: the thread never reads it again.
  if (published_.load(std::memory_order_relaxed) != filled_) {
    bytesPublished_.store(bytesFilled_, std::memory_order_release);
    published_ = filled_;
  }
  if (!consumerWaiting_) return;
  if (wake || filled_ - released_.load() >= std::min<uint64_t>(kWakeRows, maxRows_)) {
    std::lock_guard<std::mutex> guard(lock_);
    rowsReady_.notify_one();
  }
}

// ---------------------------------------------------------------------------------------------
// The consumer

TPrefetchedRow* TPrefetchDataReader::Slot() {
  if (mode_ != Mode::Running) return nullptr;
  if (tail_ < seenPublished_) return &slots_[tail_ % slots_.size()];
  seenPublished_ = published_;
  if (tail_ < seenPublished_) return &slots_[tail_ % slots_.size()];
  if (!done_) {
    // The thread may be waiting for the room the rows taken so far made.
    ShowReleased();
    consumerWaiting_ = true;
    {
      std::unique_lock<std::mutex> guard(lock_);
      while (published_ <= tail_ && !done_) rowsReady_.wait_for(guard, kConsumerWait);
    }
    consumerWaiting_ = false;
  }
  // done_ is set after the last row was published: every row is visible by now.
  seenPublished_ = published_;
  if (tail_ < seenPublished_) return &slots_[tail_ % slots_.size()];
  // Every row read ahead is consumed: the inner reader stands where the consumer does.
  Join();
  mode_ = Mode::Direct;
  pendingError_ = std::exchange(finalError_, nullptr);
  return nullptr;
}

void TPrefetchDataReader::Release(TPrefetchedRow& row) {
  std::exception_ptr nextError = std::exchange(row.nextError_, nullptr);
  // A row whose values are all small keeps buffers of at most twice their size.
  if (row.bytes_ > kKeptCapacity)
    for (std::string& value : row.Values)
      if (value.capacity() > kKeptCapacity) std::string().swap(value);
  ++tail_;
  bytesTail_ += row.bytes_;
  if (tail_ - shownReleased_ >= kHandOverRows || producerWaiting_.load(std::memory_order_relaxed)) ShowReleased();
  if (nextError) std::rethrow_exception(nextError);
}

void TPrefetchDataReader::ShowReleased() {
  if (shownReleased_ != tail_) {
    bytesReleased_.store(bytesTail_, std::memory_order_release);
    released_ = tail_;
    shownReleased_ = tail_;
  }
  if (!producerWaiting_) return;
  // Woken when the ring has drained to half, so that it refills in runs rather than row by row.
  const uint64_t queued = published_ - tail_;
  const uint64_t bytes = bytesPublished_ - bytesTail_;
  if (queued <= static_cast<uint64_t>(maxRows_) / 2 && (queued == 0 || bytes <= maxBytes_ / 2)) {
    std::lock_guard<std::mutex> guard(lock_);
    roomMade_.notify_one();
  }
}

TPrefetchedRow& TPrefetchDataReader::CurrentRow() {
  if (TPrefetchedRow* row = Slot()) return *row;
  if (!directValid_) {
    Fill(direct_, inner_->GetFieldCount());
    directValid_ = true;
  }
  return direct_;
}

const TPrefetchedRow* TPrefetchDataReader::ValueRow(int index) {
  TPrefetchedRow* row = Slot();
  if (!row) return nullptr;
  if (index < 0 || index >= static_cast<int>(row->Values.size()))
    throw EPelmoraError("TPrefetchDataReader: no column " + std::to_string(index));
  row->CheckColumn(index);
  return row;
}

bool TPrefetchDataReader::HasData() {
  if (mode_ == Mode::Armed) {
    // The first step runs here: a row window may move its inner reader to its first row, and
    // that logs, which only this thread may do.
    const bool has = inner_->HasData();
    if (!has || (lastRow_ >= 0 && inner_->GetRowIndex() > lastRow_)) {
      mode_ = Mode::Direct;
      return has;
    }
    try {
      thread_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
      // No thread to be had: the rows are read here, as they were read before threads.
      mode_ = Mode::Direct;
      return true;
    }
    pthread_setname_np(thread_.native_handle(), "pelmora-read");
    mode_ = Mode::Running;
  }
  if (Slot()) return true;
  if (pendingError_) std::rethrow_exception(std::exchange(pendingError_, nullptr));
  return inner_->HasData();
}

void TPrefetchDataReader::Next() {
  if (TPrefetchedRow* row = Slot()) {
    Release(*row);
    return;
  }
  directValid_ = false;
  inner_->Next();
}

int TPrefetchDataReader::GetRowIndex() {
  if (TPrefetchedRow* row = Slot()) return row->RowIndex;
  return inner_->GetRowIndex();
}

std::string TPrefetchDataReader::GetRowText() {
  if (TPrefetchedRow* row = Slot()) return row->RowText;
  return inner_->GetRowText();
}

std::string TPrefetchDataReader::GetValue(int index) {
  if (const TPrefetchedRow* row = ValueRow(index)) return row->Values[index];
  return inner_->GetValue(index);
}

std::string TPrefetchDataReader::GetValueForFile(int index) {
  if (const TPrefetchedRow* row = ValueRow(index)) return row->Values[index];
  return inner_->GetValueForFile(index);
}

bool TPrefetchDataReader::IsNull(int index) {
  if (const TPrefetchedRow* row = ValueRow(index)) return row->Nulls[index] != 0;
  return inner_->IsNull(index);
}

void TPrefetchDataReader::GotoIndex(int index) {
  if (mode_ == Mode::Running) {
    while (GetRowIndex() < index && HasData()) Next();
    return;
  }
  directValid_ = false;
  inner_->GotoIndex(index);
}

void TPrefetchDataReader::Open() {
  Reset();
  inner_->Open();
}

void TPrefetchDataReader::Close() {
  Reset();
  inner_->Close();
}

// While the thread runs these come from what Start took.
std::string TPrefetchDataReader::GetFieldName(int index) {
  if (!thread_.joinable()) return inner_->GetFieldName(index);
  if (index < 0 || index >= fieldCount_) throw EPelmoraError("TPrefetchDataReader: no column " + std::to_string(index));
  if (nameErrors_[index]) std::rethrow_exception(nameErrors_[index]);
  return names_[index];
}

int TPrefetchDataReader::GetRecordCount() { return thread_.joinable() ? recordCount_ : inner_->GetRecordCount(); }
int TPrefetchDataReader::GetFieldCount() { return thread_.joinable() ? fieldCount_ : inner_->GetFieldCount(); }
bool TPrefetchDataReader::IsRecordCountUnknown() {
  return thread_.joinable() ? countUnknown_ : inner_->IsRecordCountUnknown();
}

}  // namespace pelmora
