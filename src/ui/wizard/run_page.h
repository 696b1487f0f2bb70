#pragma once
// The run page's areas and the controllers that start and stop a run: they connect the session
// executor's outputers to the page's progress bars, labels and output memo, check both
// connections before a run and keep the window responsive while rows are copied.
#include <memory>

#include "run/outputer.h"
#include "run/session_executor.h"
#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/window_outputers.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pelmora {

class TConvertSession;

class TOutputUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
};

class TConvertExecuteUIPackage : public TPartUIPackage, public TFactoryCreatedObject {
public:
  TConvertExecuteUIPackage();
  ~TConvertExecuteUIPackage() override;
  void InitCreated(TFactoryCreateArgs&) override {}
  // The output part first, then the View button.
  void Bind(QWidget* owner) override;
  std::unique_ptr<TOutputUIPackage> Output;
  QPushButton* btnView = nullptr;
};

class TGridBatchOutputUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdTables = nullptr;
  const TItemMapColumnConfig* ColumnConfig = nullptr;  // the item map's, not owned
};

class TProgressBatchOutputUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
};

// The run page of the many-item kinds: per-item results go into an item grid when the page has
// one, else into an item progress bar.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
  TNItemConvertExecuteUIPackage();
  ~TNItemConvertExecuteUIPackage() override;
  void Bind(QWidget* owner) override;
  std::unique_ptr<TGridBatchOutputUIPackage> GridBatchOutput;
  std::unique_ptr<TProgressBatchOutputUIPackage> ProgressBatchOutput;
  bool GridMode = false;
};

class TConvertSessionExecuteController : public TDataConvertController {
public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;

  void CreateView() override;
  void SetSession(TConvertSession* session);
  // Checks both connections, then runs the session with the page's outputers; true when the run
  // was started and ended normally. Errors of the run pass on to the caller.
  virtual bool Execute();
  // Asks the running loop to stop; the run ends itself after the current row.
  void Stop();

  TProgressConvertOutputer& Outputer() { return *outputer_; }
  TConvertSessionExecutor& Executor() { return *executor_; }

  // The application's display name from a Stop to the end of the run.
  static constexpr const char* StoppedTitle = "PelmoraConvert Stop";

protected:
  TConvertSession* session_ = nullptr;  // not owned
  std::unique_ptr<TProgressConvertOutputer> outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;

private:
  bool CheckConnections();
  bool running_ = false;

  std::unique_ptr<TQtProgressBar> bar_;
  std::unique_ptr<TQtLabel> message_, percent_, notify_;
  std::unique_ptr<TQtMessageList> memo_;
};

class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
public:
  ~TNItemConvertSessionExecuteController() override;
  void CreateView() override;
  TBatchOutputer* BatchOutputer() const { return batchOutputer_.get(); }

private:
  std::unique_ptr<TBatchOutputer> batchOutputer_;
  std::unique_ptr<TQtProgressBar> batchBar_;
  std::unique_ptr<TQtLabel> batchMessage_, batchPercent_, batchNotify_;
  std::unique_ptr<TQtBatchGrid> batchGrid_;
};

}  // namespace pelmora
