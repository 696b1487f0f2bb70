/*
 * Builds the SQLite logon dialog (recent databases, a file box with a browse button, password,
 * save-password and unicode flags) and connects through the form's connection. ConnectDatabase
 * sets the connection's EncryptionAlgorithm and EncryptionKey options. With a blank password it
 * connects once with "leDefault" and an empty key; otherwise it tries each algorithm of
 * EncryptionAlgorithms in order, with the password as the key, and keeps the first that connects.
 * OptionToControls and ControlsToOption copy values between the controls and a
 * TSqliteDBLogonOption, with the unicode flag held as text.
 */
#include "ui/logon/sqlite_logon_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/logon_option.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  setObjectName("SqliteLogonForm");
  setWindowTitle("SQLite Logon");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Recent Databases", this), 0, 0);
  grid->addWidget(MakeRecentDatabases(), 0, 1, 1, 2);

  grid->addWidget(new QLabel("Sqlite File", this), 1, 0);
  edtSqliteFile_ = new QLineEdit(this);
  edtSqliteFile_->setObjectName("edtSqliteFile");
  btnBrowse_ = new QToolButton(this);
  btnBrowse_->setObjectName("btnBrowseSqliteFile");
  btnBrowse_->setText("...");
  btnBrowse_->setToolTip("Choose a SQLite file");
  QObject::connect(btnBrowse_, &QToolButton::clicked, this, [this] { Guarded([this] { BrowseFile(); }); });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtSqliteFile_);
  fileRow->addWidget(btnBrowse_);
  grid->addLayout(fileRow, 1, 1, 1, 2);

  grid->addWidget(new QLabel("Password", this), 2, 0);
  edtPassword_ = new QLineEdit(this);
  edtPassword_->setObjectName("edtPassword");
  edtPassword_->setEchoMode(QLineEdit::Password);
  grid->addWidget(edtPassword_, 2, 1);
  chkSavePassword_ = new QCheckBox("Save Password", this);
  chkSavePassword_->setObjectName("chkSavePassword");
  grid->addWidget(chkSavePassword_, 2, 2);

  chkUseUnicode_ = new QCheckBox("Use Unicode", this);
  chkUseUnicode_->setObjectName("chkUseUnicode");
  // Checked by default; OptionToControls later sets it from the stored option's UseUnicode text.
  chkUseUnicode_->setChecked(true);
  grid->addWidget(chkUseUnicode_, 3, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(MakeButtons());
  setMinimumSize(394, 193);
}

const std::vector<std::string>& TSqliteLogonForm::EncryptionAlgorithms() {
  // Built once, on the first call. The order is the order of tries in ConnectDatabase: with a
  // password, "leTripleDES" is tried first and "leRC4" last.
  static const std::vector<std::string> algorithms = {"leTripleDES", "leBlowfish", "leAES128", "leAES192",
                                                      "leAES256",    "leCast128",  "leRC4"};
  return algorithms;
}

void TSqliteLogonForm::InitForm() {
  LoadRecentDatabases();
  update();
}

void TSqliteLogonForm::BrowseFile() {
  // Opens at the current text of the file box. AnyFile lets a file that does not exist yet be
  // chosen, and a typed name without a suffix gets ".db" added.
  QFileDialog dialog(this, "Sqlite File", edtSqliteFile_->text(), "SQLite DB Files (*.db *.db3 *.sqlite)");
  dialog.setObjectName("dlgSqliteFile");
  dialog.setDefaultSuffix("db");
  dialog.setFileMode(QFileDialog::AnyFile);
  // A cancelled dialog leaves the file box as it was; otherwise the first selected file is taken.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    edtSqliteFile_->setText(dialog.selectedFiles().first());
}

void TSqliteLogonForm::ConnectDatabase() {
  TUniConnection& connection = *Connection();
  TSpecificOptions& options = connection.SpecificOptions();
  const std::string password = edtPassword_->text().toStdString();
  // A password of blanks only counts as none. Both options are set explicitly because they belong
  // to the connection and may still hold an algorithm and key from an earlier try. An exception
  // from this Connect reaches the caller unchanged.
  if (Trim(password).empty()) {
    options.SetValue("EncryptionAlgorithm", "leDefault");
    options.SetValue("EncryptionKey", "");
    connection.Connect();
    return;
  }
  std::string lastError;
  // Each failed try overwrites lastError. If all seven fail, the thrown error carries the message
  // of the "leRC4" try, and the options are left at that algorithm.
  for (const std::string& algorithm : EncryptionAlgorithms()) {
    options.SetValue("EncryptionAlgorithm", algorithm);
    options.SetValue("EncryptionKey", password);
    try {
      connection.Connect();
      return;
    } catch (const std::exception& e) {
      lastError = e.what();
    }
  }
  throw EPelmoraError(lastError);
}

bool TSqliteLogonForm::ValidateInput() {
  // Only a blank name (after trimming) is rejected; whether the file exists is not checked here.
  if (!edtSqliteFile_->text().trimmed().isEmpty()) return true;
  ShowMessage(this, "Please input Sqlite file name.", QMessageBox::Warning);
  edtSqliteFile_->setFocus();
  return false;
}

std::string TSqliteLogonForm::GetErrorDetail() const {
  return "  Sqlite file: " + edtSqliteFile_->text().toStdString();
}

void TSqliteLogonForm::OptionToControls(TDBLogonOption& option) {
  // A dynamic_cast on a reference throws std::bad_cast when the option is not a
  // TSqliteDBLogonOption.
  auto& o = dynamic_cast<TSqliteDBLogonOption&>(option);
  edtSqliteFile_->setText(QString::fromStdString(o.Database));
  edtPassword_->setText(QString::fromStdString(o.Password));
  chkSavePassword_->setChecked(o.SavePassword);
  chkUseUnicode_->setChecked(TextToBool(o.UseUnicode));
}

void TSqliteLogonForm::ControlsToOption(TDBLogonOption& option) {
  auto& o = dynamic_cast<TSqliteDBLogonOption&>(option);
  o.Database = edtSqliteFile_->text().toStdString();
  o.Password = edtPassword_->text().toStdString();
  o.SavePassword = chkSavePassword_->isChecked();
  // Stored as the text "True" or "False", which OptionToControls reads back through TextToBool.
  o.UseUnicode = chkUseUnicode_->isChecked() ? "True" : "False";
}

}  // namespace pelmora
