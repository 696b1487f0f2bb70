/*
 * Tests the session object factory end to end: saving each conversion kind to an ini file and
 * loading it back, reading older and hand-written files, and the stricter load used before a run.
 * It also covers the registries that map source and destination types to class names, and the
 * error text of each refused creation. Every test gets its own factory from NewProductFactory and
 * its own temporary folder. Sessions come from FilledSession, so persisted fields differ from
 * their defaults. On load, the type keys in the file decide the kind, and the extension decides
 * only when the keys name none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "persist/session_file.h"
#include "persist_fixture.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

// The tests compare the returned key names with expected lists in write order, so ReadSection must
// keep file order.
std::vector<std::string> KeysOf(const std::string& file, const std::string& section = "Load") {
  return TIniFile(file).ReadSection(section);
}

// Turns a thrown exception's text into a return value, so expected messages can sit in a table. A
// call that returns normally yields <no error>, which matches no expected message.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// gtest creates a new fixture object for each test, so no folder or factory is shared between
// tests.
class SessionFactoryTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TDBToDBSessionObjectFactory> factory = NewProductFactory();
};

}  // namespace

// Each kind writes the documented keys in the documented order into a new file and loads back
// into an equal, unmodified session through the file's own kind detection.
TEST_F(SessionFactoryTest, EveryKindSavesKeysInOrderAndLoadsBackEqual) {
  // Key groups listed in the order a save writes them; each kind's expected list is built by
  // joining these groups.
  const std::vector<std::string> type = {"ConvertType", "SourceType", "DestType", "SourceStoreType"};
  const std::vector<std::string> tableSource = {"Columns",      "SelectedColumnNames", "MapColumns",
                                                "SourceSchema", "ShowViews",           "SourceTable"};
  const std::vector<std::string> dest = {"DestSchema",    "DestTable",        "LoadType",  "UpdateKey",
                                         "SaveToSqlFile", "SqlToSqlEncoding", "DestFields"};
  const std::vector<std::string> tail = {"LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"};
  auto concat = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The table source writes "SourceSchema" and "ShowViews" a second time: updated in place.
  const std::vector<std::string> setSource = {"SourceSchema",        "ShowViews",  "SelectedItems", "Columns",
                                              "SelectedColumnNames", "MapColumns", "SourceTable"};
  struct Case {
    std::string kind, ext;
    std::vector<std::string> keys;
  } cases[] = {
      {"TableToTable", ".uld", concat({type, tableSource, dest, tail})},
      {"QueryToTable", ".ulq",
       concat({type, {"Columns", "SelectedColumnNames", "MapColumns", "Sql"}, dest, tail})},
      {"TableSetToTable", ".uls", concat({type, setSource, dest, tail})},
      {"TableSetToTableSet", ".ula",
       concat({type, setSource, {"DestSchema", "LoadType", "TableMaps", "FieldsMaps"}, tail})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto saved = FilledSession(*factory, c.kind);
    // A name whose extension belongs to another kind: the keys, not the extension, give the kind.
    std::string file = dir.File("s_" + c.kind + (c.ext == ".uld" ? ".ulq" : ".uld"));
    saved->SaveToFile(file);
    EXPECT_EQ(KeysOf(file), c.keys);

    auto loaded = factory->LoadSession(file);
    EXPECT_EQ(loaded->ConvertTypeOptions()->ConvertType, c.kind);
    // DefaultExt is kept without its dot, hence substr(1).
    EXPECT_EQ(loaded->DefaultExt, c.ext.substr(1));
    // Equality is checked in both directions, so a field that only one side's IsEqual compares
    // cannot hide a difference.
    EXPECT_TRUE(loaded->IsEqual(*saved));
    EXPECT_TRUE(saved->IsEqual(*loaded));
    // A freshly loaded session must report no unsaved changes.
    EXPECT_FALSE(loaded->IsModified());
    EXPECT_EQ(loaded->GetDescription(), saved->GetDescription());
  }
}

TEST_F(SessionFactoryTest, PersistedValueForms) {
  auto q = FilledSession(*factory, "QueryToTable", "Upsert");
  std::string file = dir.File("q.ulq");
  q->SaveToFile(file);
  TIniFile ini(file);
  // CRLF in the SQL is stored as {<br>}, keeping the statement on one ini line, and is turned back
  // into CRLF on load, as checked below.
  EXPECT_EQ(ini.ReadString("Load", "Sql", ""), "select a,{<br>} b{<br>}from src");
  // Upsert is stored as the number 3, while the many-to-many load type further down stays text.
  EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), "3");
  // The selection order from FilledSession is kept, and indexes are stored one higher than given:
  // 1 then 0 become 2|1.
  EXPECT_EQ(ini.ReadString("Load", "Columns", ""), "2|1");
  EXPECT_EQ(ini.ReadString("Load", "SelectedColumnNames", ""), "b|a a");
  // A true flag is written as 1 here, unlike map entries, which write true as -1.
  EXPECT_EQ(ini.ReadString("Load", "MapColumns", ""), "1");
  auto loaded = factory->LoadSession(file);
  EXPECT_EQ(dynamic_cast<TQuerySourceOptions&>(*loaded->SourceSetOptions()->GetSourceOptions()).GetSql(),
            "select a,\r\n b\r\nfrom src");
  EXPECT_EQ(TableDest(*loaded).GetLoadType(), "Upsert");

  auto all = FilledSession(*factory, "TableSetToTableSet");
  std::string allFile = dir.File("a.ula");
  all->SaveToFile(allFile);
  TIniFile allIni(allFile);
  EXPECT_EQ(allIni.ReadString("Load", "LoadType", ""), "Struct Only");
  // A name containing a blank is put in double quotes within the comma list.
  EXPECT_EQ(allIni.ReadString("Load", "SelectedItems", ""), "orders,\"order lines\"");
  // Each map entry is flag;source;target joined by pipes. True is written as -1, and kToBeCreated
  // is written as its text.
  EXPECT_EQ(allIni.ReadString("Load", "TableMaps", ""), "-1;orders;orders_copy|-1;order lines;To Be Created");
}

// A large tables-to-tables session: its table and field maps run to megabytes and must reload
// with every table and every column, the last ones included.
TEST_F(SessionFactoryTest, LargeTableAndFieldMapsReloadWhole) {
  // 3000 tables with eleven columns each make the maps large. The assertion after saving ensures
  // TableMaps alone exceeds 307200 bytes before the reload is checked.
  auto s = FilledSession(*factory, "TableSetToTableSet");
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions());
  auto& fieldsMaps = dynamic_cast<TTableItemMapDestColumnOptions&>(*map.DestColumnOptions()).FieldsMaps;
  map.Items.clear();
  std::string columns;
  for (int c = 0; c < 10; ++c)
    columns += (c ? "|" : "") + std::string("-1;column_") + std::to_string(c) + ";col_" + std::to_string(c) + ";;0";
  const int tables = 3000;
  const std::string prefix = "a_table_with_a_rather_long_name_number_";
  for (int t = 0; t < tables; ++t) {
    const std::string name = "source_" + prefix + std::to_string(t);
    map.Items.push_back({true, name, "target_" + prefix + std::to_string(t)});
    fieldsMaps.SetValue(name, columns + "|-1;last_of_" + std::to_string(t) + ";last;;0");
  }
  const std::string file = dir.File("large.ula");
  s->SaveToFile(file);
  ASSERT_GT(TIniFile(file).ReadString("Load", "TableMaps", "").size(), 307200u);

  auto loaded = factory->LoadSession(file);
  EXPECT_TRUE(loaded->IsEqual(*s));
  // The item count, the last table's target and the last table's fields together show that nothing
  // was dropped at the end.
  EXPECT_EQ(loaded->GetItemCount(), tables);
  auto& loadedMap = dynamic_cast<TNToNItemMapOptions&>(*loaded->ItemMapOptions());
  ASSERT_EQ(loadedMap.Items.size(), size_t(tables));
  EXPECT_EQ(loadedMap.Items.back().DestItem, "target_" + prefix + std::to_string(tables - 1));
  const auto& loadedFields = dynamic_cast<TTableItemMapDestColumnOptions&>(*loadedMap.DestColumnOptions()).FieldsMaps;
  EXPECT_EQ(loadedFields.Value("source_" + prefix + std::to_string(tables - 1)),
            columns + "|-1;last_of_" + std::to_string(tables - 1) + ";last;;0");
}

// Files written by hand or by older versions: older key names, numeric batch modes, keys in a
// "Convert" section, no section at all.
TEST_F(SessionFactoryTest, HandWrittenAndOlderFilesLoad) {
  std::string older = dir.File("older.uld");
  WriteFileText(older,
                "[Load]\r\nSchema=legacy\r\nTable=people\r\nLoadType=2\r\nUpdateKey=pid\r\n"
                "Fields=pid;integer;;NULL|born;date;yyyy-mm-dd;\r\n");
  // Schema and Table fill both the source and the destination, and the numeric LoadType 2 reads as
  // Update.
  auto s = factory->LoadSession(older);
  EXPECT_EQ(s->ConvertTypeOptions()->ConvertType, "TableToTable");
  EXPECT_EQ(TableSource(*s).GetSchema(), "legacy");
  EXPECT_EQ(TableSource(*s).GetTable(), "people");
  EXPECT_EQ(TableDest(*s).GetSchema(), "legacy");
  EXPECT_EQ(TableDest(*s).GetTable(), "people");
  EXPECT_EQ(TableDest(*s).GetLoadType(), "Update");
  EXPECT_EQ(TableDest(*s).GetUpdateKey(), "pid");
  // The first part of each pipe-separated entry becomes a field name. The third part, when set,
  // becomes that field's date format.
  EXPECT_EQ(TableDest(*s).DestFields, (std::vector<std::string>{"pid", "born"}));
  EXPECT_EQ(TableDest(*s).DateFormats.Value("born"), "yyyy-mm-dd");
  // The file has no ErrorsToAllow, so the default 50 applies.
  EXPECT_EQ(s->MiscOptions()->ErrorsToAllow, 50);

  // "0" means "Replace" for a tables-to-tables file but "Append" for a single table.
  std::string batch = dir.File("batch.ula");
  WriteFileText(batch, "[Load]\r\nLoadType=0\r\nSelectedItems=a,b\r\n");
  auto b = factory->LoadSession(batch);
  auto& contain = dynamic_cast<TSchemaContainOptions&>(
      *dynamic_cast<TNItemDestSetOptions&>(*b->DestSetOptions()).ContainOptions());
  EXPECT_EQ(contain.BatchOptions()->LoadType, "Replace");
  // SelectedItems a,b yields two items.
  EXPECT_EQ(b->GetItemCount(), 2);
  std::string single = dir.File("single.uls");
  WriteFileText(single, "[Load]\r\nLoadType=0\r\n");
  EXPECT_EQ(TableDest(*factory->LoadSession(single)).GetLoadType(), "Append");

  // Type keys in a "Convert" section name the kind; the models still read "Load" and stay blank.
  std::string convert = dir.File("convert.uld");
  WriteFileText(convert,
                "[Convert]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\nDestType=Table\r\nSql=x\r\n");
  auto c = factory->LoadSession(convert);
  EXPECT_EQ(c->ConvertTypeOptions()->ConvertType, "QueryToTable");
  EXPECT_EQ(c->ConvertTypeOptions()->SourceType, "Query");
  // Sql sits in Convert, not Load, so the query text stays empty.
  EXPECT_EQ(dynamic_cast<TQuerySourceOptions&>(*c->SourceSetOptions()->GetSourceOptions()).GetSql(), "");
  // Saved again, it stays a query session (not the kind of its extension).
  c->SaveToFile(convert);
  EXPECT_EQ(TIniFile(convert).ReadString("Load", "ConvertType", ""), "QueryToTable");
  EXPECT_EQ(factory->LoadSession(convert)->ConvertTypeOptions()->ConvertType, "QueryToTable");

  // A registered extension without any section: a blank session of that kind.
  std::string empty = dir.File("empty.ula");
  // A file holding only a line break has no sections, so the extension decides the kind and there
  // are no items.
  WriteFileText(empty, "\r\n");
  auto e = factory->LoadSession(empty);
  EXPECT_EQ(e->ConvertTypeOptions()->ConvertType, "TableSetToTableSet");
  EXPECT_EQ(e->GetItemCount(), 0);
  // A missing file is no error: a session of the extension's kind with every default.
  auto missing = factory->LoadSession(dir.File("missing.ulq"));
  EXPECT_EQ(missing->ConvertTypeOptions()->ConvertType, "QueryToTable");
  EXPECT_EQ(missing->MiscOptions()->ErrorsToAllow, 50);
}

// Every file a save writes, and the shorter forms older versions and hands write, still runs.
TEST_F(SessionFactoryTest, RunnableFilesPassTheRunCheck) {
  // Every kind is saved under .uld and still runs as its own kind, because the keys decide.
  for (const char* kind : {"TableToTable", "QueryToTable", "TableSetToTable", "TableSetToTableSet"}) {
    SCOPED_TRACE(kind);
    const std::string file = dir.File(std::string("saved_") + kind + ".uld");
    FilledSession(*factory, kind)->SaveToFile(file);
    EXPECT_EQ(factory->LoadSessionToRun(file)->ConvertTypeOptions()->ConvertType, kind);
  }
  struct Case {
    const char* name;
    const char* text;
    const char* type;
  } cases[] = {
      {"untyped.uld", "[Load]\r\nTable=people\r\n", "TableToTable"},
      {"only type.ula", "[load]\r\nConvertType=TableSetToTableSet\r\nSelectedItems=a,b\r\n", "TableSetToTableSet"},
      {"item types.uls", "\xEF\xBB\xBF[Load]\nSourceType=TableSet\nDestType=Table\nTables=a\n", "TableSetToTable"},
  };
  // The rows cover a file with no type key but a Table key, a lower-case section name holding only
  // ConvertType, and a file whose lines end in LF alone with bytes before its first section.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(dir.File(c.name), c.text);
    EXPECT_EQ(factory->LoadSessionToRun(dir.File(c.name))->ConvertTypeOptions()->ConvertType, c.type);
  }
  // LoadSession itself still opens a blank session for the window to fill.
  WriteFileText(dir.File("blank.ula"), "");
  // LoadSession accepts the empty file, while LoadSessionToRun refuses it, naming the file and the
  // reason.
  EXPECT_EQ(factory->LoadSession(dir.File("blank.ula"))->GetItemCount(), 0);
  EXPECT_EQ(ErrorOf([&] { factory->LoadSessionToRun(dir.File("blank.ula")); }),
            "invalid session file: " + dir.File("blank.ula") + ": the file is empty.");
  // A file refused for choosing no table is not entered in the recent files; a runnable one is.
  const std::string none = dir.File("none chosen.ula");
  // The only TableMaps entry has flag 0 and there is no SelectedItems, so no table is chosen.
  WriteFileText(none, "[Load]\r\nConvertType=TableSetToTableSet\r\nTableMaps=0;a;b\r\n");
  EXPECT_EQ(ErrorOf([&] { factory->LoadSessionToRun(none); }),
            "invalid session file: " + none +
                ": it selects no table to convert (its \"TableMaps\" and \"SelectedItems\" give no item).");
  // The recent files are read through a fresh session of the same kind, showing which run loads
  // were recorded.
  const std::vector<std::string> recent =
      factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"))->RecentFiles.Files();
  EXPECT_EQ(std::count(recent.begin(), recent.end(), none), 0);
  EXPECT_EQ(std::count(recent.begin(), recent.end(), dir.File("only type.ula")), 1);
}

TEST_F(SessionFactoryTest, ModeChangeKeepsOlderUpdateKeyLine) {
  // Saving with Append and an empty key leaves the earlier UpdateKey line in the file, and loading
  // reads it back. The key therefore survives a switch away from Update.
  auto s = FilledSession(*factory, "TableToTable", "Update");
  std::string file = dir.File("mode.uld");
  s->SaveToFile(file);
  TableDest(*s).SetLoadType("Append");
  TableDest(*s).SetUpdateKey("");
  s->SaveToFile(file);
  EXPECT_EQ(TIniFile(file).ReadString("Load", "UpdateKey", ""), "id");
  auto loaded = factory->LoadSession(file);
  EXPECT_EQ(TableDest(*loaded).GetLoadType(), "Append");
  EXPECT_EQ(TableDest(*loaded).GetUpdateKey(), "id");
  // The first version stays in the backup.
  EXPECT_EQ(TIniFile(file + ".bak").ReadString("Load", "LoadType", ""), "2");
}

TEST_F(SessionFactoryTest, SessionFileRecognitionAndTyping) {
  struct Case {
    const char* name;
    bool isSessionFile;
    const char* loadedType;
  } cases[] = {
      {"a.uld", true, "TableToTable"},
      {"a.ULD", false, "TableToTable"},
      {"a.ulq", true, "QueryToTable"},
      {"a.Uls", false, "TableSetToTable"},
      {"a.ula", true, "TableSetToTableSet"},
      {"dir.uld/a", false, nullptr},
      {"a.txt", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // IsSessionFile matches extensions case-sensitively, while loading maps an upper-case
    // extension to its kind. dir.uld/a is written as plain a, which has no extension.
    EXPECT_EQ(factory->IsSessionFile(c.name), c.isSessionFile);
    std::string file = dir.File(std::filesystem::path(c.name).filename().string());
    // The content names no kind, so only the extension can decide.
    WriteFileText(file, "[Load]\r\nErrorsToAllow=3\r\n");
    if (c.loadedType) {
      EXPECT_EQ(factory->LoadSession(file)->ConvertTypeOptions()->ConvertType, c.loadedType);
    } else {
      // Neither keys nor extension name a kind: the option creators refuse the empty type.
      EXPECT_EQ(ErrorOf([&] { factory->LoadSession(file); }),
                "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
                "/SourceOptions");
    }
  }
  EXPECT_EQ(factory->GetConvertTypeOfExt(".ULA"), "TableSetToTableSet");
  EXPECT_EQ(factory->GetConvertTypeOfExt(".csv"), "");
}

TEST_F(SessionFactoryTest, RegistriesAndSettings) {
  TSessionFileSetting s = factory->GetSessionFileSetting("TableSetToTable");
  EXPECT_EQ(s.MruSubKey, "SimilarTablesSessions");
  EXPECT_EQ(s.FileFilter, "Similar Tables To 1 Table Import Session(*.uls)|*.uls");
  EXPECT_EQ(s.DefaultExt, "uls");
  EXPECT_EQ(s.SectionName, "Load");
  // An unknown kind yields an empty setting rather than an error.
  EXPECT_EQ(factory->GetSessionFileSetting("Nope").SectionName, "");
  // An unregistered kind keeps an empty setting, so its keys go to "Convert".
  auto odd = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableToTable"));
  odd->ApplyFileSetting(factory->GetSessionFileSetting("Nope"));
  std::string file = dir.File("odd.uld");
  // With an empty section name taken from that setting, SaveModels writes under Convert, which the
  // check reads.
  odd->SaveModels(file);
  EXPECT_FALSE(KeysOf(file, "Convert").empty());

  EXPECT_EQ(factory->GetSourceTypeClass("Table_Origin", "SourceUIPackage"), "TableSourceUIPackage");
  // The type lookup accepts query in lower case and maps Table_Origin to the table page package.
  EXPECT_EQ(factory->GetSourceTypeClass("query", "SourceOptions"), "QuerySourceOptions");
  EXPECT_EQ(factory->GetSourceTypeClass("Table", "SourceSetChoiceController"), "SchemaChoiceController");
  EXPECT_EQ(factory->GetDestTypeClass("Table", "DestSetContainOptions"), "SchemaContainOptions");
  EXPECT_EQ(factory->GetItemSetNoun("TableSet"), "tables");
  EXPECT_FALSE(factory->ShowsNullIfColumn());
  EXPECT_TRUE(factory->FormClasses().empty());
  // The name is qualified as U plus the name, a dot, then T plus the name: TableSourceOptions
  // becomes UTableSourceOptions.TTableSourceOptions.
  EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TableSourceOptions"),
            "UTableSourceOptions.TTableSourceOptions");

  // The classes chosen per kind.
  auto ntoN = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(ntoN->SourceSetOptions());
  ASSERT_NE(sourceSet, nullptr);
  EXPECT_EQ(sourceSet->SetType, "SetTypeNToN");
  EXPECT_EQ(sourceSet->SourceType, "Table");
  EXPECT_NE(dynamic_cast<TSchemaChoiceOptions*>(sourceSet->GetSourceSetChoice()), nullptr);
  EXPECT_NE(dynamic_cast<TNToNItemMapOptions*>(ntoN->ItemMapOptions()), nullptr);
  auto nto1 = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTable"));
  EXPECT_EQ(dynamic_cast<TNItemSourceSetOptions&>(*nto1->SourceSetOptions()).SetType, "SetTypeNTo1");
  EXPECT_NE(dynamic_cast<T1ItemDestSetOptions*>(nto1->DestSetOptions()), nullptr);
  EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(nto1->ItemMapOptions()), nullptr);
  auto query = factory->NewSession(TConvertTypeOptions::CreateFromConvertType("QueryToTable"));
  EXPECT_NE(dynamic_cast<TQuerySourceOptions*>(query->SourceSetOptions()->GetSourceOptions()), nullptr);
  EXPECT_EQ(query->RecentFiles.Key(), "Software\\Korvalen\\Pelmora\\QuerySessions");
}

// Each refusing factory method names itself and the type it was given in its message.
// TableToTableSet has no shape, so every creator that chooses by kind refuses it.
TEST_F(SessionFactoryTest, ErrorMessages) {
  auto type = [](const char* convertType) { return TConvertTypeOptions::CreateFromConvertType(convertType); };
  auto odd = type("TableToTableSet");  // one source item into many: no shape
  struct Case {
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {[&] { factory->GetSourceTypeClass("Table", "Nothing"); },
       "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
       "Table/Nothing"},
      {[&] { factory->GetSourceTypeClass("Xml", "SourceOptions"); },
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
       "Xml/SourceOptions"},
      {[&] { factory->GetDestTypeClass("Table", "Nothing"); },
       "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
       "Table/Nothing"},
      {[&] { factory->GetDestTypeClass("Csv", "DestOptions"); },
       "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: "
       "Csv/DestOptions"},
      {[&] { factory->NewSourceSetOptions(*odd); },
       "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + odd->GetText()},
      {[&] { factory->NewDestSetOptions(*odd); },
       "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + odd->GetText()},
      {[&] { factory->NewItemMapOptions(*odd); },
       "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + odd->GetText()},
      {[&] { factory->NewSourceAreaUIPackage(*odd); },
       "TConvertSessionObjectFactory.NewSourceAreaUIPackage Error ConvertTypeOptions: " + odd->GetText()},
      {[&] { factory->NewExcuteController(*odd); },
       "TConvertSessionObjectFactory.NewExcuteController Error ConvertTypeOptions: " + odd->GetText()},
      {[&] { factory->NewItemMapSourceColumnOptions("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Table"},
      {[&] { factory->NewItemMapDestColumnOptions("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Table"},
      {[&] { factory->NewItemMapSourceColumnController("Query"); },
       "TDBToDBSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query"},
      {[&] { factory->NewItemMapDestColumnController("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapDestColumnController Error DestType: Table"},
      {[&] { factory->NewItemMapFiledsConfigColumnController("Table"); },
       "TDBToDBSessionObjectFactory.NewItemMapFiledsConfigColumnController Error DestType: Table"},
      {[&] {
         // The message lists every type option, including an empty SourceStoreType.
         auto t = type("TableToQuery");
         factory->NewFieldMapController(*t);
       },
       "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: "
       "TableToQuery, "
       "SourceType: Table, DestType: Query, SourceStoreType: "},
      {[&] { factory->NewWizardDlg("Query", "Dest"); }, "Error ItemType/DlgType: Query/Dest"},
      // The user-interface classes arrive with the window; until then their creation fails by name.
      {[&] {
         auto t = type("TableSetToTableSet");
         factory->NewConvertUIPackage(*t);
       },
       "Can not find class type: UBatchConvertUIPackage.TBatchConvertUIPackage"},
      {[&] { factory->NewWizardDlg("TableSet", "Convert"); },
       "Can not find class type: UOutputAllDlg.TOutputAllDlg"},
  };
  // ErrorOf makes each row's action yield its message, so one comparison covers every case.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.action), c.message);
}

namespace {

// A wizard-side class as the window would register it: keeps what the factory hands it.
class TRecordingUIObject : public TObject, public TFactoryCreatedObject {
 public:
  // These fields record what InitCreated received, so tests can see how the factory nested the
  // objects it created.
  std::string ItemType, SetType;
  std::unique_ptr<TObject> Inner;
  // Takes ownership of Inner, so each recorded object owns the part created inside it.
  void InitCreated(TFactoryCreateArgs& args) override {
    ItemType = args.ItemType;
    SetType = args.SetType;
    Inner = std::move(args.Inner);
  }
};

}  // namespace

TEST_F(SessionFactoryTest, WizardObjectsAreCreatedByRegisteredNameAroundTheirInnerParts) {
  // Registering the recording class under these qualified names lets the factory create them
  // without the window library.
  for (const char* name :
       {"UShowDataSourceUIPackage.TShowDataSourceUIPackage", "UQuerySourceUIPackage.TQuerySourceUIPackage",
        "UNItemSourceSetUIPackage.TNItemSourceSetUIPackage", "USchemaChoiceUIPackage.TSchemaChoiceUIPackage"})
    TRttiUtil::RegisterClassType<TRecordingUIObject>(name);

  // The data-view wrapper of the query page holds the plain query page, made for "Query_Origin".
  auto query = TConvertTypeOptions::CreateFromConvertType("QueryToTable");
  // The query area is a data-view package wrapping the plain query package. Both receive
  // Query_Origin, and the inner package has nothing inside it.
  auto wrapper = factory->NewSourceAreaUIPackage(*query);
  auto& outer = dynamic_cast<TRecordingUIObject&>(*wrapper);
  EXPECT_EQ(outer.ItemType, "Query_Origin");
  ASSERT_NE(outer.Inner, nullptr);
  EXPECT_EQ(dynamic_cast<TRecordingUIObject&>(*outer.Inner).ItemType, "Query_Origin");
  EXPECT_EQ(dynamic_cast<TRecordingUIObject&>(*outer.Inner).Inner, nullptr);

  auto set = TConvertTypeOptions::CreateFromConvertType("TableSetToTable");
  // A set source gets the set package with item type Table and set type SetTypeNTo1, with an inner
  // part created for it.
  auto area = factory->NewSourceAreaUIPackage(*set);
  auto& setPackage = dynamic_cast<TRecordingUIObject&>(*area);
  EXPECT_EQ(setPackage.ItemType, "Table");
  EXPECT_EQ(setPackage.SetType, "SetTypeNTo1");
  EXPECT_NE(setPackage.Inner, nullptr);

  // A missing plain table page fails by its own name, not the wrapper's.
  EXPECT_EQ(ErrorOf([&] { factory->NewSourceUIPackage("Table"); }),
            "Can not find class type: UTableSourceUIPackage.TTableSourceUIPackage");
}
