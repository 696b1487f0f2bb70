// summary=FILE: the JSON account a script reads after a command-line run, written however the
// run ends.
#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace pelmora::test {
namespace {

using nlohmann::json;

TEST_F(CliTest, SummaryCountsEveryItemOfAFailedRun) {
  // customers loses one row to the check; ghost is no source table; orders goes through.
  PgExec("create table " + schema + ".strict_customers (id integer, name text check (name <> ''), joined text);");
  const std::string session =
      WriteTablesSession("mixed.ula", "ghost,customers,orders",
                         "-1;ghost;To Be Created|-1;customers;strict_customers|-1;orders;To Be Created", "Append");
  const std::string summary = dir.File("out/summary.json");
  std::filesystem::create_directories(dir.File("out"));
  TProgramResult r = RunPelmora(With({"session=" + session, "summary=" + summary}, LogonParams()), dir.Path());
  ASSERT_EQ(r.ExitCode, 5) << r.Err;

  const json doc = json::parse(ReadFileText(summary));
  EXPECT_EQ(doc["exit_code"], 5);
  ASSERT_EQ(doc["sessions"].size(), 1u);
  EXPECT_EQ(doc["sessions"][0]["session"], session);
  EXPECT_EQ(doc["sessions"][0]["exit_code"], 5);
  const json& items = doc["sessions"][0]["items"];
  ASSERT_EQ(items.size(), 3u) << doc.dump(2);

  struct Expect {
    const char* source;
    const char* target;
    const char* result;
    int read, written, rejected;
  } expected[] = {
      {"ghost", nullptr, "Failed", 0, 0, 0},  // failed before it had a target
      {"customers", "strict_customers", "Failed (partly)", 3, 2, 1},
      {"orders", "orders", "Success", 2, 2, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    const Expect& e = expected[i];
    SCOPED_TRACE(e.source);
    const json& item = items[i];
    EXPECT_EQ(item["source"], e.source);
    EXPECT_EQ(item["target"], e.target ? json(e.target) : json());
    EXPECT_EQ(item["result"], e.result);
    EXPECT_EQ(item["rows_read"], e.read);
    EXPECT_EQ(item["rows_written"], e.written);
    EXPECT_EQ(item["rows_rejected"], e.rejected);
    EXPECT_EQ(item["message"].get<std::string>().empty(), std::string(e.result) == "Success") << item.dump();
    EXPECT_GE(item["seconds"].get<double>(), 0.0);
    EXPECT_EQ(item["started"].get<std::string>().size(), 24u) << item["started"];
  }
  ASSERT_TRUE(items[1]["rejected_rows_file"].is_string());
  EXPECT_NE(ReadFileText(items[1]["rejected_rows_file"].get<std::string>()).find("2022-12-31"), std::string::npos);
  EXPECT_TRUE(items[2]["rejected_rows_file"].is_null());

  const json& totals = doc["totals"];
  EXPECT_EQ(totals["sessions"], 1);
  EXPECT_EQ(totals["items"], 3);
  EXPECT_EQ(totals["succeeded"], 1);
  EXPECT_EQ(totals["failed"], 2);
  EXPECT_EQ(totals["rows_read"], 5);
  EXPECT_EQ(totals["rows_written"], 4);
  EXPECT_EQ(totals["rows_rejected"], 1);
  // Written through a temporary file that does not stay behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")), {}), 1);
}

TEST_F(CliTest, SummaryIsWrittenWhenNothingCouldRun) {
  const std::string session = WriteCopyAllSession("copy.ula");
  const std::string summary = dir.File("summary.json");
  // A failed logon: a summary with the code and no session.
  TProgramResult r =
      RunPelmora(With({"session=" + session, "summary=" + summary}, LogonParams("wrong password")), dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  const json doc = json::parse(ReadFileText(summary));
  EXPECT_EQ(doc["exit_code"], 3);
  EXPECT_TRUE(doc["sessions"].empty());
  EXPECT_EQ(doc["totals"]["items"], 0);

  // A summary that cannot be written stops the run before it starts: no folder, or one that takes
  // no file.
  for (const std::string& file : {dir.File("no/such/summary.json"), std::string("/proc/summary.json")}) {
    SCOPED_TRACE(file);
    r = RunPelmora(With({"session=" + session, "summary=" + file}, LogonParams()), dir.Path());
    EXPECT_EQ(r.ExitCode, 4);
    EXPECT_NE(r.Err.find("cannot write the summary file " + file), std::string::npos) << r.Err;
    EXPECT_FALSE(TableExists("customers"));
  }
}

}  // namespace
}  // namespace pelmora::test
