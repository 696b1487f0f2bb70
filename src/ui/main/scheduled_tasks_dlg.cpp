/*
 * Two dialogs for crontab tasks. TScheduledTasksDlg lists the tasks from TScheduledTasks::List,
 * keeps the selection by task name across each Refresh, and opens TNewTaskDlg to add or edit a
 * task, refreshing afterwards. TNewTaskDlg turns its widgets into a TTaskSchedule through
 * Schedule(), shows the resulting cron line or the validation error on every change, and on OK
 * validates schedule and task, then adds or replaces the task before closing. The combo box index,
 * the stacked page index and TTaskSchedule::TKind are used as one number, so their orders must
 * agree.
 */
#include "ui/main/scheduled_tasks_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "platform/error.h"
#include "ui/common/file_name_edit.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Order must match TTaskSchedule::TKind and the stacked pages, because the combo index is cast to
// TKind directly.
constexpr const char* kScheduleKinds[] = {"Daily", "Weekly", "Monthly", "Cron expression"};
// Monday first, as a week is read; the check boxes keep cron's numbers.
constexpr int kDayOrder[] = {1, 2, 3, 4, 5, 6, 0};
// Indexed by cron's day number, 0 for Sunday.
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

// ---- TNewTaskDlg -----------------------------------------------------------------------------

TNewTaskDlg::TNewTaskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("NewTaskDlg");
  setWindowTitle("New Scheduled Task");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  layout->addLayout(form);

  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  form->addRow("Task name", edtName);
  edtProgram = new TFileNameEdit(this);
  edtProgram->setObjectName("edtProgram");
  edtProgram->setDialogFilter("Shell scripts (*.sh);;All files (*)");
  form->addRow("Program to run", edtProgram);
  cbbSchedule = new QComboBox(this);
  cbbSchedule->setObjectName("cbbSchedule");
  for (const char* kind : kScheduleKinds) cbbSchedule->addItem(kind);
  form->addRow("Run", cbbSchedule);

  pages_ = new QStackedWidget(this);
  // Pages are added in kScheduleKinds order, so the combo index selects its page.
  pages_->addWidget(new QWidget(pages_));  // daily: the time alone
  auto* weekPage = new QWidget(pages_);
  auto* weekLayout = new QHBoxLayout(weekPage);
  weekLayout->setContentsMargins(0, 0, 0, 0);
  for (int day : kDayOrder) {
    // chkDays is indexed by cron day number, not by position: chkDays[0] is Sunday, though it is
    // shown last.
    chkDays[day] = new QCheckBox(kDayNames[day], weekPage);
    chkDays[day]->setObjectName(QString("chkDay%1").arg(day));
    weekLayout->addWidget(chkDays[day]);
    connect(chkDays[day], &QCheckBox::toggled, this, &TNewTaskDlg::UpdatePreview);
  }
  weekLayout->addStretch();
  pages_->addWidget(weekPage);
  auto* monthPage = new QWidget(pages_);
  auto* monthLayout = new QHBoxLayout(monthPage);
  monthLayout->setContentsMargins(0, 0, 0, 0);
  monthLayout->addWidget(new QLabel("On day", monthPage));
  edtMonthDay = new QSpinBox(monthPage);
  edtMonthDay->setObjectName("edtMonthDay");
  edtMonthDay->setRange(1, 31);
  monthLayout->addWidget(edtMonthDay);
  monthLayout->addWidget(new QLabel("of every month (a month without that day is skipped)", monthPage));
  monthLayout->addStretch();
  pages_->addWidget(monthPage);
  auto* cronPage = new QWidget(pages_);
  auto* cronLayout = new QHBoxLayout(cronPage);
  cronLayout->setContentsMargins(0, 0, 0, 0);
  edtExpression = new QLineEdit(cronPage);
  edtExpression->setObjectName("edtExpression");
  edtExpression->setPlaceholderText("minute hour day-of-month month day-of-week");
  cronLayout->addWidget(edtExpression);
  pages_->addWidget(cronPage);
  form->addRow("", pages_);

  // Runs at 02:00 unless the user changes it.
  edtTime = new QTimeEdit(QTime(2, 0), this);
  edtTime->setObjectName("edtTime");
  edtTime->setDisplayFormat("HH:mm");
  lblTime_ = new QLabel("At", this);
  form->addRow(lblTime_, edtTime);

  lblPreview = new QLabel(this);
  lblPreview->setObjectName("lblPreview");
  lblPreview->setWordWrap(true);
  layout->addWidget(lblPreview);
  layout->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOK->setObjectName("btnOK");
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  // OK does not close the dialog by itself: OkClick calls accept only after the task is stored.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Guarded([this] { OkClick(); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(cbbSchedule, &QComboBox::currentIndexChanged, this, &TNewTaskDlg::ScheduleKindChanged);
  connect(edtTime, &QTimeEdit::timeChanged, this, &TNewTaskDlg::UpdatePreview);
  connect(edtMonthDay, &QSpinBox::valueChanged, this, &TNewTaskDlg::UpdatePreview);
  connect(edtExpression, &QLineEdit::textChanged, this, &TNewTaskDlg::UpdatePreview);
  // Shows the first page and the first preview; currentIndexChanged does not fire for the initial
  // index.
  ScheduleKindChanged();
  resize(560, 300);
}

