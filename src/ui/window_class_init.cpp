/*
 * Registers, under their qualified names, the classes the core creates by name: the window
 * application plus the logon, wizard, SQL window and batch file dialog classes.
 */
#include "ui/window_class_init.h"

#include "platform/class_registry.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/qt_gui_application.h"
#include "ui/main/sql_window_class_init.h"
#include "ui/wizard/wizard_class_init.h"

namespace pelmora {

void RegisterUIClasses() {
  TRttiUtil::RegisterClassType<TQtGUIApplication>(TGUIApplication::GUIApplicationClassName);
  RegisterLogonFormClasses();
  RegisterWizardUIClasses();
  RegisterSqlWindowClasses();
  RegisterBatchFileDlgClass();
}

}  // namespace pelmora
