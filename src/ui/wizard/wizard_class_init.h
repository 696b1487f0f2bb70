#pragma once
// Registers the wizard's packages, controllers, view configuration and page forms under the names
// the session object factory creates them by ("UOutputDlg.TOutputDlg").
namespace pelmora {

void RegisterWizardUIClasses();
// The source, target, column-map, preview and table-map pages (RegisterWizardUIClasses calls it).
void RegisterWizardPageClasses();

}  // namespace pelmora
