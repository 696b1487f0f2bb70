#pragma once
// Registers the writers of both database kinds with the class registry, by the qualified names
// the conversion object factory builds ("UPostgresWriter.TPostgresWriter").
namespace pelmora {

void RegisterWriteClasses();

}  // namespace pelmora
