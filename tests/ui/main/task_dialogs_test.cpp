/*
 * Drives the start-task, save-session, batch-file and scheduled-task dialogs through real clicks
 * and typing. Each test arms TWhenShown callbacks before the call that opens a dialog, so the
 * callback can inspect and answer that dialog while the call waits. TRecorded turns the start
 * dialog's three handlers into strings, so a test can compare which handler ran and with which
 * argument. The SaveAndBatch fixture wires a TSessionManager to a logon batch-file creator over a
 * SQLite source option and a PostgreSQL target option, so one save runs through the save form, the
 * batch dialog and a text viewer. The scheduling tests run against a TFakeCrontab, and
 * TMessageBoxAnswerer records message texts so that refusals can be checked while a dialog stays
 * open.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <filesystem>

#include "app/app_settings.h"
#include "db/logon_option.h"
#include "db/object_factory.h"
#include "persist/persist_fixture.h"
#include "persist/scheduled_tasks.h"
#include "platform/global_store.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "platform/uni_connection.h"
#include "session/recent_file_list.h"
#include "support/connected_sides.h"
#include "support/fake_crontab.h"
#include "support/qt_ui.h"
#include "support/test_support.h"
#include "ui/common/file_name_edit.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_form.h"
#include "ui/main/scheduled_tasks_dlg.h"
#include "ui/main/session_save_form.h"
#include "ui/main/start_task_dlg.h"
#include "ui/main/viewer_forms.h"
#include "ui/wizard/session_user_dialogs.h"

namespace pelmora {
namespace {

using test::TFakeCrontab;
using test::TMessageBoxAnswerer;
using test::TWhenShown;

// Clears the edit by selecting all and pressing Backspace, then types the text key by key, so the
// widget sees the same edits a user makes. An empty text leaves the field empty, which the tests
// use to provoke "missing name" refusals.
void TypeInto(QLineEdit* edit, const std::string& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// Types into the line edit inside the file-name control, with the same clearing as above.
void TypeInto(TFileNameEdit* edit, const std::string& text) { TypeInto(edit->lineEdit(), text); }

// Reads the control's file name through fileName() as a std::string, for direct comparison with
// expected paths.
std::string Text(TFileNameEdit* edit) { return edit->fileName().toStdString(); }

// Records each start-dialog handler call as "<kind> <argument>". For example, picking a recent
// file becomes "file /data/a&b.uld".
struct TRecorded {
  std::vector<std::string> calls;
  // Returns the handlers in the order wizard, session, file. Each lambda captures this, so the
  // TRecorded must outlive any dialog that calls them.
  TStartTaskHandlers Handlers() {
    return {[this](const std::string& t) { calls.push_back("wizard " + t); },
            [this](const std::string& t) { calls.push_back("session " + t); },
            [this](const std::string& f) { calls.push_back("file " + f); }};
  }
};

// The first ShowStartTaskDlgOnce for a window shows the dialog and the second call for the same
// window does not. Once the box is ticked, the setting read back from the registry keeps the
// dialog away even for a new window.
TEST(StartTask, ShowsOnceListsRecentSessionsAndKeepsDoNotShowOnStart) {
  test::TFreshUserFolders folders;
  // Forced on so that the first call shows the dialog whatever an earlier test stored.
  TAppSettings::ShowStartTaskDialog = true;
  TRecentFileList tables;
  // Only the table-to-table list gets entries, so recent menu 0 has two actions and menus 1 to 3
  // stay empty.
  tables.SetKey("Software\\Korvalen\\Pelmora\\TableSessions");
  tables.Add("/data/old.uld");
  tables.Add("/data/a&b.uld");  // shown as written, no accelerator
  QWidget mainWindow;
  TRecorded recorded;

  // Counts the dialog's appearances across all three calls.
  int shown = 0;
  TWhenShown<TStartTaskDlg> drive([&](TStartTaskDlg* d) {
    ++shown;
    EXPECT_EQ(d->windowTitle().toStdString(), "Start a task - Pelmora");
    EXPECT_FALSE(d->chkNotShow->isChecked());
    QStringList captions, files;
    for (QAction* a : d->mnuRecent[0]->actions()) {
      captions << a->text();
      files << a->data().toString();
    }
    // The later addition comes first, and each action's data holds the path unchanged.
    EXPECT_EQ(files, QStringList({"/data/a&b.uld", "/data/old.uld"}));
    // In the caption the ampersand is doubled, so Qt draws a literal & and no accelerator.
    EXPECT_EQ(captions, QStringList({"/data/a&&b.uld", "/data/old.uld"}));
    for (int kind = 1; kind < 4; ++kind) EXPECT_TRUE(d->mnuRecent[kind]->actions().isEmpty()) << kind;
    // The wizards go by the File menu's names.
    QStringList wizards;
    for (int kind = 0; kind < 4; ++kind) wizards << d->lnkWizards[kind]->text();
    EXPECT_EQ(wizards, QStringList({"Table To Table", "Query To Table", "Tables To Tables", "Similar Tables To 1 Table"}));

    // Ticking the box writes the setting to the registry straight away, as the read just below
    // checks while the dialog is still open.
    QTest::mouseClick(d->chkNotShow, Qt::LeftButton);
    // Saved at once, not when the dialog closes.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(TAppSettings::KeyPath, false));
    EXPECT_EQ(reg.ReadString(TAppSettings::NotShowLaunchName), "-1");
    // Picking the first recent entry ends the dialog through the file handler, with the raw path.
    d->mnuRecent[0]->actions().first()->trigger();
  });
  ShowStartTaskDlgOnce(&mainWindow, recorded.Handlers());
  ShowStartTaskDlgOnce(&mainWindow, recorded.Handlers());  // once per window
  EXPECT_EQ(shown, 1);
  // Exactly one handler call: the triggered recent file, with its single ampersand.
  EXPECT_EQ(recorded.calls, std::vector<std::string>{"file /data/a&b.uld"});

  // A new run reads the setting back: the dialog stays away.
  TAppSettings::ShowStartTaskDialog = true;
  // Load reads back the registry value written by the click and overrides the true set just before
  // it.
  TAppSettings::Load();
  EXPECT_FALSE(TAppSettings::ShowStartTaskDialog);
  QWidget nextRun;
  // A window never seen before would show the dialog if the setting allowed it, so shown staying
  // at 1 proves the setting alone kept it away.
  ShowStartTaskDlgOnce(&nextRun, recorded.Handlers());
  EXPECT_EQ(shown, 1);
}

// Each case clicks one control of the dialog and expects the matching handler call, or none for
// Close. ShowStartTaskDlg shows the dialog even with the setting off.
TEST(StartTask, LinksHandTheirKindToTheMainWindow) {
  test::TFreshUserFolders folders;
  // Off, so the box opens ticked when the dialog comes through ShowStartTaskDlg.
  TAppSettings::ShowStartTaskDialog = false;
  // control is the object name looked up with findChild. call is the expected recorded string, or
  // null when no handler may run.
  struct Case {
    const char* control;
    const char* call;
  } cases[] = {
      {"lnkWizard0", "wizard TableToTable"},          {"lnkWizard1", "wizard QueryToTable"},
      {"lnkWizard2", "wizard TableSetToTableSet"},    {"lnkWizard3", "wizard TableSetToTable"},
      {"lnkSession1", "session QueryToTable"},        {"btnRecent3", "session TableSetToTable"},
      {"btnClose", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh recorder and a fresh TWhenShown for each case, so counts and calls do not carry over
    // from one case to the next.
    TRecorded recorded;
    TWhenShown<TStartTaskDlg> drive([&](TStartTaskDlg* d) {
      // Through "Select Task" the box shows the setting, and clearing it brings the dialog back.
      EXPECT_TRUE(d->chkNotShow->isChecked());
      auto* button = d->findChild<QAbstractButton*>(c.control);
      ASSERT_NE(button, nullptr) << c.control;
      // ASSERT_NE only leaves the lambda, so the dialog is rejected here to let ShowStartTaskDlg
      // return.
      if (!button) return d->reject();
      QTest::mouseClick(button, Qt::LeftButton);
    });
    ShowStartTaskDlg(nullptr, recorded.Handlers());
    // Exactly one dialog per case, whatever the control did.
    EXPECT_EQ(drive.count, 1);
    EXPECT_EQ(recorded.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.control;
  }
}

// The save dialog of a session and the batch-file dialog it leads to, on a real session, with
// real logon options of both sides.
class SaveAndBatch : public ::testing::Test {
protected:
  // Registers the batch dialog class and creates an empty SQLite file so the source option points
  // at a file that exists. It then fills the PostgreSQL option and gives the manager the creator
  // and the Qt dialogs.
  void SetUp() override {
    RegisterBatchFileDlgClass();
    sqlite.Database = dir.File("shop.db");
    test::WriteFileText(sqlite.Database, "");
    postgres.Server = "db.example.org";
    postgres.Port = "5433";
    postgres.Username = "loader";
    postgres.Password = "s3cret";
    postgres.Database = "stock";
    // The creator and manager hold raw pointers to these members, so the options, creator and
    // dialogs must live as long as the fixture.
    creator.SourceLogonOption = &sqlite;
    creator.TargetLogonOption = &postgres;
    manager.LogonBatchFileCreator = &creator;
    manager.SetUserDialogs(&dialogs);
  }
  // Members are destroyed in reverse order, so the manager goes first and the options it reaches
  // through the creator go last.
  test::TFreshUserFolders folders;
  test::TempDir dir;
  // Factory for the filled sessions that the tests save.
  std::unique_ptr<TDBToDBSessionObjectFactory> factory = test::NewProductFactory();
  TSqliteDBLogonOption sqlite;
  TPostgresDBLogonOption postgres;
  TLogonBatchFileCreator creator;
  TQtSessionUserDialogs dialogs;
  TSessionManager manager;
};

// Saving through "Save && Make Batch File" writes the session under the documents folder and opens
// the batch dialog with names derived from it. It then writes the script, shows it in the viewer
// and reports it as created.
TEST_F(SaveAndBatch, SaveAndMakeBatchFileWritesTheSessionTheLogonsAndTheScript) {
  auto session = test::FilledSession(*factory, "TableToTable");
  TMessageBoxAnswerer answers;
  std::string viewed;
  TWhenShown<TSessionSaveForm> save([&](TSessionSaveForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), "Save Session");
    EXPECT_EQ(f->btnBatch->text().toStdString(), "Save && Make Batch File");  // shows one "&"
    EXPECT_TRUE(f->lblDescription->text().startsWith("Save Session (")) << f->lblDescription->text().toStdString();
    // A blank name is refused with a message, and the form stays open for another try.
    TypeInto(f->edtFile, "  ");
    QTest::mouseClick(f->btnOK, Qt::LeftButton);
    EXPECT_EQ(answers.Last(), "Please choose/enter Sessoin file.");
    EXPECT_TRUE(f->isVisible());
    // The test expects the space to become an underscore and the documents folder and the .uld
    // extension to be added, giving .../Pelmora/my_orders.uld.
    TypeInto(f->edtFile, "my orders");
    QTest::mouseClick(f->btnBatch, Qt::LeftButton);
  });
  // The log and batch names in the batch dialog share the base name my_orders, with .log and .sh.
  const std::string sessionFile = DocumentsFolder() + "/Pelmora/my_orders.uld";
  TWhenShown<TLogonBatchFileCreateDlg> batch([&](TLogonBatchFileCreateDlg* d) {
    EXPECT_EQ(Text(d->edtSessionFile), sessionFile);
    EXPECT_EQ(Text(d->edtLogFile), DocumentsFolder() + "/Pelmora/my_orders.log");
    EXPECT_EQ(Text(d->edtBatchFile), DocumentsFolder() + "/Pelmora/my_orders.sh");
    EXPECT_EQ(d->grpSource->title().toStdString(), "Sqlite (Source DB)");
    EXPECT_EQ(d->grpTarget->title().toStdString(), "PostgreSQL (Target DB)");
    // The target logon text masks the password with asterisks and never contains the real one.
    const std::string target = d->memTarget->toPlainText().toStdString();
    EXPECT_NE(target.find("postgres_password=\"******\""), std::string::npos) << target;
    EXPECT_EQ(target.find("s3cret"), std::string::npos);
    EXPECT_NE(target.find("postgres_server=\"db.example.org\""), std::string::npos) << target;

    // A missing name keeps the dialog open and writes nothing.
    TypeInto(d->edtLogFile, "");
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    EXPECT_EQ(answers.Last(), "Please enter log file name.");
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(std::filesystem::exists(DocumentsFolder() + "/Pelmora/my_orders.sh"));
    // A log path outside the documents folder, so the script must carry this exact path.
    TypeInto(d->edtLogFile, dir.File("run.log"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  });
  // The viewer shows the created script. Its text is captured here and later compared with the
  // file on disk.
  TWhenShown<TTextViewerForm> viewer([&](TTextViewerForm* v) {
    viewed = v->memLog->toPlainText().toStdString();
    v->close();
  });

  // SaveSession returns only after the callbacks above have driven the save form, the batch dialog
  // and the viewer.
  ASSERT_TRUE(manager.SaveSession(session.get()));
  EXPECT_EQ(save.count, 1);
  EXPECT_EQ(batch.count, 1);
  EXPECT_EQ(session->FileName, sessionFile);
  const std::string script = test::ReadFileText(DocumentsFolder() + "/Pelmora/my_orders.sh");
  EXPECT_EQ(viewed, script);
  // The script line passes the session and the log file as quoted arguments, indented by two
  // spaces.
  EXPECT_NE(script.find("  session=\"" + sessionFile + "\" logfile=\"" + dir.File("run.log") + "\"\n"),
            std::string::npos)
      << script;
  EXPECT_EQ(answers.Last(), "File " + DocumentsFolder() + "/Pelmora/my_orders.sh Created.");
  // The session file is an ini file in which the source and target logon values sit beside the
  // Load section.
  TIniFile ini(sessionFile);
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), sqlite.Database);
  EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db.example.org");
  // The session's own keys are still there beside the logons.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Load", "SourceDB", "TargetDB"}));
}

// Cancel leaves the session unnamed and makes SaveSession return false. OK saves to the typed name
// and never opens the batch dialog, which the reject callback would have counted.
TEST_F(SaveAndBatch, CancelSavesNothingAndOkSavesWithoutTheBatchDialog) {
  auto session = test::FilledSession(*factory, "QueryToTable");
  {
    // Scoped so this TWhenShown is destroyed before the OK callback for the same form type is
    // armed.
    TWhenShown<TSessionSaveForm> cancel([](TSessionSaveForm* f) { QTest::mouseClick(f->btnCancel, Qt::LeftButton); });
    EXPECT_FALSE(manager.SaveSession(session.get()));
    EXPECT_TRUE(session->FileName.empty());
  }

  const std::string file = dir.File("q.ulq");
  TWhenShown<TSessionSaveForm> ok([&](TSessionSaveForm* f) {
    TypeInto(f->edtFile, file);
    QTest::mouseClick(f->btnOK, Qt::LeftButton);
  });
  TWhenShown<TLogonBatchFileCreateDlg> batch([](TLogonBatchFileCreateDlg* d) { d->reject(); });
  EXPECT_TRUE(manager.SaveSession(session.get()));
  EXPECT_EQ(session->FileName, file);
  EXPECT_EQ(batch.count, 0);
}

// Schedule in the batch dialog writes the script and opens a new-task dialog, which stores a
// weekly task after three refusals. The list then edits the task into a cron expression and
// deletes it, and the crontab ends as it started.
TEST(ScheduledTasksDialogs, ScheduleFromTheBatchDialogThenEditAndDeleteLeavingOtherLines) {
  test::TFreshUserFolders folders;
  TFakeCrontab cron;
  // Unrelated crontab lines that no step may disturb.
  const std::string others = "MAILTO=me@example.org\n0 4 * * * /usr/local/bin/backup\n";
  cron.SetTable(others);
  RegisterBatchFileDlgClass();
  // Answers every message box with Yes, which also confirms the delete below.
  TMessageBoxAnswerer answers(QMessageBox::Yes);
  const std::string session = cron.Dir().File("orders.uld");
  // The batch dialog needs an existing session file, and this one has only a Load section.
  test::WriteFileText(session, "[Load]\r\n");
  const std::string script = cron.Dir().File("orders.sh");

  int taskDialogs = 0;
  TWhenShown<TNewTaskDlg> task([&](TNewTaskDlg* d) {
    ++taskDialogs;
    // The first dialog is the new task from the batch dialog, and the second is the edit from the
    // list.
    if (taskDialogs == 1) {
      EXPECT_EQ(Text(d->edtProgram), script);
      EXPECT_EQ(d->edtName->text().toStdString(), "orders");
      // Refused schedules keep the dialog open with the reason.
      struct Bad {
        int kind;
        const char* expression;
        const char* message;
      } bad[] = {{3, "61 * * * *", "Invalid minute field \"61\": 61 is out of range 0-59."},
                 {3, "0 2 * *", "has 4."},
                 {1, "", "Please choose at least one day of the week."}};
      for (const Bad& b : bad) {
        d->cbbSchedule->setCurrentIndex(b.kind);
        TypeInto(d->edtExpression, b.expression);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        EXPECT_NE(answers.Last().find(b.message), std::string::npos) << answers.Last();
        EXPECT_TRUE(d->isVisible());
      }
      // No refusal wrote to the crontab.
      EXPECT_EQ(cron.Table(), others);
      // Days 1 and 5 show as Mon and Fri, and with 02:30 they give the cron fields 30 2 * * 1,5 in
      // the preview.
      QTest::mouseClick(d->chkDays[1], Qt::LeftButton);
      QTest::mouseClick(d->chkDays[5], Qt::LeftButton);
      d->edtTime->setTime(QTime(2, 30));
      EXPECT_EQ(d->lblPreview->text().toStdString(), "Runs: Weekly on Mon, Fri at 02:30   (30 2 * * 1,5)");
      TypeInto(d->edtName, "Orders");
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    } else {
      // Editing shows the task as stored.
      EXPECT_EQ(d->windowTitle().toStdString(), "Edit Scheduled Task");
      // Index 1 (weekly) with Friday ticked and 02:30 are restored from the stored line.
      EXPECT_EQ(d->cbbSchedule->currentIndex(), 1);
      EXPECT_TRUE(d->chkDays[5]->isChecked());
      EXPECT_EQ(d->edtTime->time(), QTime(2, 30));
      TypeInto(d->edtName, "Orders nightly");
      // Switched to the expression kind, so the list then shows the expression itself and no
      // longer a description.
      d->cbbSchedule->setCurrentIndex(3);
      TypeInto(d->edtExpression, "*/20 1-3 * * *");
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }
  });
  // Each grid row is flattened to "name | schedule | program" so the grid can be checked in one
  // comparison.
  std::vector<std::string> rows;
  auto readRows = [&rows](TScheduledTasksDlg* d) {
    rows.clear();
    for (int r = 0; r < d->grdTasks->rowCount(); ++r)
      rows.push_back(d->grdTasks->item(r, 0)->text().toStdString() + " | " +
                     d->grdTasks->item(r, 1)->text().toStdString() + " | " +
                     d->grdTasks->item(r, 2)->text().toStdString());
  };
  // The list is where the task is edited and deleted. lblNoDaemon is visible exactly when no cron
  // daemon runs.
  TWhenShown<TScheduledTasksDlg> list([&](TScheduledTasksDlg* d) {
    EXPECT_EQ(d->windowTitle().toStdString(), "Task Scheduler");
    EXPECT_EQ(d->lblNoDaemon->isVisibleTo(d), !TScheduledTasks::CronDaemonRunning());
    readRows(d);
    EXPECT_EQ(rows, std::vector<std::string>{"Orders | Weekly on Mon, Fri at 02:30 | " + script});
    QTest::mouseClick(d->btnEdit, Qt::LeftButton);
    readRows(d);
    EXPECT_EQ(rows, std::vector<std::string>{"Orders nightly | */20 1-3 * * * | " + script});
    // Delete asks for confirmation naming the task. The Yes answer removes the row, and with the
    // grid empty Delete is disabled.
    QTest::mouseClick(d->btnDelete, Qt::LeftButton);
    EXPECT_EQ(answers.Texts().back(), "Delete the scheduled task \"Orders nightly\"?");
    EXPECT_EQ(d->grdTasks->rowCount(), 0);
    EXPECT_FALSE(d->btnDelete->isEnabled());
    QTest::mouseClick(d->btnClose, Qt::LeftButton);
  });
  TWhenShown<TLogonBatchFileCreateDlg> batch([&](TLogonBatchFileCreateDlg* d) {
    // The session file has no logon sections, so the source group is hidden. The batch name takes
    // the session's base name with .sh.
    EXPECT_FALSE(d->grpSource->isVisibleTo(d));  // no logons to show
    EXPECT_EQ(Text(d->edtBatchFile), script);
    QTest::mouseClick(d->btnSchedule, Qt::LeftButton);
  });
  // Returns true only after the whole chain: the batch dialog, both task dialogs and the list.
  EXPECT_TRUE(ShowCreateBatchFileDlg(nullptr, session));
  EXPECT_EQ(taskDialogs, 2);
  EXPECT_EQ(list.count, 1);
  EXPECT_TRUE(std::filesystem::exists(script));
  // The no-daemon warning is expected among the messages only when no daemon runs.
  if (!TScheduledTasks::CronDaemonRunning()) {
    EXPECT_NE(std::find(answers.Texts().begin(), answers.Texts().end(), TScheduledTasks::NoDaemonMessage),
              answers.Texts().end());
  }
  // After the add, the edit and the delete, only the original lines remain.
  EXPECT_EQ(cron.Table(), others);
}

