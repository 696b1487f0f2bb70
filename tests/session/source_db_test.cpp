/*
 * Tests of source options on a SQLite file holding 12 rows of people: sampling, readers over
 * selected columns, query statement text and captions, auto-detected date formats, table structure
 * sampling and convert item checks. The fixture registers the SQLite and Postgres classes, builds
 * and connects to the database, and publishes its factories in the global store. The options built
 * in the tests receive no factory of their own, and TearDown clears those pointers again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "db/db_class_init.h"
#include "db/object_factory.h"
#include "parse/date_format_parser.h"
#include "parse/parse_class_init.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "read/db_reader.h"
#include "session/convert_item.h"
#include "session/convert_object_factory.h"
#include "session/source_set_options.h"
#include "session_fakes.h"
#include "support/test_support.h"
#include "write/data_writer.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

class SourceDBTest : public ::testing::Test {
protected:
  // Dates are zero-padded to two digits, so row 3 gets '2000-01-03' and row 12 gets '2000-01-12'.
  void SetUp() override {
    RegisterSqliteDBClasses();
    RegisterSqliteConvertParseClasses();
    RegisterPostgresConvertParseClasses();
    std::string file = dir.File("src.db");
    std::string sql = "create table people (id integer, name text, born date);";
    for (int i = 1; i <= 12; ++i)
      sql += "insert into people values (" + std::to_string(i) + ", 'p" + std::to_string(i) + "', '2000-01-" +
             (i < 10 ? "0" : "") + std::to_string(i) + "');";
    SqliteExec(file, sql);
    db = std::make_unique<TDBObjectFactory>("Sqlite");
    db->GetConnection()->SetDatabase(file);
    db->GetConnection()->Connect();
    convert = std::make_unique<TDBConvertObjectFactory>(db->GetConnection());
    GlobalStore().SourceObjectFactory = db.get();
    GlobalStore().SourceConvertObjectFactory = convert.get();
  }
  // Cleared here because db and convert are destroyed after TearDown, and the store must not keep
  // pointers to them.
  void TearDown() override {
    GlobalStore().SourceObjectFactory = nullptr;
    GlobalStore().SourceConvertObjectFactory = nullptr;
  }

  // Reads every field of the reader's current row; "<NULL>" keeps a null value apart from an empty
  // string.
  static std::vector<std::string> FirstRow(TDataReader& reader) {
    std::vector<std::string> row;
    for (int i = 0; i < reader.GetFieldCount(); ++i) row.push_back(reader.IsNull(i) ? "<NULL>" : reader.GetValue(i));
    return row;
  }

  TempDir dir;
  std::unique_ptr<TDBObjectFactory> db;
  std::unique_ptr<TDBConvertObjectFactory> convert;
};

// A writer that only reports a count of fields, each named "f", which is enough for the column
// count checks.
class TFakeWriter : public TDataWriter {
public:
  explicit TFakeWriter(int columns) : columns_(columns) {}
  std::vector<std::string> GetFieldNames() const override { return std::vector<std::string>(columns_, "f"); }

private:
  int columns_;
};

}  // namespace

// A value too long for any format to read or a preview to show is sampled by its beginning,
// whole characters only; the rest of the row is sampled as it is.
TEST_F(SourceDBTest, SampleKeepsTheBeginningOfAVeryLongValue) {
  // 70000 two-byte characters make 140000 bytes. The sample is expected to be the first 131072
  // bytes (65536 whole characters), so no character is split.
  std::string longText;
  for (int i = 0; i < 70000; ++i) longText += "\xC3\xA9";
  SqliteExec(dir.File("src.db"), "create table notes (id integer, note text); insert into notes values (1, '" +
                                     longText + "')");
  TTableSourceOptions options;
  options.SetTable("notes");
  options.Refresh();
  ASSERT_EQ(options.SampleRows.size(), 1u);
  EXPECT_EQ(options.SampleRows[0][0], "1");
  EXPECT_TRUE(options.SampleRows[0][1] == longText.substr(0, 2 * 65536)) << options.SampleRows[0][1].size();
}

TEST_F(SourceDBTest, TableSourceReadsSampleAndSelectedColumns) {
  TTableSourceOptions options;
  options.SetTable("people");
  options.Refresh();
  EXPECT_EQ(options.OriginColumnNames, (std::vector<std::string>{"id", "name", "born"}));
  // The table has 12 rows, but the sample stops at 10.
  ASSERT_EQ(options.SampleRows.size(), 10u);
  EXPECT_EQ(options.SampleRows[9], (std::vector<std::string>{"10", "p10", "2000-01-10"}));
  EXPECT_EQ(options.GetCaption(), "DB: " + dir.File("src.db") + ", Table: people");

  options.AddColumnSelection(2, "born");
  options.AddColumnSelection(0, "id");
  options.PrepareConvert();
  // Only the selected columns are read, in selection order, with bracketed names.
  EXPECT_EQ(options.RawReader()->Sql, "select [born],[id] from [people]");
  TDataReader* reader = options.GetDataReader();
  EXPECT_EQ(reader, options.RawReader());
  reader->Open();
  EXPECT_EQ(FirstRow(*reader), (std::vector<std::string>{"2000-01-01", "1"}));
  reader->Close();
  TTableStruct* tableStruct = options.GetTableStruct();
  EXPECT_EQ(tableStruct->SelectedFields, (std::vector<std::string>{"born", "id"}));
  EXPECT_EQ(tableStruct->FieldNames, (std::vector<std::string>{"id", "name", "born"}));
  EXPECT_TRUE(tableStruct->IsDateField("born"));
  EXPECT_EQ(tableStruct->FieldDBTypes.Value("born"), "date");
  EXPECT_EQ(tableStruct->GetDBType(), "Sqlite");
}

TEST_F(SourceDBTest, QuerySourceStatementCaptionAndColumnSubset) {
  TQuerySourceOptions options;
  // A doubled trailing ";" comes back as one. Surrounding space and a final ";" followed by CRLF
  // are both removed.
  options.SetSql("select id, name, born from people;;");
  EXPECT_EQ(options.StatementText(), "select id, name, born from people;");
  options.SetSql(" select id, name, born from people where id <= 3;\r\n");
  EXPECT_EQ(options.StatementText(), "select id, name, born from people where id <= 3");

  // All columns in source order: the raw reader.
  options.PrepareConvert();
  EXPECT_EQ(options.GetDataReader(), options.RawReader());

  // Another order, and a name that is gone: a column-subset reader, the lost column empty.
  options.ClearColumnSelection();
  options.AddColumnSelection(1, "name");
  options.AddColumnSelection(0, "ID");
  options.AddColumnSelection(7, "gone");
  options.PrepareConvert();
  TDataReader* reader = options.GetDataReader();
  ASSERT_NE(reader, options.RawReader());
  reader->Open();
  EXPECT_EQ(FirstRow(*reader), (std::vector<std::string>{"p1", "1", "<NULL>"}));
  EXPECT_EQ(reader->GetFieldName(2), "");
  reader->Close();
  EXPECT_EQ(options.GetSelectedSampleRows()[2], (std::vector<std::string>{"p3", "3", ""}));

  // A statement of up to 84 characters is shown whole; at 85 it is cut to 80 characters plus "
  // ...".
  std::string sql84(84, 'x'), sql85(85, 'x');
  options.SetSql(sql84);
  EXPECT_EQ(options.GetCaption(), sql84);
  options.SetSql(sql85);
  EXPECT_EQ(options.GetCaption(), std::string(80, 'x') + " ...");
}

// Target fields match the selected columns by position, so "when" samples born and its format is
// detected from the ISO dates.
TEST_F(SourceDBTest, AutoDetectedFormatsComeFromTheColumnThatFeedsTheField) {
  TQuerySourceOptions options;
  options.SetSql("select id, name, born from people");
  options.AddColumnSelection(2, "born");
  options.AddColumnSelection(0, "id");
  options.PrepareConvert();
  // The target's first field receives "born": its sample column must be born, not id.
  TTableStruct target;
  target.SetDBType("Postgres");
  target.SelectedFields = {"when", "n"};
  target.DateFormats.SetValue("when", "auto detect");
  target.ReadSourceSample(options.GetSelectedSampleRows());
  EXPECT_EQ(target.DateFormats.Value("when"), target.GetDateFormatParser()->ToDBFormat("yyyy-mm-dd"));

  // "n" asks for detection but is no longer among the selected fields, so its index is -1 and
  // reading the sample throws.
  target.DateFormats.SetValue("n", "Auto Detect");
  target.SelectedFields = {"when"};
  try {
    target.ReadSourceSample(options.GetSelectedSampleRows());
    FAIL() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "TTableStruct.ReadSourceSample, FieldName: n FieldIndex: -1 >  Source Column Count: 2 - 1");
  }
}

// The test expects the parser to be kept for an unchanged DB type. Formats of unselected fields
// ("old") are dropped, "d" gets a date format, and only "n" counts as numeric despite its "N/A". A
// selected field beyond the row width throws.
TEST(TableStruct, SampleForScriptFilesFindsDatesAndNumbers) {
  RegisterSqliteConvertParseClasses();
  TTableStruct s;
  s.SetDBType("Sqlite");
  TDateFormatParser* parser = s.GetDateFormatParser();
  s.SetDBType("Sqlite");
  EXPECT_EQ(s.GetDateFormatParser(), parser);  // same type keeps the parser
  s.SelectedFields = {"d", "n", "t", "e"};
  s.DateFormats.SetValue("old", "x");
  TSampleRows rows = {{"2020-01-02", "1.5", "abc", ""}, {"2020-01-03", "N/A", "12", ""}, {"2020-01-04", "-3", "x", "n/a"}};
  s.ReadSourceSampleForToFile(rows);
  EXPECT_FALSE(s.DateFormats.Contains("old"));
  EXPECT_TRUE(s.DateFormats.Contains("d"));
  EXPECT_EQ(s.NumericFields, (std::vector<std::string>{"n"}));
  s.SelectedFields.push_back("extra");
  EXPECT_THROW(s.ReadSourceSampleForToFile(rows), EPelmoraError);
}

// Skipping 10 of 12 rows leaves rows 11 and 12, even though LoadRows asks for 5. The test expects
// the row with id 11 at GotoIndex(1).
TEST_F(SourceDBTest, ConvertItemSelectsRowsAndChecksColumns) {
  TTestSessionFactory factory;
  auto session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableToTable"));
  auto& source = dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions());
  source.SetTable("people");
  TFakeWriter writer(3);
  auto& dest = dynamic_cast<TFakeDestSet&>(*session->DestSetOptions()).Options;
  dest.Writer = &writer;
  dest.DestTable = "target";
  session->RowsSelectOptions()->LoadRowsType = "PART";
  session->RowsSelectOptions()->SkipRows = 10;
  session->RowsSelectOptions()->LoadRows = 5;
  session->ConfigOne(0);
  TConvertItem& item = session->ConvertItem();
  EXPECT_FALSE(item.IsMultiItem);
  item.PrepareConvert();
  EXPECT_EQ(dest.Prepared, 1);
  item.DataReader->Open();
  EXPECT_EQ(item.DataReader->GetRecordCount(), 2);  // rows 11 and 12
  item.DataReader->GotoIndex(1);
  EXPECT_EQ(item.DataReader->GetValue(0), "11");
  EXPECT_NO_THROW(item.CheckColumnCounts());
  item.DataReader->Close();

  // Skipping 12 of 12 rows must fail, and the total is only known after Open.
  session->RowsSelectOptions()->SkipRows = 12;
  item.PrepareConvert();
  // The count is taken at open, so the window is checked on the opened reader.
  item.DataReader->Open();
  try {
    item.CheckRowWindow();
    FAIL() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Error: Skip rows (12) >= Total rows (12)");
  }

  // With all rows, the item reads straight from the raw reader; 3 source columns against a 2-field
  // writer must throw.
  session->RowsSelectOptions()->LoadRowsType = "All";
  TFakeWriter narrow(2);
  dest.Writer = &narrow;
  item.PrepareConvert();
  EXPECT_EQ(item.DataReader, source.RawReader());
  item.DataReader->Open();
  try {
    item.CheckColumnCounts();
    FAIL() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(),
                 "ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                 "SourceOptions.OriginColumnCount: 3. ");
  }
}
