// The conversion loop over a real SQLite source into a scripted writer: counters, stop rules,
// rejected rows, NULL handling, shared targets, item failures and the run's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "db/db_class_init.h"
#include "db/object_factory.h"
#include "parse/parse_class_init.h"
#include "platform/global_store.h"
#include "platform/paths.h"
#include "platform/uni_connection.h"
#include "read/data_reader.h"
#include "run/session_executor.h"
#include "run_fixture.h"
#include "session/convert_options.h"
#include "session/session_class_init.h"
#include "session/source_set_options.h"
#include "write/data_writer.h"

namespace pelmora {
namespace {

using test::TRecordingBatchOutputer;
using test::TRecordingOutputer;

using Cell = std::optional<std::string>;

// Writes into memory. A row whose first value is in FailWrite fails in WriteRow; a value "bad"
// fails in SetValue.
class TScriptedWriter : public TDataWriter {
public:
  // These are the target field names. BeginRow sizes each row to their count, so a SetValue index
  // beyond it throws std::out_of_range.
  std::vector<std::string> Names;
  // First-column values whose WriteRow throws, standing in for a key conflict at the target.
  std::set<std::string> FailWrite;
  // Called after each stored row; the tests use it to call Stop on the executor in the middle of
  // an item.
  std::function<void(const std::vector<Cell>&)> OnRow;
  std::vector<std::vector<Cell>> Rows;
  // These count the BeginWrite and EndWrite calls, so tests can check how often a shared target is
  // opened and finished in each run.
  int Begun = 0, Ended = 0;
  // Makes EndWrite throw after counting the call, standing in for a failed commit.
  bool FailEnd = false;

  std::vector<std::string> GetFieldNames() const override { return Names; }
  bool NeedsSourceTableStruct() const override { return false; }
  std::string GetDescription() const override { return "To Memory"; }
  void BeginWrite() override { ++Begun; }
  // The count rises before the throw, so a failed commit still counts as an ended write, and tests
  // can see that EndWrite was tried only once.
  void EndWrite() override {
    ++Ended;
    if (FailEnd) throw EPelmoraError("commit failed");
  }
  // Every row starts with all cells absent, so any column the converter never sets stays NULL.
  void BeginRow() override { row_.assign(Names.size(), std::nullopt); }
  void SetValue(int i, const std::string& value, bool isNull) override {
    if (value == "bad") throw EPelmoraError("cannot take bad");
    // An absent optional stores NULL and a present one stores the text, which keeps empty text
    // apart from NULL.
    row_.at(i) = isNull ? Cell() : Cell(value);
  }
  void WriteRow() override {
    // The check reads the first cell after the values were set, and a NULL first cell never fails.
    // A failing row is not kept in Rows, and OnRow is not called for it.
    if (row_[0] && FailWrite.count(*row_[0])) throw EPelmoraError("duplicate key " + *row_[0]);
    Rows.push_back(row_);
    if (OnRow) OnRow(row_);
  }

private:
  // The row being built, reused across rows and reset by BeginRow.
  std::vector<Cell> row_;
};

// Wraps the real reader of a table: may hide its count or fail to read a row.
class TWrappedReader : public TFilterDataReader {
public:
  // When set, GetRecordCount reports -1 instead of the table's count, so the converter runs
  // without a known total.
  bool HideCount = false;
  // A row number as GetRowIndex reports it; every file-value read on that row throws.
  int FailReadRow = 0;
  int GetRecordCount() override { return HideCount ? -1 : inner_->GetRecordCount(); }
  // Only the file-value read is wrapped, so the tests expect the failure to be reported as a Read
  // Data Error of that row.
  std::string GetValueForFile(int index) override {
    if (GetRowIndex() == FailReadRow) throw EPelmoraError("unreadable");
    return inner_->GetValueForFile(index);
  }
};

class TWrappedTableSource : public TTableSourceOptions {
public:
  TWrappedReader Wrapper;
  // Each call wraps whatever reader the table source hands out in the one Wrapper, so HideCount
  // and FailReadRow set on it apply to every run of the session.
  TDataReader* GetDataReader() override {
    Wrapper.SetDataReader(TTableSourceOptions::GetDataReader());
    return &Wrapper;
  }
};

class TMemoryDestOptions : public TSessionDestOptions {
public:
  // Not owned; Session points it at the fixture's writer_, which outlives every run.
  TScriptedWriter* Writer = nullptr;
  // Counts PrepareConvert calls; tests expect one even when several items share this destination.
  int Prepared = 0;
  void PrepareConvert() override { ++Prepared; }
  TDataWriter* GetDataWriter() override { return Writer; }
  // The caption shows up in the batch calls as target:memory.
  std::string GetCaption() override { return "memory"; }
  std::string GetItemCaption() override { return "memory"; }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel&) const override { return true; }
};

class TMemoryDestSet : public TSessionDestSet {
public:
  // The set holds a single options object, so every item of a session reaches the same destination
  // and the same writer.
  TMemoryDestOptions Options;
  TSessionDestOptions* GetDestOptions() override { return &Options; }
  std::string GetDescription() override { return "memory"; }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel&) const override { return true; }
};

