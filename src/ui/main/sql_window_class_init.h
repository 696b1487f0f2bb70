#pragma once
// Registers the SQL window and its viewers with the class registry.
namespace pelmora {

void RegisterSqlWindowClasses();

}  // namespace pelmora
