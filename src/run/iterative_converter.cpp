#include "run/iterative_converter.h"

#include <algorithm>

#include "log/log.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "read/data_reader.h"
#include "read/prefetch_reader.h"
#include "session/convert_item.h"
#include "session/session_parts.h"
#include "write/data_writer.h"
#include "write/file_writer.h"

namespace pelmora {

namespace {
TLogger* Log() { return TLog::GetLogger(); }
}  // namespace

TIterativeConverter::TIterativeConverter() : status_(std::make_unique<TConvertStatus>()) {}
TIterativeConverter::~TIterativeConverter() = default;

void TIterativeConverter::Execute() {
  step_.clear();
  rowsHandled_ = 0;
  // An item that fails before its rows start must not report the previous item's counts.
  status_->ConvertedRows = 0;
  status_->ErrorCount = 0;
  limitReported_ = false;
  unwritten_ = 0;
  // A stop reaches a statement that waits for the server (another session's lock, for instance),
  // and the window stays responsive while one waits.
  TStopCancelScope stopScope([this] { return IsStopped(); }, OnProcessMessages);
  try {
    Init();
    StartConvert();
    RowLoop();
    step_.clear();
    AfterRowLoop();
    EndConvert();
  } catch (...) {
    Finalize();
    throw;
  }
  Finalize();
}

void TIterativeConverter::RowLoop() {
  step_ = "HasNext";
  rowsHandled_ = 0;
  while (HasNext() && !LoopMustStop()) {
    step_ = "ConvertOneRecord";
    ConvertOneRecord();
    step_ = "DoAfterConvertOneRecord";
    status_->ConvertedRows = std::max(SettledRowIndex() - status_->ErrorCount - unwritten_, 0);
    status_->DoProgress();
    if (OnProcessMessages) OnProcessMessages();
    step_ = "Next";
    Next();
    ++rowsHandled_;
    step_ = "HasNext";
  }
}

bool TIterativeConverter::LoopMustStop() {
  if (IsStopped()) return true;
  if (ErrorLimitExceeded()) {
    ReportErrorLimit();
    return true;
  }
  // A count that could not be taken (-1) does not end the loop: the source's end does. Ending
  // it would copy no row and still report the item as a success.
  if (!IsTotalUnknown() && status_->TotalRows >= 0 && GetRowIndex() > status_->TotalRows) return true;
  return false;
}

void TIterativeConverter::ReportErrorLimit() {
  if (limitReported_) return;
  limitReported_ = true;
  status_->StopMessage = "Maxinum error count (" + std::to_string(maxErrorCount_) + ") exceeded. ";
  Log()->Info(status_->StopMessage);
  status_->DoMessage();
}

// ---------------------------------------------------------------------------------------------

TGridDataConverter::TGridDataConverter() = default;
TGridDataConverter::~TGridDataConverter() = default;

bool TGridDataConverter::SharedTarget() const { return item_ && item_->DestOptions && item_->DestOptions->SharedByItems; }

bool TGridDataConverter::MustBeginWrite() const {
  // A shared target whose first item failed before its writer began is begun by the next item,
  // so one failing table does not make every later table of the batch fail.
  return !SharedTarget() || item_->DestOptions->IsFirstItem || sharedWriter_ == nullptr;
}

bool TGridDataConverter::MustEndWrite() const { return !SharedTarget() || item_->DestOptions->IsLastItem; }

void TGridDataConverter::Init() {
  if (!item_) throw EPelmoraError("TGridDataConverter.Init: no convert item");
  reader_.reset();
  writer_ = nullptr;
  badFile_ = nullptr;
  fieldCount_ = 0;

  Log()->Debug("TGridDataConverter.Init ConvertItem.Prepare");
  if (SharedTarget() && !item_->DestOptions->IsFirstItem && sharedWriter_ == nullptr) {
    // The item that should have prepared the shared target failed before doing so.
    item_->DestOptions->IsFirstItem = true;
  }
  item_->PrepareConvert();

  Log()->Debug("TGridDataConverter.Init DataReader");
  if (item_->DataReader) reader_ = std::make_unique<TPrefetchDataReader>(item_->DataReader);
  Log()->Debug("TGridDataConverter.Init DataWriter");
  writer_ = item_->DataWriter;
  Log()->Debug("TGridDataConverter.Init BadFileCreator");
  badFile_ = item_->BadFileCreator.get();
  if (!reader_) throw EPelmoraError("TGridDataConverter.Init: the source has no reader");
  if (!writer_) throw EPelmoraError("TGridDataConverter.Init: the destination has no writer");
  writerConnection_ = writer_->GetConnection();
  maxErrorCount_ = item_->GetErrorsToAllow();

  status_->SourceDescription = reader_->GetSourceDescription();
  status_->TargetDescription = writer_->GetDescription();
  Log()->Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");

  Log()->Debug("TGridDataConverter.Init DataReader.Open");
  reader_->Open();
  item_->CheckRowWindow();

  Log()->Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
  if (badFile_) badFile_->SetReader(reader_.get());
  item_->CheckColumnCounts();

  Log()->Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
  if (badFile_) badFile_->StartCreate();

  fieldCount_ = reader_->GetFieldCount();
}

void TGridDataConverter::CalcTotalRows() {
  status_->TotalRows = reader_->GetRecordCount();
  Log()->Debug("CalcTotalRows: " + std::to_string(status_->TotalRows));
}

void TGridDataConverter::StartConvert() {
  loggedErrors_ = 0;
  try {
    CalcTotalRows();
    status_->Start();
    if (MustBeginWrite()) {
      Log()->Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      writer_->BeginWrite();
      openWriter_ = writer_;
      sharedWriter_ = SharedTarget() ? writer_ : nullptr;
    }
    ClearPending();
    settledRow_ = 0;
    deferring_ = writer_->DefersRows();
    if (deferring_) writer_->SetRowOutcomeHandler([this](const std::string* error) { return OnRowOutcome(error); });
    Log()->Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    if (status_->TotalRows > 0) reader_->GotoIndex(1);
    // Rows are read ahead from here on, never past the row where the loop stops. SQLite
    // connections are opened for one thread at a time: a writer into an SQLite database (which
    // may be the source's own connection) leaves the reading on this thread.
    if (!writerConnection_ || !writerConnection_->IsSQLite())
      reader_->Start(IsTotalUnknown() ? -1 : status_->TotalRows);
    Log()->Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    RecordFailure(e.what());
    throw EPelmoraError(e.what());
  }
}

bool TGridDataConverter::HasNext() { return reader_->HasData(); }
void TGridDataConverter::Next() { reader_->Next(); }
int TGridDataConverter::GetRowIndex() { return reader_->GetRowIndex(); }
int TGridDataConverter::SettledRowIndex() { return deferring_ ? settledRow_ : GetRowIndex(); }

bool TGridDataConverter::IsTotalUnknown() {
  return (reader_ && reader_->IsRecordCountUnknown()) || status_->TotalRows < 0;
}

void TGridDataConverter::RecordRowFailure(const std::string& text, const std::string& message) {
  status_->LastError = text + "\r\n" + message;
  status_->DoError();
  if (loggedErrors_ < 5) {
    ++loggedErrors_;
    Log()->Error(message);
  }
}

void TGridDataConverter::RecordFailure(const std::string& message) {
  // With a batching writer the reader is ahead: the row after the last settled one is where a
  // row-by-row run would stand.
  int index = deferring_ ? settledRow_ + 1 : (reader_ ? reader_->GetRowIndex() : 0);
  // After the last row the reader stands one past the end: a failure there (the rejected-rows
  // file, the writer's end) names the last row, not a row the table does not have.
  if (status_->TotalRows > 0 && index > status_->TotalRows) index = status_->TotalRows;
  status_->LastError = "On record index " + std::to_string(index) + ", " + message;
  status_->DoError();
  Log()->Error(message);
}

void TGridDataConverter::RecordWriteFailure(const std::string& rowText, const std::vector<std::string>& values,
                                            const std::string& message) {
  const int before = status_->ErrorCount;
  if (before < 20)
    Log()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + rowText + ": " + message);
  else if (before == 20)
    Log()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
  ++status_->ErrorCount;
  std::string text = "Write Data Error, at: " + rowText + "\r\n";
  for (int i = 0; i < fieldCount_ && i < static_cast<int>(values.size()); ++i) {
    const std::string& value = values[i];
    text += "Col: " + std::to_string(i) + "  Value: " + Trim(value) + "  Length: " + std::to_string(value.size()) +
            "\r\n";
  }
  RecordRowFailure(text, message);
}