// Selects the source item; many items share the one destination. May fail for one index.
class TSharingItemMap : public TSessionItemMap {
public:
  int FailIndex = -1;
  void SelectItem(int index) override {
    // It throws before anything is selected, so the previous item's selection and destination
    // flags stay as they were.
    if (index == FailIndex) throw EPelmoraError("no such item");
    SourceSet->SelectItem(index);
    auto* dest = DestSet->GetDestOptions();
    int count = GetItemCount();
    // With three items, index 0 gets SharedByItems and IsFirstItem true, and index 2 gets
    // IsLastItem true. Tests expect these flags to lead to one PrepareConvert, one BeginWrite and
    // one EndWrite per run.
    dest->SharedByItems = count > 1;
    dest->IsFirstItem = index == 0;
    dest->IsLastItem = index == count - 1;
  }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel&) const override { return true; }
};

class TLoopFactory : public test::TRunSessionFactory {
public:
  // Keeps the base factory's source set but swaps in the wrapped table source, so every session
  // reads through TWrappedReader.
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) override {
    auto set = test::TRunSessionFactory::NewSourceSetOptions(type);
    set->SetSourceOptions(std::make_unique<TWrappedTableSource>());
    return set;
  }
  // Whatever the convert type, every session writes to memory and maps its items through
  // TSharingItemMap.
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TMemoryDestSet>();
  }
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TSharingItemMap>();
  }
};

class ConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The class registrations must come before any lookup by name, such as "Sqlite" and the
    // session types used in Session.
    RegisterSqliteDBClasses();
    RegisterSqliteConvertParseClasses();
    RegisterSessionClasses();
    file_ = dir_.File("src.db");
    // Table names of this process: the rejected-rows files live in the shared documents folder.
    prefix_ = test::UniqueName("cv") + "_";
    std::string sql;
    for (const char* t : {"a", "b", "c"}) {
      sql += "create table " + T(t) + " (id integer, name text);";
    }
    sql += "insert into " + T("a") + " values (1,'one'),(2,'two'),(3,'three');";
    sql += "insert into " + T("b") + " values (10,'ten'),(11,'eleven');";
    sql += "create table " + T("big") + " (id integer, name text);";
    // big has ids 1 to 100, for the error-maximum and row-window tests.
    for (int i = 1; i <= 100; ++i) sql += "insert into " + T("big") + " values (" + std::to_string(i) + ",'n');";
    sql += "create table " + T("nulls") + " (id integer, name text);";
    // Row 1 holds NULL, row 2 empty text and row 3 the text NULL, and all three must reach the
    // writer apart. Row 4's 'bad' makes TScriptedWriter::SetValue throw.
    sql += "insert into " + T("nulls") + " values (1,NULL),(2,''),(3,'NULL'),(4,'bad'),(5,'x');";
    test::SqliteExec(file_, "begin;" + sql + "commit;");
    db_ = std::make_unique<TDBObjectFactory>("Sqlite");
    db_->GetConnection()->SetDatabase(file_);
    db_->GetConnection()->Connect();
    convert_ = std::make_unique<TDBConvertObjectFactory>(db_->GetConnection());
    GlobalStore().SourceObjectFactory = db_.get();
    GlobalStore().SourceConvertObjectFactory = convert_.get();
    writer_.Names = {"id", "name"};
  }
  // This resets every global that the fixture or a test sets. db_ and convert_ are freed with the
  // fixture, and a later test must neither reach them nor run in window mode.
  void TearDown() override {
    GlobalStore().SourceObjectFactory = nullptr;
    GlobalStore().SourceConvertObjectFactory = nullptr;
    GlobalStore().App = nullptr;
    GlobalStore().GUIMode = false;
  }
  // Every table name gets the per-process prefix, so rejected-rows files named after tables don't
  // clash across test processes.
  std::string T(const std::string& name) const { return prefix_ + name; }

  // A one-table session, or a similar-tables session over several tables.
  std::unique_ptr<TConvertSession> Session(const std::vector<std::string>& tables) {
    // One table gives a TableToTable session. Several give TableSetToTable, whose items are the
    // selected tables in the order given, so item 0 is the first name.
    auto session = factory_.New(tables.size() == 1 ? "TableToTable" : "TableSetToTable");
    if (tables.size() == 1) {
      Source(*session).SetTable(T(tables[0]));
    } else {
      auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
      auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice());
      for (const auto& t : tables) choice->ItemsOptions.SelectedItems.push_back(T(t));
    }
    Dest(*session).Writer = &writer_;
    // With this default the tests still go on after an error (row 3 of a is written after row 2
    // fails), so 0 does not stop a run.
    session->MiscOptions()->ErrorsToAllow = 0;
    return session;
  }
  static TWrappedTableSource& Source(TConvertSession& s) {
    return dynamic_cast<TWrappedTableSource&>(*s.SourceSetOptions()->GetSourceOptions());
  }
  static TMemoryDestOptions& Dest(TConvertSession& s) {
    return dynamic_cast<TMemoryDestOptions&>(*s.DestSetOptions()->GetDestOptions());
  }
  // Each Run rebinds the session and outputers on the same executor, so a test can run twice while
  // the writer's counts keep adding up.
  bool Run(TConvertSession& session) {
    executor_.SetSession(&session);
    executor_.SetOutputer(&out_);
    executor_.SetBatchOutputer(&batch_);
    return executor_.Execute();
  }
  // The first-column values of the stored rows, in write order; a NULL id shows as <null>.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& row : writer_.Rows) ids.push_back(row[0].value_or("<null>"));
    return ids;
  }

  test::TempDir dir_;
  std::string file_, prefix_;
  std::unique_ptr<TDBObjectFactory> db_;
  std::unique_ptr<TDBConvertObjectFactory> convert_;
  TLoopFactory factory_;
  TScriptedWriter writer_;
  // A single executor per fixture, reused by every Run call within a test.
  TConvertSessionExecutor executor_;
  TRecordingOutputer out_;
  TRecordingBatchOutputer batch_;
};

TEST_F(ConverterTest, AFailingWriteIsCountedRejectedAndReported) {
  auto session = Session({"a"});
  writer_.FailWrite = {"2"};
  // The rejected-rows path is built from the documents folder and the table name. It is removed
  // first, so a file left by an earlier run can't pass the check.
  const std::string bad = DocumentsFolder() + "/Pelmora/" + T("a") + "_bad.csv";
  std::filesystem::remove(bad);
  out_.LogFile = dir_.File("run.log");

  ASSERT_TRUE(Run(*session));
  TConvertStatus& s = executor_.Converter().Status();
  // Rows 1 and 3 count as converted and row 2 is the one error; the run still reaches row 3.
  EXPECT_EQ(s.ConvertedRows, 2);
  EXPECT_EQ(s.ErrorCount, 1);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(batch_.Calls, (std::vector<std::string>{"reset", "count:1", "name:" + T("a"), "result:Partly", "rows:2",
                                                    "target:memory", "finish:2"}));
  // The rejected-rows file holds the failing row only.
  ASSERT_TRUE(std::filesystem::exists(bad));
  std::string badText = test::ReadFileText(bad);
  EXPECT_NE(badText.find("\"two\""), std::string::npos) << badText;
  EXPECT_EQ(badText.find("\"one\""), std::string::npos) << badText;
  ASSERT_GE(out_.Events.size(), 3u);
  EXPECT_EQ(out_.Events[0], "start:3");
  EXPECT_EQ(out_.Events[1].rfind("error:Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\n", 0), 0u)
      << out_.Events[1];
  EXPECT_NE(out_.Events[1].find("duplicate key 2"), std::string::npos);
  EXPECT_EQ(out_.Events[2], "error:On record index 3, Please see the Bad File: " + bad + ".");
  // Matches ConvertedRows 2 and ErrorCount 1.
  EXPECT_EQ(out_.Events.back(), "end:2/1");
  // Progress reaches 3 because every row was read, though only 2 were converted.
  EXPECT_EQ(out_.Progress, 3);
  // One item: no summary beyond the total.
  EXPECT_EQ(out_.Lines, (std::vector<std::string>{"Start Convert", "Total Convert Records: 2", "End Convert"}));
  EXPECT_NE(test::ReadFileText(out_.LogFile).find("] Total Convert Records: 2\r\n"), std::string::npos);
  std::filesystem::remove(bad);
}

