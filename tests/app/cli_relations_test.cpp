// Tables-to-tables runs carry the relations between the tables they create.
#include <filesystem>

#include "cli_fixture.h"
#include "db/import_settings.h"

namespace pelmora::test {
namespace {

class CliRelationsTest : public CliTest {
protected:
  void SetUp() override {
    CliTest::SetUp();
    // A composite key with ON DELETE CASCADE, a deferred self-reference, and a key to a table
    // the run does not copy.
    SqliteExec(sqlite,
               "create table region (country text, code text, name text, primary key (country, code));"
               "create table shop (id integer primary key, country text, code text, boss integer"
               " references shop deferrable initially deferred, supplier integer references customers(id),"
               " foreign key (country, code) references region on delete cascade);"
               "insert into region values ('de', 'by', 'Bayern'), ('fr', 'ar', 'Arles');"
               "insert into shop values (1, 'de', 'by', null, 1), (2, 'fr', 'ar', 1, null);");
  }
  void TearDown() override {
    std::filesystem::remove(TDBImportSettings::ConfigFileName());
    CliTest::TearDown();
  }

  // constraint name = its definition, of every foreign key in the test's schema.
  std::string ForeignKeys() {
    return PgScalar("select coalesce(string_agg(conrelid::regclass::text || ': ' || pg_get_constraintdef(oid), "
                    "' | ' order by conrelid::regclass::text, pg_get_constraintdef(oid)), '') from pg_constraint "
                    "where contype = 'f' and connamespace = '" + schema + "'::regnamespace");
  }
  TProgramResult Run(const std::string& name, const std::string& mode, bool onTerminal = false) {
    const std::string session =
        WriteTablesSession(name + ".ula", "region,shop", "-1;region;To Be Created|-1;shop;To Be Created", mode);
    return RunPelmora(With({"session=" + session, "logfile=" + dir.File(name + ".log"),
                            "summary=" + dir.File(name + ".json")},
                           LogonParams()),
                      dir.Path(),
                      onTerminal);
  }
};

TEST_F(CliRelationsTest, CreatedTablesGetTheirForeignKeysAndEnforceThem) {
  TProgramResult r = Run("copy", "Replace");
  const std::string log = ReadFileText(dir.File("copy.log"));
  EXPECT_EQ(r.ExitCode, 0) << log;
  const std::string shop = schema + ".shop: ";
  EXPECT_EQ(ForeignKeys(),
            shop + "FOREIGN KEY (boss) REFERENCES " + schema + ".shop(id) DEFERRABLE INITIALLY DEFERRED | " + shop +
                "FOREIGN KEY (country, code) REFERENCES " + schema + ".region(country, code) ON DELETE CASCADE")
      << log;  // the key to customers, which this run does not copy, is left out without failing it
  EXPECT_THROW(PgExec("insert into " + schema + ".shop (id, country, code) values (3, 'xx', 'yy')"), std::exception);
  PgExec("delete from " + schema + ".region where country = 'fr'");
  EXPECT_EQ(PgScalar("select string_agg(id::text, ',') from " + schema + ".shop"), "1");

  // A second run into the same tables creates nothing again and fails nothing.
  PgExec("insert into " + schema + ".region values ('fr', 'ar', 'Arles')");
  r = Run("again", "Append");
  EXPECT_EQ(r.ExitCode, 6) << ReadFileText(dir.File("again.log"));  // the rows are there already
  EXPECT_EQ(ReadFileText(dir.File("again.log")).find("could not be created"), std::string::npos);
}

TEST_F(CliRelationsTest, StructOnlyCreatesThemAndConfigIniTurnsThemOff) {
  TProgramResult r = Run("struct", "Struct Only");
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(dir.File("struct.log"));
  EXPECT_EQ(Count("shop"), "0");
  EXPECT_NE(ForeignKeys().find("ON DELETE CASCADE"), std::string::npos) << ForeignKeys();

  PgExec("drop schema " + schema + " cascade; create schema " + schema);
  WriteFileText(TDBImportSettings::ConfigFileName(), "[DBImport]\r\nCreateForeignKeys=0\r\n");
  r = Run("off", "Replace");
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(dir.File("off.log"));
  EXPECT_EQ(Count("shop"), "2");
  EXPECT_EQ(ForeignKeys(), "");
}

// SQLite does not check its keys unless asked, so a source row may break one: the rows are all
// copied, the key is missing, the log says why and the run ends with code 5.
TEST_F(CliRelationsTest, AKeyTheRowsBreakLeavesTheDataAndFailsTheTable) {
  SqliteExec(sqlite, "insert into shop values (3, 'it', 'ro', null, null);");
  TProgramResult r = Run("broken", "Replace", true);
  const std::string log = ReadFileText(dir.File("broken.log"));
  EXPECT_EQ(r.ExitCode, 5) << log;
  EXPECT_EQ(Count("shop"), "3");
  EXPECT_EQ(Count("region"), "2");
  const std::string keys = ForeignKeys();
  EXPECT_EQ(keys.find("region"), std::string::npos) << keys;
  EXPECT_NE(keys.find("FOREIGN KEY (boss)"), std::string::npos) << keys;  // the sound key is made
  const auto lines = LogLines(dir.File("broken.log"));
  EXPECT_TRUE(HasLine(lines, "Failed (partly) 1 tables")) << log;
  EXPECT_TRUE(HasLine(lines, "shop")) << log;
  EXPECT_NE(log.find("Foreign key (country,code) of table \"shop\" to table \"region\" could not be created: alter table"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("violates foreign key constraint"), std::string::npos) << log;
  // The terminal's summary shows the table as partly failed and says why.
  EXPECT_NE(r.Err.find("Partly"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("to table \"region\" could not be created"), std::string::npos) << r.Err;
  // So does the summary file a script reads.
  const std::string summary = ReadFileText(dir.File("broken.json"));
  EXPECT_NE(summary.find("\"Failed (partly)\""), std::string::npos) << summary;
  EXPECT_NE(summary.find("could not be created"), std::string::npos) << summary;
}

}  // namespace
}  // namespace pelmora::test
