#pragma once
// The window application behind TGUIApplication: the Qt application object, the error-report
// message box and the main window's message loop.
#include "app/gui_application.h"

namespace pelmora {

class TQtGUIApplication : public TGUIApplication {
public:
  void Run(TApp& app) override;
};

// Window mode only, before the application object is made: errors of the start-up show in a
// message box (making the window library's application object when there is none yet) besides
// going to standard error. Without a display the standard-error report alone remains.
void InstallStartupErrorReport();

}  // namespace pelmora