TEST_F(ConverterTest, TheErrorMaximumStopsBeforeTheRowAfterItIsExceeded) {
  auto session = Session({"big"});
  session->MiscOptions()->ErrorsToAllow = 2;
  for (int i = 1; i <= 100; ++i) writer_.FailWrite.insert(std::to_string(i));
  ASSERT_TRUE(Run(*session));
  TConvertStatus& s = executor_.Converter().Status();
  // ErrorsToAllow 2 lets rows 1 and 2 fail. The third failure exceeds it and the run stops before
  // row 4, giving 3 errors and 0 rows.
  EXPECT_EQ(s.ErrorCount, 3);
  EXPECT_EQ(s.ConvertedRows, 0);
  EXPECT_EQ(s.StopMessage, "Maxinum error count (2) exceeded. ");
  EXPECT_EQ(std::count(out_.Events.begin(), out_.Events.end(), "message:Maxinum error count (2) exceeded. "), 1);
  // Calls[3] is the first item's result, after reset, count and name.
  EXPECT_EQ(batch_.Calls[3], "result:Partly");
  std::filesystem::remove(DocumentsFolder() + "/Pelmora/" + T("big") + "_bad.csv");
}

TEST_F(ConverterTest, ARowWindowConvertsExactlyItsRows) {
  auto session = Session({"big"});
  // SkipRows 10 and LoadRows 5 select ids 11 to 15, and TotalRows counts only those five.
  session->RowsSelectOptions()->LoadRowsType = "PART";
  session->RowsSelectOptions()->SkipRows = 10;
  session->RowsSelectOptions()->LoadRows = 5;
  ASSERT_TRUE(Run(*session));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"11", "12", "13", "14", "15"}));
  EXPECT_EQ(executor_.Converter().Status().ConvertedRows, 5);
  EXPECT_EQ(executor_.TotalRows(), 5);
}

TEST_F(ConverterTest, NullReachesTheWriterAsNullAndAFailingValueIsRejected) {
  auto session = Session({"nulls"});
  ASSERT_TRUE(Run(*session));
  // Of the five rows only row 4 fails, in SetValue. The four stored rows keep NULL, empty text and
  // the text NULL apart in their name cells.
  ASSERT_EQ(writer_.Rows.size(), 4u);
  EXPECT_EQ(writer_.Rows[0][1], std::nullopt);
  EXPECT_EQ(writer_.Rows[1][1], Cell(""));
  EXPECT_EQ(writer_.Rows[2][1], Cell("NULL"));
  EXPECT_EQ(writer_.Rows[3][1], Cell("x"));
  TConvertStatus& s = executor_.Converter().Status();
  EXPECT_EQ(s.ErrorCount, 1);
  EXPECT_EQ(s.ConvertedRows, 4);
  const std::string setError = "error:Set Value Error, at  Row 4, Col: 1 [name], Value: bad\r\ncannot take bad";
  EXPECT_NE(std::find(out_.Events.begin(), out_.Events.end(), setError), out_.Events.end()) << out_.Joined();
  std::filesystem::remove(DocumentsFolder() + "/Pelmora/" + T("nulls") + "_bad.csv");
}

