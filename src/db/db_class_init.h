#pragma once
// Registration of the kind-specific classes of src/db with the class registry, one function per
// database kind; called once at start-up (and by tests). Each function registers the provider
// class, the dialect helper and whatever else of that kind src/db holds.
namespace pelmora {

void RegisterSqliteDBClasses();
void RegisterPostgresDBClasses();

}  // namespace pelmora
