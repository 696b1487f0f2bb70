// Both write strategies against each other through the real program: generated transfers (a
// small SQLite table into a PostgreSQL table whose constraints refuse some rows, every mode, error
// limits, row windows, batch sizes), each run once row by row and once in batches from the same
// starting state. The final table, the rejected-rows file byte for byte, the log, the summary and
// the exit code must be the same; ids a serial column draws are compared apart, as a refused batch
// uses some up. Every run must also account for every row: none lost, none counted twice.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <regex>

#include "cli_fixture.h"

namespace pelmora::test {
namespace {

using TValue = std::optional<std::string>;  // nullopt: NULL

// One transfer. The source table src has the text columns id, a, n, u, r, d; the target t has
// id integer primary key, a <AType>, n numeric(4,1), u text, r integer, d date, then Extra
// (constraints, a serial column).
struct TCase {
  std::string Mode = "Append";
  std::string AType = "varchar(4)";
  std::string Extra;    // after the columns, e.g. ", unique (u) deferrable initially deferred"
  std::string Suffix;   // after the column list: " partition by range (id)"
  std::string After;    // statements once the table exists; $T is its name
  std::vector<std::vector<TValue>> Rows;
  std::vector<std::string> Start;  // value lists of the starting rows, each inserted alone
  int BatchRows = 5;
  int ErrorsToAllow = 0;
  int Skip = -1, Take = 0;  // a row window when Skip >= 0
  bool DateFormat = true;
  bool Serial = false;  // Extra holds a serial column s

  std::string Describe() const {
    std::string text = "mode " + Mode + ", a " + AType + ", extra '" + Extra + "'" + Suffix + ", after '" + After +
                       "', batch " + std::to_string(BatchRows) + ", errors allowed " + std::to_string(ErrorsToAllow) +
                       (Skip >= 0 ? ", skip " + std::to_string(Skip) + " take " + std::to_string(Take) : "") +
                       (DateFormat ? ", date format" : "") + "\nstart:";
    for (const auto& s : Start) text += " (" + s + ")";
    text += "\nrows:";
    for (const auto& row : Rows) {
      text += " (";
      for (size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + (row[i] ? "'" + *row[i] + "'" : "null");
      text += ")";
    }
    return text;
  }
};

struct TOutcome {
  int ExitCode = -1;
  std::string Table, Serials, Audit, BadFile, Summary;
  std::vector<std::string> Log;
  long long StartCount = 0, FinalCount = 0, Written = -1;
  std::string Result;
};

// The value of "key": N (first occurrence) in a JSON text, -1 when missing.
long long JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return -1;
  return std::atoll(json.c_str() + at + key.size() + 4);
}

std::string JsonString(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": \"");
  if (at == std::string::npos) return {};
  const size_t from = at + key.size() + 5;
  return json.substr(from, json.find('"', from) - from);
}

// The summary without the times, which differ from run to run.
std::string WithoutTimes(std::string json) {
  for (const std::string key : {"\"started\": \"", "\"seconds\": "}) {
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
      const size_t from = at + key.size();
      size_t to = from;
      if (key.back() == '"') to = json.find('"', from);
      else
        while (to < json.size() && json[to] != ',' && json[to] != '\n' && json[to] != '}') ++to;
      json.erase(from, to - from);
    }
  }
  return json;
}

class CliDifferentialTest : public CliTest {
protected:
  void SetUp() override {
    CliTest::SetUp();
    data = dir.File("data");
    docs = dir.File("docs");
    std::filesystem::create_directories(data + "/Pelmora");
    std::filesystem::create_directories(docs);
    // A row trigger may record how many rows the table holds each time it fires.
    PgExec("create table " + schema + ".audit (n serial, seen bigint);"
           "create function " + schema + ".audit_rows() returns trigger language plpgsql as $$ begin "
           "insert into " + schema + ".audit (seen) select count(*) from " + schema + ".t; return null; end $$");
  }

  void MakeSource(const TCase& c) {
    std::string sql = "drop table if exists src; create table src (id text, a text, n text, u text, r text, d text);";
    for (const auto& row : c.Rows) {
      sql += "insert into src values (";
      for (size_t i = 0; i < 6; ++i)
        sql += std::string(i ? "," : "") + (row[i] ? "'" + ReplaceAll(*row[i], "'", "''") + "'" : "NULL");
      sql += ");";
    }
    SqliteExec(sqlite, "begin;" + sql + "commit;");
  }

