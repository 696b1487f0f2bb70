/*
 * Implements the shared part of a database logon page: it binds the Connect and Help buttons and
 * status labels by object name, fills the recent-databases list from the option's remembered
 * servers, and runs the connect sequence. Subclasses build the controls and supply InitForm,
 * ValidateInput and the copying between option and controls. SetConnection runs InitForm, and
 * SetFormUseMode finds the controls by name, so it needs them built first. A connect disconnects,
 * copies the controls into the option, applies it to the connection and SSH connection, and
 * connects. On success the logon is saved under its connection title; failure_ keeps the last
 * error for the reason label.
 */
#include "ui/logon/db_logon_form.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

#include "db/db_logon.h"
#include "db/logon_option.h"
#include "db/object_factory.h"
#include "db/ssh_connection.h"
#include "log/log.h"
#include "platform/global_store.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/help_window.h"
#include "ui/common/message_box.h"

namespace pelmora {

TDBLogonForm::TDBLogonForm(QWidget* parent) : QWidget(parent) {}

TDBLogonForm::~TDBLogonForm() = default;

void TDBLogonForm::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  InitForm();
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  auto* label = FindComponent<QLabel>("lblConnect");
  auto* connect = FindComponent<QPushButton>("btnConnect");
  auto* help = FindComponent<QPushButton>("btnHelp");
  // Rebinding only when the button changed keeps repeated calls from stacking clicked handlers;
  // disconnect(this) first drops any handler this form already had on a newly found button.
  if (btnConnect_ != connect) {
    connect->disconnect(this);
    QObject::connect(connect, &QPushButton::clicked, this, [this] { Guarded([this] { ConnectClick(); }); });
  }
  // The same guard for Help, so calling again on the same controls adds no second handler.
  if (btnHelp_ != help)
    QObject::connect(help, &QPushButton::clicked, this, [this] { Guarded([this] { ShowHelp(this, HelpTopic()); }); });
  lblConnect_ = label;
  // The reason label is optional: findChild gives null when it is absent, and SetStatus then skips
  // it.
  lblReason_ = findChild<QLabel*>("lblConnectReason");
  btnConnect_ = connect;
  btnHelp_ = help;
  mode_ = mode;
  SetStatus("Not Connected.", nullptr);
  btnConnect_->setText("Connect");
}

void TDBLogonForm::SetStatus(const QString& text, const QColor* color) {
  // The reason label always mirrors failure_, whatever status text is passed, so clearing failure_
  // before a status change hides it.
  if (lblReason_) {
    lblReason_->setText(QString::fromStdString(failure_));
    lblReason_->setVisible(!failure_.empty());
  }
  if (!lblConnect_) return;
  lblConnect_->setText(text);
  QPalette palette = lblConnect_->palette();
  // A null color restores the application's text color, so an earlier green or red does not stay.
  palette.setColor(QPalette::WindowText, color ? *color : QApplication::palette().color(QPalette::WindowText));
  lblConnect_->setPalette(palette);
}

void TDBLogonForm::UpdateStatus() {
  static const QColor green(0, 128, 0);
  static const QColor red(255, 0, 0);
  // Order matters: a live connection shows Connected even if failure_ still holds an older error.
  if (connection_ && connection_->Connected()) SetStatus("Connected.", &green);
  else if (!failure_.empty()) SetStatus("Cannot Connect.", &red);
  else SetStatus("Not Connected.", nullptr);
}

bool TDBLogonForm::RememberedInFull() const {
  // False when no option is set, no list exists, or nothing is selected (index -1, for example an
  // empty list).
  if (!option_ || !cbbRecentDatabases_ || cbbRecentDatabases_->currentIndex() < 0) return false;
  if (NeedsPassword() && !option_->SavePassword) return false;
  // Without SSH only the database password matters; with SSH the SSH option must exist and have
  // its password saved.
  return !option_->UseSSH || (option_->SSHOption && option_->SSHOption->SSHSavePassword);
}

std::string TDBLogonForm::Role() const {
  const TGlobalStore& store = GlobalStore();
  // With one factory for both sides, or one missing, the role is empty and that empty role is what
  // the last-server lookup and write receive.
  if (!store.SourceObjectFactory || !store.TargetObjectFactory ||
      store.SourceObjectFactory == store.TargetObjectFactory)
    return {};
  // Any connection other than the source factory's counts as Dest.
  return connection_ == store.SourceObjectFactory->GetConnection() ? "Source" : "Dest";
}

QComboBox* TDBLogonForm::MakeRecentDatabases() {
  auto* combo = new QComboBox(this);
  combo->setObjectName("cbbRecentDatabases");
  combo->setEditable(false);
  return combo;
}

QWidget* TDBLogonForm::MakeButtons() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  auto* connect = new QPushButton("Connect", box);
  connect->setObjectName("btnConnect");
  connect->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  connect->setDefault(true);
  connect->setAutoDefault(true);
  auto* help = new QPushButton("Help", box);
  help->setObjectName("btnHelp");
  row->addWidget(connect);
  row->addStretch();
  row->addWidget(help);
  column->addLayout(row);
  auto* status = new QLabel("Not Connected.", box);
  status->setObjectName("lblConnect");
  QFont font = status->font();
  font.setBold(true);
  status->setFont(font);
  column->addWidget(status);
  // Why the last connect failed, kept on the page next to its status.
  auto* reason = new QLabel(box);
  reason->setObjectName("lblConnectReason");
  reason->setWordWrap(true);
  reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
  reason->hide();
  column->addWidget(reason);
  return box;
}