bool TGridDataConverter::OnRowOutcome(const std::string* error) {
  if (pendingHead_ >= pending_.size()) return !ErrorLimitExceeded();
  const size_t position = pendingHead_++;
  settledRow_ = pending_[position].index;
  if (error) {
    std::vector<std::string> values;
    std::vector<char> nulls;
    pendingValues_.Get(position, values, nulls);
    RecordWriteFailure(pending_[position].rowText, values, *error);
    // The values kept for the row are the reader's file values, which are its values as well.
    if (badFile_) badFile_->AddRow(values, nulls);
  }
  status_->ConvertedRows = std::max(settledRow_ - status_->ErrorCount, 0);
  const bool more = pendingHead_ < pending_.size();
  if (!more) ClearPending();
  if (!ErrorLimitExceeded()) {
    // A writer that goes through a refused batch row by row asks after each row: a stop ends it
    // there (rows it wrote already are still reported), as a stop ends the row loop.
    if (OnProcessMessages) OnProcessMessages();
    return !IsStopped();
  }
  // Row by row, the loop would have stopped before the next row; when that row was read already,
  // the stop happens now, and the rows after it are never written.
  if (more) ReportErrorLimit();
  ClearPending();
  return false;
}

void TGridDataConverter::ClearPending() {
  pending_.clear();
  pendingValues_.Clear();
  pendingHead_ = 0;
}

