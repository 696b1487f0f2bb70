#pragma once

namespace pelmora {

// Registers the source, target, column-map, preview and table-map page classes under the names
// the session object factory creates them by.
void RegisterWizardPageClasses();

}  // namespace pelmora