  std::string SessionFile(const TCase& c) {
    static const char* kModes[] = {"Append", "Replace", "Update", "Upsert"};
    int mode = 0;
    for (int i = 0; i < 4; ++i)
      if (c.Mode == kModes[i]) mode = i;
    const std::string file = dir.File("diff.uld");
    WriteFileText(file, "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\n"
                        "SourceSchema=main\r\nSourceTable=src\r\nDestSchema=" + schema +
                            "\r\nDestTable=t\r\nLoadType=" + std::to_string(mode) +
                            "\r\nUpdateKey=id\r\nDestFields=id;integer;;|a;varchar;;|n;numeric;;|u;text;;|r;integer;;|d;date;" +
                            (c.DateFormat ? "yyyy-mm-dd" : "") + ";\r\n" +
                            (c.Skip >= 0 ? "LoadRowsType=Part\r\nLoadRows=" + std::to_string(c.Take) +
                                               "\r\nSkipRows=" + std::to_string(c.Skip) + "\r\n"
                                         : std::string()) +
                            "ErrorsToAllow=" + std::to_string(c.ErrorsToAllow) + "\r\n");
    return file;
  }

  TOutcome Run(const TCase& c, const std::string& strategy) {
    const std::string t = schema + ".t";
    std::string setup = "drop table if exists " + t + " cascade; delete from " + schema + ".audit; create table " + t +
                        " (id integer primary key, a " + c.AType + ", n numeric(4,1), u text, r integer, d date" +
                        c.Extra + ")" + c.Suffix + ";" + ReplaceAll(c.After, "$T", t) + ";";
    // Starting rows the table refuses are left out, the same way for both runs.
    setup += "set constraints all immediate;";
    for (const auto& values : c.Start)
      setup += "do $$ begin insert into " + t + " (id, a, n, u, r, d) values (" + values +
               "); exception when others then null; end $$;";
    PgExec(setup);
    WriteFileText(data + "/Pelmora/config.ini", "[DBImport]\r\nBulkBatchRows=" + std::to_string(c.BatchRows) + "\r\n");
    const std::string bad = docs + "/Pelmora/src_bad.csv";
    std::filesystem::remove(bad);
    const std::string log = dir.File("diff.log"), summary = dir.File("diff.json");
    std::filesystem::remove(log);
    std::filesystem::remove(summary);

    TOutcome o;
    o.StartCount = std::stoll(PgScalar("select count(*) from " + t));
    TProgramResult r = RunPelmora(
        With({"session=" + SessionFile(c), "logfile=" + log, "summary=" + summary, "write_strategy=" + strategy},
             LogonParams()),
        dir.Path(), false, PELMORA_EXE, {"XDG_DATA_HOME=" + data, "XDG_DOCUMENTS_DIR=" + docs});
    o.ExitCode = r.ExitCode;
    // One query for all that the table shows: its count, the serial numbers' soundness, the
    // audit, then its rows (the separator does not occur in the values).
    const std::vector<std::string> parts = SplitString(
        PgScalar("select concat((select count(*) from " + t + "), '#', " +
                 (c.Serial ? "(select count(*) = count(distinct s) and count(*) = count(s) from " + t + ")" : "''") +
                 ", '#', (select string_agg(seen::text, ',' order by n) from " + schema + ".audit), '#', " +
                 "(select string_agg(format('%s|%s|%s|%s|%s|%s', id, a, n, u, r, d), ';' order by id) from " + t + "))"),
        "#");
    o.FinalCount = std::stoll(parts.at(0));
    o.Serials = parts.at(1);
    o.Audit = parts.at(2);
    o.Table = parts.at(3);
    if (std::filesystem::exists(bad)) o.BadFile = ReadFileText(bad);
    std::filesystem::remove(bad);
    const std::string json = ReadFileText(summary);
    o.Summary = WithoutSerials(c, WithoutTimes(json));
    o.Written = JsonNumber(json, "rows_written");
    o.Result = JsonString(json, "result");
    for (std::string line : LogLines(log)) {
      if (line.find("Write strategy:") != std::string::npos) continue;
      // The sequence is moved past the highest serial number, which a refused batch changes.
      if (c.Serial && line.find("Sequence of") != std::string::npos) continue;
      const size_t elapsed = line.find("Elapsed:");
      if (elapsed != std::string::npos) line.erase(elapsed);
      o.Log.push_back(WithoutSerials(c, line));
    }
    return o;
  }

  // A refused row's message shows the row as the server saw it, with the serial number it drew.
  static std::string WithoutSerials(const TCase& c, const std::string& text) {
    if (!c.Serial) return text;
    static const std::regex row(R"(Failing row contains \([^)]*\))");
    return std::regex_replace(text, row, "Failing row contains (...)");
  }

