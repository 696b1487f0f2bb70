// Scenes of the start-a-task dialog, the scheduled tasks (over a stand-in crontab, never the real
// user's table), the Save Session and Create Batch File dialogs and a created script.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <sys/stat.h>

#include "db/logon_option.h"
#include "persist/persist_fixture.h"
#include "persist/scheduled_tasks.h"
#include "platform/file_io.h"
#include "screens.h"
#include "session/recent_file_list.h"
#include "support/fake_crontab.h"
#include "ui/common/file_name_edit.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/scheduled_tasks_dlg.h"
#include "ui/main/session_save_form.h"
#include "ui/main/start_task_dlg.h"
#include "ui/main/viewer_forms.h"

namespace pelmora::screens {
namespace {

// Writes a two-line shell script that just returns success, marks it 0755 (rwxr-xr-x) and returns
// its path. Scenes that pick a program thus point at a real executable file.
std::string Script(const TSceneContext& ctx, const std::string& name) {
  std::string file = ctx.workDir + "/" + name;
  WriteFileAtomically(file, "#!/bin/sh\ntrue\n", false);
  chmod(file.c_str(), 0755);
  return file;
}

// Only the SQLite database path depends on the scene's work folder, and that file is not created
// here. The PostgreSQL fields are fixed display values.
void FillLogons(TSqliteDBLogonOption& sqlite, TPostgresDBLogonOption& postgres, const TSceneContext& ctx) {
  sqlite.Database = ctx.workDir + "/shop.db";
  postgres.Server = "db.example.org";
  postgres.Port = "5432";
  postgres.Username = "loader";
  postgres.Password = "s3cret";
  postgres.Database = "stock";
}

PELMORA_SCENE("40_tasks_start_task", [](TSceneContext& ctx) {
  // Two recent-file lists are seeded under keys ending in TableSessions and AllSessions, each with
  // two paths, one holding spaces and an ampersand. Each list object is gone before the dialog is
  // built, so the dialog sees only what Add stored under the key.
  for (const char* key : {"TableSessions", "AllSessions"}) {
    TRecentFileList recent;
    recent.SetKey(std::string("Software\\Korvalen\\Pelmora\\") + key);
    recent.Add(ctx.workDir + "/customers.uld");
    recent.Add(ctx.workDir + "/orders & items.uld");
  }
  TStartTaskDlg dialog;
  SaveScreen(&dialog, ctx, "40_tasks_start_task");
  QMenu* menu = dialog.mnuRecent[0];
  // Mapping point (0, height) to global coordinates places the menu at the button's bottom-left
  // corner, where a click would open it. The menu is captured on its own and then closed.
  menu->popup(dialog.btnRecent[0]->mapToGlobal(QPoint(0, dialog.btnRecent[0]->height())));
  SaveScreen(menu, ctx, "40_tasks_start_task_recent");
  menu->close();
});

PELMORA_SCENE("41_tasks_scheduled_list", [](TSceneContext& ctx) {
  // cron supplies the task table for this scene. SetTable seeds a MAILTO line and an unrelated
  // job, so the list shows the added tasks beside existing entries. In standard cron terms the
  // added tasks run daily at 02:30, at 06:00 on days 1, 3 and 5, and every 20 minutes from hours 8
  // to 18 on days 1 to 5.
  test::TFakeCrontab cron;
  cron.SetTable("MAILTO=me@example.org\n0 4 * * * /usr/local/bin/backup\n");
  TScheduledTasks::Add({"Nightly orders", "30 2 * * *", Script(ctx, "orders.sh")});
  TScheduledTasks::Add({"Weekly stock", "0 6 * * 1,3,5", Script(ctx, "stock.sh")});
  TScheduledTasks::Add({"Every 20 minutes", "*/20 8-18 * * 1-5", Script(ctx, "prices.sh")});
  TScheduledTasksDlg dialog;
  // The Weekly stock row is selected before the capture so that it shows highlighted.
  dialog.SelectTask("Weekly stock");
  SaveScreen(&dialog, ctx, "41_tasks_scheduled_list");
});

PELMORA_SCENE("42_tasks_new_task", [](TSceneContext& ctx) {
  test::TFakeCrontab cron;
  TNewTaskDlg dialog;
  dialog.SetProgram(Script(ctx, "orders.sh"));
  dialog.cbbSchedule->setCurrentIndex(1);
  for (int d : {1, 3, 5}) dialog.chkDays[d]->setChecked(true);
  dialog.edtTime->setTime(QTime(2, 30));
  SaveScreen(&dialog, ctx, "42_tasks_new_task");
  // The second capture switches the schedule to index 3 and types a free expression. Its minute
  // field, 61, lies outside cron's 0 to 59 range.
  dialog.cbbSchedule->setCurrentIndex(3);
  dialog.edtExpression->setText("61 * * * *");
  SaveScreen(&dialog, ctx, "42_tasks_new_task_bad_expression");
});

PELMORA_SCENE("43_tasks_save_session", [](TSceneContext& ctx) {
  auto factory = test::NewProductFactory();
  auto session = test::FilledSession(*factory, "TableToTable");
  // The form works through the logic object, which wraps the filled TableToTable session. All
  // three live only to the end of the lambda.
  TSessionSaveDlg logic(*session);
  TSessionSaveForm form(logic);
  form.edtFile->setFileName(QString::fromStdString(ctx.workDir + "/orders.uld"));
  SaveScreen(&form, ctx, "43_tasks_save_session");
});

PELMORA_SCENE("44_tasks_batch_file", [](TSceneContext& ctx) {
  TSqliteDBLogonOption sqlite;
  TPostgresDBLogonOption postgres;
  FillLogons(sqlite, postgres, ctx);
  TLogonBatchFileCreateDlg dialog;
  // The maker keeps pointers to sqlite and postgres. Both are declared before the dialog, so they
  // are destroyed after it.
  dialog.Maker().SetLogonOptions(&sqlite, &postgres);
  dialog.ShowLogons();
  dialog.SetSessionFile(ctx.workDir + "/orders.uld");
  SaveScreen(&dialog, ctx, "44_tasks_batch_file");
});

PELMORA_SCENE("45_tasks_batch_script", [](TSceneContext& ctx) {
  TSqliteDBLogonOption sqlite;
  TPostgresDBLogonOption postgres;
  FillLogons(sqlite, postgres, ctx);
  // The session file gets a [Load] section with a CRLF line end. The empty SQLite file is written
  // just before CreateBatchFile runs.
  WriteFileAtomically(ctx.workDir + "/orders.uld", "[Load]\r\n", false);
  TLogonBatchFileMaker maker;
  maker.SetLogonOptions(&sqlite, &postgres);
  maker.SetSessionFile(ctx.workDir + "/orders.uld");
  WriteFileAtomically(sqlite.Database, "", false);
  // A failed creation throws with the maker's error text, so the scene fails instead of capturing
  // an empty viewer. The viewer returned by NewScriptViewer lives until the end of the full
  // expression, which covers the SaveScreen call.
  if (!maker.CreateBatchFile()) throw std::runtime_error(maker.Options.ErrorMessage);
  SaveScreen(NewScriptViewer(nullptr, maker.BatchFile).get(), ctx, "45_tasks_batch_script");
});

}  // namespace
}  // namespace pelmora::screens