void TNewTaskDlg::SetProgram(const std::string& program) {
  edtProgram->setFileName(Q(program));
  // The name is proposed from the file name without extension, only while the name is empty:
  // /opt/jobs/backup.sh gives backup.
  if (edtName->text().isEmpty()) edtName->setText(Q(std::filesystem::path(program).stem().string()));
}

void TNewTaskDlg::SetTask(const TScheduledTask& task) {
  setWindowTitle("Edit Scheduled Task");
  // A non-empty editedName_ makes OK replace this task instead of adding a new one.
  editedName_ = task.Name;
  edtName->setText(Q(task.Name));
  edtProgram->setFileName(Q(task.Program));
  TTaskSchedule s = TTaskSchedule::FromCron(task.Schedule);
  edtTime->setTime(QTime(s.Hour, s.Minute));
  for (int d : s.WeekDays) chkDays[d]->setChecked(true);
  edtMonthDay->setValue(s.MonthDay);
  // For the timed kinds the expression field receives the stored cron line, so switching to Cron
  // expression starts from it.
  edtExpression->setText(Q(s.Kind == TTaskSchedule::TKind::Expression ? s.Expression : task.Schedule));
  // ScheduleKindChanged is called again because setCurrentIndex emits nothing when the index is
  // already the current one.
  cbbSchedule->setCurrentIndex(static_cast<int>(s.Kind));
  ScheduleKindChanged();
}

TTaskSchedule TNewTaskDlg::Schedule() const {
  TTaskSchedule s;
  s.Kind = static_cast<TTaskSchedule::TKind>(cbbSchedule->currentIndex());
  s.Hour = edtTime->time().hour();
  s.Minute = edtTime->time().minute();
  // WeekDays comes out in cron order, Sunday first, whatever the order on screen.
  for (int d = 0; d < 7; ++d)
    if (chkDays[d]->isChecked()) s.WeekDays.push_back(d);
  s.MonthDay = edtMonthDay->value();
  s.Expression = edtExpression->text().toStdString();
  return s;
}

TScheduledTask TNewTaskDlg::Task() const {
  TScheduledTask task;
  task.Name = edtName->text().trimmed().toStdString();
  task.Program = edtProgram->fileName().trimmed().toStdString();
  TTaskSchedule s = Schedule();
  // A schedule that fails validation is stored as its raw expression text.
  task.Schedule = s.Validate().empty() ? s.ToCron() : s.Expression;
  return task;
}

void TNewTaskDlg::ScheduleKindChanged() {
  int kind = cbbSchedule->currentIndex();
  pages_->setCurrentIndex(kind);
  // A cron expression carries its own time, so the time row is hidden for it.
  bool timed = kind != static_cast<int>(TTaskSchedule::TKind::Expression);
  edtTime->setVisible(timed);
  lblTime_->setVisible(timed);
  UpdatePreview();
}

void TNewTaskDlg::UpdatePreview() {
  TTaskSchedule s = Schedule();
  std::string error = s.Validate();
  if (!error.empty()) {
    lblPreview->setText(Q(error));
    return;
  }
  std::string cron = s.ToCron();
  // The cron line is parsed back to describe it; when the description equals the cron line, it is
  // shown once.
  std::string described = TTaskSchedule::FromCron(cron).Describe();
  lblPreview->setText(Q("Runs: " + (described == cron ? cron : described + "   (" + cron + ")")));
}

