#pragma once
// Registration of the table creators with the class registry ("USqliteTableCreator.TSqliteTableCreator",
// "UPostgresTableCreator.TPostgresTableCreator"); called once at start-up (and by tests).
namespace pelmora {

void RegisterSchemaClasses();

}  // namespace pelmora
