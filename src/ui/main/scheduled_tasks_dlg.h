#pragma once
// The scheduled tasks of the user's crontab that this program wrote: the task list ("Task
// Scheduler": new, edit, run now, delete) and the dialog that makes or edits one task (name,
// program to run, and a schedule: daily, weekly or monthly at a time, or a cron expression).
#include <QDialog>
#include <string>

#include "persist/scheduled_tasks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimeEdit;

namespace pelmora {

class TFileNameEdit;

class TNewTaskDlg : public QDialog {
  Q_OBJECT
public:
  explicit TNewTaskDlg(QWidget* parent = nullptr);

  // A new task running the program; its name is proposed from the file name.
  void SetProgram(const std::string& program);
  // Edits a task of the table: OK replaces it.
  void SetTask(const TScheduledTask& task);
  // What the boxes say now.
  TScheduledTask Task() const;
  TTaskSchedule Schedule() const;

  QLineEdit* edtName;
  TFileNameEdit* edtProgram;
  QComboBox* cbbSchedule;
  QTimeEdit* edtTime;
  QCheckBox* chkDays[7];  // by cron number, 0 = Sunday
  QSpinBox* edtMonthDay;
  QLineEdit* edtExpression;
  QLabel* lblPreview;
  QPushButton* btnOK;

private:
  void ScheduleKindChanged();
  void UpdatePreview();
  // Checks the boxes, then writes the task; stays open with a message when either fails.
  void OkClick();

  QStackedWidget* pages_;
  QLabel* lblTime_;
  std::string editedName_;  // empty for a new task
};

class TScheduledTasksDlg : public QDialog {
  Q_OBJECT
public:
  explicit TScheduledTasksDlg(QWidget* parent = nullptr);

  // Reads the table again; a table that cannot be read is said in the list's place.
  void Refresh();
  // Opens the new-task dialog with the program preset; true when a task was written.
  bool NewTask(const std::string& program = {});
  bool EditTask();
  void RunNow();
  void DeleteTask();
  // The task of the selected row; null without a selection.
  const TScheduledTask* SelectedTask() const;
  void SelectTask(const std::string& name);

  QLabel* lblNoDaemon;
  QLabel* lblError;
  QTableWidget* grdTasks;
  QPushButton *btnNew, *btnEdit, *btnRun, *btnDelete, *btnRefresh, *btnClose;

private:
  void UpdateButtons();
  std::vector<TScheduledTask> tasks_;
};

// The task list, modal.
void ShowScheduledTasksDlg(QWidget* parent);
// The new-task dialog preset with the program, then the task list, both modal.
void ScheduleProgram(QWidget* parent, const std::string& program);

}  // namespace pelmora
