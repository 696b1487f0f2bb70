// The batching write strategy against the row-by-row one: the same source through the same
// session with each strategy must leave the same rows, the same rejected-rows file, the same
// counters and the same failure reports, wherever the failing rows fall among the batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "log/log.h"
#include "platform/paths.h"
#include "run/session_executor.h"
#include "run_fixture.h"
#include "session/convert_options.h"
#include "write/db_writer.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

// Error-level lines of the run's log, and the lines that tell how the rows were sent.
struct TErrorCapture : TLogAppender {
  std::vector<std::string> Lines;
  std::string Paths;
  void Append(const std::string& text) override {
    if (text.rfind(LevelPrefix(llError), 0) == 0) Lines.push_back(text);
    if (text.find("Write strategy:") != std::string::npos || text.find("staging table") != std::string::npos)
      Paths += text + "\n";
  }
};

struct TRunResult {
  bool Ok = false;
  std::string Table, BadFile, Paths;
  int Converted = 0, Errors = 0;
  std::vector<std::string> Events, Output, ErrorLog;
};

class WriteStrategyTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    schema_ = test::UniqueName("run_ws_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
    // Five rows a batch, so a few dozen rows make several batches.
    SetBulkBatchLimits({5, 1u << 20});
  }
  static void TearDownTestSuite() {
    SetBulkBatchLimits({});
    SetWriteStrategyOverride("");
    PgExec("drop schema if exists " + schema_ + " cascade");
  }

  void SetUp() override {
    file_ = dir_.File("source.db");
    source_ = test::UniqueName("ws");
    test::SqliteExec(file_, "create table placeholder (x integer)");
    sides_ = std::make_unique<test::TRunSides>(file_);
  }

  // rows: "id,name,qty,flag,day" texts; an empty field is NULL.
  void MakeSource(const std::vector<std::string>& rows) {
    std::string sql = "begin; drop table if exists " + source_ + "; create table " + source_ +
                      " (id text, name text, qty text, flag text, day text);";
    for (const auto& row : rows) {
      std::vector<std::string> parts = SplitString(row, ",");
      sql += "insert into " + source_ + " values (";
      for (size_t i = 0; i < 5; ++i) {
        const std::string v = i < parts.size() ? parts[i] : "";
        sql += (i ? "," : "") + (v.empty() ? std::string("NULL") : "'" + ReplaceAll(v, "'", "''") + "'");
      }
      sql += ");";
    }
    sql += "commit;";
    test::SqliteExec(file_, sql);
  }

  // Runs the source into target (already holding its starting rows) with one strategy.
  TRunResult Run(const std::string& strategy, const std::string& target, const std::string& mode, int errorsToAllow,
                 const std::string& startRows = "") {
    SetWriteStrategyOverride(strategy);
    const std::string t = schema_ + "." + target;
    PgExec("drop table if exists " + t + " cascade; create table " + t +
           " (id integer primary key, name varchar(8), qty integer, flag boolean, day " + dayType_ + extraDdl_ + ")" +
           tableSuffix_ + (afterCreate_.empty() ? "" : "; " + ReplaceAll(afterCreate_, "$T", t)) +
           (startRows.empty() ? std::string() : "; insert into " + t + " values " + startRows));
    const std::string bad = DocumentsFolder() + "/Pelmora/" + LowerCase(source_) + "_bad.csv";
    std::filesystem::remove(bad);

    auto session = factory_.New("TableToTable");
    dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(source_);
    auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
    dest.SetSchema(schema_);
    dest.SetTable(target);
    dest.SetLoadType(mode);
    dest.SetUpdateKey("id");
    dest.Refresh();
    dest.ClearFields();
    // The day's format makes the statement convert it, so batches of Append and Replace pass
    // through a staging table; without it they go straight into the table.
    for (const char* f : {"id", "name", "qty", "flag", "day"})
      dest.AddField({f, std::string(f) == "day" && withDates_ ? dayFormat_ : "", "", false});
    session->MiscOptions()->ErrorsToAllow = errorsToAllow;

    TErrorCapture capture;
    TLog::GetLogger()->AddAppender(&capture);
    test::TRecordingOutputer out;
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&out);
    if (stopAtErrors_ > 0)
      executor.Converter().OnProcessMessages = [&executor, this] {
        if (!executor.Converter().IsStopped() && executor.Converter().Status().ErrorCount >= stopAtErrors_)
          executor.Stop();
      };
    TRunResult r;
    r.Ok = executor.Execute();
    TLog::GetLogger()->RemoveAppender(&capture);
    SetWriteStrategyOverride("");

    r.Table = PgScalar("select string_agg(id || ':' || coalesce(name, '-') || ':' || coalesce(qty::text, '-') || ':' || "
                       "coalesce(flag::text, '-') || ':' || coalesce(day::text, '-')" + extraDump_ + ", ',' order by id) from " + t);
    if (!extraCheck_.empty()) r.Table += "|" + PgScalar(extraCheck_);
    if (std::filesystem::exists(bad)) r.BadFile = test::ReadFileText(bad);
    std::filesystem::remove(bad);
    r.Converted = executor.Converter().Status().ConvertedRows;
    r.Errors = executor.Converter().Status().ErrorCount;
    r.Events = out.Events;
    for (const auto& line : out.Lines)
      if (line.find("Elapsed") == std::string::npos) r.Output.push_back(line);  // times differ
    r.ErrorLog = capture.Lines;
    r.Paths = capture.Paths;
    return r;
  }

  void ExpectSameRun(const std::string& target, const std::string& mode, int errorsToAllow,
                     const std::string& startRows = "") {
    const TRunResult one = Run("one_by_one", target, mode, errorsToAllow, startRows);
    const TRunResult bulk = Run("bulk", target, mode, errorsToAllow, startRows);
    EXPECT_TRUE(one.Ok);
    EXPECT_EQ(bulk.Ok, one.Ok);
    EXPECT_EQ(bulk.Table, one.Table);
    EXPECT_EQ(bulk.BadFile, one.BadFile);
    EXPECT_EQ(bulk.Converted, one.Converted);
    EXPECT_EQ(bulk.Errors, one.Errors);
    EXPECT_EQ(bulk.Events, one.Events);
    EXPECT_EQ(bulk.Output, one.Output);
    EXPECT_EQ(bulk.ErrorLog, one.ErrorLog);
    last_ = one;
    lastBulk_ = bulk;
  }

  // 30 rows in batches of five, failing rows placed at the edges and middles of the batches:
  // row 6 opens a batch, row 10 closes one, rows 12 and 14 share one, row 18 repeats the key of
  // row 16 in its own batch and row 22 the key of row 3 from an earlier one; row 25 cannot even
  // be bound (not a boolean), and row 27's name is too long for its column.
  static std::vector<std::string> ScatteredRows() {
    std::vector<std::string> rows;
    for (int i = 1; i <= 30; ++i) {
      std::string id = std::to_string(i), qty = std::to_string(i * 10), name = "n" + id, flag = i % 2 ? "1" : "0";
      if (i == 6 || i == 10 || i == 12) qty = "x" + id;
      if (i == 14) qty = "99999999999";  // beyond integer
      if (i == 18) id = "16";
      if (i == 22) id = "3";
      if (i == 25) flag = "maybe";
      if (i == 27) name = "far too long a name";
      if (i == 29) name.clear();  // NULL stays NULL
      std::string day = "2024-02-" + std::to_string(i % 28 + 1);
      if (i == 8) day = "2024-13-45";
      if (i == 9) day = "1900-01-01";  // written as NULL
      rows.push_back(id + "," + name + "," + qty + "," + flag + "," + day);
    }
    return rows;
  }

  static std::string schema_;
  test::TempDir dir_;
  std::string file_, source_;
  std::unique_ptr<test::TRunSides> sides_;
  test::TRunSessionFactory factory_;
  TRunResult last_, lastBulk_;
  bool withDates_ = true;
  std::string dayType_ = "date", dayFormat_ = "yyyy-mm-dd";
  // More of the target table: columns, what the dump shows of them, a query whose answer must match,
  // what follows its column list, and statements run once it exists ($T stands for its name).
  std::string extraDdl_, extraDump_, extraCheck_, tableSuffix_, afterCreate_;
  int stopAtErrors_ = 0;  // the Stop button is pressed once this many rows have failed
};
std::string WriteStrategyTest::schema_;

