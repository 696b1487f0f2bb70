/*
 * Reports a conversion run in three ways: a log file, window controls (a message list and a
 * progress monitor) and per-item batch displays. The TOutputer base appends lines to LogFile. Bind
 * routes each status event to a Do method, and each outputer type turns the status fields into log
 * lines or monitor updates. The batch outputers track the current item: the progress variant
 * counts finished items, and the grid variant finds the item's row by name and writes into its
 * cells.
 */
#include "run/outputer.h"

#include "log/log.h"
#include "platform/strings.h"
#include "run/convert_status.h"

namespace pelmora {

void TOutputer::Output(const std::string& text) {
  // An empty LogFile turns file output off, so window outputers without a log file only fill their
  // controls.
  if (LogFile.empty()) return;
  try {
    AppendLogLine(LogFile, text);
  } catch (const std::exception& e) {
    // A log file that cannot be written must not end the conversion it reports on.
    TLog::GetLogger()->Error("Cannot write log file " + LogFile + ": " + e.what());
  }
}

void TConvertOutputer::Bind() {
  if (!status_) return;
  // The handlers capture this, so the outputer must outlive any event the status can still raise.
  status_->OnError = [this](TConvertStatus&) { DoError(); };
  status_->OnMessage = [this](TConvertStatus&) { DoMessage(); };
  status_->OnStart = [this](TConvertStatus&) { DoStart(); };
  status_->OnEnd = [this](TConvertStatus&) { DoEnd(); };
  status_->OnProgress = [this](TConvertStatus&) { DoProgress(); };
}

// ---------------------------------------------------------------------------------------------

void TLogConvertOutputer::DoError() { Output(status_->LastError); }

void TLogConvertOutputer::DoMessage() { Output(status_->StopMessage); }

void TLogConvertOutputer::DoEnd() {
  const TConvertStatus& s = *status_;
  // For example, 1200 rows with 3 errors give "1200 records    Elapsed: <time>.  3 rows can not
  // convert."
  std::string line = std::to_string(s.ConvertedRows) + " records" + "    Elapsed: " + TimeText(s.EndTick - s.StartTick);
  if (s.ErrorCount > 0) line += ".  " + std::to_string(s.ErrorCount) + " rows can not convert.";
  // The descriptions are logged only as a pair; if either one is empty, both are left out.
  if (!s.SourceDescription.empty() && !s.TargetDescription.empty()) {
    Output(s.SourceDescription);
    Output(s.TargetDescription);
  }
  Output(line);
}

// ---------------------------------------------------------------------------------------------

int ProgressStepOf(int totalRows) {
  // 50 rows give step 1; 250 give (250+99)/100 = 3; 10000 give 100, the same as every larger
  // total, so the steps join without a jump.
  if (totalRows < 100) return 1;
  if (totalRows <= 10000) return (totalRows + 99) / 100;
  return 100;
}

TProgressConvertOutputer::TProgressConvertOutputer() : monitor_(std::make_unique<TGUIProgressMonitor>()) {}
TProgressConvertOutputer::~TProgressConvertOutputer() = default;

void TProgressConvertOutputer::Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel,
                                      TMessageListControl* messageList, TLabelControl* percentLabel,
                                      TLabelControl* warningLabel) {
  messageList_ = messageList;
  monitor_->Attach(progressBar, infoLabel, percentLabel, warningLabel);
}

void TProgressConvertOutputer::Clear() {
  if (messageList_) messageList_->Clear();
  monitor_->Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (messageList_) messageList_->AddLine(text);
  // The base call also sends every message-list line to the log file when one is set.
  TOutputer::Output(text);
}

void TProgressConvertOutputer::DoError() { Output(status_->LastError); }

void TProgressConvertOutputer::DoStart() {
  // The start tick, maximum and step are set before Progress(0), so the first update already sees
  // this item's scale.
  monitor_->StartTick = NowTick();
  monitor_->SetMax(status_->TotalRows);
  monitor_->SetStep(ProgressStepOf(status_->TotalRows));
  monitor_->Progress(0);
}

void TProgressConvertOutputer::DoProgress() { monitor_->Progress(status_->ConvertedRows); }

void TProgressConvertOutputer::DoEnd() {
  const TConvertStatus& s = *status_;
  // The maximum is set again from TotalRows, because its value may have changed since DoStart (-1
  // marks an unknown total).
  monitor_->SetMax(s.TotalRows);
  monitor_->SetPosition(s.ConvertedRows);
  std::string text = std::to_string(s.ConvertedRows) + " records" + ",    Elapsed: " + TimeText(s.EndTick - s.StartTick);
  if (!s.SourceDescription.empty() && !s.TargetDescription.empty())
    text += ".    " + s.SourceDescription + ",    " + s.TargetDescription;
  text += ".    ";
  if (s.ErrorCount > 0) text += std::to_string(s.ErrorCount) + " rows can not convert.";
  monitor_->SetInfo(text);
  Output(text);
  // The warning gets the "see log" prefix only when LastError is set. If there is no error and no
  // stop message, the warning label is left untouched.
  std::string warning = s.LastError.empty() ? std::string() : "Error, please see log.    ";
  warning += s.StopMessage;
  if (!warning.empty()) monitor_->SetWarning(warning);
}

