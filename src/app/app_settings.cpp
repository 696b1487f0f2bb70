#include "app/app_settings.h"

#include <exception>

#include "log/log.h"
#include "platform/registry_store.h"
#include "platform/strings.h"

namespace pelmora {

bool TAppSettings::ShowStartTaskDialog = true;

void TAppSettings::Load() {
  try {
    TRegistry reg;
    if (!reg.OpenKey(KeyPath, true)) return;
    if (!reg.ValueExists(NotShowLaunchName)) {
      reg.WriteString(NotShowLaunchName, "");
      ShowStartTaskDialog = true;
      return;
    }
    // Booleans in registry settings are "-1"/"0"; any other non-zero number or "True" also counts.
    const std::string text = Trim(reg.ReadString(NotShowLaunchName));
    bool notShow = SameText(text, "true");
    if (!notShow && !text.empty()) {
      char* end = nullptr;
      long n = std::strtol(text.c_str(), &end, 10);
      notShow = *end == '\0' && n != 0;
    }
    ShowStartTaskDialog = !notShow;
  } catch (const std::exception& e) {
    // Settings must never stop the program from starting.
    TLog::GetLogger()->Debug(std::string("TAppSettings.Load: ") + e.what());
  }
}

void TAppSettings::Save() {
  TRegistry reg;
  if (reg.OpenKey(KeyPath, true)) reg.WriteString(NotShowLaunchName, ShowStartTaskDialog ? "0" : "-1");
}

}  // namespace pelmora
