/*
 * Binds the run page's progress and output controls and wires them to the session executor's
 * outputers. The one-item controller wraps the progress bar, labels and memo in adapters and
 * attaches them to a single progress outputer. The many-item controller first builds a batch
 * outputer, over the table grid or a second progress bar depending on what the page has, and gives
 * it to the executor. Execute checks both connections, sets the log file from the session and runs
 * on the window thread, pumping events so the page repaints and Stop can be clicked.
 */
#include "ui/wizard/run_page.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>

#include "db/db_logon.h"
#include "db/object_factory.h"
#include "platform/global_store.h"
#include "session/convert_options.h"
#include "session/convert_session.h"

namespace pelmora {

void TOutputUIPackage::Bind(QWidget* owner) {
  pbConvert = FindRequired<QProgressBar>(owner, "pbConvert", "TProgressBar");
  lblMessage = FindRequired<QLabel>(owner, "lblMessage", "TLabel");
  lblNotify = FindRequired<QLabel>(owner, "lblNotify", "TLabel");
  lblPercent = FindRequired<QLabel>(owner, "lblPercent", "TLabel");
  memOutput = FindRequired<QPlainTextEdit>(owner, "memOutput", "TMemo");
}

TConvertExecuteUIPackage::TConvertExecuteUIPackage() : Output(std::make_unique<TOutputUIPackage>()) {}
TConvertExecuteUIPackage::~TConvertExecuteUIPackage() = default;

void TConvertExecuteUIPackage::Bind(QWidget* owner) {
  Output->Bind(owner);
  btnView = FindRequired<QPushButton>(owner, "btnView", "TButton");
}

void TGridBatchOutputUIPackage::Bind(QWidget* owner) {
  grdTables = FindRequired<QTableWidget>(owner, "grdTables", "TNextGrid");
}

void TProgressBatchOutputUIPackage::Bind(QWidget* owner) {
  pbBatch = FindRequired<QProgressBar>(owner, "pbBatch", "TProgressBar");
  lblBatchMessage = FindRequired<QLabel>(owner, "lblBatchMessage", "TLabel");
  lblBatchNotify = FindRequired<QLabel>(owner, "lblBatchNotify", "TLabel");
  lblBatchPercent = FindRequired<QLabel>(owner, "lblBatchPercent", "TLabel");
}

TNItemConvertExecuteUIPackage::TNItemConvertExecuteUIPackage()
    : GridBatchOutput(std::make_unique<TGridBatchOutputUIPackage>()),
      ProgressBatchOutput(std::make_unique<TProgressBatchOutputUIPackage>()) {}
TNItemConvertExecuteUIPackage::~TNItemConvertExecuteUIPackage() = default;

// The mode depends on whether the page has a "grdTables" grid. With one, only the grid part is
// bound; without, the batch progress controls are required. GridMode tells CreateView which batch
// outputer to build.
void TNItemConvertExecuteUIPackage::Bind(QWidget* owner) {
  TConvertExecuteUIPackage::Bind(owner);
  if (FindOptional<QTableWidget>(owner, "grdTables", "TNextGrid")) {
    GridBatchOutput->Bind(owner);
    GridMode = true;
  } else {
    ProgressBatchOutput->Bind(owner);
    GridMode = false;
  }
}

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : outputer_(std::make_unique<TProgressConvertOutputer>()), executor_(std::make_unique<TConvertSessionExecutor>()) {
  // The executor gets a raw pointer to the outputer. outputer_ is declared before executor_, so it
  // is destroyed after the executor.
  executor_->SetOutputer(outputer_.get());
  // The run stays on the window thread; pending events (repaints, the Stop button) are handled
  // between rows, at most every few milliseconds so a fast copy is not slowed down by them.
  executor_->Converter().OnProcessMessages = [last = std::chrono::steady_clock::time_point()]() mutable {
    // Example: a call 5 ms after the last pump returns at once, while a call 25 ms after it pumps
    // and becomes the new reference time.
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(20)) return;
    last = now;
    // AllEvents includes user input, so a click on Stop can reach Stop() while Execute is still
    // running further up the stack.
    QApplication::processEvents(QEventLoop::AllEvents);
  };
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::CreateView() {
  auto& package = CheckedCast<TConvertExecuteUIPackage>(UIPackage, "TPartUIPackage", "TConvertExecuteUIPackage");
  TOutputUIPackage& out = *package.Output;
  bar_ = std::make_unique<TQtProgressBar>(out.pbConvert);
  message_ = std::make_unique<TQtLabel>(out.lblMessage);
  percent_ = std::make_unique<TQtLabel>(out.lblPercent);
  notify_ = std::make_unique<TQtLabel>(out.lblNotify);
  memo_ = std::make_unique<TQtMessageList>(out.memOutput);
  // The outputer keeps raw pointers to these adapters, which are owned here and live as long as
  // the controller.
  outputer_->Attach(bar_.get(), message_.get(), memo_.get(), percent_.get(), notify_.get());
}

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
  session_ = session;
  executor_->SetSession(session);
}

