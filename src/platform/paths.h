#pragma once
// Per-user folders of this platform. None of them is created here unless the name says so.
#include <string>

namespace pelmora {

// ${XDG_DATA_HOME:-$HOME/.local/share}, without a trailing '/'.
std::string ApplicationDataFolder();
// ${XDG_CONFIG_HOME:-$HOME/.config}, without a trailing '/'.
std::string ConfigFolder();
// ${XDG_DOCUMENTS_DIR:-$HOME/Documents}, created on demand, without a trailing '/'.
std::string DocumentsFolder();
// Absolute path of the running executable ("" when unknown).
std::string ExecutablePath();

}  // namespace pelmora
