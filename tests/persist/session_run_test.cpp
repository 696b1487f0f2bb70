// Session files written by hand in the documented format, loaded by the product's factory and run
// end to end from a SQLite file into the private PostgreSQL server, as the command line does.
#include <gtest/gtest.h>

#include "persist_fixture.h"
#include "platform/global_store.h"
#include "run/outputer.h"
#include "run/session_executor.h"
#include "support/connected_sides.h"
#include "support/test_support.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Each test gets a SQLite source with two tables, a product factory registered in the global
// store, and its own fresh PostgreSQL schema; TearDown undoes the store entry and drops the
// schema.
class SessionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The core and run classes are registered before the factory that loads and runs the sessions
    // is made.
    RegisterCoreClasses();
    RegisterRunClasses();
    factory = NewProductFactory();

    sqlite = dir.File("source.db");
    // The rows cover a name with double quotes, a NULL date and an empty name, which the first
    // test checks one by one.
    SqliteExec(
        sqlite,
        "create table people (id integer primary key, name text, born text);"
        "insert into people values (1, 'Ann', '1990-02-03'), (2, 'Bo \"B\"', NULL), (3, '', '2001-12-31');"
        "create table pets (id integer, kind text);"
        "insert into pets values (7, 'cat'), (8, 'dog');");
    sides = std::make_unique<TConnectedSides>(sqlite);
    // Cleared in TearDown, because the factory this points to is a fixture member destroyed after
    // TearDown.
    GlobalStore().SessionObjectFactory = factory.get();

    // A unique name keeps tests that share the server from dropping each other's tables.
    schema = UniqueName("persist_run_");
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema + ";");
  }

  void TearDown() override {
    sides.reset();
    GlobalStore().SessionObjectFactory = nullptr;
    PgExec("drop schema if exists " + schema + " cascade;");
  }

  // What the command line does with one session file.
  bool RunFile(const std::string& file, const std::string& log) {
    // EXPECT rather than ASSERT, so a file not recognised here is still loaded and run.
    EXPECT_TRUE(factory->IsSessionFile(file));
    auto session = factory->LoadSession(file);
    auto outputer = factory->NewOutputer(file, log);
    auto executor = factory->NewExecutor();
    // Both the session and the outputer, which writes the log file, are set on the executor before
    // Execute, whose result is the run's success.
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    return executor->Execute();
  }

  TempDir dir;
  std::string sqlite, schema;
  std::unique_ptr<TDBToDBSessionObjectFactory> factory;
  std::unique_ptr<TConnectedSides> sides;
};

}  // namespace

TEST_F(SessionRunTest, HandWrittenTableSessionWithOlderKeysRuns) {
  PgExec("create table " + schema +
         ".people (pid integer primary key, full_name text, born date);"
         "insert into " +
         schema + ".people values (99, 'old', null);");
  std::string file = dir.File("people.uld");
  std::string log = dir.File("run.log");
  // Older "Schema"/"Table" keys name both sides' table; "Fields" is the older "DestFields".
  WriteFileText(file,
                "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                "SourceSchema=main\r\nTable=people\r\nDestSchema=" +
                    schema +
                    "\r\nDestTable=people\r\n"
                    "LoadType=1\r\nFields=pid;integer;;|full_name;text;;|born;date;yyyy-mm-dd;\r\n"
                    "ErrorsToAllow=5\r\n");
  // The log is printed on failure, since it holds the run's error messages.
  ASSERT_TRUE(RunFile(file, log)) << ReadFileText(log);
  // The coalesce calls show NULL as "<null>": row 2 has no date, while row 3 keeps its empty name
  // as "3::2001-12-31". Row 99, inserted beforehand, is gone.
  EXPECT_EQ(PgScalar("select string_agg(pid || ':' || coalesce(full_name, '<null>') || ':' || "
                     "coalesce(born::text, '<null>'), ',' order by pid) from " +
                     schema + ".people"),
            "1:Ann:1990-02-03,2:Bo \"B\":<null>,3::2001-12-31");
  // The run reports the number of records loaded, three here.
  EXPECT_NE(ReadFileText(log).find("3 records"), std::string::npos) << ReadFileText(log);
}

TEST_F(SessionRunTest, SavedTablesToTablesSessionReloadsAndRuns) {
  // Built in memory, saved by the program, loaded back and run: both tables are created.
  auto session = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
  // These reference casts throw std::bad_cast if a TableSetToTableSet session holds other option
  // types, which fails the test.
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(
      *dynamic_cast<TNItemSourceSetOptions&>(*session->SourceSetOptions()).GetSourceSetChoice());
  choice.ItemsOptions.SelectedItems = {"people", "pets"};
  auto& contain = dynamic_cast<TSchemaContainOptions&>(
      *dynamic_cast<TNItemDestSetOptions&>(*session->DestSetOptions()).ContainOptions());
  contain.DestSchemaOptions()->DestSchema = schema;
  contain.BatchOptions()->LoadType = "Replace";
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*session->ItemMapOptions());
  // Both items are checked and mapped to kToBeCreated, so the run has to create both tables in the
  // schema.
  map.Items = {{true, "people", kToBeCreated}, {true, "pets", kToBeCreated}};
  std::string file = dir.File("all.ula");
  session->SaveToFile(file);

  std::string log = dir.File("all.log");
  ASSERT_TRUE(RunFile(file, log)) << ReadFileText(log);
  EXPECT_EQ(PgScalar("select count(*) from " + schema + ".people"), "3");
  EXPECT_EQ(PgScalar("select string_agg(kind, ',' order by id) from " + schema + ".pets"), "cat,dog");
}