TEST_F(ConverterTest, AnUnknownCountStillCopiesEveryRowAndAReadErrorSkipsOneRow) {
  auto session = Session({"a"});
  // With the count hidden, the start event reports -1, and the loop must still end on running out
  // of rows.
  Source(*session).Wrapper.HideCount = true;
  Source(*session).Wrapper.FailReadRow = 2;
  ASSERT_TRUE(Run(*session));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3"}));
  TConvertStatus& s = executor_.Converter().Status();
  EXPECT_EQ(s.ConvertedRows, 2);
  EXPECT_EQ(s.ErrorCount, 1);
  EXPECT_EQ(out_.Events[0], "start:-1");
  EXPECT_EQ(out_.Events[1], "error:Read Data Error, at:  Row 2\r\nunreadable");
  // A read error puts no row into the rejected-rows file, so there is no file to point at.
  EXPECT_FALSE(std::filesystem::exists(DocumentsFolder() + "/Pelmora/" + T("a") + "_bad.csv"));
}

TEST_F(ConverterTest, StopFinishesTheCurrentRowAndRunsNoFurtherItem) {
  auto session = Session({"a", "b", "c"});
  // Stop is asked for inside WriteRow of id 2, so row 2 is still stored and counted, and items b
  // and c never start.
  writer_.OnRow = [this](const std::vector<Cell>& row) {
    if (row[0] == Cell("2")) executor_.Stop();
  };
  ASSERT_TRUE(Run(*session));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2"}));
  // count:3 gives the item total, but only a's name and result follow, because the stop ends the
  // batch after the first item.
  EXPECT_EQ(batch_.Calls, (std::vector<std::string>{"reset", "count:3", "name:" + T("a"), "result:Partly", "rows:2",
                                                    "target:memory", "finish:2"}));
  EXPECT_TRUE(out_.Has("Stopped"));
  EXPECT_TRUE(out_.Has("Converted 1 tables"));
  EXPECT_TRUE(out_.Has("Failed (partly) 1 tables"));
  // The first item was the last to write: its shared writer is finished all the same.
  EXPECT_EQ(writer_.Begun, 1);
  EXPECT_EQ(writer_.Ended, 1);

  // A new run is not stopped by the old Stop.
  writer_.OnRow = nullptr;
  writer_.Rows.clear();
  out_.Lines.clear();
  // A second Execute on the same executor; Begun and Ended reaching 2 show the new run opened and
  // closed the writer afresh.
  ASSERT_TRUE(Run(*session));
  EXPECT_EQ(writer_.Rows.size(), 5u);
  EXPECT_TRUE(out_.Has("Succeeded 3 tables"));
  EXPECT_EQ(writer_.Begun, 2);
  EXPECT_EQ(writer_.Ended, 2);
}

// The writer a Stop left open is ended after the loop; when that fails, rows may be lost, so the
// run does not report success (the command line turns this into a failing exit code).
TEST_F(ConverterTest, AFailingEndOfTheWriterLeftOpenFailsTheRun) {
  auto session = Session({"a", "b", "c"});
  // Stopping in item a leaves the shared writer open, so EndWrite is only reached at the end of
  // the run, where it throws.
  writer_.OnRow = [this](const std::vector<Cell>& row) {
    if (row[0] == Cell("2")) executor_.Stop();
  };
  writer_.FailEnd = true;
  // Execute returns false, yet End Convert is still written and EndWrite is tried exactly once.
  EXPECT_FALSE(Run(*session));
  EXPECT_EQ(writer_.Ended, 1);
  EXPECT_TRUE(out_.Has("commit failed"));
  EXPECT_TRUE(out_.Has("End Convert"));
}

TEST_F(ConverterTest, AnItemFailingInConfigurationLeavesTheOthersToRun) {
  auto session = Session({"a", "b"});
  // Item 0 (table a) throws in SelectItem, so b is the first item to prepare and begin the shared
  // destination, and also the one that ends it.
  dynamic_cast<TSharingItemMap*>(session->ItemMapOptions())->FailIndex = 0;
  ASSERT_TRUE(Run(*session));
  // The shared target is prepared and begun by the first item that gets that far.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"10", "11"}));
  EXPECT_EQ(Dest(*session).Prepared, 1);
  EXPECT_EQ(writer_.Begun, 1);
  EXPECT_EQ(writer_.Ended, 1);
  // Both items count as converted tables, while the failed one is listed under failed (partly) by
  // its index because it never selected a table.
  const std::vector<std::string> expected = {"Start Convert",
                                             "Convert Failed",
                                             "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception",
                                             "no such item",
                                             "Total Convert Records: 2",
                                             "End Convert",
                                             "Total 2 tables",
                                             "Converted 2 tables",
                                             "Succeeded 1 tables",
                                             "Failed (partly) 1 tables",
                                             "Failed (partly) tables:",
                                             "Item on index: 0"};
  EXPECT_EQ(out_.Lines, expected);
  // The failed item gets only a name and a result; rows, target and finish follow b's result
  // alone.
  EXPECT_EQ(batch_.Calls, (std::vector<std::string>{"reset", "count:2", "name:Item on index: 0", "result:Failed",
                                                    "name:" + T("b"), "result:Success", "rows:2", "target:memory",
                                                    "finish:2"}));
}

