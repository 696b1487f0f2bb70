#pragma once
// Process-wide references that the application object publishes at start-up, read by the other
// subsystems instead of reaching into the application object. Nothing here is owned: the
// application object owns what the pointers point at, and clears them before freeing it, so
// nothing may use them after the application's Run has returned.
namespace pelmora {

class TApp;
class TSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;

struct TGlobalStore {
  TApp* App = nullptr;
  TSessionObjectFactory* SessionObjectFactory = nullptr;
  TDBObjectFactory* SourceObjectFactory = nullptr;
  TDBObjectFactory* TargetObjectFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* TargetConvertObjectFactory = nullptr;
  // Readers turn date, time, date-time and timestamp values into fixed-format text when set.
  bool DateTimeAsText = false;
  // The application object's window-mode flag, mirrored here for IsGUIMode().
  bool GUIMode = false;
};

TGlobalStore& GlobalStore();

// True only while an application object exists and runs in window mode. Subsystems that must
// behave differently on the command line ask this.
bool IsGUIMode();

}  // namespace pelmora