bool TGridDataConverter::SettlePending() {
  if (!deferring_ || pendingHead_ >= pending_.size()) return true;
  writer_->FlushRows();
  if (!ErrorLimitExceeded()) return true;
  // The row being converted comes after the one that reached the limit.
  ReportErrorLimit();
  return false;
}

void TGridDataConverter::AfterRowLoop() {
  // No row after the loop's last is needed: the reading thread ends before the writer finishes.
  reader_->Halt();
  if (!deferring_) return;
  try {
    writer_->FlushRows();
  } catch (const std::exception& e) {
    if (!IsStopCancel(e)) throw;
    RowsEndedByStop(e);
  }
  status_->ConvertedRows = std::max(settledRow_ - status_->ErrorCount, 0);
  // The loop may have ended before the limit was known to be reached; a row-by-row run would
  // still have said so when another row followed.
  if (ErrorLimitExceeded() && !IsStopped() && reader_->HasData()) ReportErrorLimit();
}

void TGridDataConverter::FailOnLostConnection(const std::exception& error) {
  if (!writerConnection_ || !writerConnection_->Lost()) {
    // A server out of disk, memory or connections refuses every later row the same way: the item
    // ends with the server's reason instead of rejecting each row as if its values were at fault.
    if (IsServerResourceError(error)) throw EPelmoraError(ServerResourceMessage(error));
    return;
  }
  // No later row can reach the database: trying (and logging) every one of them on the dead
  // connection would only bury the reason, whatever number of errors the item allows.
  auto* dbError = dynamic_cast<const EDatabaseError*>(&error);
  // The client library's reason spans indented lines; the item's one message keeps it on one.
  std::vector<std::string> lines;
  for (const std::string& line : SplitString(dbError ? dbError->DBMessage() : error.what(), "\n"))
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  const std::string reason = JoinStrings(lines, " ");
  const std::string lost = "The connection to the server was lost";
  throw EPelmoraError(StartsText(lost, reason) ? reason : lost + ": " + reason);
}

void TGridDataConverter::RowsEndedByStop(const std::exception& error) {
  Log()->Debug(std::string("TGridDataConverter: a stop cancelled the statement in progress: ") + error.what());
  if (deferring_) {
    // The batch was rolled back: the rows after the last settled one were not written.
    ClearPending();
    return;
  }
  ++unwritten_;
}

void TGridDataConverter::ConvertOneRecord() {
  try {
    ConvertRow();
  } catch (const std::exception& e) {
    if (!IsStopCancel(e)) throw;
    RowsEndedByStop(e);
  }
}

void TGridDataConverter::ConvertRow() {
  // A row that fails before reaching the writer: rows a batching writer holds come first.
  auto syncFailure = [this]() {
    if (!SettlePending()) return false;
    if (deferring_) settledRow_ = reader_->GetRowIndex();
    return true;
  };
  auto writeFailure = [this](const std::vector<std::string>& values, const std::string& message) {
    RecordWriteFailure(reader_->GetRowText(), values, message);
    if (badFile_) badFile_->AddRow();
  };

  try {
    writer_->BeginRow();
  } catch (const std::exception& e) {
    FailOnLostConnection(e);
    // No value was read yet: the failure shows every value empty.
    if (syncFailure()) writeFailure(std::vector<std::string>(fieldCount_), e.what());
    return;
  }
  TPrefetchedRow& row = reader_->CurrentRow();
  // Column i's value is refused: the row is counted, logged and rejected.
  auto setValueFailure = [&](int i, const std::string& message) {
    ++status_->ErrorCount;
    std::string name;
    try {
      name = reader_->GetFieldName(i);
    } catch (const std::exception&) {
    }
    RecordRowFailure("Set Value Error, at " + reader_->GetRowText() + ", Col: " + std::to_string(i) + " [" + name +
                         "]" + ", Value: " + row.Values[i],
                     message);
    if (badFile_) badFile_->AddRow(row.Values, row.Nulls);
  };
  for (int i = 0; i < fieldCount_; ++i) {
    try {
      row.CheckColumn(i);
    } catch (const EValueRefused& e) {
      // Refused by the reader (the value is kept as stored), as the target refuses one.
      if (syncFailure()) setValueFailure(i, e.what());
      return;
    } catch (const std::exception& e) {
      if (!syncFailure()) return;
      Log()->Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      ++status_->ErrorCount;
      RecordRowFailure("Read Data Error, at: " + reader_->GetRowText(), e.what());
      return;
    }
    try {
      // The reader's NULL reaches the writer as NULL, never as an empty text.
      writer_->SetValue(i, row.Values[i], row.Nulls[i] != 0);
    } catch (const std::exception& e) {
      FailOnLostConnection(e);
      if (!syncFailure()) return;
      Log()->Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      setValueFailure(i, e.what());
      return;
    }
  }
  if (deferring_) {
    // The outcome comes later, through OnRowOutcome; what WriteRow raises fails the item. A large
    // value is kept without a copy: referred to while the writer reads it, then taken over from
    // the row read, which is done with then.
    const size_t position = pending_.size();
    pending_.push_back({row.RowIndex, row.RowText});
    pendingValues_.Add(row.Values, row.Nulls, TPrefetchDataReader::kKeptCapacity);
    writer_->WriteRow();
    if (pending_.size() > position) pendingValues_.Adopt(position, row.Values);
    return;
  }
  try {
    writer_->WriteRow();
  } catch (const std::exception& e) {
    if (IsStopCancel(e)) throw;
    FailOnLostConnection(e);
    writeFailure(row.Values, e.what());
  }
}