TEST_F(ConverterTest, ASharedTargetIsPreparedBegunAndEndedOnce) {
  auto session = Session({"a", "b", "c"});
  ASSERT_TRUE(Run(*session));
  // Three items writing to one destination give rows in item order: a's three, b's two and none
  // from c.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3", "10", "11"}));
  EXPECT_EQ(Dest(*session).Prepared, 1);
  EXPECT_EQ(writer_.Begun, 1);
  EXPECT_EQ(writer_.Ended, 1);
  EXPECT_EQ(executor_.TotalRows(), 5);
  EXPECT_TRUE(out_.Has("Succeeded 3 tables"));
  EXPECT_FALSE(out_.Has("Failed (partly) tables:"));
}

TEST_F(ConverterTest, AFailingEndWriteFailsTheItem) {
  auto session = Session({"a"});
  writer_.FailEnd = true;
  // Row 2 is rejected before the commit fails, so the item has both a bad-file entry and a writer
  // failure.
  writer_.FailWrite = {"2"};
  const std::string bad = DocumentsFolder() + "/Pelmora/" + T("a") + "_bad.csv";
  ASSERT_TRUE(Run(*session));
  EXPECT_EQ(writer_.Ended, 1);  // not tried a second time
  EXPECT_TRUE(out_.Has("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));
  EXPECT_TRUE(out_.Has("commit failed"));
  // A failing EndWrite makes the item's result Failed rather than Partly, and its rows drop out of
  // TotalRows.
  EXPECT_EQ(batch_.Calls[3], "result:Failed");
  EXPECT_EQ(executor_.TotalRows(), 0);
  // The failed item still says, once, where its rejected row went.
  EXPECT_EQ(std::count(out_.Events.begin(), out_.Events.end(), "error:On record index 3, Please see the Bad File: " + bad + "."), 1);
  EXPECT_NE(test::ReadFileText(bad).find("\"two\""), std::string::npos);
  std::filesystem::remove(bad);
}

TEST_F(ConverterTest, WindowModeKeepsAFreshRecentCopyOfTheSession) {
  auto session = Session({"a"});
  // SetSession alone is enough to read RecentSessionFileName before any run, so the stale file is
  // written where the run will look.
  executor_.SetSession(session.get());
  const std::string recent = executor_.RecentSessionFileName();
  // A stale key of an older session must not survive in the copy.
  test::WriteFileText(recent, "[Load]\r\nStaleKey=1\r\n");
  ASSERT_TRUE(Run(*session));
  EXPECT_NE(test::ReadFileText(recent).find("StaleKey"), std::string::npos);  // the command line leaves it

  GlobalStore().App = reinterpret_cast<TApp*>(&writer_);  // any object: only its presence counts
  // A non-null App together with GUIMode makes the run rewrite recent.uld from the session,
  // dropping the older file's keys.
  GlobalStore().GUIMode = true;
  test::WriteFileText(recent, "[Load]\r\nStaleKey=1\r\n");
  ASSERT_TRUE(Run(*session));
  std::string text = test::ReadFileText(recent);
  EXPECT_EQ(std::filesystem::path(recent).filename(), "recent.uld");
  EXPECT_EQ(text.find("StaleKey"), std::string::npos) << text;
  EXPECT_NE(text.find("ConvertType=TableToTable"), std::string::npos) << text;
}

TEST(ConverterStandalone, WithoutASessionTheRunFailsAsAWhole) {
  // Without SetSession or a batch outputer, Execute returns false and still writes lines to the
  // outputer.
  TConvertSessionExecutor executor;
  TRecordingOutputer out;
  executor.SetOutputer(&out);
  EXPECT_FALSE(executor.Execute());
  EXPECT_FALSE(out.Lines.empty());
}

}  // namespace
}  // namespace pelmora