// ---------------------------------------------------------------------------------------------

TProgressBatchOutputer::TProgressBatchOutputer() : monitor_(std::make_unique<TGUIProgressMonitor>()) {}
TProgressBatchOutputer::~TProgressBatchOutputer() = default;

void TProgressBatchOutputer::Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel,
                                    const std::string& unitNoun, TLabelControl* percentLabel,
                                    TLabelControl* warningLabel) {
  monitor_->Attach(progressBar, infoLabel, percentLabel, warningLabel);
  monitor_->UnitNoun = unitNoun;
  monitor_->SetStep(1);
}

void TProgressBatchOutputer::Reset() {
  monitor_->Reset();
  monitor_->StartTick = NowTick();
  itemName_.clear();
  targetName_.clear();
  doneCount_ = 0;
  rowCount_ = 0;
}

void TProgressBatchOutputer::SetItemCount(int count) {
  monitor_->SetMax(count);
  itemCount_ = count;
}

void TProgressBatchOutputer::SetItemName(const std::string& name) {
  itemName_ = name;
  targetName_.clear();
  rowCount_ = 0;
}

void TProgressBatchOutputer::SetResult(const std::string& text) {
  // Only an exact "Failed" is left uncounted; "Partly" and any other text count as done.
  if (text != "Failed") ++doneCount_;
  UpdateDisplay();
}

void TProgressBatchOutputer::SetRowCount(int count) {
  rowCount_ = count;
  UpdateDisplay();
}

void TProgressBatchOutputer::SetTargetName(const std::string& name) {
  targetName_ = name;
  UpdateDisplay();
}

void TProgressBatchOutputer::UpdateDisplay() {
  // SetItemName clears the target name, so the bar moves again only once SetTargetName has named
  // the new item's target.
  if (!itemName_.empty() && !targetName_.empty()) monitor_->Progress(doneCount_);
}

void TProgressBatchOutputer::Finish(int totalRows) { monitor_->AppendInfo("Total Records: " + std::to_string(totalRows)); }

void TProgressBatchOutputer::ShowWarning(const std::string& text) { monitor_->SetWarning(text); }

// ---------------------------------------------------------------------------------------------

TColorBGR ResultColor(const std::string& result) {
  if (result == "Failed") return 0x0000FF;
  if (result == "Partly") return 0x800080;
  if (result == "Success") return 0x008000;
  return 0x008080;
}

bool TGridBatchOutputer::HasCurrentRow() const {
  // The range check also covers a grid that lost rows after SetItemName picked one.
  return grid_ && currentRow_ >= 0 && currentRow_ < grid_->RowCount();
}

void TGridBatchOutputer::SetItemName(const std::string& name) {
  // A name found in no row leaves no current row, so its result never lands on another item's row.
  currentRow_ = -1;
  if (!grid_) return;
  const int rows = grid_->RowCount();
  for (int r = 0; r < rows; ++r)
    if (grid_->GetCell(NameColumn, r) == name) {
      currentRow_ = r;
      return;
    }
  // The case-insensitive pass runs only when no exact match exists, so an exact match wins even
  // over an earlier row that differs only in case.
  for (int r = 0; r < rows; ++r)
    if (SameText(grid_->GetCell(NameColumn, r), name)) {
      currentRow_ = r;
      return;
    }
}

void TGridBatchOutputer::SetResult(const std::string& text) {
  if (HasCurrentRow()) grid_->SetCell(ResultColumn, currentRow_, text);
}

void TGridBatchOutputer::SetRowCount(int count) {
  if (HasCurrentRow()) grid_->SetCell(RowCountColumn, currentRow_, std::to_string(count));
}

void TGridBatchOutputer::SetTargetName(const std::string& name) {
  if (TargetColumn < 0 || !HasCurrentRow()) return;
  if (grid_->ColumnKind(TargetColumn) != TBatchGridControl::TColumnKind::List) {
    grid_->SetCell(TargetColumn, currentRow_, name);
    return;
  }
  std::vector<std::string> items = grid_->ListItems(TargetColumn);
  int index = -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) {
      index = static_cast<int>(i);
      break;
    }
  // A name the list lacks is appended; its index is the old size. For example, with {"A","B"} the
  // name "C" becomes item 2 and the cell gets "2".
  if (index < 0) {
    grid_->AddListItem(TargetColumn, name);
    index = static_cast<int>(items.size());
  }
  grid_->SetCell(TargetColumn, currentRow_, std::to_string(index));
}

// Only the result and row-count cells are cleared; the name and target cells and currentRow_ stay
// as they are.
void TGridBatchOutputer::Reset() {
  if (!grid_) return;
  for (int r = 0; r < grid_->RowCount(); ++r) {
    grid_->SetCell(ResultColumn, r, "");
    grid_->SetCell(RowCountColumn, r, "");
  }
}

}  // namespace pelmora
