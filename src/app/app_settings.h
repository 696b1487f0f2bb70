#pragma once
// The application settings kept in the registry under "Software\Korvalen\Pelmora".
namespace pelmora {

class TAppSettings {
public:
  // Whether the main window opens the start-a-task dialog when it first shows. Stored inverted
  // as the text value "NotShowLaunch" ("-1" true, "0" false).
  static bool ShowStartTaskDialog;
  // Loads the setting; a missing value is created empty and counts as false, so the dialog
  // shows. A registry store that cannot be read leaves the default (true).
  static void Load();
  static void Save();

  static constexpr const char* KeyPath = "Software\\Korvalen\\Pelmora";
  static constexpr const char* NotShowLaunchName = "NotShowLaunch";
};

}  // namespace pelmora
