#pragma once
// Per-user folders of this platform. None of them is created here unless the name says so.
#include <string>
#include <string_view>

namespace pelmora {

// ${XDG_DATA_HOME:-$HOME/.local/share}, without a trailing '/'.
std::string ApplicationDataFolder();
// ${XDG_CONFIG_HOME:-$HOME/.config}, without a trailing '/'.
std::string ConfigFolder();
// ${XDG_DOCUMENTS_DIR:-$HOME/Documents}, created on demand, without a trailing '/'.
std::string DocumentsFolder();
// name made fit to be one file name inside a folder: path separators and control characters
// become '_', a name of only dots ("." or "..") has its dots replaced too, and a name longer
// than maxBytes is cut at a character boundary. Other names come back unchanged.
std::string FileNamePart(std::string_view name, size_t maxBytes = 200);
// Absolute path of the running executable ("" when unknown).
std::string ExecutablePath();

}  // namespace pelmora
