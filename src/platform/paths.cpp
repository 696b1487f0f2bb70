/*
 * Resolves per-user folders from XDG variables, with fallbacks under the home folder. It also
 * turns any text into one file-name component and reads the path of the running executable from
 * /proc/self/exe. Each folder function builds its fallback from HomeFolder and passes it to EnvOr,
 * which prefers a variable that is set and not empty.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace pelmora {

namespace {
// Tries a non-empty HOME, then the password-database entry of the real user id, then /tmp, so the
// result is never empty.
std::string HomeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}
}  // namespace

std::string ApplicationDataFolder() { return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }

std::string ConfigFolder() { return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"); }

std::string DocumentsFolder() {
  std::string dir = EnvOr("XDG_DOCUMENTS_DIR", HomeFolder() + "/Documents");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string FileNamePart(std::string_view name, size_t maxBytes) {
  std::string part(name);
  for (char& c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) c = '_';
  }
  if (part.find_first_not_of('.') == std::string::npos) std::fill(part.begin(), part.end(), '_');
  if (part.size() > maxBytes) {
    // When the byte at maxBytes is a UTF-8 continuation byte, the cut moves back to that
    // character's lead byte, so the result may be shorter than maxBytes.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    part.resize(cut);
  }
  return part;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace pelmora