// A failed reconnect is shown by the logon's message handler (a message box in window mode).
bool TConvertSessionExecuteController::CheckConnections() {
  // A missing factory, or a logon without a connection, is skipped. The first connection that
  // fails its check returns false, and any later one is not checked.
  for (TDBObjectFactory* factory : {GlobalStore().SourceObjectFactory, GlobalStore().TargetObjectFactory}) {
    TDBLogon* logon = factory ? factory->GetLogon() : nullptr;
    if (logon && logon->GetConnection() && !logon->CheckConnection()) return false;
  }
  return true;
}

bool TConvertSessionExecuteController::Execute() {
  if (!CheckConnections()) return false;
  // Without a session or its misc options, the log file name is empty.
  outputer_->LogFile = session_ && session_->MiscOptions() ? session_->MiscOptions()->LogFile : std::string();
  outputer_->Clear();
  outputer_->Output("Converting...");
  // A Stop marks the window titles while the run winds down; they get their name back at its end.
  struct TTitleKeeper {
    bool& running;
    QString title = QApplication::applicationDisplayName();
    ~TTitleKeeper() {
      running = false;
      QApplication::setApplicationDisplayName(title);
    }
  } keeper{running_};
  running_ = true;
  return executor_->Execute();
}

void TConvertSessionExecuteController::Stop() {
  executor_->Stop();
  // The title changes only during a run; a Stop outside a run only reaches the executor.
  if (running_) QApplication::setApplicationDisplayName(StoppedTitle);
}

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

void TNItemConvertSessionExecuteController::CreateView() {
  auto& package =
      CheckedCast<TNItemConvertExecuteUIPackage>(UIPackage, "TPartUIPackage", "TNItemConvertExecuteUIPackage");
  // The column layout comes from the item map's config when one is set, otherwise from a default
  // TItemMapColumnConfig. The result column goes to both the grid adapter and the outputer.
  if (package.GridMode) {
    const TItemMapColumnConfig config =
        package.GridBatchOutput->ColumnConfig ? *package.GridBatchOutput->ColumnConfig : TItemMapColumnConfig{};
    batchGrid_ = std::make_unique<TQtBatchGrid>(package.GridBatchOutput->grdTables, config.ResultColumn);
    auto grid = std::make_unique<TGridBatchOutputer>();
    grid->Attach(batchGrid_.get());
    grid->NameColumn = config.SourceItemColumn;
    grid->ResultColumn = config.ResultColumn;
    grid->RowCountColumn = config.RowsColumn;
    grid->TargetColumn = config.TargetItemColumn;
    batchOutputer_ = std::move(grid);
  } else {
    TProgressBatchOutputUIPackage& p = *package.ProgressBatchOutput;
    batchBar_ = std::make_unique<TQtProgressBar>(p.pbBatch);
    batchMessage_ = std::make_unique<TQtLabel>(p.lblBatchMessage);
    batchPercent_ = std::make_unique<TQtLabel>(p.lblBatchPercent);
    batchNotify_ = std::make_unique<TQtLabel>(p.lblBatchNotify);
    auto progress = std::make_unique<TProgressBatchOutputer>();
    // The noun for this page's item type labels the batch progress.
    progress->Attach(batchBar_.get(), batchMessage_.get(), WizardObjectFactory().GetItemSetNoun(ItemType),
                     batchPercent_.get(), batchNotify_.get());
    batchOutputer_ = std::move(progress);
  }
  // The batch outputer is handed over before the base CreateView attaches the row outputer; both
  // are owned by this controller.
  executor_->SetBatchOutputer(batchOutputer_.get());
  TConvertSessionExecuteController::CreateView();
}

}  // namespace pelmora
