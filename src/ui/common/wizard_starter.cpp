/*
 * Each call makes a new starter from the class registry by its qualified class name, forwards the
 * argument to it, and destroys the starter when the call returns.
 */
#include "ui/common/wizard_starter.h"

namespace pelmora {

namespace {
std::unique_ptr<TWizardStarterIntf> NewStarter() {
  return TRttiUtil::CreateAs<TWizardStarterIntf>(TWizardStarterIntf::QualifiedClassName, "TWizardStarterIntf");
}
}  // namespace

void RunWizard(const std::string& convertType) { NewStarter()->RunWizard(convertType); }

void OpenSessionWizard(const std::string& sessionFile) { NewStarter()->OpenSessionWizard(sessionFile); }

}  // namespace pelmora