void TNewTaskDlg::OkClick() {
  TTaskSchedule s = Schedule();
  std::string error = s.Validate();
  // The widget to focus if schedule validation failed; for weekly it is chkDays[1], Monday, the
  // first box shown.
  QWidget* culprit = s.Kind == TTaskSchedule::TKind::Expression ? static_cast<QWidget*>(edtExpression)
                     : s.Kind == TTaskSchedule::TKind::Weekly   ? static_cast<QWidget*>(chkDays[1])
                                                                : static_cast<QWidget*>(edtTime);
  TScheduledTask task = Task();
  if (error.empty()) {
    error = task.Validate();
    // After task validation, a name that is empty or holds a line break points to the name field,
    // anything else to the program.
    culprit = task.Name.empty() || task.Name.find_first_of("\r\n") != std::string::npos
                  ? static_cast<QWidget*>(edtName)
                  : static_cast<QWidget*>(edtProgram);
  }
  if (error.empty()) {
    try {
      // Errors from storing the task are shown like validation errors, with focus on the name.
      if (editedName_.empty())
        TScheduledTasks::Add(task);
      else
        TScheduledTasks::Replace(editedName_, task);
    } catch (const EPelmoraError& e) {
      error = e.what();
      culprit = edtName;
    }
  }
  if (!error.empty()) {
    ShowMessage(this, error, QMessageBox::Warning, windowTitle().toStdString());
    culprit->setFocus();
    return;
  }
  // A missing cron daemon only warns: the task is already stored and the dialog still closes.
  if (!TScheduledTasks::CronDaemonRunning())
    ShowMessage(this, TScheduledTasks::NoDaemonMessage, QMessageBox::Warning, windowTitle().toStdString());
  accept();
}

// ---- TScheduledTasksDlg ----------------------------------------------------------------------

