#include "ui/main/sql_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

#include "db/object_factory.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/strings.h"
#include "platform/uni_query.h"
#include "platform/uni_script.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/defined_values_parser.h"
#include "ui/main/pan_db_grid.h"
#include "ui/main/query_table_model.h"
#include "ui/main/sql_highlighter.h"
#include "ui/main/sql_mru_list.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds in the general number format: as many digits as the value needs, at most 15.
std::string SecondsText(Clock::time_point start) {
  // Elapsed time is taken in whole milliseconds and divided by 1000, so 1234 ms prints as 1.234
  // and 2000 ms as 2.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(ms) / 1000.0);
  return buf;
}

}  // namespace

// The parser is handed lines_, which Execute fills with the SQL lines before asking it to parse
// and apply defines.
TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent), qrySql_(std::make_unique<TUniQuery>()), scrSql_(std::make_unique<TUniScript>()),
      parser_(std::make_unique<TDefinedValuesParser>(lines_)), mruList_(std::make_unique<TSqlMruList>()) {
  BuildForm();
}

// Builds the widgets through the plain constructor, then binds the query and script to the
// factory's connection.
TSqlForm::TSqlForm(TDBObjectFactory& factory, QWidget* parent) : TSqlForm(parent) { Bind(factory); }

// The model is detached before its query is closed, the same order Execute and closeEvent use.
TSqlForm::~TSqlForm() {
  model_->Detach();
  qrySql_->Close();
}

