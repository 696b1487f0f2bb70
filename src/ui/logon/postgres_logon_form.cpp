#include "ui/logon/postgres_logon_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "db/db_dictionary.h"
#include "db/logon_option.h"
#include "platform/uni_connection.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

void TDropDownComboBox::showPopup() {
  emit dropDown();
  QComboBox::showPopup();
}

TPostgresLogonForm::TPostgresLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  setObjectName("PostgresLogonForm");
  setWindowTitle("PostgreSQL Logon");
  auto* grid = new QGridLayout;
  int row = 0;
  auto addRow = [&](const char* label, QWidget* field, QWidget* beside = nullptr) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(field, row, 1, 1, beside ? 1 : 2);
    if (beside) grid->addWidget(beside, row, 2);
    ++row;
  };
  addRow("Recent Databases", MakeRecentDatabases());
  edServer_ = new QLineEdit("127.0.0.1", this);
  edServer_->setObjectName("edServer");
  addRow("Server", edServer_);
  edtPort_ = new QLineEdit("5432", this);
  edtPort_->setObjectName("edtPort");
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
  layout->addStretch();
  layout->addWidget(MakeButtons());
  setMinimumSize(394, 328);
}

void TPostgresLogonForm::InitForm() {
  LoadRecentDatabases();
  auto* recent = FindComponent<QComboBox>("cbbRecentDatabases");
  if (recent->count() == 0) edServer_->setText("localhost");
}

bool TPostgresLogonForm::ValidateInput() {
  if (!edServer_->text().trimmed().isEmpty()) return true;
  ShowMessage(this, "Please input Server.", QMessageBox::Warning);
  edServer_->setFocus();
  return false;
}

void TPostgresLogonForm::OptionToControls(TDBLogonOption& option) {
  auto& o = dynamic_cast<TPostgresDBLogonOption&>(option);
  edServer_->setText(QString::fromStdString(o.Server));
  bool isNumber = false;
  const int port = QString::fromStdString(o.Port).toInt(&isNumber);
  edtPort_->setText(QString::number(isNumber ? port : 5432));
  edUsername_->setText(QString::fromStdString(o.Username));
  edPassword_->setText(QString::fromStdString(o.Password));
  chkSavePassword_->setChecked(o.SavePassword);
  cbbDatabase_->setEditText(QString::fromStdString(o.Database));
  chkUseUnicode_->setChecked(TextToBool(o.UseUnicode));
}

void TPostgresLogonForm::ControlsToOption(TDBLogonOption& option) {
  auto& o = dynamic_cast<TPostgresDBLogonOption&>(option);
  o.Server = edServer_->text().toStdString();
  o.Port = edtPort_->text().toStdString();
  o.Username = edUsername_->text().toStdString();
  o.Password = edPassword_->text().toStdString();
  o.SavePassword = chkSavePassword_->isChecked();
  o.Database = cbbDatabase_->currentText().toStdString();
  o.UseUnicode = chkUseUnicode_->isChecked() ? "True" : "False";
}

void TPostgresLogonForm::cbbDatabaseDropDown() {
  const QString text = cbbDatabase_->currentText();
  if (listed_ && text == lastListedText_) return;
  if (ConnectWithoutDatabase()) {
    TPostgresDBDictionary dictionary;
    dictionary.SetConnection(Connection());
    std::vector<std::string> databases;
    try {
      databases = dictionary.GetDatabases();
    } catch (...) {
      Connection()->Disconnect();
      throw;
    }
    Connection()->Disconnect();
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
  UpdateStatus();  // the listing used the connection and closed it again
}

}  // namespace pelmora
