#pragma once
// Registers the window library's classes that the core creates by qualified name.
namespace pelmora {

void RegisterUIClasses();

// Window mode only, before the application object is made: errors of the start-up show in a
// message box (making the window library's application object when there is none yet) besides
// going to standard error. Without a display the standard-error report alone remains.
void InstallStartupErrorReport();

}  // namespace pelmora
