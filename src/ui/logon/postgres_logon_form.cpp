/*
 * Builds the PostgreSQL logon page from a grid of connection fields, an SSL group, and the shared
 * recent list and buttons, and copies between them and a TPostgresDBLogonOption. A URI with any
 * text disables server, port and database, and ControlsToOption clears those three so the URI
 * supplies them. Opening the database list connects to the server without a database, reads the
 * database names through a dictionary, disconnects and refills the list. The result is cached
 * until the typed text changes.
 */
#include "ui/logon/postgres_logon_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "db/db_dictionary.h"
#include "db/logon_option.h"
#include "platform/uni_connection.h"
#include "ui/common/file_name_edit.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

void TDropDownComboBox::showPopup() {
  // The signal is emitted before the popup opens, so a handler can refill the items the popup then
  // shows.
  emit dropDown();
  QComboBox::showPopup();
}

TPostgresLogonForm::TPostgresLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  setObjectName("PostgresLogonForm");
  setWindowTitle("PostgreSQL Logon");
  auto* grid = new QGridLayout;
  int row = 0;
  // Puts the label in column 0 and the field in column 1, stretching over column 2 too unless a
  // second widget takes that column.
  auto addRow = [&](const char* label, QWidget* field, QWidget* beside = nullptr) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(field, row, 1, 1, beside ? 1 : 2);
    if (beside) grid->addWidget(beside, row, 2);
    ++row;
  };
  addRow("Recent Databases", MakeRecentDatabases());
  edtConnectionString_ = new QLineEdit(this);
  edtConnectionString_->setObjectName("edtConnectionString");
  edtConnectionString_->setPlaceholderText("postgresql://user@host:5432/database?sslmode=verify-full");
  edtConnectionString_->setToolTip(
      "A libpq connection URI or key=value string. Server, port and database then come from it; a user "
      "name, password or SSL setting given below overrides its part. What neither gives comes from "
      "libpq's environment (PGHOST, PGDATABASE, ~/.pgpass, ...).");
  // Keeps server, port and database enabled only while the URI field holds nothing but spaces.
  QObject::connect(edtConnectionString_, &QLineEdit::textChanged, this, [this] { UpdateUriFields(); });
  addRow("URI", edtConnectionString_);
  edServer_ = new QLineEdit("127.0.0.1", this);
  edServer_->setObjectName("edServer");
  addRow("Server", edServer_);
  edtPort_ = new QLineEdit("5432", this);
  edtPort_->setObjectName("edtPort");
  // Port input is limited to whole numbers from 0 to 65535.
  edtPort_->setValidator(new QIntValidator(0, 65535, edtPort_));
  addRow("Port", edtPort_);
  edUsername_ = new QLineEdit(this);
  edUsername_->setObjectName("edUsername");
  addRow("Username", edUsername_);
  edPassword_ = new QLineEdit(this);
  edPassword_->setObjectName("edPassword");
  edPassword_->setEchoMode(QLineEdit::Password);
  chkSavePassword_ = new QCheckBox("Save Password", this);
  chkSavePassword_->setObjectName("chkSavePassword");
  addRow("Password", edPassword_, chkSavePassword_);
  cbbDatabase_ = new TDropDownComboBox(this);
  cbbDatabase_->setObjectName("cbbDatabase");
  cbbDatabase_->setEditable(true);
  cbbDatabase_->setInsertPolicy(QComboBox::NoInsert);
  // The list starts with one entry while the edit text shows "postgres"; the first successful
  // drop-down replaces the items.
  cbbDatabase_->addItem("master");
  cbbDatabase_->setEditText("postgres");
  QObject::connect(cbbDatabase_, &TDropDownComboBox::dropDown, this,
                   [this] { Guarded([this] { cbbDatabaseDropDown(); }); });
  addRow("Database", cbbDatabase_);
  chkUseUnicode_ = new QCheckBox("Use Unicode", this);
  chkUseUnicode_->setObjectName("chkUseUnicode");
  chkUseUnicode_->setChecked(true);
  grid->addWidget(chkUseUnicode_, row++, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(MakeSslGroup());
  layout->addStretch();
  layout->addWidget(MakeButtons());
  setMinimumSize(394, 480);
}