void TGridDataConverter::EndWriter(bool abort) {
  TDataWriter* writer = openWriter_;
  // Forgotten first: a failing EndWrite is not tried again by Finalize.
  openWriter_ = nullptr;
  sharedWriter_ = nullptr;
  if (!abort) {
    writer->EndWrite();
    return;
  }
  if (deferring_ && pendingHead_ < pending_.size()) {
    // Rows read before the failure are written as row by row would have written them, when
    // the target still takes them.
    try {
      writer->FlushRows();
    } catch (const std::exception& e) {
      Log()->Debug(std::string("TGridDataConverter.Finalize DataWriter.FlushRows: ") + e.what());
    }
    ClearPending();
  }
  if (writer->AbortWrite()) status_->ConvertedRows = 0;
}

void TGridDataConverter::FinishOpenWriter() {
  if (openWriter_) EndWriter();
}

void TGridDataConverter::EndConvert() {
  if (openWriter_ && MustEndWrite()) {
    Log()->Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
    try {
      EndWriter();
    } catch (const std::exception& e) {
      // Rows the writer could not finish may be lost: the item fails instead of ending quietly,
      // and counts none of them as written.
      status_->ConvertedRows = 0;
      RecordFailure(e.what());
      FinishBadFileAfterFailure();
      throw EPelmoraError(e.what());
    }
  }
  Log()->Debug("TGridDataConverter.EndConvert Done");
  if (badFile_) {
    // Closed before the log points to it: a file that cannot be completed fails the item.
    badFile_->Finish();
    if (badFile_->HasRows()) RecordFailure("Please see the Bad File: " + badFile_->FileName() + ".");
  }
  if (!IsStopped()) status_->FixTotal();
  status_->End();
}

void TGridDataConverter::FinishBadFileAfterFailure() {
  if (!badFile_ || !badFile_->IsOpen()) return;
  try {
    badFile_->Finish();
  } catch (const std::exception&) {
    return;  // logged by the file; the item fails already
  }
  if (badFile_->HasRows()) RecordFailure("Please see the Bad File: " + badFile_->FileName() + ".");
}

void TGridDataConverter::Finalize() {
  // The reading thread ends first: nothing it could still read is needed.
  if (reader_) reader_->Halt();
  // What the reader changed on the way (numbers read as dates) is in the log, value by value.
  if (reader_) {
    try {
      for (const std::string& line : reader_->TakeReadNotes()) {
        Log()->Info(line);
        TLog::GetLogger("cmdline")->Info(line);
      }
    } catch (const std::exception& e) {
      Log()->Debug(std::string("TGridDataConverter.Finalize TakeReadNotes: ") + e.what());
    }
  }
  if (openWriter_ && MustEndWrite()) {
    // An item that failed after its writer began: what was written is kept (unless the writer
    // commits only at its end) and the writer freed for the next item.
    try {
      EndWriter(true);
    } catch (const std::exception& e) {
      Log()->Error(std::string("TGridDataConverter.Finalize DataWriter.EndWrite: ") + e.what());
    }
  }
  // An item that failed still tells where its rejected rows went.
  FinishBadFileAfterFailure();
  if (reader_) {
    try {
      reader_->Close();
    } catch (const std::exception& e) {
      Log()->Debug(std::string("TGridDataConverter.Finalize DataReader.Close: ") + e.what());
    }
  }
}

}  // namespace pelmora