  // Rows in the table as the counts say: nothing lost, nothing counted as written that is not there.
  static void ExpectRowsAccounted(const TCase& c, const TOutcome& o, const std::string& strategy) {
    SCOPED_TRACE(strategy);
    ASSERT_GE(o.Written, 0) << o.Summary;
    if (o.Result == "Failed") return;
    if (c.Mode == "Append") {
      EXPECT_EQ(o.FinalCount, o.StartCount + o.Written) << o.Table;
    }
    if (c.Mode == "Replace") {
      EXPECT_EQ(o.FinalCount, o.Written) << o.Table;
    }
    if (c.Mode == "Update") {
      EXPECT_EQ(o.FinalCount, o.StartCount) << o.Table;
    }
    if (c.Mode == "Upsert") {
      EXPECT_GE(o.FinalCount, o.StartCount) << o.Table;
      EXPECT_LE(o.FinalCount, o.StartCount + o.Written) << o.Table;
    }
    if (c.Serial) {
      EXPECT_EQ(o.Serials, "t");
    }
  }

  // Runs the case with both strategies; true when they ended alike.
  bool Compare(const TCase& c) {
    MakeSource(c);
    const TOutcome one = Run(c, "one_by_one");
    const TOutcome bulk = Run(c, "bulk");
    SCOPED_TRACE(c.Describe());
    ExpectRowsAccounted(c, one, "one_by_one");
    ExpectRowsAccounted(c, bulk, "bulk");
    EXPECT_EQ(bulk.ExitCode, one.ExitCode);
    EXPECT_EQ(bulk.Table, one.Table);
    EXPECT_EQ(bulk.Audit, one.Audit);
    EXPECT_EQ(bulk.BadFile, one.BadFile);
    EXPECT_EQ(bulk.Log, one.Log);
    EXPECT_EQ(bulk.Summary, one.Summary);
    return bulk.ExitCode == one.ExitCode && bulk.Table == one.Table && bulk.Audit == one.Audit &&
           bulk.BadFile == one.BadFile && bulk.Log == one.Log && bulk.Summary == one.Summary;
  }

  std::string data, docs;
};

// The cases of the faults this test was written for, each of which once ended differently with
// the two strategies or lost a row with both.
TEST_F(CliDifferentialTest, KnownCasesEndAlike) {
  auto row = [](std::initializer_list<const char*> values) {
    std::vector<TValue> r;
    for (const char* v : values) r.push_back(v ? TValue(v) : std::nullopt);
    r.resize(6);
    return r;
  };
  std::vector<TCase> cases;
  {  // A second value of a deferred unique column: refused at the commit of its row.
    TCase c;
    c.Extra = ", unique (u) deferrable initially deferred";
    c.Rows = {row({"1", "x", "1", "a"}), row({"2", "y", "1", "a"})};
    cases.push_back(c);
  }
  for (int position : {0, 1, 5, 8}) {  // An Update whose key matches nothing, its value too long.
    TCase c;
    c.Mode = "Update";
    c.AType = "char(3)";
    for (int i = 1; i <= 9; ++i) {
      c.Start.push_back(std::to_string(i) + ", 'a', 1, null, null, null");
      const std::string id = std::to_string(i);
      c.Rows.push_back(row({id.c_str(), "b"}));
    }
    c.Rows[position] = row({"20", "toolong"});
    c.BatchRows = 20;
    cases.push_back(c);
  }
  {  // A child before its parent, with a deferred foreign key into the table itself.
    TCase c;
    c.Extra = ", foreign key (r) references " + schema + ".t (id) deferrable initially deferred";
    c.Rows = {row({"1", "a", "1", nullptr, "2"}), row({"2", "b", "1"})};
    cases.push_back(c);
  }
  {  // Two values of a deferred unique column swapped by Update.
    TCase c;
    c.Mode = "Update";
    c.Extra = ", unique (u) deferrable initially deferred";
    c.Start = {"1, 'a', 1, 'p', null, null", "2, 'b', 1, 'q', null, null"};
    c.Rows = {row({"1", "a", "1", "q"}), row({"2", "b", "1", "p"})};
    cases.push_back(c);
  }
  // A partitioned table: a foreign key on a sub-partition into the table, a row trigger on one.
  const std::string parts = "create table $T_low partition of $T for values from (0) to (10) partition by range (id);"
                            "create table $T_low_a partition of $T_low for values from (0) to (5);"
                            "create table $T_low_b partition of $T_low for values from (5) to (10);"
                            "create table $T_high partition of $T for values from (10) to (maxvalue);";
  for (const std::string& on : {std::string("alter table $T_low_a add foreign key (r) references $T (id)"),
                                "create trigger seen after insert on $T_low_b for each row execute function " + schema +
                                    ".audit_rows()"}) {
    TCase c;
    c.Suffix = " partition by range (id)";
    c.After = parts + on;
    c.Rows = {row({"1", "a", "1", nullptr, "3"}), row({"3", "b", "1"}), row({"6", "c"}), row({"7", "d"}),
              row({"2", "e", "1", nullptr, "12"}), row({"12", "f"}), row({"8", "g"})};
    cases.push_back(c);
  }
  for (const TCase& c : cases) Compare(c);
}

