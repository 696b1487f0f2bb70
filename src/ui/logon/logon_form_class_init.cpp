/*
 * Registers the two logon form classes under their kind class names, and installs or clears the
 * window-mode handlers that turn SSH host-key questions and logon error messages into message
 * boxes.
 */
#include "ui/logon/logon_form_class_init.h"

#include <QString>

#include "db/db_kind.h"
#include "db/db_logon.h"
#include "db/ssh_connection.h"
#include "platform/class_registry.h"
#include "ui/common/message_box.h"
#include "ui/logon/postgres_logon_form.h"
#include "ui/logon/sqlite_logon_form.h"

namespace pelmora {

void RegisterLogonFormClasses() {
  TRttiUtil::RegisterClassType<TSqliteLogonForm>(KindClassName("Sqlite", "LogonForm"));
  TRttiUtil::RegisterClassType<TPostgresLogonForm>(KindClassName("Postgres", "LogonForm"));
}

void InstallLogonDialogs() {
  TSSHConnection::SetDefaultConfirmHostKey([](const std::string& question) {
    // Windows line breaks become single newlines for the box; the key is accepted only when Yes is
    // pressed.
    return ConfirmYesNo(nullptr, QString::fromStdString(question).replace("\r\n", "\n").toStdString(),
                        "SSH Server Key");
  });
  TDBLogon::SetShowMessageHandler(
      [](const std::string& message) { ShowMessage(nullptr, message, QMessageBox::Critical, "Error"); });
}

void RemoveLogonDialogs() {
  TSSHConnection::SetDefaultConfirmHostKey({});
  TDBLogon::SetShowMessageHandler({});
}

}  // namespace pelmora