QWidget* TPostgresLogonForm::MakeSslGroup() {
  auto* box = new QGroupBox("SSL", this);
  box->setObjectName("gbSSL");
  auto* grid = new QGridLayout(box);
  cbbSSLMode_ = new QComboBox(box);
  cbbSSLMode_->setObjectName("cbbSSLMode");
  // The empty entry leaves the mode to the URI or libpq (prefer).
  for (const char* mode : {"", "disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
    cbbSSLMode_->addItem(mode);
  cbbSSLMode_->setToolTip("verify-full checks the server's certificate and its name; verify-ca only the "
                          "certificate; empty: the URI's or libpq's default (prefer)");
  auto fileEdit = [box](const char* name) {
    auto* edit = new TFileNameEdit(box);
    edit->setObjectName(name);
    edit->setDialogFilter("Certificates and keys (*.crt *.pem *.key);;All files (*)");
    return edit;
  };
  edtSSLRootCert_ = fileEdit("edtSSLRootCert");
  edtSSLCert_ = fileEdit("edtSSLCert");
  edtSSLKey_ = fileEdit("edtSSLKey");
  int row = 0;
  for (auto [label, field] : {std::pair<const char*, QWidget*>{"Mode", cbbSSLMode_},
                              {"Root Certificate", edtSSLRootCert_},
                              {"Client Certificate", edtSSLCert_},
                              {"Client Key", edtSSLKey_}}) {
    grid->addWidget(new QLabel(label, box), row, 0);
    grid->addWidget(field, row++, 1);
  }
  grid->setColumnStretch(1, 1);
  return box;
}

void TPostgresLogonForm::UpdateUriFields() {
  // URI text made only of spaces counts as empty.
  const bool uri = !edtConnectionString_->text().trimmed().isEmpty();
  for (QWidget* w : std::initializer_list<QWidget*>{edServer_, edtPort_, cbbDatabase_}) w->setEnabled(!uri);
}

void TPostgresLogonForm::InitForm() {
  LoadRecentDatabases();
  auto* recent = FindComponent<QComboBox>("cbbRecentDatabases");
  if (recent->count() == 0) edServer_->setText("localhost");
}

bool TPostgresLogonForm::ValidateInput() {
  // Either a server or a URI is enough to try a connect.
  if (!edServer_->text().trimmed().isEmpty() || !edtConnectionString_->text().trimmed().isEmpty()) return true;
  ShowMessage(this, "Please input Server.", QMessageBox::Warning);
  edServer_->setFocus();
  return false;
}

void TPostgresLogonForm::OptionToControls(TDBLogonOption& option) {
  auto& o = dynamic_cast<TPostgresDBLogonOption&>(option);
  edServer_->setText(QString::fromStdString(o.Server));
  bool isNumber = false;
  const int port = QString::fromStdString(o.Port).toInt(&isNumber);
  // A port that is not a number, including an empty one, shows as 5432; for example "abc" gives
  // 5432, while "6543" stays.
  edtPort_->setText(QString::number(isNumber ? port : 5432));
  edUsername_->setText(QString::fromStdString(o.Username));
  edPassword_->setText(QString::fromStdString(o.Password));
  chkSavePassword_->setChecked(o.SavePassword);
  cbbDatabase_->setEditText(QString::fromStdString(o.Database));
  chkUseUnicode_->setChecked(TextToBool(o.UseUnicode));
  edtConnectionString_->setText(QString::fromStdString(o.ConnectionString));
  const int mode = cbbSSLMode_->findText(QString::fromStdString(o.SSLMode));
  // An SSL mode that is not in the list falls back to the empty entry.
  cbbSSLMode_->setCurrentIndex(mode >= 0 ? mode : 0);
  edtSSLRootCert_->setFileName(QString::fromStdString(o.SSLRootCert));
  edtSSLCert_->setFileName(QString::fromStdString(o.SSLCert));
  edtSSLKey_->setFileName(QString::fromStdString(o.SSLKey));
  // Called explicitly so the enabled state matches the loaded URI whether or not setText emitted a
  // change.
  UpdateUriFields();
}

void TPostgresLogonForm::ControlsToOption(TDBLogonOption& option) {
  auto& o = dynamic_cast<TPostgresDBLogonOption&>(option);
  o.Server = edServer_->text().toStdString();
  o.Port = edtPort_->text().toStdString();
  o.Username = edUsername_->text().toStdString();
  o.Password = edPassword_->text().toStdString();
  o.SavePassword = chkSavePassword_->isChecked();
  // currentText of an editable combo is the typed text, so a database name that is not listed is
  // taken as typed.
  o.Database = cbbDatabase_->currentText().toStdString();
  o.UseUnicode = chkUseUnicode_->isChecked() ? "True" : "False";
  o.ConnectionString = edtConnectionString_->text().trimmed().toStdString();
  // With a URI, server, port and database are left empty, and only in this case does the option
  // take the password from the connection string.
  if (!o.ConnectionString.empty()) {
    o.Server.clear();
    o.Port.clear();
    o.Database.clear();
    o.TakePasswordFromConnectionString();
  }
  o.SSLMode = cbbSSLMode_->currentText().toStdString();
  o.SSLRootCert = edtSSLRootCert_->fileName().trimmed().toStdString();
  o.SSLCert = edtSSLCert_->fileName().trimmed().toStdString();
  o.SSLKey = edtSSLKey_->fileName().trimmed().toStdString();
}

void TPostgresLogonForm::cbbDatabaseDropDown() {
  const QString text = cbbDatabase_->currentText();
  // Skips the reconnect when the list was already fetched for the same text.
  if (listed_ && text == lastListedText_) return;
  // When this fails the message box has already shown the error; the text is still marked as
  // listed, so the same text is not retried until it changes.
  if (ConnectWithoutDatabase()) {
    TPostgresDBDictionary dictionary;
    dictionary.SetConnection(Connection());
    std::vector<std::string> databases;
    try {
      databases = dictionary.GetDatabases();
    } catch (...) {
      // The connection opened only for the listing is closed on failure too, before the error goes
      // on to the caller.
      Connection()->Disconnect();
      throw;
    }
    Connection()->Disconnect();
    // The list is refilled with signals blocked; the typed name is kept selected when the server
    // lists it, else the first database is chosen.
    QSignalBlocker block(cbbDatabase_);
    cbbDatabase_->clear();
    for (const std::string& d : databases) cbbDatabase_->addItem(QString::fromStdString(d));
    if (!databases.empty()) {
      const int index = cbbDatabase_->findText(text);
      cbbDatabase_->setCurrentIndex(index >= 0 ? index : 0);
    }
  }
  lastListedText_ = cbbDatabase_->currentText();
  listed_ = true;
  // The form's status is refreshed because the listing connected and then disconnected the form's
  // own connection.
  UpdateStatus();  // the listing used the connection and closed it again
}

}  // namespace pelmora