TEST_F(CliDifferentialTest, GeneratedCasesEndAlike) {
  // PELMORA_DIFF_SEED draws other cases.
  std::mt19937 rng(std::getenv("PELMORA_DIFF_SEED") ? std::strtoul(std::getenv("PELMORA_DIFF_SEED"), nullptr, 10) : 24);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  const char* letters = "abcdefgh";
  auto text = [&](int maxLength) {
    std::string s;
    for (int i = pick(maxLength + 1); i > 0; --i) s += letters[pick(8)];
    return s;
  };
  const std::vector<std::string> numbers = {"1", "2.5", "-3", "999.9", "1000", "12.34", "abc", " 7 ", "0"};
  const std::vector<std::string> dates = {"2024-01-05", "2024-02-29", "2023-02-29", "2024-1-5", "x", "1900-01-01",
                                          "2024-12-31", ""};
  const std::vector<std::string> modes = {"Append", "Replace", "Update", "Upsert"};
  const std::vector<std::string> deferral = {"", " deferrable", " deferrable initially deferred"};
  // Fewer under the sanitizers, where every run of the program takes several times as long;
  // PELMORA_DIFF_CASES asks for another number.
  int cases = std::getenv("ASAN_OPTIONS") ? 40 : 200, differing = 0, ran = 0;
  if (const char* n = std::getenv("PELMORA_DIFF_CASES")) cases = std::atoi(n);
  for (int k = 0; k < cases && differing < 3; ++k) {
    TCase c;
    c.Mode = modes[pick(4)];
    c.AType = chance(50) ? "varchar(4)" : "char(3)";
    const bool parted = chance(15);
    if (!parted && chance(40)) c.Extra += ", unique (u)" + deferral[pick(3)];
    if (chance(40)) c.Extra += ", foreign key (r) references " + schema + ".t (id)" + deferral[pick(3)];
    if (chance(20)) c.Extra += ", check (n < 500)";
    if (chance(20)) {
      c.Extra += ", s serial";
      c.Serial = true;
    }
    if (parted) {
      c.Suffix = " partition by range (id)";
      c.After = "create table $T_low partition of $T for values from (minvalue) to (5);"
                "create table $T_high partition of $T for values from (5) to (maxvalue) partition by range (id);"
                "create table $T_high_a partition of $T_high for values from (5) to (8);"
                "create table $T_high_b partition of $T_high for values from (8) to (maxvalue);";
      if (chance(40)) c.After += "alter table $T_high_a add foreign key (r) references $T (id);";
    }
    if (chance(15))
      c.After += "create trigger seen after insert or update on " + std::string(parted ? "$T_low" : "$T") +
                 " for each row execute function " + schema + ".audit_rows();";
    c.DateFormat = chance(60);
    c.BatchRows = std::vector<int>{1, 2, 3, 5, 8}[pick(5)];
    c.ErrorsToAllow = std::vector<int>{0, 0, 1, 2, 4}[pick(5)];
    const int n = pick(13);
    if (n > 0 && chance(20)) {
      c.Skip = pick(std::min(n, 4));
      c.Take = 1 + pick(8);
    }
    for (int i = pick(6); i > 0; --i)
      c.Start.push_back(std::to_string(1 + pick(10)) + ", 'o', 1, " + (chance(50) ? "'" + std::string(1, letters[pick(4)]) + "'" : "null") +
                        ", null, null");
    for (int i = 0; i < n; ++i) {
      std::vector<TValue> row(6);
      row[0] = chance(4) ? TValue("x") : chance(3) ? std::nullopt : TValue(std::to_string(1 + pick(10)));
      row[1] = chance(10) ? std::nullopt : TValue(text(5));
      row[2] = chance(10) ? std::nullopt : TValue(numbers[pick(static_cast<int>(numbers.size()))]);
      row[3] = chance(30) ? std::nullopt : TValue(std::string(1, letters[pick(4)]));
      row[4] = chance(50) ? std::nullopt : TValue(std::to_string(1 + pick(10)));
      row[5] = chance(20) ? std::nullopt : TValue(dates[pick(static_cast<int>(dates.size()))]);
      c.Rows.push_back(row);
    }
    if (!Compare(c)) ++differing;
    ++ran;
  }
  std::cout << ran << " generated cases\n";
}

}  // namespace
}  // namespace pelmora::test