void TDBLogonForm::LoadRecentDatabases() {
  cbbRecentDatabases_ = FindComponent<QComboBox>("cbbRecentDatabases");
  // Drops the handler from an earlier call so RecentDatabaseChanged is not connected twice.
  cbbRecentDatabases_->disconnect(this);
  std::vector<std::string> servers;
  option_->LoadRecentServers(servers);
  {
    // Signals are blocked while refilling so clear and addItem do not load each entry into the
    // controls.
    QSignalBlocker block(cbbRecentDatabases_);
    cbbRecentDatabases_->clear();
    for (const std::string& s : servers) cbbRecentDatabases_->addItem(QString::fromStdString(s));
  }
  QObject::connect(cbbRecentDatabases_, &QComboBox::currentIndexChanged, this,
                   [this] { Guarded([this] { RecentDatabaseChanged(); }); });
  // With no remembered servers the controls keep their defaults.
  if (servers.empty()) return;
  const QString last = QString::fromStdString(option_->ReadLastServer(Role()));
  const int index = cbbRecentDatabases_->findText(last);
  {
    QSignalBlocker block(cbbRecentDatabases_);
    // Falls back to the first entry when this role's last server is not listed; the signal is
    // blocked so the controls are loaded once, by the explicit call below.
    cbbRecentDatabases_->setCurrentIndex(index >= 0 ? index : 0);
  }
  RecentDatabaseChanged();
}

void TDBLogonForm::RecentDatabaseChanged() {
  if (cbbRecentDatabases_->currentIndex() < 0) return;
  // Reads the chosen title's saved settings into the option, then writes them into the controls,
  // overwriting what was typed.
  option_->LoadFromRegistry(cbbRecentDatabases_->currentText().toStdString());
  OptionToControls(*option_);
}

void TDBLogonForm::ConnectDatabase() {
  // The SSH tunnel is set up before the database connect.
  if (option_->UseSSH) ConnectThroughTunnel(*connection_, *ssh_);
  connection_->Connect();
}

bool TDBLogonForm::ConnectClick() {
  if (!ValidateInput()) return false;
  // Cleared before SetStatus so the reason label hides during the attempt.
  failure_.clear();
  SetStatus("Connecting ...", nullptr);
  // repaint draws "Connecting ..." at once, because the connect below runs without returning to
  // the event loop.
  if (lblConnect_) lblConnect_->repaint();
  TBusyCursor busy(this);
  BeforeConnect();
  try {
    // New settings take effect only on a new connect.
    connection_->Disconnect();
    ControlsToOption(*option_);
    option_->ApplyTo(*connection_, *ssh_);
    ConnectDatabase();
    // Only a connected result is remembered: its title keys the saved settings and this role's
    // last server, and it joins the recent list.
    if (connection_->Connected()) {
      const std::string title = option_->GetConnectionTitle(*connection_);
      option_->SaveToRegistry(title);
      option_->WriteLastServer(title, Role());
      TLog::GetLogger()->Debug(option_->GetDescription());
      LoadRecentDatabasesKeepingControls(title);
    }
    static const QColor green(0, 128, 0);
    SetStatus("Connected.", &green);
  } catch (const std::exception& e) {
    static const QColor red(255, 0, 0);
    // The exception text is followed directly by the subclass's detail, kept for the reason label
    // and rethrown as EPelmoraError, so any std::exception from the sequence reaches the caller as
    // one type.
    failure_ = e.what() + GetErrorDetail();
    SetStatus("Cannot Connect.", &red);
    throw EPelmoraError(failure_);
  }
  return true;
}

void TDBLogonForm::LoadRecentDatabasesKeepingControls(const std::string& title) {
  // The new server joins the list at once and shows as chosen; the controls keep what was typed.
  if (!cbbRecentDatabases_) return;
  // Signals are blocked so adding or selecting the title does not reload the controls from the
  // registry.
  QSignalBlocker block(cbbRecentDatabases_);
  const QString text = QString::fromStdString(title);
  if (cbbRecentDatabases_->findText(text) < 0) cbbRecentDatabases_->addItem(text);
  // findText now succeeds whether the title was already listed or was just added.
  cbbRecentDatabases_->setCurrentIndex(cbbRecentDatabases_->findText(text));
}

bool TDBLogonForm::ConnectWithoutDatabase() {
  // The same preparation as ConnectClick, without status updates or remembering the logon; only
  // EDatabaseError is caught, other errors reach the caller.
  if (!ValidateInput()) return false;
  TBusyCursor busy(this);
  try {
    connection_->Disconnect();
    ControlsToOption(*option_);
    option_->ApplyTo(*connection_, *ssh_);
    // Any server has the maintenance database; the one libpq would choose may not exist.
    connection_->SetDatabase(connection_->IsPostgreSQL() ? "postgres" : "");
    ConnectDatabase();
  } catch (const EDatabaseError& e) {
    ShowMessage(this, e.what(), QMessageBox::Critical, "Error");
    return false;
  }
  return true;
}

std::string TDBLogonForm::HelpTopic() const {
  std::string name = LowerCase(connection_ ? connection_->ProviderName() : std::string());
  // For example a provider "SQL Server" lowercases to "sql server" and gives "mssql_logon.html";
  // with no connection the result is "_logon.html".
  if (name == "sql server") name = "mssql";
  return name + "_logon.html";
}

}  // namespace pelmora