// Pointing the crontab command variable at a program that does not exist makes reading fail. The
// list then shows an error starting "Cannot run", no rows, and a disabled Edit.
TEST(ScheduledTasksDialogs, AnUnreadableTableIsSaidInTheList) {
  TFakeCrontab cron;
  setenv(TCrontab::CommandVariable, cron.Dir().File("missing-crontab").c_str(), 1);
  TScheduledTasksDlg dialog;
  EXPECT_TRUE(dialog.lblError->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.lblError->text().startsWith("Cannot run")) << dialog.lblError->text().toStdString();
  EXPECT_EQ(dialog.grdTasks->rowCount(), 0);
  EXPECT_FALSE(dialog.btnEdit->isEnabled());
}

// Showing the main form with both sides already connected skips the logon form and shows the start
// dialog once. Each Tools action then opens its own dialog.
TEST(MainWindowTasks, StartTaskShowsAfterTheFirstShowAndTheToolsCommandsOpenTheirDialogs) {
  test::TFreshUserFolders folders;
  TFakeCrontab cron;
  test::TempDir dir;
  test::RegisterCoreClasses();
  RegisterLogonFormClasses();
  RegisterBatchFileDlgClass();
  TAppSettings::ShowStartTaskDialog = true;
  // Both factories go into the global store, where the main form finds the sides.
  TDBObjectFactory source("Sqlite"), target("Postgres");
  GlobalStore().SourceObjectFactory = &source;
  GlobalStore().TargetObjectFactory = &target;
  const std::string db = dir.File("shop.db");
  // Gives the source database a real table before it is opened.
  test::SqliteExec(db, "create table t(id integer)");
  source.GetConnection()->SetDatabase(db);
  source.GetConnection()->Connect();
  test::SetPgLogon(*target.GetConnection());
  target.GetConnection()->Connect();
  {
    TMainForm form;
    TWhenShown<TStartTaskDlg> start([](TStartTaskDlg* d) { QTest::mouseClick(d->findChild<QPushButton*>("btnClose"), Qt::LeftButton); });
    TWhenShown<TScheduledTasksDlg> tasks([](TScheduledTasksDlg* d) { QTest::mouseClick(d->btnClose, Qt::LeftButton); });
    TWhenShown<TLogonBatchFileCreateDlg> batch([](TLogonBatchFileCreateDlg* d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    TWhenShown<TDBToDBLogonForm> logon([](TDBToDBLogonForm* d) {
      QTest::mouseClick(d->findChild<QPushButton*>("btConnect"), Qt::LeftButton);
    });
    form.show();
    QTRY_COMPARE_WITH_TIMEOUT(start.count, 1, 5000);  // both sides open: no logon, the dialog
    EXPECT_EQ(logon.count, 0);
    // Logon succeeds without the logon form, whose callback would otherwise press Connect.
    ASSERT_TRUE(form.Logon());
    form.hide();
    form.show();  // only once per window
    // Gives a late start dialog time to appear, so that the count check below means something.
    QTest::qWait(100);
    EXPECT_EQ(start.count, 1);
    // Select Task shows the dialog again, despite the once-per-window rule.
    form.Actions()->actSelectTask->trigger();
    EXPECT_EQ(start.count, 2);
    form.Actions()->actScheduledTasks->trigger();
    EXPECT_EQ(tasks.count, 1);
    form.Actions()->actCreateBatchFile->trigger();
    EXPECT_EQ(batch.count, 1);
  }
  // The logon forms are freed and the global pointers cleared after the main form is gone, so
  // nothing keeps pointing at these local factories.
  source.GetLogon()->FreeLogonForm();
  target.GetLogon()->FreeLogonForm();
  GlobalStore().SourceObjectFactory = GlobalStore().TargetObjectFactory = nullptr;
}

}  // namespace
}  // namespace pelmora