TEST_F(WriteStrategyTest, ScatteredFailuresEndAsRowByRowInEveryMode) {
  MakeSource(ScatteredRows());
  struct Case {
    std::string mode, startRows;
  } cases[] = {
      {"Append", "(2, 'old', 0, null), (40, 'keep', 0, null)"},
      {"Replace", "(2, 'old', 0, null), (40, 'gone', 0, null)"},
      {"Update", "(1, 'o1', 0, null), (6, 'o6', 0, null), (16, 'o16', 0, null), (21, 'o21', 0, null)"},
      {"Upsert", "(2, 'old', 0, null), (40, 'keep', 0, null)"},
  };
  for (bool withDates : {true, false}) {
    withDates_ = withDates;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mode + (withDates ? " with a date format" : " without"));
      ExpectSameRun("scattered_" + LowerCase(c.mode), c.mode, 0, c.startRows);
      EXPECT_GT(last_.Errors, 3);
      EXPECT_FALSE(last_.BadFile.empty());
    }
  }
  withDates_ = true;
  // The run really rejected what it should: in Append, the duplicate of the start row 2 too.
  const TRunResult append = Run("bulk", "scattered_check", "Append", 0, "(2, 'old', 0, null)");
  EXPECT_EQ(append.Errors, 10) << JoinStrings(append.Events, "\n");
  EXPECT_EQ(append.Converted, 20);
  EXPECT_NE(append.BadFile.find("\"16\",\"n18\""), std::string::npos) << append.BadFile;
  EXPECT_NE(append.Table.find("29:-:290:true:2024-02-02"), std::string::npos) << append.Table;
  EXPECT_NE(append.Table.find("9:n9:90:true:-"), std::string::npos) << append.Table;
}

