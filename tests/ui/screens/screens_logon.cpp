// Scenes of the logon dialog: each state of the status line on both pages.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "screens.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/logon/db_logon_form.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/logon/postgres_logon_form.h"

namespace pelmora::screens {
namespace {

// Clicks a push button found by object name. The name must exist in the form.
void Click(QWidget* form, const char* name) { form->findChild<QPushButton*>(name)->click(); }

// Takes the SQLite page through not connected, connecting, cannot connect and connected, then the
// PostgreSQL page from not connected to connected, saving each state.
void LogonScene(TSceneContext& ctx) {
  test::RegisterCoreClasses();
  RegisterLogonFormClasses();
  const std::string file = ctx.workDir + "/shop.db";
  // "if not exists" lets the scene run again on a work folder that already holds the file.
  test::SqliteExec(file, "create table if not exists customers(id integer primary key, name text);");
  TDBObjectFactory source("Sqlite"), target("Postgres");
  GlobalStore().SourceObjectFactory = &source;
  GlobalStore().TargetObjectFactory = &target;
  {
    TDBToDBLogonForm dialog(&source, &target);
    auto* pages = dialog.findChild<QTabWidget*>("pgcDB");
    QWidget* sqlite = dialog.SourceForm();
    QWidget* pg = dialog.TargetForm();
    SaveScreen(&dialog, ctx, "logon_sqlite_not_connected");

    sqlite->findChild<QLineEdit*>("edtSqliteFile")->setText(QString::fromStdString(file));
    // Only the label is set for this picture; no connect is attempted.
    sqlite->findChild<QLabel*>("lblConnect")->setText("Connecting ...");  // what shows while connecting
    SaveScreen(&dialog, ctx, "logon_sqlite_connecting");

    sqlite->findChild<QLineEdit*>("edtPassword")->setText("secret");
    Click(sqlite, "btnConnect");  // this build opens no encrypted file: "Cannot Connect."
    SaveScreen(&dialog, ctx, "logon_sqlite_cannot_connect");

    // With the password cleared, the same file connects.
    sqlite->findChild<QLineEdit*>("edtPassword")->clear();
    Click(sqlite, "btnConnect");
    SaveScreen(&dialog, ctx, "logon_sqlite_connected");

    pages->setCurrentIndex(1);
    SaveScreen(&dialog, ctx, "logon_postgres_not_connected");
    // Server, port, user, password and database come from the test configuration.
    const test::PgTestConfig& c = test::PgConfig();
    pg->findChild<QLineEdit*>("edServer")->setText(QString::fromStdString(c.host));
    pg->findChild<QLineEdit*>("edtPort")->setText(QString::fromStdString(c.port));
    pg->findChild<QLineEdit*>("edUsername")->setText(QString::fromStdString(c.user));
    pg->findChild<QLineEdit*>("edPassword")->setText(QString::fromStdString(c.password));
    pg->findChild<QComboBox*>("cbbDatabase")->setEditText(QString::fromStdString(c.database));
    // Fills the database list the way opening the drop-down does, before connecting.
    static_cast<TPostgresLogonForm*>(dialog.TargetForm())->cbbDatabaseDropDown();
    Click(pg, "btnConnect");
    SaveScreen(&dialog, ctx, "logon_postgres_connected");
  }
  // After the dialog is destroyed, the logon forms are freed and the global pointers cleared,
  // because the factories are locals of this function.
  source.GetLogon()->FreeLogonForm();
  target.GetLogon()->FreeLogonForm();
  GlobalStore().SourceObjectFactory = GlobalStore().TargetObjectFactory = nullptr;
}
PELMORA_SCENE("20_logon", LogonScene);

}  // namespace
}  // namespace pelmora::screens
