/*
 * Tests the main window over a SQLite source file and a PostgreSQL target schema. The fixture
 * publishes both factories in GlobalStore before building TMainForm, and TearDown undoes these
 * steps in reverse. The tests cover logon and logoff state, the object trees and drop-table
 * confirmation, the tab pager, the File menu and remembered window size, SQL windows, the database
 * information box, the help topics, and the create-table dialog. Modal windows are answered
 * through TWhenShown and TMessageBoxAnswerer, which are armed before the call that opens the
 * window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/app_settings.h"
#include "db/object_factory.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "support/connected_sides.h"
#include "support/qt_ui.h"
#include "support/test_support.h"
#include "ui/common/help_window.h"
#include "ui/logon/db_logon_form.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/create_table_dlg.h"
#include "ui/main/db_info_dlg.h"
#include "ui/main/db_object_view.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_form.h"
#include "ui/main/mdi_pager.h"
#include "ui/main/query_table_model.h"
#include "ui/main/sql_form.h"

namespace pelmora {
namespace {

using test::TMessageBoxAnswerer;
using test::TWhenShown;

// The main window over both kind factories, published as the application does; a SQLite file
// with two tables and a view, and a schema of the test's own on the test server.
class MainForm : public ::testing::Test {
protected:
  // Classes are registered and both factories published before the form is made last, so they are
  // all in place when it is constructed.
  void SetUp() override {
    test::RegisterCoreClasses();
    RegisterLogonFormClasses();
    TAppSettings::ShowStartTaskDialog = false;  // no start-a-task dialog over these tests
    sqliteFile = dir.File("shop.db");
    test::SqliteExec(sqliteFile,
                     "create table customers(id integer primary key, name text);"
                     "create table orders(id integer primary key, customer int);"
                     "create view big_orders as select * from orders;");
    schema = test::TestSchemaName("mainwin");
    // The target schema holds exactly the tables items and stock, which the tree and count checks
    // below expect.
    test::PgExec("drop schema if exists " + schema + " cascade; create schema " + schema + ";" +
                 "create table " + schema + ".items(id int); create table " + schema + ".stock(id int);");
    source = std::make_unique<TDBObjectFactory>("Sqlite");
    target = std::make_unique<TDBObjectFactory>("Postgres");
    GlobalStore().SourceObjectFactory = source.get();
    GlobalStore().TargetObjectFactory = target.get();
    form = std::make_unique<TMainForm>();
  }
  // The form goes first, then each factory's logon form, then the global pointers, so nothing is
  // left pointing at freed factories.
  void TearDown() override {
    form.reset();
    source->GetLogon()->FreeLogonForm();
    target->GetLogon()->FreeLogonForm();
    GlobalStore().SourceObjectFactory = GlobalStore().TargetObjectFactory = nullptr;
    test::PgExec("drop schema if exists " + schema + " cascade");
  }
  // Connects both sides as the logon dialog would, shows the window and logs on ("Ok").
  void LogOn() {
    // Both sides are connected directly, so the logon dialog only has to confirm with Connect.
    // ok.count shows it was shown exactly once.
    source->GetConnection()->SetDatabase(sqliteFile);
    source->GetConnection()->Connect();
    test::SetPgLogon(*target->GetConnection());
    target->GetConnection()->Connect();
    form->show();
    TWhenShown<TDBToDBLogonForm> ok([](TDBToDBLogonForm* d) {
      QTest::mouseClick(d->findChild<QPushButton*>("btConnect"), Qt::LeftButton);
    });
    ASSERT_TRUE(form->Logon());
    ASSERT_EQ(ok.count, 1);
  }
  QTreeWidget* Tree(const char* name) { return form->findChild<QTreeWidget*>(name); }
  // Folder 0 lists tables and folder 1 views, as the expectations below use them. With no root,
  // for example after logoff, the result is empty.
  static std::vector<std::string> Children(QTreeWidget* tree, int folder) {
    std::vector<std::string> names;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root) return names;
    for (int i = 0; i < root->child(folder)->childCount(); ++i)
      names.push_back(root->child(folder)->child(i)->text(0).toStdString());
    return names;
  }
  // Does nothing if no child has that name. setCurrentItem fires the tree's selection handling as
  // a click would.
  void Select(QTreeWidget* tree, int folder, const std::string& name) {
    QTreeWidgetItem* f = tree->topLevelItem(0)->child(folder);
    for (int i = 0; i < f->childCount(); ++i)
      if (f->child(i)->text(0).toStdString() == name) tree->setCurrentItem(f->child(i));
  }
  // A missing button fails the test, so a renamed button is not mistaken for a disabled one.
  bool Enabled(const char* name) {
    if (auto* button = form->findChild<QToolButton*>(name)) return button->isEnabled();
    ADD_FAILURE() << name;
    return false;
  }
  void SelectSchema() {
    auto* combo = form->findChild<QComboBox*>("cbbTargetSchema");
    // findText gives -1 for an unknown schema, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findText(QString::fromStdString(schema)));
  }

  // Members are destroyed in reverse order, so form goes first and the folders and temporary
  // directory last.
  test::TFreshUserFolders folders;
  test::TempDir dir;
  std::string sqliteFile, schema;
  std::unique_ptr<TDBObjectFactory> source, target;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MainForm, LogonFillsAndLogoffEmpties) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Pelmora");
  EXPECT_TRUE(form->Actions()->actLogon->isEnabled());
  EXPECT_FALSE(form->Actions()->actLogoff->isEnabled());
  EXPECT_FALSE(Enabled("btnLogoff"));
  EXPECT_FALSE(form->findChild<QComboBox*>("cbbSourceSchema")->isEnabled());

  LogOn();
  const test::PgTestConfig& c = test::PgConfig();
  // Once logged on, the title names the SQLite file and the server as user@host:port:database.
  EXPECT_EQ(form->windowTitle().toStdString(), "Pelmora -- Source SQLite: " + sqliteFile +
                                                   "  Target PostgreSQL: " + c.user + "@" + c.host + ":" + c.port +
                                                   ":" + c.database);
  auto* tabs = form->findChild<QTabWidget*>("pgDBs");
  EXPECT_EQ(tabs->tabText(0).toStdString(), "SQLite (Source)");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "PostgreSQL (Target)");
  EXPECT_FALSE(Enabled("btnLogon"));
  EXPECT_TRUE(Enabled("btnLogoff"));
  EXPECT_FALSE(form->Actions()->actLogon->isEnabled());

  EXPECT_EQ(Children(Tree("tvSourceDB"), 0), (std::vector<std::string>{"customers", "orders"}));
  EXPECT_EQ(Children(Tree("tvSourceDB"), 1), std::vector<std::string>{"big_orders"});
  // isVisibleTo checks visibility relative to the form, not whether the form itself is on screen.
  EXPECT_FALSE(form->findChild<QComboBox*>("cbbSourceSchema")->isVisibleTo(form.get())) << "SQLite has no schemas";
  auto* targetSchema = form->findChild<QComboBox*>("cbbTargetSchema");
  EXPECT_TRUE(targetSchema->isEnabled());
  // The combo starts on the dictionary's current schema. Choosing another schema moves the
  // dictionary to it and re-roots the target tree there.
  EXPECT_EQ(targetSchema->currentText().toStdString(), target->GetDictionary()->GetCurrentSchema());
  SelectSchema();
  EXPECT_EQ(target->GetDictionary()->GetCurrentSchema(), schema);
  EXPECT_EQ(Tree("tvTargetDB")->topLevelItem(0)->text(0).toStdString(), schema);
  EXPECT_EQ(Children(Tree("tvTargetDB"), 0), (std::vector<std::string>{"items", "stock"}));

  // selecting a table makes it the side's current table and enables Drop Table
  EXPECT_FALSE(form->TargetView()->DropTableAction()->isEnabled());
  Select(Tree("tvTargetDB"), 0, "stock");
  EXPECT_EQ(target->GetDictionary()->GetCurrentTable(), "stock");
  EXPECT_TRUE(form->TargetView()->DropTableAction()->isEnabled());
  Select(Tree("tvSourceDB"), 1, "big_orders");
  EXPECT_EQ(form->SourceView()->GetSelectedObject(), "big_orders");
  // A view is selectable as an object but is not a table, so Drop Table stays disabled for it.
  EXPECT_EQ(form->SourceView()->GetSelectedTable(), "") << "a view is no table";
  EXPECT_FALSE(form->SourceView()->DropTableAction()->isEnabled());

  // An open child page must be closed by logoff too.
  form->Pager()->OpenChild([] { return new QWidget; }, "child");
  form->Logoff();
  EXPECT_FALSE(source->GetConnection()->Connected());
  EXPECT_FALSE(target->GetConnection()->Connected());
  EXPECT_EQ(form->windowTitle().toStdString(), "Pelmora -- Not Logged On");
  EXPECT_EQ(Tree("tvSourceDB")->topLevelItemCount(), 0);
  EXPECT_EQ(Tree("tvTargetDB")->topLevelItemCount(), 0);
  EXPECT_TRUE(form->Actions()->actLogon->isEnabled());
  EXPECT_FALSE(Enabled("btnLogoff"));
  QTRY_COMPARE_WITH_TIMEOUT(form->Pager()->PageCount(), 0, 3000);  // children close through deferred deletion
}

TEST_F(MainForm, LogonCancelledLeavesTheWindowLoggedOff) {
  source->GetConnection()->SetDatabase(sqliteFile);
  source->GetConnection()->Connect();  // only the source
  form->show();
  TWhenShown<TDBToDBLogonForm> cancel([](TDBToDBLogonForm* d) {
    QTest::mouseClick(d->findChild<QPushButton*>("btCancel"), Qt::LeftButton);
  });
  QTRY_COMPARE_WITH_TIMEOUT(cancel.count, 1, 5000);  // the first show runs the logon
  // A short wait lets work queued after the cancel run before the checks.
  QTest::qWait(20);
  // Unlike after logoff, the title has no "Not Logged On" part here.
  EXPECT_EQ(form->windowTitle().toStdString(), "Pelmora");
  EXPECT_TRUE(form->Actions()->actLogon->isEnabled());
  EXPECT_FALSE(form->Actions()->actLogoff->isEnabled());
  EXPECT_EQ(Tree("tvSourceDB")->topLevelItemCount(), 0);
}

TEST_F(MainForm, DropTableAsksFirst) {
  LogOn();
  SelectSchema();
  // Answers every message box with Cancel until changed and records the last text shown.
  TMessageBoxAnswerer answer(QMessageBox::Cancel);
  TDBObjectView* view = form->TargetView();
  const std::string count = "select count(*) from information_schema.tables where table_schema = '" + schema + "'";

  Tree("tvTargetDB")->setCurrentItem(Tree("tvTargetDB")->topLevelItem(0));  // the root is no table
  view->DropTable();
  EXPECT_EQ(answer.Last(), "Please select a table.");
  EXPECT_EQ(test::PgScalar(count), "2");

  Select(Tree("tvTargetDB"), 0, "stock");
  view->DropTableAction()->trigger();
  EXPECT_EQ(answer.Last(), "Drop table stock?");
  EXPECT_EQ(test::PgScalar(count), "2") << "Cancel drops nothing";

  // With Ok, stock is dropped and the tree refreshed. Drop Table then turns disabled since the
  // selected table is gone.
  answer.SetButton(QMessageBox::Ok);
  view->DropTableAction()->trigger();
  EXPECT_EQ(answer.Last(), "Drop table stock?");
  EXPECT_EQ(test::PgScalar(count), "1");
  EXPECT_EQ(Children(Tree("tvTargetDB"), 0), std::vector<std::string>{"items"});
  EXPECT_FALSE(view->DropTableAction()->isEnabled());

  // SQLite side: the same, in the file
  Select(Tree("tvSourceDB"), 0, "orders");
  form->SourceView()->DropTableAction()->trigger();
  // On the source side no schema applies; the table is dropped from the SQLite file.
  EXPECT_EQ(Children(Tree("tvSourceDB"), 0), std::vector<std::string>{"customers"});
}

TEST_F(MainForm, TabPagerClosesToTheTabBeforeAndRenames) {
  TMDIPager* pager = form->Pager();
  auto* bar = form->findChild<QTabBar*>("pgcChild");
  // The logon dialog is rejected so the pager can be tested logged off.
  TWhenShown<TDBToDBLogonForm> cancel([](TDBToDBLogonForm* d) { d->reject(); });
  form->show();
  QTRY_COMPARE_WITH_TIMEOUT(cancel.count, 1, 5000);
  // The tab bar stays hidden while no page is open.
  EXPECT_FALSE(bar->isVisible());
  QWidget* first = pager->OpenChild([] { return new QWidget; }, "Source SQLite: Query");
  pager->OpenChild([] { return new QWidget; }, "two");
  QWidget* third = pager->OpenChild([] { return new QWidget; }, "three");
  EXPECT_TRUE(bar->isVisible());
  ASSERT_EQ(pager->PageCount(), 3);
  EXPECT_EQ(pager->ActivePage(), 2);

  pager->ActivatePage(0);
  // Closing the widget itself removes its page once deletion is processed.
  first->close();
  QTRY_COMPARE_WITH_TIMEOUT(pager->PageCount(), 2, 3000);
  EXPECT_EQ(pager->ActivePage(), 1) << "closing the first tab activates the last";
  EXPECT_EQ(pager->Child(1), third);

  pager->ActivatePage(1);
  pager->ClosePage(1);
  QTRY_COMPARE_WITH_TIMEOUT(pager->PageCount(), 1, 3000);
  EXPECT_EQ(pager->ActivePage(), 0) << "otherwise the tab before it";

  // rename: blanks change nothing; a name is taken as entered
  TWhenShown<TTabRenameDlg> rename([&](TTabRenameDlg* d) {
    auto* edit = d->findChild<QLineEdit*>("edtNewName");
    // rename.count is 1 on the first call, which types only blanks; the second call types a name
    // with spaces around it.
    edit->setText(rename.count == 1 ? "   " : " My query ");
    d->accept();
  });
  pager->RenamePage(0);
  EXPECT_EQ(bar->tabText(0).toStdString(), "two");
  pager->RenamePage(0);
  // The surrounding spaces are kept in both the tab text and the child's title.
  EXPECT_EQ(bar->tabText(0).toStdString(), " My query ");
  EXPECT_EQ(pager->Child(0)->windowTitle().toStdString(), " My query ");

  // a child that cannot be made: "System Error", no tab
  TMessageBoxAnswerer answer;
  // OpenChild catches the exception from the maker, reports it in a message box and returns
  // nullptr without adding a page.
  EXPECT_EQ(pager->OpenChild([]() -> QWidget* { throw std::runtime_error("no"); }, "bad"), nullptr);
  EXPECT_NE(answer.Last().find("Form create error"), std::string::npos);
  EXPECT_EQ(pager->PageCount(), 1);

  form->Actions()->actCloseTab->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(pager->PageCount(), 0, 3000);
  EXPECT_FALSE(bar->isVisible()) << "no tab left: the bar hides";
}

TEST_F(MainForm, FileMenuOnlyShowsItsItemsAndWindowPlaceIsRemembered) {
  form->show();
  TWhenShown<TDBToDBLogonForm> cancel([](TDBToDBLogonForm* d) { d->reject(); });
  QTRY_COMPARE_WITH_TIMEOUT(cancel.count, 1, 5000);
  auto* file = form->findChild<QMenu*>("mnuFile");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> captions;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) captions.push_back(a->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Table To Table", "Query To Table", "Similar Tables To 1 Table",
                                                "Tables To Tables", "Source DB Sql Query", "Target DB Sql Query",
                                                "Open Source Sql File", "Open Target Sql File", "Open Session",
                                                "Exit"}));
  // Opening and hiding the menu must not close or hide the window.
  file->popup(form->mapToGlobal(QPoint(10, 10)));
  QTest::qWait(20);
  file->hide();
  EXPECT_TRUE(form->isVisible());

  form->setGeometry(40, 50, 900, 640);
  QTest::qWait(20);
  const QSize size = form->size();
  form->close();
  form.reset();
  // Freed before the second form is made, as TearDown does.
  source->GetLogon()->FreeLogonForm();
  target->GetLogon()->FreeLogonForm();
  form = std::make_unique<TMainForm>();
  // Only the size is compared; the position set above is not checked.
  EXPECT_EQ(form->size(), size);
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

TEST_F(MainForm, SqlWindowsOpenAsTabsAndClosingTheFirstActivatesTheLast) {
  LogOn();
  TMainActions* a = form->Actions();
  for (QAction* action : {a->actQuerySource, a->actQueryTarget, a->actOpenSourceSql, a->actTableToTable,
                          a->actTablesToTablesSession, a->actShowLog})
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_TRUE(Enabled("btnQuery"));
  EXPECT_TRUE(Enabled("btnExport"));
  EXPECT_TRUE(Enabled("btnTaskList"));

  // Each trigger opens a new tab even for the same side, so the third is a second source window.
  a->actQuerySource->trigger();
  a->actQueryTarget->trigger();
  a->actQuerySource->trigger();
  TMDIPager* pager = form->Pager();
  ASSERT_EQ(pager->PageCount(), 3);
  auto* bar = form->findChild<QTabBar*>("pgcChild");
  EXPECT_EQ(bar->tabText(0).toStdString(), "Source SQLite: Query");
  EXPECT_EQ(bar->tabText(1).toStdString(), "Target PostgreSQL: Query");
  auto* third = qobject_cast<TSqlForm*>(pager->Child(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Factory(), source.get());

  pager->ActivatePage(0);
  // Closing the active first tab activates the last one, and that window stays visible.
  pager->ClosePage(0);
  QTRY_COMPARE_WITH_TIMEOUT(pager->PageCount(), 2, 3000);
  EXPECT_EQ(pager->ActivePage(), 1);
  EXPECT_EQ(pager->Child(1), third);
  EXPECT_TRUE(third->isVisible());

  // View Table Data: the selected table's rows in a new window; nothing selected says what to select
  TMessageBoxAnswerer answer;
  // With nothing selected, ViewData shows a message and opens no window.
  EXPECT_EQ(form->ViewData(true), nullptr);
  EXPECT_EQ(answer.Last(), "Please select a SQLite table or view.");
  test::SqliteExec(sqliteFile, "insert into customers values (1, 'Ann'), (2, 'Bob');");
  Select(Tree("tvSourceDB"), 0, "customers");
  QTreeWidgetItem* item = Tree("tvSourceDB")->currentItem();
  ASSERT_NE(item, nullptr);
  const QPoint at = Tree("tvSourceDB")->visualItemRect(item).center();
  // A click selects the item and a double click opens its data in a new tab titled with the select
  // statement.
  QTest::mouseClick(Tree("tvSourceDB")->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Tree("tvSourceDB")->viewport(), Qt::LeftButton, {},
                     Tree("tvSourceDB")->visualItemRect(item).center());
  ASSERT_EQ(pager->PageCount(), 3);
  auto* data = qobject_cast<TSqlForm*>(pager->Child(2));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(bar->tabText(2).toStdString().rfind("Source SQLite: select * from ", 0), 0u) << bar->tabText(2).toStdString();
  // The query runs in the background, so the checks wait until it finishes.
  QTRY_VERIFY_WITH_TIMEOUT(!data->IsRunning(), 5000);
  EXPECT_TRUE(data->ShowsGrid());
  EXPECT_EQ(data->Model().rowCount(), 2);
  EXPECT_EQ(pager->ActivePage(), 2);

  // the SQL file action: the picked file in a new window named after it
  const std::string file = dir.File("report.sql");
  test::WriteFileText(file, "select count(*) from orders");
  TWhenShown<QFileDialog> pick([&](QFileDialog* d) {
    // Typed into the name box as a user does: selectFile leaves a focused name box alone and only
    // selects in the list once the folder has been read in the background, which races the accept.
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file));
    // accept is invoked as a slot, as the button would do.
    QMetaObject::invokeMethod(d, "accept");
  });
  a->actOpenTargetSql->trigger();
  ASSERT_EQ(pager->PageCount(), 4);
  EXPECT_EQ(bar->tabText(3).toStdString(), "Target PostgreSQL: report.sql");
  // The file action for the target opens a window bound to the target factory and named after the
  // file.
  EXPECT_EQ(qobject_cast<TSqlForm*>(pager->Child(3))->Factory(), target.get());
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

TEST_F(MainForm, DatabaseInformationShowsBothServersAndCopiesTheText) {
  LogOn();
  std::string shown;
  TWhenShown<TDBInfoDlg> info([&](TDBInfoDlg* d) {
    shown = d->findChild<QPlainTextEdit*>("memInfo")->toPlainText().toStdString();
    QTest::mouseClick(d->findChild<QPushButton*>("btnCopy"), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  form->Actions()->actDatabaseInformation->trigger();
  ASSERT_EQ(info.count, 1);
  // One block per connected side, each ended by a blank line.
  const std::string expected = "[Source DB]\nDB Type: Sqlite\nVersion: " + source->GetConnection()->ServerVersion() +
                               "\n\n[Target DB]\nDB Type: Postgres\nVersion: " +
                               target->GetConnection()->ServerVersion() + "\n\n";
  EXPECT_EQ(shown, expected);
  // Copy puts the same text on the clipboard with CRLF line ends.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            QString::fromStdString(expected).replace("\n", "\r\n").toStdString());

  // logged off: only what is still open is listed
  target->GetLogon()->Logoff();
  form->Actions()->actDatabaseInformation->trigger();
  EXPECT_EQ(shown, "[Source DB]\nDB Type: Sqlite\nVersion: " + source->GetConnection()->ServerVersion() + "\n\n");
}

TEST(Help, EveryShippedTopicLinksOnlyToShippedTopics) {
  std::vector<std::string> topics;
  for (const QString& name : QDir(":/help").entryList({"*.html"})) topics.push_back(name.toStdString());
  // On first use the topic list can be empty, so one help window is opened and closed before
  // listing again.
  if (topics.empty()) ShowHelp(nullptr)->close();  // the resources register on first use
  topics.clear();
  for (const QString& name : QDir(":/help").entryList({"*.html"})) topics.push_back(name.toStdString());
  for (const char* needed : {"index.html", "sqlite_logon.html", "postgresql_logon.html", "main_window.html",
                             "table_to_table.html", "sessions.html", "command_line.html", "scheduled_tasks.html"})
    EXPECT_NE(std::find(topics.begin(), topics.end(), needed), topics.end()) << needed;
  // Captures link targets without '#', ':' or quote, so links with a scheme or an anchor are
  // skipped. Every other link must name a known topic.
  const QRegularExpression link("href=\"([^\"#:]+)\"");
  for (const std::string& topic : topics) {
    QFile file(QString::fromStdString(":/help/" + topic));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic;
    const QString html = QString::fromUtf8(file.readAll());
    for (auto it = link.globalMatch(html); it.hasNext();) {
      const std::string target = it.next().captured(1).toStdString();
      EXPECT_TRUE(HasHelpTopic(target)) << topic << " links to " << target;
    }
  }
}

TEST_F(MainForm, HelpContentAndTheLogonHelpButtonOpenTheirTopics) {
  TWhenShown<TDBToDBLogonForm> help([](TDBToDBLogonForm* d) {
    // The Help button on the source side's logon form opens its topic before the dialog is
    // rejected.
    QTest::mouseClick(d->SourceForm()->findChild<QPushButton*>("btnHelp"), Qt::LeftButton);
    d->reject();
  });
  form->show();
  QTRY_COMPARE_WITH_TIMEOUT(help.count, 1, 5000);
  // ShowHelp with a topic returns the window already open, moved to that topic.
  THelpForm* window = ShowHelp(nullptr, "sqlite_logon.html");  // the one window the button opened
  EXPECT_EQ(window->Browser()->source().fileName().toStdString(), "sqlite_logon.html");
  EXPECT_NE(window->Browser()->toPlainText().toStdString().find("Sqlite File"), std::string::npos);
  // Help Content loads the index in the same window.
  form->Actions()->actHelpContent->trigger();
  EXPECT_EQ(window->Browser()->source().fileName().toStdString(), "index.html");
  EXPECT_TRUE(window->isVisible());
  // Closes the help window so it does not carry into later tests.
  CloseHelp();
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

TEST_F(MainForm, TableStructAndCreateTableOpenTheCreateTableDialog) {
  LogOn();
  TDBObjectView* view = form->SourceView();
  EXPECT_TRUE(view->CreateTableAction()->isEnabled());
  // Table structure needs a selected table, while Create Table does not.
  EXPECT_FALSE(view->ViewTableStructAction()->isEnabled());
  EXPECT_TRUE(Enabled("btnTaskList"));
  EXPECT_TRUE(form->Actions()->actCreateBatchFile->isEnabled());

  Select(Tree("tvSourceDB"), 0, "orders");
  ASSERT_TRUE(view->ViewTableStructAction()->isEnabled());
  std::vector<std::string> tableNames;
  TWhenShown<TCreateTableDlg> dialog([&](TCreateTableDlg* d) {
    tableNames.push_back(d->findChild<QLineEdit*>("edtTableName")->text().toStdString());
    // Rejecting closes the dialog without changes in both uses.
    d->reject();
  });
  view->ViewTableStructAction()->trigger();
  ASSERT_EQ(dialog.count, 1);
  EXPECT_EQ(tableNames[0], "orders");

  // The create dialog is cancelled, so the source tree still lists only the two tables.
  view->CreateTableAction()->trigger();  // cancelled: nothing new in the tree
  ASSERT_EQ(dialog.count, 2);
  EXPECT_EQ(Children(Tree("tvSourceDB"), 0), (std::vector<std::string>{"customers", "orders"}));
}

}  // namespace
}  // namespace pelmora