TEST_F(WriteStrategyTest, DatesConvertedByTheClientEndAsTheServerReadsThem) {
  // Values the client reads with certainty go straight into the table by COPY; every other value
  // (lenient forms, impossible dates, blanks) is left to the statement's own call. Either way each
  // row must end as row by row.
  struct Case {
    std::string type, format, zone;
    std::vector<std::string> days;
    std::string path;  // how the bulk run sent its rows
  } cases[] = {
      {"date", "yyyy-mm-dd", "",
       {"2024-01-05", "2024-02-29", "2023-02-29", "2024-02-30", "2024-1-5", " 2024-03-01 ", " ", "", "1900-01-01",
        "2024-13-01", "0000-01-01", "0001-01-01", "9999-12-31", "2024/01/05", "2024-01-05 10:00", "x", "20240105"},
       "dates converted by the client"},
      {"timestamp(2)", "yyyy-mm-dd hh24:mi:ss.fff", "",
       // A daylight-saving gap and overlap of the server's zone, fractions of every length
       // (rounded to the column's two digits), an hour 24 and a fraction too long.
       {"2024-03-31 02:30:00.5", "2024-10-27 02:30:00.000", "2024-01-05 23:59:59.999", "2024-01-05 00:00:00.05",
        "2024-01-05 24:00:00.000", "2024-01-05 10:11:12", "2024-01-05 10:11:12.1234", "2024-02-29 12:00:00.125",
        "2024-01-05 10:61:00.000"},
       "dates converted by the client"},
      {"timestamptz", "mm/dd/yyyy hh:mi:ss AM", "UTC",
       {"01/05/2024 12:00:00 AM", "01/05/2024 12:30:00 PM", "01/05/2024 01:00:00 pm", "13/05/2024 01:00:00 PM",
        "01/05/2024 00:10:00 AM", "02/29/2023 11:00:00 PM", "03/31/2024 02:30:00 AM"},
       "dates converted by the client"},
      // In a zone with daylight saving, a timestamptz's wall-clock time is the server's to place.
      {"timestamptz", "yyyy-mm-dd hh24:mi:ss", "Europe/Berlin",
       {"2024-03-31 02:30:00", "2024-10-27 02:30:00", "2024-01-05 10:00:00", "2024-02-30 10:00:00"},
       "staging table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.format);
    std::vector<std::string> rows;
    for (size_t i = 0; i < c.days.size(); ++i)
      rows.push_back(std::to_string(i + 1) + ",n,1,1," + c.days[i]);
    MakeSource(rows);
    dayType_ = c.type;
    dayFormat_ = c.format;
    if (!c.zone.empty()) sides_->target->GetConnection()->ExecSQL("set timezone to '" + c.zone + "'");
    for (const char* mode : {"Append", "Replace"}) {
      ExpectSameRun("client_dates", mode, 100);
      EXPECT_NE(lastBulk_.Paths.find(c.path), std::string::npos) << lastBulk_.Paths;
    }
    EXPECT_GT(last_.Errors, 0);
    EXPECT_GT(last_.Converted, 2);
  }
  // Many dates only the server can read: after a few rows alone, the rest goes through the
  // staging table.
  dayType_ = "date";
  dayFormat_ = "yyyy-mm-dd";
  std::vector<std::string> rows;
  for (int i = 1; i <= 90; ++i) rows.push_back(std::to_string(i) + ",n,1,1,2024-1-" + std::to_string(i % 28 + 1));
  rows[40] = "41,n,1,1,2024-02-30";
  MakeSource(rows);
  ExpectSameRun("client_dates_lenient", "Append", 100);
  EXPECT_EQ(last_.Errors, 1);
  EXPECT_NE(lastBulk_.Paths.find("the rest goes through a staging table"), std::string::npos) << lastBulk_.Paths;
}

TEST_F(WriteStrategyTest, KeyedBatchesInOneStatementEndAsRowByRow) {
  // Update and Upsert write a batch with one statement when rows cannot affect each other; new
  // rows of Upsert take serial numbers in row order, keys repeated within a batch and failing rows
  // send the batch as statements.
  std::vector<std::string> rows;
  for (int i = 1; i <= 23; ++i) rows.push_back(std::to_string(i * 3 % 24 + 1) + ",n" + std::to_string(i) + "," +
                                               std::to_string(i) + ",1,2024-03-0" + std::to_string(i % 9 + 1));
  rows[7] = "19,dup,8,1,2024-03-01";  // the key of row 6 again, within its batch of five
  rows[12] = "12,x,y,1,2024-03-01";  // not a number
  rows[20] = "40,toolongname,1,1,2024-03-01";
  MakeSource(rows);
  extraDdl_ = ", seq serial";
  extraDump_ = " || ':' || seq";
  const std::string start = "(4, 'o4', 0, null), (7, 'o7', 0, null), (10, 'o10', 0, null), (22, 'o22', 0, null)";
  for (const char* mode : {"Update", "Upsert"}) {
    SCOPED_TRACE(mode);
    ExpectSameRun("keyed", mode, 100, start);
    EXPECT_GT(last_.Errors, 0);
    EXPECT_NE(lastBulk_.Paths.find("one statement a batch"), std::string::npos) << lastBulk_.Paths;
  }
  // What ties rows together sends them as statements: here a statement trigger that counts the
  // statements (COPY would fire it once a batch), and for Update and Upsert a unique column
  // besides the key.
  extraCheck_ = "select count(*) from " + schema_ + ".statements";
  PgExec("create table " + schema_ + ".statements (at timestamptz default now());"
         "create function " + schema_ + ".count_statement() returns trigger language plpgsql as $$ begin "
         "insert into " + schema_ + ".statements default values; return null; end $$");
  for (std::string mode : {"Append", "Update", "Upsert"}) {
    SCOPED_TRACE(mode);
    extraDdl_ = ", seq serial";
    // A batch written again takes new serial numbers for its inserted rows (a sequence does not
    // roll back), so Append's are not compared.
    extraDump_ = mode == "Append" ? "" : " || ':' || seq";
    PgExec("drop table if exists " + schema_ + ".keyed_trigger");
    // The trigger is made by the start rows' statement, after the run has created the table.
    ExpectSameRun("keyed_trigger", mode, 100,
                  start + "; create trigger t after update or insert on " + schema_ +
                      ".keyed_trigger for each statement execute function " + schema_ + ".count_statement(); delete from " +
                      schema_ + ".statements");
    EXPECT_NE(lastBulk_.Paths.find("bulk (pipeline)"), std::string::npos) << lastBulk_.Paths;
    if (mode == "Append") continue;
    extraDdl_ = ", seq serial, unique (name)";
    ExpectSameRun("keyed_unique", mode, 100, start);
    EXPECT_NE(lastBulk_.Paths.find("bulk (pipeline)"), std::string::npos) << lastBulk_.Paths;
  }
  extraDdl_ = extraDump_ = extraCheck_ = "";
}

TEST_F(WriteStrategyTest, TheErrorLimitStopsAtTheSameRowInsideABatch) {
  MakeSource(ScatteredRows());
  // The fourth failure (row 12, inside the third batch) exceeds the limit of 3; with a limit of
  // 6 the seventh failure is row 22 (a key repeated from an earlier batch).
  for (int limit : {3, 6}) {
    SCOPED_TRACE(limit);
    ExpectSameRun("limit_" + std::to_string(limit), "Append", limit);
    EXPECT_EQ(last_.Errors, limit + 1);
    EXPECT_NE(JoinStrings(last_.Events, "\n").find("Maxinum error count"), std::string::npos);
  }
  // The limit is passed in the last batch, which is sent after the source has no more rows:
  // the stop message still comes when a row followed, and not when none did.
  MakeSource({"1,a,1,1", "2,b,x,1", "3,c,3,1", "4,d,4,1", "5,e,5,1", "6,f,y,1", "7,g,7,1"});
  ExpectSameRun("limit_in_last_batch", "Append", 1);
  EXPECT_NE(JoinStrings(last_.Events, "\n").find("Maxinum error count"), std::string::npos);
  MakeSource({"1,a,1,1", "2,b,x,1", "3,c,y,1"});
  ExpectSameRun("limit_last", "Append", 1);
  EXPECT_EQ(JoinStrings(last_.Events, "\n").find("Maxinum error count"), std::string::npos);
}

TEST_F(WriteStrategyTest, DeferredChecksRefuseEachRowAsWhenItIsCommittedAlone) {
  // A check that waits for the commit sees a row written alone without the rows after it: a
  // second 'a' of a deferred unique column, a reference to a row that comes later, two values
  // swapped by Update. Such rows are refused, reported and kept in the rejected-rows file with
  // either strategy, also inside Replace's one transaction.
  struct Case {
    std::string what, ddl, mode, start;
    std::vector<std::string> rows;
    int errors;
  } cases[] = {
      {"deferred unique", ", unique (name) deferrable initially deferred", "Append", "",
       {"1,a,1,1", "2,a,2,1", "3,b,3,1", "4,c,4,1", "5,b,5,1", "6,d,6,1", "7,e,7,1"}, 2},
      {"deferred unique", ", unique (name) deferrable initially deferred", "Replace", "(9, 'a', 0, null)",
       {"1,a,1,1", "2,a,2,1", "3,b,3,1", "4,c,4,1", "5,b,5,1", "6,d,6,1", "7,e,7,1"}, 2},
      {"deferred reference into the table", ", foreign key (qty) references $T (id) deferrable initially deferred",
       "Append", "", {"1,a,2,1", "2,b,,1", "3,c,1,1", "4,d,6,1", "5,e,5,1", "6,f,4,1", "7,g,8,1"}, 5},
      {"deferred reference into the table", ", foreign key (qty) references $T (id) deferrable initially deferred",
       "Replace", "", {"1,a,2,1", "2,b,,1", "3,c,1,1", "4,d,6,1", "5,e,5,1", "6,f,4,1", "7,g,8,1"}, 5},
      {"swap of a deferred unique column", ", unique (name) deferrable initially deferred", "Update",
       "(1, 'a', 0, null), (2, 'b', 0, null), (3, 'c', 0, null)", {"1,b,1,1", "2,a,2,1", "3,x,3,1"}, 2},
      {"swap of a deferred unique column", ", unique (name) deferrable initially deferred", "Upsert",
       "(1, 'a', 0, null), (2, 'b', 0, null), (3, 'c', 0, null)", {"1,b,1,1", "2,a,2,1", "4,c,3,1", "5,y,3,1"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + " " + c.mode);
    MakeSource(c.rows);
    const std::string t = schema_ + ".deferred";
    extraDdl_ = ReplaceAll(c.ddl, "$T", t);
    ExpectSameRun("deferred", c.mode, 100, c.start);
    EXPECT_EQ(last_.Errors, c.errors) << last_.Table << "\n" << JoinStrings(last_.Events, "\n");
    EXPECT_EQ(std::count(last_.BadFile.begin(), last_.BadFile.end(), '\n'), c.errors) << last_.BadFile;
  }
  extraDdl_ = "";
}

TEST_F(WriteStrategyTest, AnUpdateWhoseKeyMatchesNothingRefusesNoValueWhereverItStands) {
  // A value the column cannot hold (too long for varchar(8), beyond numeric(4,1)) is refused when
  // a row is to take it, and an Update whose key matches no row takes nothing: whether the row is
  // among the first executions of the statement or not, and with either strategy.
  extraDdl_ = ", amount numeric(4,1)";
  extraDump_ = " || ':' || coalesce(amount::text, '-')";
  std::string start;
  for (int i = 1; i <= 12; ++i) start += std::string(i > 1 ? ", " : "") + "(" + std::to_string(i) + ", 'o', 0, null)";
  for (int position : {0, 2, 6, 11}) {
    SCOPED_TRACE(position);
    std::vector<std::string> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back(std::to_string(i) + ",n" + std::to_string(i) + ",1,1");
    // The key 40 matches nothing; the key 3 or 9 matches a row.
    rows[position] = "40,far too long,1,1";
    rows[(position + 3) % 12] = std::to_string((position + 3) % 12 + 1) + ",also far too long,1,1";
    MakeSource(rows);
    ExpectSameRun("no_match", "Update", 100, start);
    EXPECT_EQ(last_.Errors, 1) << last_.BadFile;
    EXPECT_NE(last_.BadFile.find("also far too long"), std::string::npos) << last_.BadFile;
  }
  extraDdl_ = extraDump_ = "";
}

TEST_F(WriteStrategyTest, TriggersAndReferencesOnPartitionsSendRowsAsStatements) {
  // A partitioned table with sub-partitions: a foreign key declared on a sub-partition into the
  // partitioned table, and a row trigger on another that sees how many rows the table holds.
  // With COPY the key would be checked, and the trigger fire, only once the batch is complete.
  tableSuffix_ = " partition by range (id)";
  extraCheck_ = "select string_agg(seen::text, ',' order by n) from " + schema_ + ".seen";
  PgExec("drop table if exists " + schema_ + ".seen; create table " + schema_ + ".seen (n serial, seen bigint)");
  const std::string parts =
      "create table $T_low partition of $T for values from (0) to (100) partition by range (id);"
      "create table $T_low_a partition of $T_low for values from (0) to (50);"
      "create table $T_low_b partition of $T_low for values from (50) to (100);"
      "create table $T_high partition of $T for values from (100) to (maxvalue);";
  std::vector<std::string> rows = {"1,a,3,1", "2,b,,1", "3,c,2,1", "4,d,9,1", "60,e,1,1", "61,f,1,1", "62,g,1,1",
                                   "5,h,60,1", "63,i,1,1", "64,j,1,1", "6,k,70,1"};
  MakeSource(rows);
  struct Case {
    std::string what, after;
    int errors;
  } cases[] = {
      {"a foreign key on a sub-partition", parts + "alter table $T_low_a add foreign key (qty) references $T (id)", 3},
      {"a row trigger on a sub-partition",
       parts + "delete from " + schema_ + ".seen; create or replace function " + schema_ + ".count_rows() returns trigger language plpgsql as $$ begin "
               "insert into " + schema_ + ".seen (seen) select count(*) from " + schema_ + ".parted; return null; end $$;"
               "create trigger seen after insert on $T_low_b for each row execute function " + schema_ + ".count_rows()",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    afterCreate_ = c.after;
    PgExec("delete from " + schema_ + ".seen; drop function if exists " + schema_ + ".count_rows() cascade");
    ExpectSameRun("parted", "Append", 100);
    EXPECT_EQ(last_.Errors, c.errors);
    EXPECT_NE(lastBulk_.Paths.find("bulk (pipeline)"), std::string::npos) << lastBulk_.Paths;
  }
  EXPECT_EQ(last_.Table.substr(last_.Table.find('|')), "|5,6,7,9,10") << last_.Table;
  tableSuffix_ = afterCreate_ = extraCheck_ = "";
}

TEST_F(WriteStrategyTest, RefusedBatchesAreSearchedInPiecesAndAStopEndsTheSearch) {
  // Batches of 100: sparse failures, a run of refused rows across a batch's end, and batches where
  // every row is refused; each ends as row by row, however the pieces of the search fall.
  SetBulkBatchLimits({100, 1u << 30});
  std::vector<std::string> rows;
  std::string start;
  int refusedRows = 0;
  for (int i = 1; i <= 600; ++i) {
    const bool refused = i % 37 == 0 || (i >= 170 && i <= 230) || i > 400;
    refusedRows += refused;
    rows.push_back(std::to_string(i) + ",n" + std::to_string(i) + "," + std::to_string(i) + ",1");
    if (refused) start += std::string(start.empty() ? "" : ", ") + "(" + std::to_string(i) + ", 'old', 0, null)";
  }
  MakeSource(rows);
  withDates_ = false;
  ExpectSameRun("search", "Append", 0, start);
  EXPECT_EQ(last_.Errors, refusedRows);
  // Every row of every batch refused, but every tenth: the Stop button pressed while a batch is
  // searched ends the search at once, keeping what was written, at the row where a row-by-row run
  // stops.
  rows.clear();
  start.clear();
  for (int i = 1; i <= 1000; ++i) {
    rows.push_back(std::to_string(i) + ",n,1,1");
    if (i % 10 != 0) start += std::string(start.empty() ? "" : ", ") + "(" + std::to_string(i) + ", 'old', 0, null)";
  }
  MakeSource(rows);
  stopAtErrors_ = 150;
  ExpectSameRun("search_stopped", "Append", 0, start);
  stopAtErrors_ = 0;
  EXPECT_EQ(last_.Errors, 150);
  EXPECT_EQ(lastBulk_.Converted, 16);
  EXPECT_EQ(PgScalar("select count(*) from " + schema_ + ".search_stopped where name = 'n'"), "16");
  withDates_ = true;
  SetBulkBatchLimits({5, 1u << 20});
}

TEST_F(WriteStrategyTest, ALostConnectionFailsTheItemAndCountsOnlyCommittedRows) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 20; ++i) rows.push_back(std::to_string(i) + ",n,1,1");
  MakeSource(rows);
  // The server ends the session while it stores row 13, in the third batch of five.
  const std::string t = schema_ + ".lost";
  auto session = factory_.New("TableToTable");
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(source_);
  auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
  PgExec("create table " + t + " (id integer primary key, name text, qty integer, flag boolean, day date);"
         "create function " + schema_ + ".cut() returns trigger language plpgsql as $$ begin "
         "if new.id = 13 then perform pg_terminate_backend(pg_backend_pid()); end if; return new; end $$;"
         "create trigger cut before insert on " + t + " for each row execute function " + schema_ + ".cut()");
  dest.SetSchema(schema_);
  dest.SetTable("lost");
  dest.SetLoadType("Append");
  dest.Refresh();
  test::TRecordingOutputer out;
  TConvertSessionExecutor executor;
  executor.SetSession(session.get());
  executor.SetOutputer(&out);
  executor.Execute();
  EXPECT_TRUE(out.Has("Convert Failed")) << out.Joined();
  EXPECT_NE(out.Joined().find("The connection to the server was lost"), std::string::npos) << out.Joined();
  EXPECT_EQ(PgScalar("select count(*) from " + t), "10");
  EXPECT_EQ(executor.Converter().Status().ConvertedRows, 10);
  EXPECT_EQ(executor.Converter().Status().ErrorCount, 0);
}

}  // namespace
}  // namespace pelmora