void TSqlForm::BuildForm() {
  setObjectName("SqlForm");
  setWindowTitle("Query");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QStyle* s = style();
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("tlbSql");
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto addButton = [&](const char* name, const QIcon& icon, const QString& text, const QString& hint) {
    auto* b = new QToolButton(toolbar);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(b);
    return b;
  };
  tbLoad = addButton("tbLoad", s->standardIcon(QStyle::SP_DialogOpenButton), "Open", "Open Sql File");
  tbSave = addButton("tbSave", s->standardIcon(QStyle::SP_DialogSaveButton), "Save", "Save Sql");
  toolbar->addSeparator();

  actClear = new QAction(s->standardIcon(QStyle::SP_LineEditClearButton), "Clear", this);
  actClear->setObjectName("actClear");
  actClear->setToolTip("Clear Text");
  actRunSql = new QAction(s->standardIcon(QStyle::SP_MediaPlay), "Run", this);
  actRunSql->setObjectName("actRunSql");
  actRunSql->setToolTip("Execute (F9, Ctrl+Enter)");
  actRunSql->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(Qt::CTRL | Qt::Key_Return),
                           QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::Key_F8),
                           QKeySequence(Qt::Key_F5)});
  // The five run keys fire only while focus is inside this form or its children.
  actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actPause = new QAction(s->standardIcon(QStyle::SP_MediaStop), "Stop Execute", this);
  actPause->setObjectName("actPause");
  actPause->setToolTip("Stop Execute");
  // Stop is enabled only while Run is in progress; Run's Finish guard turns it off again.
  actPause->setEnabled(false);
  // The run action is added to the form itself so its shortcuts work with focus in the editor or
  // the grid, not only on the toolbar button.
  addAction(actRunSql);
  for (auto [name, action] : {std::pair{"tbClear", actClear}, {"tbRun", actRunSql}, {"tbBreak", actPause}}) {
    auto* b = new QToolButton(toolbar);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(b);
  }
  toolbar->addSeparator();
  btnWrap = addButton("btnWrap", s->standardIcon(QStyle::SP_ArrowForward), "Wrap", "Word Wrap");
  btnWrap->setCheckable(true);
  layout->addWidget(toolbar);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("splitter");
  edtSql = NewSqlEditor(splitter, "edtSql");
  edtSql->setContextMenuPolicy(Qt::CustomContextMenu);

  pnlStack = new QStackedWidget(splitter);
  pnlGrid = new QWidget(pnlStack);
  pnlGrid->setObjectName("pnlGrid");
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  SqlGrid = new TPanDBGrid(pnlGrid);
  SqlGrid->setObjectName("SqlGrid");
  model_ = new TQueryTableModel(this);
  SqlGrid->setModel(model_);
  SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  dbnvgr1 = new TDBNavigator(*SqlGrid, pnlGrid);
  lblGridError = new QLabel(pnlGrid);
  lblGridError->setObjectName("lblGridError");
  lblGridError->setWordWrap(true);
  lblGridError->setStyleSheet("color: red; padding: 2px;");
  lblGridError->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblGridError->hide();
  gridLayout->addWidget(dbnvgr1);
  gridLayout->addWidget(SqlGrid, 1);
  gridLayout->addWidget(lblGridError);

  pnlInfo = new QWidget(pnlStack);
  pnlInfo->setObjectName("pnlInfo");
  auto* infoLayout = new QVBoxLayout(pnlInfo);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  memInfo = new QPlainTextEdit(pnlInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  infoLayout->addWidget(memInfo);
  pnlStack->addWidget(pnlGrid);
  pnlStack->addWidget(pnlInfo);
  // The message pane is shown first; the grid replaces it only after a query returns rows.
  pnlStack->setCurrentWidget(pnlInfo);
  splitter->addWidget(edtSql);
  splitter->addWidget(pnlStack);
  // Extra height goes to the result pane while the editor keeps its size.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 400});
  layout->addWidget(splitter, 1);

  SqlStatusBar = new QStatusBar(this);
  SqlStatusBar->setObjectName("SqlStatusBar");
  SqlStatusBar->setSizeGripEnabled(false);
  statusPanel_ = new QLabel(SqlStatusBar);
  statusPanel_->setMinimumWidth(50);
  editState_ = new QLabel(SqlStatusBar);
  SqlStatusBar->addWidget(statusPanel_, 1);
  SqlStatusBar->addPermanentWidget(editState_);
  layout->addWidget(SqlStatusBar);

  // GridCellClick uses this viewer to show the text of memo and byte cells.
  textViewer_ = new TTextViewerForm(this);

  // Editor popup menu.
  auto* pmEdit = new QMenu(this);
  pmEdit->setObjectName("pmEdit");
  pmEdit->addAction("Cu&t", QKeySequence::Cut, edtSql, &QPlainTextEdit::cut);
  pmEdit->addAction("&Copy", QKeySequence::Copy, edtSql, &QPlainTextEdit::copy);
  pmEdit->addAction("&Paste", QKeySequence::Paste, edtSql, &QPlainTextEdit::paste);
  pmEdit->addAction("&Undo", QKeySequence::Undo, edtSql, &QPlainTextEdit::undo);
  pmEdit->addAction("Select &All", QKeySequence::SelectAll, edtSql, &QPlainTextEdit::selectAll);
  connect(edtSql, &QWidget::customContextMenuRequested, this,
          [this, pmEdit](const QPoint& p) { pmEdit->exec(edtSql->mapToGlobal(p)); });

  // Grid popup menu.
  auto* pmGrid = new QMenu(this);
  pmGrid->setObjectName("pmGrid");
  QAction* font = pmGrid->addAction("Font");
  actCopyGrid = pmGrid->addAction("Copy");
  actCopyGrid->setObjectName("actCopyGrid");
  actCopyGrid->setToolTip("Copy From Grid");
  actPasteGrid = pmGrid->addAction("Paste");
  actPasteGrid->setObjectName("actPasteGrid");
  actPasteGrid->setToolTip("Paste To Grid");
  connect(SqlGrid, &QWidget::customContextMenuRequested, this,
          [this, pmGrid](const QPoint& p) { pmGrid->exec(SqlGrid->viewport()->mapToGlobal(p)); });
  connect(font, &QAction::triggered, this, [this] {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, SqlGrid->font(), this, "Font");
    if (ok) SqlGrid->setFont(chosen);
  });
  connect(actCopyGrid, &QAction::triggered, this, [this] {
    Guarded([this] {
      TBusyCursor busy;
      SqlGrid->CopySelection();
    });
  });
  connect(actPasteGrid, &QAction::triggered, this, [this] { Guarded([this] { PasteGrid(); }); });

  connect(tbLoad, &QToolButton::clicked, this, [this] { Guarded([this] { LoadClick(); }); });
  connect(tbSave, &QToolButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  connect(actClear, &QAction::triggered, edtSql, &QPlainTextEdit::clear);
  connect(actRunSql, &QAction::triggered, this, [this] { Guarded([this] { Run(); }); });
  // Stop only sets a flag, which is read between script statements in RunScript's AfterExecute
  // callback.
  connect(actPause, &QAction::triggered, this, [this] { stopRequested_ = true; });
  connect(btnWrap, &QToolButton::toggled, this, [this](bool on) {
    edtSql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  connect(SqlGrid, &TPanDBGrid::cellClicked, this,
          [this](const QModelIndex& index) { Guarded([this, index] { GridCellClick(index); }); });
  connect(dbnvgr1, &TDBNavigator::postClicked, this, [this] { Guarded([this] { PostEdits(); }); });
  // Pending edits and model resets both refresh the navigator buttons and whether grid Paste is
  // enabled.
  connect(model_, &TQueryTableModel::changesPending, this, [this] { UpdateEditActions(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateEditActions(); });
  resize(900, 600);
}

// The model is detached first because the query moves to another connection. The script uses
// qrySql_ as its dataset, so a script statement that returns rows ends up in qrySql_, where
// RunScript looks for it. Record counting is turned on here, and Execute and OpenQuery change it
// for each run.
void TSqlForm::Bind(TDBObjectFactory& factory) {
  factory_ = &factory;
  model_->Detach();
  qrySql_->SetConnection(factory.GetConnection());
  scrSql_->SetConnection(factory.GetConnection());
  scrSql_->SetDataSet(qrySql_.get());
  qrySql_->SpecificOptions().SetValue("FetchAll", "False");
  qrySql_->SetTrimFixedChar(false);
  qrySql_->SetQueryRecCount(true);
  // What the user types runs as written: there is no way to give :name parameters values.
  qrySql_->SetParamCheck(false);
}

void TSqlForm::SetSql(const std::string& text) { edtSql->setPlainText(QString::fromStdString(text)); }

void TSqlForm::LoadSqlFile(const std::string& path) {
  std::optional<std::string> text = ReadWholeFile(path);
  // A file that cannot be read throws and leaves the editor text as it was.
  if (!text) throw EPelmoraError("Cannot open file \"" + path + "\".");
  SetSql(*text);
}

std::string TSqlForm::GetSqlText() const {
  QTextCursor cursor = edtSql->textCursor();
  // Only the selection runs when there is one. The selected text holds Unicode paragraph and line
  // separators in place of newlines; these are turned into newlines so that Execute splits the
  // lines normally.
  if (cursor.hasSelection()) {
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, '\n');
    text.replace(QChar::LineSeparator, '\n');
    return text.toStdString();
  }
  return edtSql->toPlainText().toStdString();
}

bool TSqlForm::ShowsGrid() const { return pnlStack->currentWidget() == pnlGrid; }
std::string TSqlForm::InfoText() const { return memInfo->toPlainText().toStdString(); }
std::string TSqlForm::StatusText() const { return statusPanel_->text().toStdString(); }
std::string TSqlForm::EditStateText() const { return editState_->text().toStdString(); }

void TSqlForm::ShowInfo() { pnlStack->setCurrentWidget(pnlInfo); }
void TSqlForm::ShowGrid() { pnlStack->setCurrentWidget(pnlGrid); }

void TSqlForm::AddInfoLine(const std::string& line) { memInfo->appendPlainText(QString::fromStdString(line)); }

// The colour is set through the palette (red for errors), and infoIsError_ keeps the state.
void TSqlForm::SetInfoError(bool error) {
  infoIsError_ = error;
  QPalette p = memInfo->palette();
  p.setColor(QPalette::Text, error ? Qt::red : Qt::black);
  memInfo->setPalette(p);
}

void TSqlForm::Run() {
  // Returning at once matters because RunScript pumps events, so a run shortcut can fire again in
  // the middle of a run.
  if (running_) return;
  if (!factory_) throw EPelmoraError("The SQL window is not bound to a database.");
  running_ = true;
  stopRequested_ = false;
  actRunSql->setEnabled(false);
  actPause->setEnabled(true);
  // Finish restores the flag and both actions however Run is left, including by an exception from
  // Execute.
  struct Finish {
    TSqlForm* form;
    ~Finish() {
      form->running_ = false;
      form->actRunSql->setEnabled(true);
      form->actPause->setEnabled(false);
    }
  } finish{this};

  affectedTotal_ = 0;
  const Clock::time_point start = Clock::now();
  statusPanel_->clear();
  editState_->clear();
  lblGridError->hide();
  memInfo->setPlainText("Executing...");
  SetInfoError(false);
  // The dictionary judges from the text whether a record count may be used; Execute can still turn
  // it off.
  bool recordCount = factory_->GetDictionary()->CanUseRecordCount(GetSqlText());
  long long records = 0;
  bool counted = false;
  const bool rows = Execute(recordCount, records, counted);

  // The first line is "Executing..." or the last progress text.
  QStringList lines = memInfo->toPlainText().split('\n');
  // After an error, the pane holds "Executing...", the error and a blank line; only the last two
  // remain.
  if (!lines.isEmpty()) lines.removeFirst();
  memInfo->setPlainText(lines.join('\n'));
  if (rows) {
    ShowGrid();
    // Caps the column widths at 200, then shows for example "42 record(s)  0.125 second(s)", or
    // only the time when nothing was counted.
    CapColumnWidths(*SqlGrid, 200);
    statusPanel_->setText(QString::fromStdString((counted ? std::to_string(records) + " record(s)  " : std::string()) +
                                                 SecondsText(start) + " second(s)"));
  } else {
    ShowInfo();
    // Without a result set, the pane lists a stop note when Stop was used, the total of affected
    // rows and the elapsed time.
    if (stopRequested_) AddInfoLine("Stopped.");
    AddInfoLine(std::to_string(affectedTotal_) + " Affected");
    AddInfoLine(SecondsText(start) + " seconds. ");
  }
  UpdateEditActions();
  emit runFinished();
  // The close requested during the run is queued so that it runs after Run returns and Finish has
  // cleared running_; called directly, closeEvent would still see running_ set and ignore it.
  if (closeRequested_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Returns true when a result set was attached to the grid; records and counted are set only on the
// OpenQuery path.
bool TSqlForm::Execute(bool recordCount, long long& records, bool& counted) {
  model_->Detach();
  qrySql_->Close();
  std::string text = GetSqlText();
  TLog::GetLogger()->Debug(text);
  TBusyCursor busy;
  SetInfoError(false);
  ShowInfo();

  // CRLF is normalized before the split because the parser works on lines_ in place. ParseDefines
  // runs before ApplyDefines rewrites the lines, and the joined text is used for this run only,
  // leaving the editor unchanged.
  lines_ = SplitString(ReplaceAll(text, "\r\n", "\n"), "\n");
  parser_->ParseDefines();
  parser_->ApplyDefines();
  text = JoinStrings(lines_, "\n");
  // Macro values from the previous run are cleared first; each macro found is then given the value
  // returned by AskValue and substituted into the text.
  scrSql_->ClearMacros();
  scrSql_->SetSQL(text);
  for (const std::string& name : scrSql_->FindMacros()) scrSql_->SetMacro(name, parser_->AskValue(name));
  text = scrSql_->ApplyMacros(text);

  const std::string t = LowerCase(Trim(text));
  if (t.starts_with("select") || t.starts_with("pragma")) {
    if (t.starts_with("pragma") || t.find(" pivot") != std::string::npos) recordCount = false;
    return OpenQuery(text, recordCount, records, counted);
  }
  scrSql_->SetSQL(text);
  scrSql_->ClearMacros();
  // The statements of a script are not counted: a result of one is shown without a count.
  qrySql_->SetQueryRecCount(false);
  return RunScript();
}

// Only text starting with select is planned for editing, and then the plan's own Sql is what runs.
// A failure to plan or to bind only sets reason, which leaves the result read-only instead of
// failing the run.
bool TSqlForm::OpenQuery(const std::string& sql, bool recordCount, long long& records, bool& counted) {
  TDBDictionary& dictionary = *factory_->GetDictionary();
  std::string reason;
  std::optional<TEditablePlan> plan;
  if (LowerCase(Trim(sql)).starts_with("select")) {
    try {
      plan = PlanEditableSelect(dictionary, sql, reason);
    } catch (const std::exception& e) {
      reason = std::string("Read-only: ") + e.what();
    }
  } else {
    reason = "Read-only: the result is not a plain select of one table.";
  }
  qrySql_->SetQueryRecCount(recordCount);
  qrySql_->SetSQL(plan ? plan->Sql : sql);
  try {
    // An open failure is written to the message pane with the locked-database advice added, and
    // Run then shows that pane.
    qrySql_->Open();
  } catch (const std::exception& e) {
    AddInfoLine(WithLockedDatabaseAdvice(e.what()));
    SetInfoError(true);
    ShowInfo();
    return false;
  }
  // A query left inactive after Open returns false with no message.
  if (!qrySql_->Active()) return false;
  std::optional<TQueryUpdateTarget> target;
  if (plan) {
    try {
      target = BindEditablePlan(dictionary, *plan, *qrySql_, reason);
    } catch (const std::exception& e) {
      reason = std::string("Read-only: ") + e.what();
    }
  }
  if (recordCount) {
    // A result the count statement cannot wrap is shown without its count.
    try {
      records = qrySql_->RecordCount();
      counted = true;
    } catch (const std::exception&) {
      qrySql_->SetQueryRecCount(false);
    }
  }
  // A SELECT on a SQLite file is read a page at a time and let go in between, so that a shown
  // result keeps no other writer (another program, a DROP TABLE in another tab) out of the file.
  model_->SetReleaseBetweenPages(!factory_->GetConnection()->IsPostgreSQL() &&
                                 LowerCase(Trim(sql)).starts_with("select"));
  // The update target is passed only when binding succeeded; editState_ then shows "Editable: "
  // plus the table, or else the read-only reason.
  model_->Attach(qrySql_.get(), target);
  editState_->setText(QString::fromStdString(target ? "Editable: " + plan->Table : reason));
  return true;
}

// The callbacks capture locals by reference, so they are cleared before returning. Returns true
// only when the last statement returned rows and the query is still open; that result is attached
// read-only.
bool TSqlForm::RunScript() {
  bool lastReturnedRows = false;
  Clock::time_point lastPump = Clock::now();
  scrSql_->AfterExecute = [&](const std::string&, bool returnedRows, long long affected) {
    lastReturnedRows = returnedRows;
    if (!returnedRows && affected > 0) {
      affectedTotal_ += affected;
      // The pane is refreshed when the running total lands exactly on a multiple of 1000, as ten
      // 100-row updates do. A jump from 999 to 1500 shows nothing here and relies on the 200 ms
      // rule below.
      if (affectedTotal_ % 1000 == 0) {
        memInfo->setPlainText(QString::fromStdString("Executing... " + std::to_string(affectedTotal_) + " Affected"));
        QApplication::processEvents();
        lastPump = Clock::now();
      }
    }
    // Statements that change no rows still let the window repaint and Stop reach the loop.
    if (Clock::now() - lastPump > std::chrono::milliseconds(200)) {
      QApplication::processEvents();
      lastPump = Clock::now();
    }
    // Stop reaches the script here, after a statement has finished.
    if (stopRequested_) scrSql_->BreakExec();
  };
  scrSql_->OnError = [&](const EDatabaseError& e, const std::string&, TErrorAction& action) {
    AddInfoLine(WithLockedDatabaseAdvice(e.what()));
    AddInfoLine("");
    SetInfoError(true);
    // eaAbort is chosen for every error, after the message is written.
    action = eaAbort;
  };
  try {
    scrSql_->Execute();
  } catch (const std::exception& e) {
    AddInfoLine(WithLockedDatabaseAdvice(e.what()));
    AddInfoLine("");
    SetInfoError(true);
  }
  scrSql_->AfterExecute = nullptr;
  scrSql_->OnError = nullptr;
  if (lastReturnedRows && qrySql_->Active()) {
    model_->SetReleaseBetweenPages(false);  // a script's statement is not run again
    model_->Attach(qrySql_.get());
    editState_->setText("Read-only: the result of a script.");
    return true;
  }
  return false;
}

void TSqlForm::UpdateEditActions() {
  dbnvgr1->UpdateButtons();
  actPasteGrid->setEnabled(model_->Editable());
}

void TSqlForm::PostEdits() {
  // Nothing happens without an editable model that holds changes.
  if (!model_->Editable() || !model_->HasChanges()) return;
  lblGridError->hide();
  try {
    TBusyCursor busy;
    model_->ApplyUpdates(*factory_->GetConnection());
    statusPanel_->setText("Changes applied.");
  } catch (const std::exception& e) {
    // The grid stays in view with its edits pending; the message also goes to the message pane.
    AddInfoLine(WithLockedDatabaseAdvice(e.what()));
    AddInfoLine("");
    SetInfoError(true);
    lblGridError->setText(QString::fromStdString(e.what()));
    lblGridError->show();
  }
  UpdateEditActions();
}

void TSqlForm::GridCellClick(const QModelIndex& index) {
  // Null cells and ordinary columns do nothing; only memo and byte columns open in the viewer.
  if (!index.isValid() || model_->IsNull(index.row(), index.column())) return;
  if (model_->IsMemoColumn(index.column()) || model_->IsBytesColumn(index.column()))
    textViewer_->ShowText(model_->Text(index.row(), index.column()));
}

void TSqlForm::PasteGrid() {
  const QModelIndex index = SqlGrid->currentIndex();
  if (!index.isValid()) return;
  // On a read-only result the error text is the edit-state reason, for example "Read-only: the
  // result of a script.".
  if (!model_->Editable()) throw EPelmoraError(EditStateText());
  model_->setData(index, QApplication::clipboard()->text(), Qt::EditRole);
}

void TSqlForm::LoadClick() {
  QFileDialog dialog(this, "Open Sql File", QString(), "Sql file (*.sql)");
  dialog.setObjectName("SqlOpenDialog");
  dialog.setDefaultSuffix("sql");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().first().toStdString();
  LoadSqlFile(path);
  // The file joins the recent list only after it loaded, because LoadSqlFile throws otherwise.
  mruList_->AddFile(path);
}

void TSqlForm::SaveClick() {
  // An empty editor opens no dialog and saves nothing.
  if (edtSql->toPlainText().isEmpty()) return;
  QFileDialog dialog(this, "Save Sql", QString(), "Sql file (*.sql)");
  dialog.setObjectName("SqlSaveDialog");
  dialog.setDefaultSuffix("sql");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().first().toStdString();
  WriteFileAtomically(path, edtSql->toPlainText().toStdString(), false);
  mruList_->AddFile(path);
  ShowMessage(this, "Sql File \"" + path + "\" Saved");
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  edtSql->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // A running script is stopped first; the window closes when it has ended.
  if (running_) {
    stopRequested_ = true;
    closeRequested_ = true;
    event->ignore();
    return;
  }
  // When no run is active, the result is let go and the query closed before the window closes.
  model_->Detach();
  qrySql_->Close();
  QWidget::closeEvent(event);
}

// Lends this form to a dialog on the stack and starts one run before the dialog's event loop, so
// the results are in place when it opens. After exec returns, the form goes back to its old
// parent.
int TSqlForm::RunModal(QWidget* parent) {
  QDialog dialog(parent ? parent : QApplication::activeWindow());
  dialog.setObjectName("SqlModalDialog");
  dialog.setWindowTitle(windowTitle());
  QWidget* oldParent = parentWidget();
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(900, 600);
  show();
  Guarded([this] { Run(); });
  const int result = dialog.exec();
  // The dialog must not free the window with itself.
  layout->removeWidget(this);
  setParent(oldParent);
  return result;
}

// The form lives on the stack for as long as the modal dialog is open; RunModal hands it back to
// its old parent (none here) before it is destroyed.
void RunSqlModal(TDBObjectFactory& factory, const std::string& sql, QWidget* parent) {
  TSqlForm form(factory);
  form.SetSql(sql);
  form.RunModal(parent);
}

}  // namespace pelmora
