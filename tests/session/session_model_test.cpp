/*
 * Tests of the session model: splitting convert types into source and destination types, finding
 * the session section in a file, and saving sessions as INI keys that load back equal. They also
 * cover the stored forms of column lists, item lists and SQL, backups and modification tracking,
 * older keys, and blank sessions. FilledSession builds a session of any kind with every stored
 * field set, and the file tests save it, read the raw keys with TIniFile and load it back through
 * the factory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "session_fakes.h"
#include "support/test_support.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// Returns the key names of one section in their order in the file; "Load" is the section these
// sessions write.
std::vector<std::string> KeysOf(const std::string& file, const std::string& section = "Load") {
  return TIniFile(file).ReadSection(section);
}

// The reference dynamic_cast throws std::bad_cast unless the current source options are table
// options, so use it only for the table-based kinds.
TTableSourceOptions& TableSource(TConvertSession& s) {
  return dynamic_cast<TTableSourceOptions&>(*s.SourceSetOptions()->GetSourceOptions());
}

// Fills every persisted field of a session of the given kind with non-default values.
std::unique_ptr<TConvertSession> FilledSession(TTestSessionFactory& factory, const std::string& kind) {
  auto s = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(kind));
  TSourceOptions* source = s->SourceSetOptions()->GetSourceOptions();
  // Added out of source order (index 2 before 0) so the saved forms show that selection order is
  // kept; "a b" checks a name with a space.
  source->AddColumnSelection(2, "c");
  source->AddColumnSelection(0, "a b");
  source->MapColumns = true;
  if (auto* query = dynamic_cast<TQuerySourceOptions*>(source)) {
    // CRLF line ends inside the SQL check that a multi-line statement survives one INI value.
    query->SetSql("select a,\r\n  b\r\nfrom t;");
  } else {
    auto& table = TableSource(*s);
    table.SetSchema("main");
    table.SetShowViews(true);
    table.SetTable("orders");
  }
  // Only the set kinds have a schema choice; the three items include one with a space and one with
  // quotes to exercise quoting on save.
  if (auto* nset = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSetOptions())) {
    auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*nset->GetSourceSetChoice());
    choice.SchemaOptions.SourceSchema = "main";
    choice.SchemaOptions.ShowViews = true;
    choice.ItemsOptions.SelectedItems = {"orders", "order lines", "say \"hi\""};
    TableSource(*s).SetTable("order lines");  // a run leaves a later chosen table current
  }
  // The test factory's destination set is a TFakeDestSet; with any other set this cast throws.
  dynamic_cast<TFakeDestSet&>(*s->DestSetOptions()).Options.DestTable = "target";
  s->RowsSelectOptions()->LoadRowsType = "Part";
  s->RowsSelectOptions()->LoadRows = 7;
  s->RowsSelectOptions()->SkipRows = 3;
  s->MiscOptions()->ErrorsToAllow = 5;
  s->MiscOptions()->LogFile = "/tmp/run.log";
  return s;
}

}  // namespace

// Each type names one source and one destination type, and exactly one of the three shape flags
// holds for each case.
TEST(ConvertTypeOptions, SplitsTypesAndTellsTheMappingShape) {
  struct Case {
    const char *type, *source, *dest;
    bool oneToOne, nTo1, nToN;
  } cases[] = {
      {"TableToTable", "Table", "Table", true, false, false},
      {"QueryToTable", "Query", "Table", true, false, false},
      {"TableSetToTable", "TableSet", "Table", false, true, false},
      {"TableSetToTableSet", "TableSet", "TableSet", false, false, true},
  };
  for (const Case& c : cases) {
    auto t = TConvertTypeOptions::CreateFromConvertType(c.type);
    EXPECT_EQ(t->SourceType, c.source);
    EXPECT_EQ(t->DestType, c.dest);
    EXPECT_EQ(t->Is1To1(), c.oneToOne) << c.type;
    EXPECT_EQ(t->IsNTo1(), c.nTo1) << c.type;
    EXPECT_EQ(t->IsNToN(), c.nToN) << c.type;
  }
  // Only ConvertType is set here; the clone is expected to derive both types from it, with
  // SourceStoreType left empty in the text.
  TConvertTypeOptions partial;
  partial.ConvertType = "TableSetToTable";
  auto clone = partial.Clone();
  EXPECT_EQ(clone->SourceType, "TableSet");
  EXPECT_EQ(clone->DestType, "Table");
  EXPECT_EQ(clone->GetText(), "ConvertType: TableSetToTable, SourceType: TableSet, DestType: Table, SourceStoreType: ");
}

// Section names match regardless of case and come back capitalized ("LOAD" gives "Load"). [Other]
// is not a session section, so it gives "", and so does a missing file. A file is typed only when
// both types are known, either given or split from ConvertType.
TEST(ConvertTypeOptions, DetectsSectionAndTypeFromFile) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* section;
    bool typed;
  } cases[] = {
      {"[Export]\r\nx=1\r\n[LOAD]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\n", "Load", true},
      {"[unload]\r\nConvertType=TableToTable\r\n", "Unload", true},  // both types split from ConvertType
      {"[Convert]\r\nSourceType=Table\r\n", "Convert", false},           // no DestType: not typed
      {"[Other]\r\nConvertType=TableToTable\r\n", "", false},
  };
  for (const Case& c : cases) {
    // The same file name is rewritten for each case.
    std::string file = dir.File("s.ini");
    WriteFileText(file, c.text);
    EXPECT_EQ(TConvertTypeOptions::DetectSectionName(file), c.section) << c.text;
    EXPECT_EQ(TConvertTypeOptions::CreateFromFile(file) != nullptr, c.typed) << c.text;
  }
  EXPECT_EQ(TConvertTypeOptions::DetectSectionName(dir.File("missing.uld")), "");
}

// Parameterised by convert type name; each test gets its own temporary folder and session factory.
class SessionFileTest : public ::testing::TestWithParam<const char*> {
protected:
  TempDir dir;
  TTestSessionFactory factory;
};

// Each kind saves its keys in the documented order and loads back equal.
TEST_P(SessionFileTest, SavesKeysInOrderAndLoadsBackEqual) {
  std::string kind = GetParam();
  auto s = FilledSession(factory, kind);
  std::string file = dir.File("session.x");
  s->SaveToFile(file);

  // Expected order: the type keys, then the source keys of the kind, then the destination, rows
  // and misc keys.
  const std::vector<std::string> type = {"ConvertType", "SourceType", "DestType", "SourceStoreType"};
  const std::vector<std::string> tail = {"DestTable", "LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"};
  std::vector<std::string> source;
  if (kind == "TableToTable")
    source = {"Columns", "SelectedColumnNames", "MapColumns", "SourceSchema", "ShowViews", "SourceTable"};
  else if (kind == "QueryToTable")
    source = {"Columns", "SelectedColumnNames", "MapColumns", "Sql"};
  else
    source = {"SourceSchema", "ShowViews", "SelectedItems", "Columns", "SelectedColumnNames", "MapColumns", "SourceTable"};
  std::vector<std::string> expected = type;
  expected.insert(expected.end(), source.begin(), source.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(KeysOf(file), expected);
  // Set kinds store the first selected item, not the table made current last in FilledSession.
  if (kind.find("Set") != std::string::npos) {  // the first chosen table, as a load restores it
    EXPECT_EQ(TIniFile(file).ReadString("Load", "SourceTable", ""), "orders");
  }

  auto loaded = factory.LoadSession(file);
  EXPECT_EQ(loaded->ConvertTypeOptions()->ConvertType, kind);
  // Equality is checked in both directions, and a freshly loaded session counts as unmodified.
  EXPECT_TRUE(loaded->IsEqual(*s));
  EXPECT_TRUE(s->IsEqual(*loaded));
  EXPECT_FALSE(loaded->IsModified());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SessionFileTest,
                         ::testing::Values("TableToTable", "QueryToTable", "TableSetToTable", "TableSetToTableSet"));

TEST_F(SessionFileTest, PersistedFormsOfListsAndQueries) {
  auto s = FilledSession(factory, "TableSetToTable");
  std::string file = dir.File("s.uls");
  s->SaveToFile(file);
  TIniFile ini(file);
  // Indexes 2 and 0 are stored 1-based as "3|1" and names are joined by '|'. Items are comma
  // separated, quoted when they hold a space or a quote, with inner quotes doubled. Loading gives
  // the indexes back 0-based.
  EXPECT_EQ(ini.ReadString("Load", "Columns", ""), "3|1");  // 1-based on file
  EXPECT_EQ(ini.ReadString("Load", "SelectedColumnNames", ""), "c|a b");
  EXPECT_EQ(ini.ReadString("Load", "SelectedItems", ""), "orders,\"order lines\",\"say \"\"hi\"\"\"");
  auto loaded = factory.LoadSession(file);
  EXPECT_EQ(loaded->SourceSetOptions()->GetSourceOptions()->SelectedColumnIndexes,
            (std::vector<std::string>{"2", "0"}));

  auto q = FilledSession(factory, "QueryToTable");
  // A lone LF (as an editor on this system writes) must not end the INI value either.
  dynamic_cast<TQuerySourceOptions&>(*q->SourceSetOptions()->GetSourceOptions()).SetSql("select 1,\r\n2,\n3\r\nfrom t");
  std::string qfile = dir.File("q.ulq");
  q->SaveToFile(qfile);
  EXPECT_EQ(TIniFile(qfile).ReadString("Load", "Sql", ""), "select 1,{<br>}2,{<br>}3{<br>}from t");
  auto ql = factory.LoadSession(qfile);
  EXPECT_EQ(dynamic_cast<TQuerySourceOptions&>(*ql->SourceSetOptions()->GetSourceOptions()).GetSql(),
            "select 1,\r\n2,\r\n3\r\nfrom t");
  EXPECT_FALSE(ql->IsModified());
  EXPECT_TRUE(ql->IsEqual(*q));
}

// The file already on disk is copied to ".bak" before being overwritten, so after the second save
// the backup holds the first save. Sections the session does not own are kept.
TEST_F(SessionFileTest, SaveKeepsBackupAndTracksModification) {
  auto s = FilledSession(factory, "TableToTable");
  std::string file = dir.File("t.uld");
  WriteFileText(file, "[SourceDB]\r\nDatabase=keep\r\n");
  s->SaveToFile(file);
  EXPECT_EQ(ReadFileText(file + ".bak"), "[SourceDB]\r\nDatabase=keep\r\n");
  std::string first = ReadFileText(file);
  s->MiscOptions()->ErrorsToAllow = 9;
  EXPECT_TRUE(s->IsModified());
  s->SaveToFile(file);
  EXPECT_FALSE(s->IsModified());
  EXPECT_EQ(ReadFileText(file + ".bak"), first);
  EXPECT_EQ(TIniFile(file).ReadString("SourceDB", "Database", ""), "keep");  // foreign sections stay

  // SaveModels writes keys only; the recent files list the saved file first.
  std::string copy = dir.File("recent.uld");
  // SaveModels writes no backup, and the recent list still has the SaveToFile path first.
  s->SaveModels(copy);
  EXPECT_FALSE(std::filesystem::exists(copy + ".bak"));
  auto files = s->RecentFiles.Files();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front(), file);
  EXPECT_EQ(s->RecentFiles.Key(), "Software\\Korvalen\\Pelmora\\TableSessions");
}

// Older "Schema" and "Table" keys load as the schema and table, and the ".uld" extension gives
// TableToTable. ErrorsToAllow defaults to 50, and "PART" counts as a part load.
TEST_F(SessionFileTest, OlderKeysAndDefaults) {
  std::string file = dir.File("old.uld");
  WriteFileText(file, "[Load]\r\nSchema=legacy\r\nTable=people\r\nLoadRowsType=PART\r\n");
  auto s = factory.LoadSession(file);
  EXPECT_EQ(s->ConvertTypeOptions()->ConvertType, "TableToTable");  // from the extension
  EXPECT_EQ(TableSource(*s).GetSchema(), "legacy");
  EXPECT_EQ(TableSource(*s).GetTable(), "people");
  EXPECT_EQ(TableSource(*s).TableOptions.SourceSchema, "legacy");
  EXPECT_EQ(s->MiscOptions()->ErrorsToAllow, 50);
  EXPECT_TRUE(s->RowsSelectOptions()->IsPart());

  // Items come from "Tables", from "Collections" when "SelectedItems" is empty, or from
  // "TableMaps" entries split by '|'. A TableMaps entry is kept when its first field is -1, true
  // or 1 (with ';' or '#' between fields) and dropped when it is 0.
  struct Case {
    const char* lines;
    std::vector<std::string> items;
  } cases[] = {
      {"Tables=a,\"b c\"\r\n", {"a", "b c"}},
      {"SelectedItems=\r\nCollections=x\r\n", {"x"}},
      {"SelectedItems=my table\r\n", {"my", "table"}},  // unquoted space ends an item
      {"TableMaps=-1;t1;d1|0;t2;d2|true;t3;d3\r\n", {"t1", "t3"}},
      {"TableMaps=1#t1#d1|0#t2#d2\r\n", {"t1"}},
  };
  for (const Case& c : cases) {
    std::string f = dir.File("items.uls");
    WriteFileText(f, std::string("[Load]\r\nConvertType=TableSetToTable\r\n") + c.lines);
    auto loaded = factory.LoadSession(f);
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(*loaded->SourceSetOptions());
    EXPECT_EQ(set.GetItems(), c.items) << c.lines;
    EXPECT_EQ(TableSource(*loaded).GetTable(), c.items.front());  // the first chosen table is current
  }
}

// With no MapColumns key, N-to-1 still reads the column selection while N-to-N leaves it empty.
TEST_F(SessionFileTest, TablesToTablesReadColumnSettingsOnlyWithMapColumnsKey) {
  for (const char* kind : {"TableSetToTable", "TableSetToTableSet"}) {
    std::string f = dir.File("cols.x");
    WriteFileText(f, std::string("[Load]\r\nConvertType=") + kind + "\r\nSelectedItems=t\r\nColumns=1\r\nSelectedColumnNames=a\r\n");
    auto s = factory.LoadSession(f);
    bool nToN = std::string(kind) == "TableSetToTableSet";
    EXPECT_EQ(s->SourceSetOptions()->GetSourceOptions()->SelectedColumnNames.empty(), nToN) << kind;
  }
}

// A set session with no items chosen is blank. A fresh TableToTable session is neither blank nor
// unmodified, and its caption shows only the fake destination table.
TEST_F(SessionFileTest, BlankSessions) {
  auto nToN = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
  EXPECT_TRUE(nToN->IsBlank());
  auto nTo1 = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTable"));
  EXPECT_TRUE(nTo1->IsBlank());  // no table chosen
  auto oneTable = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TableToTable"));
  EXPECT_FALSE(oneTable->IsBlank());
  EXPECT_TRUE(oneTable->IsModified());
  EXPECT_EQ(oneTable->GetCaption(), "From : DB: , Table: \r\nTo : DB: target, Table: ");
  auto same = oneTable->NewOfSameKind();
  EXPECT_TRUE(same->IsEqual(*oneTable));
}
