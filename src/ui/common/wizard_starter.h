#pragma once
// How the main window starts a transfer wizard: the wizard folder registers its starter by
// qualified class name (as the logon forms are registered), so the main window's folder does not
// include the wizard's.
#include <string>

#include "platform/class_registry.h"

namespace pelmora {

class TWizardStarterIntf : public TObject {
public:
  static constexpr const char* QualifiedClassName = "UConvertWizard.TConvertWizardStarter";
  virtual void RunWizard(const std::string& convertType) = 0;
  virtual void OpenSessionWizard(const std::string& sessionFile) = 0;
};

// A new wizard of a transfer type ("TableToTable", "QueryToTable", "TableSetToTable",
// "TableSetToTableSet"), or one that opens a session file (its transfer type read from the file,
// else from its extension). Both return when the wizard is closed; errors are raised to the caller,
// the class registry's error when no wizard is registered.
void RunWizard(const std::string& convertType);
void OpenSessionWizard(const std::string& sessionFile);

}  // namespace pelmora
