#pragma once
// Registers the window library's classes that the core creates by qualified name.
namespace pelmora {

void RegisterUIClasses();

}  // namespace pelmora
