#pragma once
// The logon forms as the core creates them by name, and the questions the logon asks while
// window mode runs (unknown SSH server key, failed reconnect).
namespace pelmora {

// Registers "USqliteLogonForm.TSqliteLogonForm" and "UPostgresLogonForm.TPostgresLogonForm".
void RegisterLogonFormClasses();

// Window mode: the SSH host-key confirmation and the failed-reconnect message become message
// boxes. RemoveLogonDialogs restores the headless behaviour (refuse unknown keys, log the message).
void InstallLogonDialogs();
void RemoveLogonDialogs();

}  // namespace pelmora
