#pragma once
// The window application behind TGUIApplication: the Qt application object, the error-report
// message box and the main window's message loop.
#include "app/gui_application.h"

namespace pelmora {

class TQtGUIApplication : public TGUIApplication {
public:
  void Run(TApp& app) override;
};

}  // namespace pelmora
