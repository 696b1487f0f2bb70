/*
 * Drives the two-page logon dialog, with a SQLite source page and a PostgreSQL target page,
 * through its widgets as a user would. It runs against real SQLite files in a per-test folder and
 * the private PostgreSQL and SSH test servers. The LogonForms fixture builds both object
 * factories, publishes them in the global store and opens a dialog over them; MakeDialog rebuilds
 * the dialog to stand for the next start, which reads what earlier logons remembered in the
 * per-test user folders. Message boxes and error reports are caught by TMessageBoxAnswerer and
 * TErrorReports, whose recorded texts the tests check, and zero-delay timers press buttons inside
 * modal calls.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "db/logon_option.h"
#include "db/object_factory.h"
#include "db/ssh_connection.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/connected_sides.h"
#include "support/qt_ui.h"
#include "support/test_support.h"
#include "ui/common/file_name_edit.h"
#include "ui/logon/db_to_db_logon_form.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/logon/postgres_logon_form.h"
#include "ui/logon/sqlite_logon_form.h"

namespace pelmora {
namespace {

using test::TErrorReports;
using test::TMessageBoxAnswerer;

// Both kind factories, not connected, published as the application does, and the logon dialog
// over them. Every test starts with empty user folders (no remembered servers).
class LogonForms : public ::testing::Test {
protected:
  void SetUp() override {
    // Classes are registered before the factories and forms that use them are built.
    test::RegisterCoreClasses();
    RegisterLogonFormClasses();
    source = std::make_unique<TDBObjectFactory>("Sqlite");
    target = std::make_unique<TDBObjectFactory>("Postgres");
    // Published before the dialog is made, and cleared in TearDown before the fixture frees the
    // factories these pointers name.
    GlobalStore().SourceObjectFactory = source.get();
    GlobalStore().TargetObjectFactory = target.get();
    MakeDialog();
  }
  void TearDown() override {
    // The dialog goes before the logon forms each logon keeps are freed.
    dialog.reset();
    source->GetLogon()->FreeLogonForm();
    target->GetLogon()->FreeLogonForm();
    GlobalStore().SourceObjectFactory = GlobalStore().TargetObjectFactory = nullptr;
  }
  void MakeDialog() {
    // The old dialog is destroyed before the new one is built, so two dialogs never work on the
    // same factories at once.
    dialog.reset();
    dialog = std::make_unique<TDBToDBLogonForm>(source.get(), target.get());
    // Shown so visibility checks hold and the status the pages set on showing is present.
    dialog->show();
  }
  template <class T>
  T* Find(const char* name) {
    T* found = dialog->findChild<T*>(name);
    // EXPECT rather than ASSERT: a missing child fails the test with its name, and the null
    // pointer is returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QWidget* SqlitePage() { return dialog->SourceForm(); }
  QWidget* PgPage() { return dialog->TargetForm(); }
  template <class T>
  T* InSqlite(const char* name) { return SqlitePage()->findChild<T*>(name); }
  template <class T>
  T* InPg(const char* name) { return PgPage()->findChild<T*>(name); }
  std::string Status(QWidget* form) { return form->findChild<QLabel*>("lblConnect")->text().toStdString(); }
  QColor StatusColor(QWidget* form) {
    // The tests expect red (255,0,0) after a failed connect and green (0,128,0) after a good one.
    return form->findChild<QLabel*>("lblConnect")->palette().color(QPalette::WindowText);
  }
  void ClickConnect(QWidget* form) { QTest::mouseClick(form->findChild<QPushButton*>("btnConnect"), Qt::LeftButton); }
  // The password is a parameter so a test can give a wrong one; the other fields take the test
  // server's values.
  void FillPg(const std::string& password) {
    const test::PgTestConfig& c = test::PgConfig();
    InPg<QLineEdit>("edServer")->setText(QString::fromStdString(c.host));
    InPg<QLineEdit>("edtPort")->setText(QString::fromStdString(c.port));
    InPg<QLineEdit>("edUsername")->setText(QString::fromStdString(c.user));
    InPg<QLineEdit>("edPassword")->setText(QString::fromStdString(password));
    InPg<QComboBox>("cbbDatabase")->setEditText(QString::fromStdString(c.database));
  }

  // Empty user folders for each test, so nothing one test remembers reaches another.
  test::TFreshUserFolders folders;
  // Each test's SQLite files live here and are removed with the fixture.
  test::TempDir dir;
  std::unique_ptr<TDBObjectFactory> source, target;
  std::unique_ptr<TDBToDBLogonForm> dialog;
};

TEST_F(LogonForms, FirstStartShowsBothPagesEmptyAndOkNamesTheMissingSide) {
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Pelmora Logon");
  auto* pages = Find<QTabWidget>("pgcDB");
  ASSERT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(0).toStdString(), "SQLite (Source)");
  EXPECT_EQ(pages->tabText(1).toStdString(), "PostgreSQL (Target)");
  EXPECT_EQ(InSqlite<QComboBox>("cbbRecentDatabases")->count(), 0);
  EXPECT_EQ(InSqlite<QLineEdit>("edtSqliteFile")->text().toStdString(), "");
  EXPECT_TRUE(InSqlite<QCheckBox>("chkUseUnicode")->isChecked());
  EXPECT_EQ(InPg<QLineEdit>("edServer")->text().toStdString(), "localhost");
  EXPECT_EQ(InPg<QLineEdit>("edtPort")->text().toStdString(), "5432");
  EXPECT_EQ(InPg<QComboBox>("cbbDatabase")->currentText().toStdString(), "postgres");
  EXPECT_TRUE(InPg<QCheckBox>("chkUseUnicode")->isChecked());
  EXPECT_EQ(Status(SqlitePage()), "Not Connected.");
  EXPECT_EQ(Status(PgPage()), "Not Connected.");
  // The help topic is the SQLite page's, since that page is in front at the start.
  EXPECT_EQ(dialog->HelpTopic(), "sqlite_logon.html");

  // Ok connects what is not connected: the empty source page says what it lacks.
  TMessageBoxAnswerer answer;
  pages->setCurrentIndex(1);
  // btConnect is the dialog's Ok button; btnConnect, which ClickConnect uses, is each page's own
  // connect button.
  QTest::mouseClick(Find<QPushButton>("btConnect"), Qt::LeftButton);
  EXPECT_EQ(answer.Last(), "Please input Sqlite file name.");
  // Although the target page was in front, Ok brings the source page forward because that side
  // lacks input.
  EXPECT_EQ(pages->currentIndex(), 0);
  // The dialog stays open while a side is not connected.
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LogonForms, SqliteConnectChecksTheFileAndRefusesPasswords) {
  const std::string file = dir.File("shop.db");
  // A plain, unencrypted SQLite file for the connects below.
  test::SqliteExec(file, "create table t(a int);");
  TMessageBoxAnswerer answer;
  TErrorReports errors;

  // no file name: a message, the focus on the file edit, nothing connected
  dialog->activateWindow();
  ClickConnect(SqlitePage());
  EXPECT_EQ(answer.Last(), "Please input Sqlite file name.");
  EXPECT_EQ(Status(SqlitePage()), "Not Connected.");
  EXPECT_FALSE(source->GetConnection()->Connected());

  // a password: every algorithm attempt fails with this build's message, the file named after it
  InSqlite<QLineEdit>("edtSqliteFile")->setText(QString::fromStdString(file));
  InSqlite<QLineEdit>("edtPassword")->setText("secret");
  ClickConnect(SqlitePage());
  // All the failed attempts together give one error report.
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.messages[0], "Encrypted SQLite files are not supported by this build.  Sqlite file: " + file);
  EXPECT_EQ(Status(SqlitePage()), "Cannot Connect.");
  EXPECT_EQ(StatusColor(SqlitePage()), QColor(255, 0, 0));
  // After the failed attempts the connection's option reads leRC4.
  EXPECT_EQ(source->GetConnection()->SpecificOptions().Values("EncryptionAlgorithm"), "leRC4");
  // Both the page's cursor and the application's override cursor are back to normal after the
  // failure.
  EXPECT_EQ(SqlitePage()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  std::vector<std::string> remembered;
  source->GetLogon()->GetLogonOption()->LoadRecentServers(remembered);
  EXPECT_TRUE(remembered.empty()) << "a failed logon is not remembered";

  // a password of blanks opens the plain file
  InSqlite<QLineEdit>("edtPassword")->setText("   ");
  ClickConnect(SqlitePage());
  // No new report: the count is still the one from the password attempt.
  EXPECT_EQ(errors.messages.size(), 1u);
  EXPECT_TRUE(source->GetConnection()->Connected());
  EXPECT_EQ(source->GetConnection()->SpecificOptions().Values("EncryptionAlgorithm"), "leDefault");
  EXPECT_EQ(Status(SqlitePage()), "Connected.");
  EXPECT_EQ(StatusColor(SqlitePage()), QColor(0, 128, 0));
  source->GetLogon()->GetLogonOption()->LoadRecentServers(remembered);
  // The good logon is now remembered once, and as the last server of the "Source" role.
  EXPECT_EQ(remembered, std::vector<std::string>{file});
  EXPECT_EQ(source->GetLogon()->GetLogonOption()->ReadLastServer("Source"), file);

  // a missing file: the connect error with the file named
  InSqlite<QLineEdit>("edtPassword")->setText("");
  InSqlite<QLineEdit>("edtSqliteFile")->setText(QString::fromStdString(dir.File("missing.db")));
  ClickConnect(SqlitePage());
  // The missing file adds the second report.
  ASSERT_EQ(errors.messages.size(), 2u);
  EXPECT_NE(errors.messages[1].find("  Sqlite file: " + dir.File("missing.db")), std::string::npos);
  EXPECT_FALSE(source->GetConnection()->Connected());
  EXPECT_EQ(Status(SqlitePage()), "Cannot Connect.");
}

TEST_F(LogonForms, RememberedDatabaseOfTheRoleIsSelectedAtTheNextStart) {
  const std::string a = dir.File("a.db"), b = dir.File("b.db");
  test::SqliteExec(a, "create table t(a int);");
  test::SqliteExec(b, "create table t(a int);");
  // b connects after a, so b becomes the last server of the source role.
  for (const std::string& file : {a, b}) {
    InSqlite<QLineEdit>("edtSqliteFile")->setText(QString::fromStdString(file));
    ClickConnect(SqlitePage());
    ASSERT_TRUE(source->GetConnection()->Connected()) << file;
  }
  // Logged off so the next dialog starts from what was remembered, not from a live connection.
  source->GetLogon()->Logoff();

  MakeDialog();
  auto* recent = InSqlite<QComboBox>("cbbRecentDatabases");
  ASSERT_EQ(recent->count(), 2);
  EXPECT_EQ(recent->currentText().toStdString(), b);
  EXPECT_EQ(InSqlite<QLineEdit>("edtSqliteFile")->text().toStdString(), b);
  // Index 0 holds a; choosing it copies its file into the edit.
  recent->setCurrentIndex(0);  // choosing another loads its values
  EXPECT_EQ(InSqlite<QLineEdit>("edtSqliteFile")->text().toStdString(), a);

  // the last title gone from the list: the first item
  source->GetLogon()->GetLogonOption()->WriteLastServer(dir.File("gone.db"), "Source");
  MakeDialog();
  EXPECT_EQ(InSqlite<QComboBox>("cbbRecentDatabases")->currentText().toStdString(), a);
}

TEST_F(LogonForms, PostgresConnectListsDatabasesAndOkClosesWhenBothAreConnected) {
  TMessageBoxAnswerer answer;
  TErrorReports errors;
  const std::string file = dir.File("shop.db");
  test::SqliteExec(file, "create table t(a int);");
  InSqlite<QLineEdit>("edtSqliteFile")->setText(QString::fromStdString(file));
  // The source is connected first, so later Ok presses have only the target left to connect.
  ClickConnect(SqlitePage());

  // a wrong password: the server's message reaches the error report
  FillPg("wrong-password");
  ClickConnect(PgPage());
  ASSERT_EQ(errors.messages.size(), 1u);
  // The server's authentication failure text contains "password".
  EXPECT_NE(errors.messages[0].find("password"), std::string::npos) << errors.messages[0];
  EXPECT_EQ(Status(PgPage()), "Cannot Connect.");
  // Ok tries the target again: its page in front, the server's reason in the message and on it.
  Find<QTabWidget>("pgcDB")->setCurrentIndex(0);
  QTest::mouseClick(Find<QPushButton>("btConnect"), Qt::LeftButton);
  // rfind with position 0 checks that the message starts with the prefix.
  EXPECT_EQ(answer.Last().rfind("Cannot log on to target PostgreSQL: ", 0), 0u) << answer.Last();
  EXPECT_NE(answer.Last().find("password"), std::string::npos) << answer.Last();
  // The failing target's page is brought to the front.
  EXPECT_EQ(Find<QTabWidget>("pgcDB")->currentIndex(), 1);
  EXPECT_EQ(Status(PgPage()), "Cannot Connect.");
  EXPECT_NE(InPg<QLabel>("lblConnectReason")->text().indexOf("password"), -1);
  EXPECT_TRUE(InPg<QLabel>("lblConnectReason")->isVisible());

  // the database list: read from the server once per text
  FillPg(test::PgConfig().password);
  // Cast so the drop-down handler can be called directly, as opening the list would.
  auto* databases = qobject_cast<TPostgresLogonForm*>(dialog->TargetForm());
  auto* combo = InPg<QComboBox>("cbbDatabase");
  databases->cbbDatabaseDropDown();
  EXPECT_GE(combo->findText(QString::fromStdString(test::PgConfig().database)), 0);
  EXPECT_LT(combo->findText("master"), 0);
  EXPECT_EQ(combo->currentText().toStdString(), test::PgConfig().database);
  // The handler lists the databases through a connection it closes again.
  EXPECT_FALSE(target->GetConnection()->Connected()) << "the listing closes its connection";
  // The marker shows whether the next drop-down read the list again, since a fresh list replaces
  // the items.
  combo->addItem("marker");
  databases->cbbDatabaseDropDown();
  // An unchanged text does not query the server again, so the marker stays.
  EXPECT_GE(combo->findText("marker"), 0) << "the same text is not listed again";
  combo->setEditText("postgres");
  databases->cbbDatabaseDropDown();
  EXPECT_LT(combo->findText("marker"), 0) << "a changed text is listed again";
  // Back to the configured database for the connect below.
  combo->setEditText(QString::fromStdString(test::PgConfig().database));

  ClickConnect(PgPage());
  // The good connect adds no report to the one from the wrong password.
  EXPECT_EQ(errors.messages.size(), 1u);
  ASSERT_TRUE(target->GetConnection()->Connected());
  EXPECT_EQ(Status(PgPage()), "Connected.");
  const test::PgTestConfig& c = test::PgConfig();
  const std::string title = c.user + "@" + c.host + ":" + c.port + ":" + c.database;
  EXPECT_EQ(target->GetLogon()->GetLogonOption()->ReadLastServer("Dest"), title);

  bool shown = false;
  // A zero-delay timer fires only in a running event loop, here the one ShowLogon runs, so it sees
  // the dialog up and presses Ok inside it.
  QTimer::singleShot(0, [&] {
    shown = dialog->isVisible();
    QTest::mouseClick(Find<QPushButton>("btConnect"), Qt::LeftButton);
  });
  // True once both sides are connected, after which the dialog is closed.
  EXPECT_TRUE(dialog->ShowLogon());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog->isVisible());

  // the next start: the remembered server, its password not saved
  target->GetLogon()->Logoff();
  MakeDialog();
  EXPECT_EQ(InPg<QComboBox>("cbbRecentDatabases")->currentText().toStdString(), title);
  EXPECT_EQ(InPg<QLineEdit>("edServer")->text().toStdString(), c.host);
  // The password field is empty because chkSavePassword was left unchecked.
  EXPECT_EQ(InPg<QLineEdit>("edPassword")->text().toStdString(), "");
  EXPECT_EQ(Status(PgPage()), "Not Connected.");
}

// Ok connects both sides in one press; at the next start, logons remembered with their
// passwords connect without the dialog, and one whose password was not saved waits for it.
TEST_F(LogonForms, OkConnectsBothSidesAndRememberedLogonsConnectAtTheStart) {
  TMessageBoxAnswerer answer;
  TErrorReports errors;
  const std::string file = dir.File("shop.db");
  test::SqliteExec(file, "create table t(a int);");
  InSqlite<QLineEdit>("edtSqliteFile")->setText(QString::fromStdString(file));
  FillPg(test::PgConfig().password);
  // Checked so the target is remembered with its password and can connect at the next start.
  InPg<QCheckBox>("chkSavePassword")->setChecked(true);
  // False before any logon has been remembered.
  EXPECT_FALSE(dialog->ConnectRemembered()) << "nothing remembered yet";
  // Ok connects both unconnected sides with one press.
  QTimer::singleShot(0, [&] { QTest::mouseClick(Find<QPushButton>("btConnect"), Qt::LeftButton); });
  EXPECT_TRUE(dialog->ShowLogon());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Status(SqlitePage()), "Connected.");
  EXPECT_EQ(Status(PgPage()), "Connected.");
  EXPECT_TRUE(errors.messages.empty());

  // The next start: both remembered in full.
  source->GetLogon()->Logoff();
  target->GetLogon()->Logoff();
  MakeDialog();
  // Both sides reconnect from what was remembered, without the dialog being shown.
  EXPECT_TRUE(dialog->ConnectRemembered());
  EXPECT_TRUE(source->GetConnection()->Connected());
  EXPECT_TRUE(target->GetConnection()->Connected());

  // The source file gone: its page shows why when the dialog comes up; the target connects.
  source->GetLogon()->Logoff();
  target->GetLogon()->Logoff();
  // Moving the file away makes the remembered source logon fail.
  std::filesystem::rename(file, dir.File("moved.db"));
  MakeDialog();
  // False because one side failed, while the target still connects.
  EXPECT_FALSE(dialog->ConnectRemembered());
  EXPECT_TRUE(target->GetConnection()->Connected());
  dialog->hide();
  // Showing again makes the source page show its failure, with the file's name in the reason
  // label.
  dialog->show();
  EXPECT_EQ(Status(SqlitePage()), "Cannot Connect.");
  EXPECT_NE(InSqlite<QLabel>("lblConnectReason")->text().indexOf(QString::fromStdString(file)), -1);
  // No message box is raised for the failure at the start.
  EXPECT_TRUE(answer.Texts().empty()) << "nothing is asked at the start";

  // The password not saved: nothing is connected without asking.
  std::filesystem::rename(dir.File("moved.db"), file);
  target->GetLogon()->Logoff();
  InPg<QCheckBox>("chkSavePassword")->setChecked(false);
  // Reconnects the target with chkSavePassword cleared, so it is remembered without a password.
  ClickConnect(PgPage());
  target->GetLogon()->Logoff();
  MakeDialog();
  // The test expects neither side to connect, the source included, while the target's password is
  // missing.
  EXPECT_FALSE(dialog->ConnectRemembered());
  EXPECT_FALSE(source->GetConnection()->Connected());
  EXPECT_FALSE(target->GetConnection()->Connected());
}

TEST_F(LogonForms, CancelStillReportsBothConnected) {
  const std::string file = dir.File("shop.db");
  test::SqliteExec(file, "create table t(a int);");
  // Both sides are connected directly, not through the dialog.
  source->GetConnection()->SetDatabase(file);
  source->GetConnection()->Connect();
  test::SetPgLogon(*target->GetConnection());
  target->GetConnection()->Connect();
  // Hidden first so that ShowLogon shows it again.
  dialog->hide();
  QTimer::singleShot(0, [&] { QTest::mouseClick(Find<QPushButton>("btCancel"), Qt::LeftButton); });
  // Cancel still returns true because both sides are connected.
  EXPECT_TRUE(dialog->ShowLogon());
  EXPECT_EQ(Status(SqlitePage()), "Connected.") << "the status follows the connection when shown";
}

TEST(LogonDialogs, FailedReconnectIsShownInAMessageBox) {
  // A plain test without the fixture, so it registers the classes itself.
  test::RegisterCoreClasses();
  test::TempDir dir;
  const std::string file = dir.File("gone.db");
  test::SqliteExec(file, "create table t(a int);");
  TDBObjectFactory factory("Sqlite");
  factory.GetConnection()->SetDatabase(file);
  // The file is removed after being set as the database, so the reconnect in CheckConnection
  // fails.
  std::filesystem::remove(file);
  // Routes logon messages to message boxes, where the answerer records them.
  InstallLogonDialogs();
  TMessageBoxAnswerer answer;
  EXPECT_FALSE(factory.GetLogon()->CheckConnection());
  // Removed before the assertions, so a failing ASSERT cannot return with the dialogs still
  // installed.
  RemoveLogonDialogs();
  ASSERT_EQ(answer.Texts().size(), 1u);
  EXPECT_NE(answer.Last().find("does not exist"), std::string::npos) << answer.Last();
}

TEST(LogonDialogs, UnknownSSHServerKeyIsAskedInAMessageBox) {
  // Throws with a hint when a variable is unset or empty, so the test fails instead of connecting
  // with empty values.
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set: eval \"$(bash scripts/sshd_test_server.sh env)\"");
    return std::string(v);
  };
  test::TFreshUserFolders folders;  // a key store that knows no server yet
  TSSHConnection tunnel(env("PELMORA_TEST_SSHHOST"), std::stoi(env("PELMORA_TEST_SSHPORT")),
                        env("PELMORA_TEST_SSHUSER"), env("PELMORA_TEST_SSHPASSWORD"));
  // The tunnel's destination is the PostgreSQL test server's port.
  tunnel.DestPort = std::stoi(test::PgConfig().port);
  InstallLogonDialogs();
  // Every question is answered No, so the unknown key is refused.
  TMessageBoxAnswerer answer(QMessageBox::No);
  EXPECT_THROW(tunnel.Open(), std::exception) << "a refused key opens nothing";
  EXPECT_FALSE(tunnel.IsActive());
  // The refusal came from exactly one question.
  ASSERT_EQ(answer.Texts().size(), 1u);
  // From here on, questions are answered Yes.
  answer.SetButton(QMessageBox::Yes);
  tunnel.Open();
  EXPECT_TRUE(tunnel.IsActive());
  // The second Open asked again, since the refused key was not stored.
  EXPECT_EQ(answer.Texts().size(), 2u);
  EXPECT_EQ(answer.Texts()[0], answer.Texts()[1]) << "the same question both times";
  tunnel.Close();
  tunnel.Open();  // the accepted key is stored: no question now
  // Still two texts: the stored key raised no question.
  EXPECT_EQ(answer.Texts().size(), 2u);
  tunnel.Close();
  RemoveLogonDialogs();
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// The URI field and the "SSL" group: verify-full with the test CA connects to the server by its
// certificate's name, is remembered with the server, and refuses the server named by its address.
TEST_F(LogonForms, PostgresUriAndSslGroup) {
  TMessageBoxAnswerer answer;
  TErrorReports errors;
  const test::PgTestConfig& c = test::PgConfig();
  const char* ca = std::getenv("PELMORA_TEST_PGSSLROOTCERT");
  const char* host = std::getenv("PELMORA_TEST_PGSSLHOST");
  // Both the CA file and the certificate's host name come from the test server's environment.
  ASSERT_TRUE(ca && host) << "eval \"$(bash scripts/pg_test_server.sh env)\"";
  // The URI carries the user, server, port and database but no password; the password field
  // supplies that.
  auto uri = [&](const std::string& server) {
    return QString::fromStdString("postgresql://" + c.user + "@" + server + ":" + c.port + "/" + c.database);
  };
  // Connecting by the address: verify-full checks the certificate against the server name, which
  // does not match here.
  InPg<QLineEdit>("edtConnectionString")->setText(uri(c.host));
  EXPECT_FALSE(InPg<QLineEdit>("edServer")->isEnabled()) << "the URI gives the server";
  InPg<QLineEdit>("edPassword")->setText(QString::fromStdString(c.password));
  InPg<QComboBox>("cbbSSLMode")->setCurrentText("verify-full");
  // The CA file that verify-full checks the server's certificate against.
  InPg<TFileNameEdit>("edtSSLRootCert")->setFileName(ca);
  ClickConnect(PgPage());
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("does not match host name"), std::string::npos) << errors.messages[0];

  // The certificate's host name: the same server, now matching.
  InPg<QLineEdit>("edtConnectionString")->setText(uri(host));
  ClickConnect(PgPage());
  // The good connect adds no report.
  EXPECT_EQ(errors.messages.size(), 1u);
  ASSERT_TRUE(target->GetConnection()->Connected());
  TUniQuery q(target->GetConnection());
  // pg_stat_ssl, read for this session's own backend, tells whether its connection uses SSL.
  q.SetSQL("select ssl::text from pg_stat_ssl where pid = pg_backend_pid()");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "true");
  q.Close();
  // The remembered title takes its server from the URI.
  const std::string title = c.user + "@" + host + ":" + c.port + ":" + c.database;
  EXPECT_EQ(target->GetLogon()->GetLogonOption()->ReadLastServer("Dest"), title);

  // The next start shows the remembered server with its URI and SSL settings.
  target->GetLogon()->Logoff();
  MakeDialog();
  EXPECT_EQ(InPg<QComboBox>("cbbRecentDatabases")->currentText().toStdString(), title);
  // The URI, SSL mode and CA file all come back with the remembered server.
  EXPECT_EQ(InPg<QLineEdit>("edtConnectionString")->text(), uri(host));
  EXPECT_EQ(InPg<QComboBox>("cbbSSLMode")->currentText().toStdString(), "verify-full");
  EXPECT_EQ(InPg<TFileNameEdit>("edtSSLRootCert")->fileName().toStdString(), ca);
  // The restored URI again disables the server field.
  EXPECT_FALSE(InPg<QLineEdit>("edServer")->isEnabled());
}

}  // namespace
}  // namespace pelmora
