// Scenes of the main window: logged on with both browsers filled and SQL windows open, the
// database information dialog, the help window and the about box.
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>

#include "app/app_settings.h"
#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "screens.h"
#include "support/connected_sides.h"
#include "support/qt_ui.h"
#include "support/test_support.h"
#include "ui/common/help_window.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/db_info_dlg.h"
#include "ui/main/db_object_view.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_form.h"
#include "ui/main/mdi_pager.h"
#include "ui/main/sql_form.h"

namespace pelmora::screens {
namespace {

// Schema that this scene creates and drops on the PostgreSQL server.
const char* const kSchema = "screens_mainwin";

// Fills a SQLite file and a PostgreSQL schema and connects both sides before building the main
// window, so the window opens logged on. It then saves the main window, the database information
// dialog, the about box and the help window.
void MainWindowScene(TSceneContext& ctx) {
  test::RegisterCoreClasses();
  RegisterLogonFormClasses();
  const std::string file = ctx.workDir + "/shop.db";
  // Removed first, so the create statements do not fail on a file left by an earlier run.
  std::filesystem::remove(file);
  test::SqliteExec(file,
                   "create table customers(id integer primary key, name text, city text);"
                   "create table orders(id integer primary key, customer int, placed text, amount real);"
                   "create table products(id integer primary key, title text, price real);"
                   "create view big_orders as select * from orders where amount > 100;"
                   "insert into customers values (1,'Ada Lindqvist','Uppsala'),(2,'Bruno Carvalho','Porto'),"
                   "(3,'Chen Wei','Suzhou'),(4,'Dana Okafor','Lagos');");
  // Dropping with cascade before creating makes the scene repeatable on the same server.
  test::PgExec(std::string("drop schema if exists ") + kSchema + " cascade; create schema " + kSchema + ";" +
               "create table " + kSchema + ".customers(id int primary key, name varchar(40), city varchar(30));" +
               "create table " + kSchema + ".orders(id int primary key, customer int, placed date, amount numeric);" +
               "create view " + kSchema + ".customer_cities as select distinct city from " + kSchema + ".customers;");
  TDBObjectFactory source("Sqlite"), target("Postgres");
  GlobalStore().SourceObjectFactory = &source;
  GlobalStore().TargetObjectFactory = &target;
  source.GetConnection()->SetDatabase(file);
  source.GetConnection()->Connect();
  test::SetPgLogon(*target.GetConnection());
  target.GetConnection()->Connect();
  {
    TMainForm form;
    form.resize(1100, 720);
    // Off, so no start-task dialog covers the window.
    TAppSettings::ShowStartTaskDialog = false;
    form.show();
    Settle(100);  // both databases are open: the first show takes them as logged on
    auto* schema = form.findChild<QComboBox*>("cbbTargetSchema");
    // Selects the scene's schema, so the target side lists its tables.
    schema->setCurrentIndex(schema->findText(kSchema));
    form.Actions()->actQueryTarget->trigger();
    // the source table's rows, as a double-click on it opens them
    QTreeWidget* tree = form.findChild<QTreeWidget*>("tvSourceDB");
    // Takes the first child of the first child of the first top-level item, then opens its data
    // with ViewData(true).
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
    form.ViewData(true);
    // A longer settle, so the data window is filled before the picture.
    Settle(300);
    SaveScreen(&form, ctx, "main_window");

    TDBInfoDlg info(&source, &target, &form);
    SaveScreen(&info, ctx, "database_information");
    info.close();

    // The about box is modal, so its picture is taken from the shown callback and the box is
    // accepted to let ShowAbout return.
    test::TWhenShown<QMessageBox> about([&](QMessageBox* box) {
      SaveScreen(box, ctx, "about");
      box->accept();
    });
    form.ShowAbout();

    // The help window is closed through CloseHelp, not by deleting the returned pointer.
    THelpForm* help = ShowHelp(&form, "main_window.html");
    SaveScreen(help, ctx, "help_window");
    CloseHelp();
    form.close();
  }
  // Runs after the form is destroyed. If the scene throws earlier, the schema stays behind until
  // the next run's drop.
  source.GetLogon()->FreeLogonForm();
  target.GetLogon()->FreeLogonForm();
  GlobalStore().SourceObjectFactory = GlobalStore().TargetObjectFactory = nullptr;
  test::PgExec(std::string("drop schema ") + kSchema + " cascade");
}
PELMORA_SCENE("21_main_window", MainWindowScene);

}  // namespace
}  // namespace pelmora::screens
