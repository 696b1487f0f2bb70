// A server that cannot go on (its disk full, out of memory): the load ends at once with the
// server's reason instead of rejecting every remaining row as if its values were at fault.
#include <pwd.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace pelmora::test {
namespace {

using nlohmann::json;

class CliServerFaultTest : public CliTest {
protected:
  void SetUp() override {
    CliTest::SetUp();
    data_ = dir.File("xdg");
    std::filesystem::create_directories(data_ + "/Pelmora");
    WriteFileText(data_ + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=200\r\n");
  }

  // A source table "items" of count rows with values of about width bytes.
  void MakeSource(int count, int width) {
    SqliteExec(sqlite, "create table items (id integer primary key, v text);"
                       "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                           std::to_string(count) + ") insert into items select x, printf('%0" + std::to_string(width) +
                           "d', x) from c;");
  }

  struct TRun {
    TProgramResult Result;
    std::string Log;
    json Item;  // the summary's item
  };
  TRun Load(const std::string& tag, const std::string& mode, const std::string& strategy) {
    const std::string session = WriteTablesSession(tag + ".ula", "items", "-1;items;items", mode);
    TRun run;
    const std::string log = dir.File(tag + ".log"), summary = dir.File(tag + ".json");
    run.Result = RunPelmora(With({"session=" + session, "logfile=" + log, "summary=" + summary, "write_strategy=" + strategy},
                                 LogonParams()),
                            dir.Path(), false, PELMORA_EXE, {"XDG_DATA_HOME=" + data_, "XDG_DOCUMENTS_DIR=" + dir.File("docs")});
    run.Log = ReadFileText(log);
    run.Item = json::parse(ReadFileText(summary))["sessions"][0]["items"][0];
    return run;
  }

  // What every such run must show: the item failed with the server's reason, exit code 5, no
  // row rejected into a file, and the summary's written rows are the table's new rows.
  void ExpectEndedByTheServer(const TRun& run, const std::string& reason, long long newRows) {
    EXPECT_EQ(run.Result.ExitCode, 5) << run.Log;
    EXPECT_NE(run.Log.find("The server cannot go on with the load (SQLSTATE 53100): "), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find(reason), std::string::npos) << run.Log;
    EXPECT_EQ(run.Log.find("Bad File"), std::string::npos) << run.Log;
    EXPECT_EQ(run.Item["result"], "Failed") << run.Item.dump();
    EXPECT_EQ(run.Item["rows_rejected"], 0) << run.Item.dump();
    EXPECT_EQ(run.Item["rows_written"], newRows) << run.Item.dump();
    EXPECT_FALSE(std::filesystem::exists(dir.File("docs/Pelmora/items_bad.csv")));
  }

  std::string data_;
};

// The server refuses every row from the 501st on for want of disk (a trigger says so as the
// server would): Append keeps what was committed before, Replace keeps the old rows.
TEST_F(CliServerFaultTest, AServerOutOfDiskEndsTheItemWithItsReason) {
  MakeSource(3000, 10);
  const std::string table = schema + ".items";
  PgExec("create sequence " + schema + ".stored;"
         "create function " + schema + ".disk_full() returns trigger language plpgsql as $$ begin "
         "if nextval('" + schema + ".stored') > 500 then raise exception using errcode = 'disk_full', "
         "message = 'could not extend file \"base/1/2\": No space left on device'; end if; return new; end $$;");
  for (const std::string mode : {"Append", "Replace"}) {
    for (const std::string strategy : {"bulk", "one_by_one"}) {
      SCOPED_TRACE(mode + " " + strategy);
      PgExec("drop table if exists " + table + "; create table " + table + " (id bigint, v text);"
             "insert into " + table + " values (0, 'old');"
             "create trigger disk_full before insert on " + table + " for each row execute function " + schema +
             ".disk_full();"
             "alter sequence " + schema + ".stored restart;");
      const TRun run = Load(mode + "_" + strategy, mode, strategy);
      const long long newRows = std::stoll(Count("items")) - (mode == "Append" ? 1 : 0);
      ExpectEndedByTheServer(run, "No space left on device", mode == "Append" ? newRows : 0);
      if (mode == "Append") {
        // Row by row commits each row; batches of 200 lose the one the 501st row was in.
        EXPECT_EQ(newRows, strategy == "bulk" ? 400 : 500);
      } else {
        EXPECT_EQ(PgScalar("select string_agg(v, ',') from " + table), "old");
      }
    }
  }
}

// The real thing: the table lives in a tablespace on a file system of 3 MB, which the load fills.
// Needs the right to mount one (the tests run as root); says why when it cannot.
TEST_F(CliServerFaultTest, AFullTablespaceEndsTheItemWithTheServersReason) {
  const std::string mountPoint = "/tmp/" + schema + "_space";
  std::filesystem::create_directories(mountPoint);
  const passwd* owner = getpwnam("postgres");
  const std::string options =
      "size=3m,mode=0700" + (owner ? ",uid=" + std::to_string(owner->pw_uid) + ",gid=" + std::to_string(owner->pw_gid) : "");
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::filesystem::remove(mountPoint);
    GTEST_SKIP() << "cannot mount a small file system: " << reason;
  }
  const std::string space = schema + "_space", table = schema + ".items";
  struct TCleanUp {
    std::string table, space, mountPoint;
    ~TCleanUp() {
      // Unmounted only once the server holds nothing there any more: a file of its that vanished
      // would fail its checkpoints from then on.
      try {
        PgExec("drop table if exists " + table);
        PgExec("drop tablespace if exists " + space);
        PgExec("checkpoint");
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the tablespace stays mounted at " << mountPoint << ": " << e.what();
        return;
      }
      umount(mountPoint.c_str());
      std::filesystem::remove(mountPoint);
    }
  } cleanUp{table, space, mountPoint};
  MakeSource(10000, 1000);  // about 10 MB in the table
  PgExec("create tablespace " + space + " location '" + mountPoint + "'");
  for (const std::string mode : {"Append", "Replace"}) {
    for (const std::string strategy : {"bulk", "one_by_one"}) {
      SCOPED_TRACE(mode + " " + strategy);
      // Apart: a dropped table gives its space back when its transaction commits.
      PgExec("drop table if exists " + table);
      PgExec("create table " + table + " (id bigint, v text) tablespace " + space + "; insert into " + table +
             " values (0, 'old');");
      const TRun run = Load("disk_" + mode + "_" + strategy, mode, strategy);
      const long long newRows = std::stoll(Count("items")) - (mode == "Append" ? 1 : 0);
      ExpectEndedByTheServer(run, "No space left on device", mode == "Append" ? newRows : 0);
      if (mode == "Append")
        EXPECT_GT(newRows, 0);
      else
        EXPECT_EQ(PgScalar("select string_agg(v, ',') from " + table), "old");
    }
  }
}

}  // namespace
}  // namespace pelmora::test
