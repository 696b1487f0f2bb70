#pragma once
// The window application as the core sees it. The UI library registers its implementation with
// the class registry under GUIApplicationClassName; window mode creates it by that name, so the
// core (and the command line) never links or includes Qt.
#include "platform/class_registry.h"

namespace pelmora {

class TApp;

class TGUIApplication : public TObject {
public:
  static constexpr const char* GUIApplicationClassName = "UGUIApplication.TQtGUIApplication";
  // Initializes the window application, sets its title to "Pelmora", shows the main window and
  // runs the message loop until the main window closes. Exceptions that reach the loop go to
  // app.HandleException.
  virtual void Run(TApp& app) = 0;
};

}  // namespace pelmora
