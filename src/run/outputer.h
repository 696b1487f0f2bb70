#pragma once
// Outputers report a run. A convert outputer receives the run's messages and the events of each
// item's status: in the window it fills a message list, a progress bar and three labels; on the
// command line it writes lines to the run's log file. A batch outputer reports per item of a
// many-item session: result, row count and target, into the item grid or an item progress bar.
//
// Every operation is called on the thread that runs the session (TConvertSessionExecutor.Execute);
// control implementations that live on another thread hand the calls over themselves.
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "run/progress_monitor.h"

namespace pelmora {

class TConvertStatus;

class TOutputer : public TObject {
public:
  std::string LogFile;  // may be empty

  virtual void Bind() = 0;
  virtual void Clear() {}
  // Appends "[yyyy-mm-dd hh:mm:ss:zzz] " + text to LogFile when it is set.
  virtual void Output(const std::string& text);
};

class TConvertOutputer : public TOutputer {
public:
  void SetStatus(TConvertStatus* status) { status_ = status; }
  TConvertStatus* GetStatus() const { return status_; }
  // Connects the status's five events to the Do operations below.
  void Bind() override;

  virtual void DoError() {}
  virtual void DoMessage() {}
  virtual void DoStart() {}
  virtual void DoEnd() {}
  virtual void DoProgress() {}

protected:
  TConvertStatus* status_ = nullptr;  // the converter's
};

// The command line's outputer: every line goes to the run's log file.
class TLogConvertOutputer : public TConvertOutputer {
public:
  TLogConvertOutputer() = default;
  explicit TLogConvertOutputer(const std::string& logFile) { LogFile = logFile; }

  void DoError() override;
  void DoMessage() override;
  void DoEnd() override;
};

// The window's outputer: a message list, a progress bar and info, percentage and warning labels.
class TProgressConvertOutputer : public TConvertOutputer {
public:
  TProgressConvertOutputer();
  ~TProgressConvertOutputer() override;

  void Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel, TMessageListControl* messageList,
              TLabelControl* percentLabel, TLabelControl* warningLabel);
  TGUIProgressMonitor& Monitor() { return *monitor_; }

  void Clear() override;
  void Output(const std::string& text) override;
  void DoError() override;
  void DoStart() override;
  void DoEnd() override;
  void DoProgress() override;

private:
  std::unique_ptr<TGUIProgressMonitor> monitor_;
  TMessageListControl* messageList_ = nullptr;  // not owned
};

// The progress step of an item: every row below 100 rows, a hundredth of the total up to 10,000
// rows, every 100 rows beyond.
int ProgressStepOf(int totalRows);

class TBatchOutputer : public TObject {
public:
  virtual void SetItemName(const std::string& name) = 0;
  virtual void SetResult(const std::string& text) = 0;
  virtual void SetRowCount(int count) = 0;
  virtual void SetTargetName(const std::string& name) = 0;
  virtual void Reset() = 0;
  virtual void SetItemCount(int count) = 0;
  virtual void Finish(int totalRows) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  // After SetResult: the item's outcome as a script reads it ("Success", "Failed",
  // "Failed (partly)" or "Stopped") with the reason, empty for a success.
  virtual void SetResultDetail(const std::string& /*result*/, const std::string& /*message*/) {}
  // After the items: an item whose table lacks a relation the run could not make.
  virtual void RelationFailed(const std::string& item, const std::string& message) {
    (void)item;
    ShowWarning(message);
  }
};

// An item-level progress bar with its labels.
class TProgressBatchOutputer : public TBatchOutputer {
public:
  TProgressBatchOutputer();
  ~TProgressBatchOutputer() override;

  // unitNoun: the word for the session's items ("tables").
  void Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel, const std::string& unitNoun,
              TLabelControl* percentLabel, TLabelControl* warningLabel);
  TGUIProgressMonitor& Monitor() { return *monitor_; }

  void SetItemName(const std::string& name) override;
  void SetResult(const std::string& text) override;
  void SetRowCount(int count) override;
  void SetTargetName(const std::string& name) override;
  void Reset() override;
  void SetItemCount(int count) override;
  void Finish(int totalRows) override;
  void ShowWarning(const std::string& text) override;

  int DoneCount() const { return doneCount_; }

private:
  void UpdateDisplay();

  std::unique_ptr<TGUIProgressMonitor> monitor_;
  std::string itemName_;
  std::string targetName_;
  int rowCount_ = 0;
  int doneCount_ = 0;
  int itemCount_ = 0;
};

// The item grid of the run page as the grid outputer sees it. Rows and columns are 0-based.
class TBatchGridControl {
public:
  enum class TColumnKind { Text, Button, List };
  virtual ~TBatchGridControl() = default;
  virtual int RowCount() const = 0;
  virtual std::string GetCell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, const std::string& text) = 0;
  virtual TColumnKind ColumnKind(int column) const = 0;
  // The choices of a list column; a list cell holds the index of its choice as text.
  virtual std::vector<std::string> ListItems(int column) const = 0;
  virtual void AddListItem(int column, const std::string& item) = 0;
};

// The colour of a result cell: "Failed" red, "Partly" purple, "Success" green, others olive.
TColorBGR ResultColor(const std::string& result);

class TGridBatchOutputer : public TBatchOutputer {
public:
  void Attach(TBatchGridControl* grid) { grid_ = grid; }
  int NameColumn = 0;
  int ResultColumn = 1;
  int RowCountColumn = 2;
  int TargetColumn = -1;  // -1: the grid has no target column

  // Makes the first row named name current (exactly, else without regard to case); none: -1.
  void SetItemName(const std::string& name) override;
  void SetResult(const std::string& text) override;
  void SetRowCount(int count) override;
  void SetTargetName(const std::string& name) override;
  void Reset() override;
  void SetItemCount(int) override {}
  void Finish(int) override {}
  void ShowWarning(const std::string&) override {}

  int CurrentRow() const { return currentRow_; }

private:
  bool HasCurrentRow() const;

  TBatchGridControl* grid_ = nullptr;  // not owned
  int currentRow_ = -1;
};

}  // namespace pelmora
