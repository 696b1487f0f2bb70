#pragma once

namespace pelmora {

// Registers the source option classes the session object factory creates by qualified name
// ("UTableSourceOptions.TTableSourceOptions", "UQuerySourceOptions.TQuerySourceOptions",
// "USchemaChoiceOptions.TSchemaChoiceOptions").
void RegisterSessionClasses();

}  // namespace pelmora
