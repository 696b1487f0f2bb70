#pragma once
// The window library's entries for the program: every folder's classes that the core creates by
// qualified name, and (from ui/main) the start-up error report of window mode.
#include "ui/main/qt_gui_application.h"

namespace pelmora {

void RegisterUIClasses();

}  // namespace pelmora
