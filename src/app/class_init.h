#pragma once
// The class-registration step of program initialization: makes every class that is created by
// qualified name findable through TRttiUtil. Each subsystem provides its own registration
// function; this one calls them all.
namespace pelmora {

void RegisterAllClasses();

}  // namespace pelmora
