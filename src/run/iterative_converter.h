#pragma once
// The conversion of one item: Init, StartConvert, the row loop, EndConvert, Finalize. The
// abstract loop owns the status and the stop rules; TGridDataConverter moves the rows of the
// session's current item from its reader into its writer.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stop_signal.h"
#include "run/convert_status.h"
#include "write/data_writer.h"

namespace pelmora {

class TConvertItem;
class TPrefetchDataReader;
class TDataWriter;
class TBadFileCreator;
class TUniConnection;

class TIterativeConverter {
public:
  TIterativeConverter();
  virtual ~TIterativeConverter();

  TConvertStatus& Status() { return *status_; }
  // Init, StartConvert, the row loop, EndConvert; Finalize runs whatever happened, and an error
  // of any step propagates.
  void Execute();
  // Ends the row loop after the current row. Safe to call from another thread. A stop signal
  // (SIGINT, SIGTERM, SIGHUP of a command-line run) counts as a Stop.
  void Stop() { stopped_ = true; }
  bool IsStopped() const { return stopped_ || StopRequestedBySignal(); }
  // A stop stays in force until the owner of the run clears it, so a Stop that lands while an
  // item is being prepared still ends that item before its first row.
  void ResetStop() { stopped_ = false; }

  // The step running now ("HasNext", "ConvertOneRecord", "DoAfterConvertOneRecord", "Next"),
  // empty outside the row loop.
  const std::string& CurrentStep() const { return step_; }
  int RowsHandled() const { return rowsHandled_; }
  int MaxErrorCount() const { return maxErrorCount_; }

  // Called after every row; the window hooks its pending-message processing here.
  std::function<void()> OnProcessMessages;

protected:
  virtual void Init() = 0;
  virtual void StartConvert() = 0;
  virtual void EndConvert() = 0;
  virtual void Finalize() = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return status_->TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  virtual int GetRowIndex() = 0;
  // The last row whose outcome is known (rows a batching writer still holds are not).
  virtual int SettledRowIndex() { return GetRowIndex(); }
  // After the row loop, before EndConvert.
  virtual void AfterRowLoop() {}

  bool LoopMustStop();
  bool ErrorLimitExceeded() const { return maxErrorCount_ > 0 && status_->ErrorCount > maxErrorCount_; }
  // The stop message of the error limit (once per item).
  void ReportErrorLimit();

  std::unique_ptr<TConvertStatus> status_;
  std::atomic<bool> stopped_{false};
  int maxErrorCount_ = 0;  // 0: unlimited
  int loggedErrors_ = 0;
  int rowsHandled_ = 0;
  // Rows whose statement a stop cancelled: neither written nor failed.
  int unwritten_ = 0;
  bool limitReported_ = false;
  std::string step_;

private:
  void RowLoop();
};

class TGridDataConverter : public TIterativeConverter {
public:
  TGridDataConverter();
  ~TGridDataConverter() override;

  // The session's convert item (not owned).
  void SetConvertItem(TConvertItem* item) { item_ = item; }
  TConvertItem* GetConvertItem() const { return item_; }
  // Forgets what the items of an earlier run wrote to: a target they shared and the connection
  // (which may be gone by now).
  void ResetSharedTarget() {
    sharedWriter_ = nullptr;
    openWriter_ = nullptr;
    writerConnection_ = nullptr;
  }
  // Ends a writer still open after the last item ran, as when a stop ends a run of items that
  // share one target before its last item. Raises what EndWrite raises.
  void FinishOpenWriter();
  // The database connection the last item's writer wrote through (not owned), null before the
  // first writer or for file writers.
  TUniConnection* WriterConnection() const { return writerConnection_; }

protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Finalize() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;
  int GetRowIndex() override;
  int SettledRowIndex() override;
  void AfterRowLoop() override;

private:
  void ConvertRow();
  // A stop cancelled the statement of the rows being written: they are not written, and not
  // rejected either.
  void RowsEndedByStop(const std::exception& error);
  // A row handed to a batching writer, kept until its outcome is known (its values in
  // pendingValues_ at the same position).
  struct PendingRow {
    int index = 0;
    std::string rowText;
  };
  bool OnRowOutcome(const std::string* error);
  void ClearPending();
  // Settles the rows a batching writer holds; false when the error limit ended the item's rows.
  bool SettlePending();
  // The "Write Data Error" of a row: counted, logged, LastError, OnError.
  void RecordWriteFailure(const std::string& rowText, const std::vector<std::string>& values,
                          const std::string& message);
  bool SharedTarget() const;
  bool MustBeginWrite() const;
  bool MustEndWrite() const;
  // abort: the item failed; a writer that commits only at its end drops what it wrote.
  void EndWriter(bool abort = false);
  // A row that failed: LastError, OnError, and the message in the error log for the first five.
  void RecordRowFailure(const std::string& text, const std::string& message);
  // A failure of StartConvert or EndConvert.
  void RecordFailure(const std::string& message);
  // Closes the rejected-rows file of an item that failed, and points to it when it holds rows.
  void FinishBadFileAfterFailure();
  // Raises, ending the item, when a row failed because the writer's connection is gone.
  void FailOnLostConnection(const std::exception& error);

  TConvertItem* item_ = nullptr;  // not owned
  // The item's reader, read ahead on a thread of its own while rows are written.
  std::unique_ptr<TPrefetchDataReader> reader_;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
  int fieldCount_ = 0;
  // The writer begun and not yet ended (this item's, or the one a batch of items shares).
  TDataWriter* openWriter_ = nullptr;
  TDataWriter* sharedWriter_ = nullptr;
  bool deferring_ = false;
  std::vector<PendingRow> pending_;
  size_t pendingHead_ = 0;  // the first row whose outcome is not known
  TRowValueStore pendingValues_;
  int settledRow_ = 0;
  TUniConnection* writerConnection_ = nullptr;
};

}  // namespace pelmora