TScheduledTasksDlg::TScheduledTasksDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ScheduledTasksDlg");
  setWindowTitle("Task Scheduler");
  auto* layout = new QVBoxLayout(this);
  lblNoDaemon = new QLabel(
      "No cron daemon is running on this machine: the tasks below are stored in your crontab, but "
      "nothing runs them until one is started.",
      this);
  lblNoDaemon->setObjectName("lblNoDaemon");
  lblNoDaemon->setWordWrap(true);
  lblNoDaemon->setStyleSheet("color: #8a5a00;");
  layout->addWidget(lblNoDaemon);
  lblError = new QLabel(this);
  lblError->setObjectName("lblError");
  lblError->setWordWrap(true);
  lblError->setStyleSheet("color: red;");
  layout->addWidget(lblError);

  auto* body = new QHBoxLayout();
  grdTasks = new QTableWidget(0, 3, this);
  grdTasks->setObjectName("grdTasks");
  grdTasks->setHorizontalHeaderLabels({"Name", "Schedule", "Program"});
  grdTasks->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdTasks->setSelectionMode(QAbstractItemView::SingleSelection);
  grdTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdTasks->verticalHeader()->hide();
  grdTasks->horizontalHeader()->setStretchLastSection(true);
  grdTasks->setWordWrap(false);
  body->addWidget(grdTasks, 1);
  auto* side = new QVBoxLayout();
  auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    side->addWidget(b);
  };
  button(btnNew, "btnNew", "New...");
  button(btnEdit, "btnEdit", "Edit...");
  button(btnRun, "btnRun", "Run Now");
  button(btnDelete, "btnDelete", "Delete");
  button(btnRefresh, "btnRefresh", "Refresh");
  side->addStretch();
  button(btnClose, "btnClose", "Close");
  body->addLayout(side);
  layout->addLayout(body, 1);

  connect(btnNew, &QPushButton::clicked, this, [this] { Guarded([this] { NewTask(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { Guarded([this] { EditTask(); }); });
  connect(btnRun, &QPushButton::clicked, this, [this] { Guarded([this] { RunNow(); }); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteTask(); }); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { Guarded([this] { Refresh(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(grdTasks, &QTableWidget::itemSelectionChanged, this, &TScheduledTasksDlg::UpdateButtons);
  connect(grdTasks, &QTableWidget::cellDoubleClicked, this, [this] { Guarded([this] { EditTask(); }); });
  resize(760, 360);
  Refresh();
}

void TScheduledTasksDlg::Refresh() {
  // The selected name is read before tasks_ is replaced, then selected again at the end.
  std::string selected = SelectedTask() ? SelectedTask()->Name : std::string();
  lblNoDaemon->setVisible(!TScheduledTasks::CronDaemonRunning());
  lblError->clear();
  lblError->hide();
  tasks_.clear();
  // If listing fails, the grid is shown empty with the error above it.
  try {
    tasks_ = TScheduledTasks::List();
  } catch (const EPelmoraError& e) {
    lblError->setText(Q(e.what()));
    lblError->show();
  }
  grdTasks->clearContents();
  grdTasks->setRowCount(static_cast<int>(tasks_.size()));
  for (size_t i = 0; i < tasks_.size(); ++i) {
    const TScheduledTask& t = tasks_[i];
    // The schedule column shows the description; its tooltip gives the cron line as stored.
    const std::string texts[] = {t.Name, TTaskSchedule::FromCron(t.Schedule).Describe(), t.Program};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(Q(texts[c]));
      if (c == 1) item->setToolTip(Q(t.Schedule));
      grdTasks->setItem(static_cast<int>(i), c, item);
    }
  }
  // Name and schedule columns fit their contents plus 12 pixels, at least 120; the program column
  // stretches.
  for (int c : {0, 1}) {
    grdTasks->resizeColumnToContents(c);
    grdTasks->setColumnWidth(c, std::max(120, grdTasks->columnWidth(c) + 12));
  }
  SelectTask(selected);
  UpdateButtons();
}

const TScheduledTask* TScheduledTasksDlg::SelectedTask() const {
  int row = grdTasks->currentRow();
  // currentRow can stay set while nothing is selected, so the selection is checked too.
  if (row < 0 || row >= static_cast<int>(tasks_.size()) || grdTasks->selectedItems().isEmpty()) return nullptr;
  return &tasks_[row];
}

void TScheduledTasksDlg::SelectTask(const std::string& name) {
  // Selects by name, since a row's position can change after a reload.
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i].Name == name) grdTasks->selectRow(static_cast<int>(i));
}

void TScheduledTasksDlg::UpdateButtons() {
  bool any = SelectedTask() != nullptr;
  btnEdit->setEnabled(any);
  btnRun->setEnabled(any);
  btnDelete->setEnabled(any);
}

bool TScheduledTasksDlg::NewTask(const std::string& program) {
  TNewTaskDlg dialog(this);
  if (!program.empty()) dialog.SetProgram(program);
  if (dialog.exec() != QDialog::Accepted) return false;
  Refresh();
  // The dialog's widgets still hold the stored task after exec, so its name finds the new row.
  SelectTask(dialog.Task().Name);
  return true;
}

bool TScheduledTasksDlg::EditTask() {
  const TScheduledTask* task = SelectedTask();
  if (!task) return false;
  TNewTaskDlg dialog(this);
  dialog.SetTask(*task);
  if (dialog.exec() != QDialog::Accepted) return false;
  Refresh();
  SelectTask(dialog.Task().Name);
  return true;
}

void TScheduledTasksDlg::RunNow() {
  const TScheduledTask* task = SelectedTask();
  if (!task) return;
  // An exception from RunNow passes to the caller; the message shows only after it returns.
  TScheduledTasks::RunNow(*task);
  ShowMessage(this, "Task \"" + task->Name + "\" started.", QMessageBox::Information, "Task Scheduler");
}

void TScheduledTasksDlg::DeleteTask() {
  const TScheduledTask* task = SelectedTask();
  if (!task) return;
  // The name is copied because task points into tasks_, which Refresh replaces.
  std::string name = task->Name;
  if (!ConfirmYesNo(this, "Delete the scheduled task \"" + name + "\"?", "Task Scheduler")) return;
  try {
    TScheduledTasks::Delete(name);
  } catch (const EPelmoraError& e) {
    ShowMessage(this, e.what(), QMessageBox::Warning, "Task Scheduler");
  }
  // Refreshed even when deletion failed, so the grid shows the crontab as it stands.
  Refresh();
}

void ShowScheduledTasksDlg(QWidget* parent) {
  TScheduledTasksDlg dialog(parent);
  dialog.exec();
}

void ScheduleProgram(QWidget* parent, const std::string& program) {
  TScheduledTasksDlg dialog(parent);
  // The new-task dialog comes first; the list opens after it, whether the task was stored or not.
  dialog.NewTask(program);
  dialog.exec();
}

}  // namespace pelmora
