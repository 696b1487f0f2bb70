/*
 * Tests destination options stored as keys of one ini section. TTableDestOptions covers a single
 * table: schema, table, load mode, update key and a field list carrying a date format and NULL
 * marker per field. TSchemaContainOptions covers batch loads, and T1ItemDestSetOptions and
 * TNItemDestSetOptions each wrap a destination object, the latter also holding contain options.
 * The load mode is saved as a number for a single table but as text for a batch, and "0" and "1"
 * mean different modes in the two.
 */
#include "session/dest_options.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::TempDir;
using test::WriteFileText;

// Loads a "Load" section holding the given lines into fresh table destination options (no
// target connection: the field list is taken as stored).
void LoadLines(TTableDestOptions& dest, const std::string& lines) {
  // Each call writes its own file with CRLF line ends and loads into an object that may already
  // hold values.
  TempDir dir;
  const std::string file = dir.File("s.uld");
  WriteFileText(file, "[Load]\r\n" + lines);
  dest.LoadFromFile(file, "Load");
}

// Each value uses one separator (";", ",", "#" or "*"). A three-part entry has no date format, and
// an empty last part gives an empty NULL marker. An empty value gives no fields, the older
// "Fields" key is also read, and a two-part entry makes the load throw.
TEST(DestOptions, FieldListEntriesAndSeparators) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
    std::vector<std::string> dateFormats;  // per field, "" when none
    std::vector<std::string> nullIfs;
  } cases[] = {
      // three parts: field, type, NULL marker; four: field, type, date format, NULL marker
      {"a;text;NULL|d;timestamp;yyyy-mm-dd;none|b;int;X", {"a", "d", "b"}, {"", "yyyy-mm-dd", ""}, {"NULL", "none", "X"}},
      {"a,text,NULL|b,int,,", {"a", "b"}, {"", ""}, {"NULL", ""}},
      {"a#t#N|b#t#yyyy#Z", {"a", "b"}, {"", "yyyy"}, {"N", "Z"}},
      {"a*t*N", {"a"}, {""}, {"N"}},
      {"", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TTableDestOptions dest;
    LoadLines(dest, std::string("DestFields=") + c.value + "\r\n");
    ASSERT_EQ(dest.DestFields, c.fields);
    for (int i = 0; i < dest.GetFieldCount(); ++i) {
      EXPECT_EQ(dest.GetDateFormat(i), c.dateFormats[i]);
      EXPECT_EQ(dest.GetNullIf(i), c.nullIfs[i]);
    }
  }
  TTableDestOptions older;
  LoadLines(older, "Fields=x;t;N\r\n");
  EXPECT_EQ(older.DestFields, std::vector<std::string>{"x"});

  TTableDestOptions bad;
  try {
    LoadLines(bad, "DestFields=a;t;N|b;t\r\n");
    FAIL() << "a two-part entry must fail the load";
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "TTableDestOptions.LoadFromFile, Parse Fields Error.");
  }
}

TEST(DestOptions, LoadTypeNumberingOfSingleTablesAndBatches) {
  TempDir dir;
  const std::string file = dir.File("s.uld");
  {
    // Saving changes the object itself: an empty mode reads "Replace" afterwards, and without a
    // keyed mode no UpdateKey line is written.
    TTableDestOptions dest;
    dest.SetTable("t");
    dest.SetUpdateKey("k");
    dest.SaveToFile(file, "Load");  // an empty mode is saved as "Replace"
    EXPECT_EQ(dest.GetLoadType(), "Replace");
  }
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), "1");
  EXPECT_FALSE(ini.ValueExists("Load", "UpdateKey"));

  for (auto [mode, number] : {std::pair{"Append", "0"}, {"Replace", "1"}, {"Update", "2"}, {"Upsert", "3"}}) {
    // Only Update ("2") and Upsert ("3") need an update key.
    const bool keyed = number[0] >= '2';
    TTableDestOptions dest;
    dest.SetLoadType(mode);
    if (keyed) dest.SetUpdateKey("k");
    dest.SaveToFile(file, "Load");
    EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), number);
    TTableDestOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.GetLoadType(), mode);
    EXPECT_TRUE(loaded.IsEqual(dest));
  }
  // Going back from "Upsert" to "Append" leaves the old key line, which the next load restores.
  TTableDestOptions append;
  // The key line from the Upsert round is still in the file, so it comes back on load.
  append.SetLoadType("Append");
  append.SaveToFile(file, "Load");
  TTableDestOptions reloaded;
  reloaded.LoadFromFile(file, "Load");
  EXPECT_EQ(reloaded.GetUpdateKey(), "k");
  // A missing key reads "Append"; an unknown number keeps the mode.
  TTableDestOptions fresh;
  fresh.SetLoadType("Upsert");
  LoadLines(fresh, "LoadType=7\r\n");
  EXPECT_EQ(fresh.GetLoadType(), "Upsert");
  LoadLines(fresh, "DestTable=x\r\n");
  EXPECT_EQ(fresh.GetLoadType(), "Append");

  // Batch modes are text; "0" is "Replace" and "1" is "Append" there.
  for (auto [stored, mode] : {std::pair{"0", "Replace"}, {"1", "Append"}, {"Struct Only", "Struct Only"}}) {
    // Each batch case rewrites the whole file; the description is the destination schema.
    WriteFileText(file, std::string("[Load]\r\nLoadType=") + stored + "\r\nDestSchema=dst\r\n");
    TSchemaContainOptions contain;
    contain.LoadFromFile(file, "Load");
    EXPECT_EQ(contain.BatchOptions()->LoadType, mode);
    EXPECT_EQ(contain.GetDescription(), "dst");
  }
}

TEST(DestOptions, SaveLoadRoundTripAndEquality) {
  TempDir dir;
  const std::string file = dir.File("s.uld");
  TTableDestOptions dest;
  dest.SetSchema("public");
  dest.SetTable("orders");
  dest.SetLoadType("Update");
  dest.SetUpdateKey("id");
  dest.SetSaveToSqlFile("/tmp/x_#yyyy#.sql");
  dest.SetSqlToSqlEncoding("Unicode");
  // The stored entry has the form field;type;date format;NULL marker, so "id" with nothing else
  // saves as "id;;;".
  dest.AddFieldAsStored({"id", "", "", false});
  dest.AddFieldAsStored({"when", "yyyy-mm-dd", "N/A", false});
  dest.SaveToFile(file, "Load");
  EXPECT_EQ(TIniFile(file).ReadString("Load", "DestFields", ""), "id;;;|when;;yyyy-mm-dd;N/A");

  // The set loads into the destination object handed to it, which is then read back through a
  // cast.
  T1ItemDestSetOptions set;
  set.SetDestOptions(std::make_unique<TTableDestOptions>());
  set.LoadFromFile(file, "Load");
  auto* loaded = dynamic_cast<TTableDestOptions*>(set.DestOptions());
  EXPECT_EQ(loaded->GetSchema(), "public");
  EXPECT_EQ(loaded->GetSaveToSqlFile(), "/tmp/x_#yyyy#.sql");
  EXPECT_TRUE(loaded->IsEqual(dest));
  // The text encoding and NULL markers take part in IsEqual.
  loaded->SetSqlToSqlEncoding("UTF-8");
  EXPECT_FALSE(loaded->IsEqual(dest));
  loaded->SetSqlToSqlEncoding("Unicode");
  loaded->NullIfs.SetValue("id", "x");
  EXPECT_FALSE(loaded->IsEqual(dest));
  // The schema is not part of the comparison.
  TTableDestOptions other;
  other.LoadFromFile(file, "Load");
  other.SetSchema("elsewhere");
  EXPECT_TRUE(other.IsEqual(dest));

  // Older key names fill the destination too.
  TTableDestOptions legacy;
  LoadLines(legacy, "Schema=s1\r\nTable=t1\r\n");
  EXPECT_EQ(legacy.GetSchema(), "s1");
  EXPECT_EQ(legacy.GetTable(), "t1");
}

TEST(DestOptions, TablesToTablesItemsAndStructOnly) {
  // ConfigItem names the table from the item, turning "/" and "\" into "_". It takes the schema
  // and load mode from the contain options and clears the stored fields, and "Struct Only" then
  // needs no data.
  TNItemDestSetOptions set;
  set.SetDestOptions(std::make_unique<TTableDestOptions>());
  auto contain = std::make_unique<TSchemaContainOptions>();
  contain->DestSchemaOptions()->DestSchema = "dst";
  contain->BatchOptions()->LoadType = "Struct Only";
  set.SetContainOptions(std::move(contain));
  auto* dest = dynamic_cast<TTableDestOptions*>(set.DestOptions());
  dest->AddFieldAsStored({"old", "", "", false});
  set.ConfigItem("a/b\\c", "a/b\\c");
  EXPECT_EQ(dest->GetTable(), "a_b_c");
  EXPECT_EQ(dest->GetSchema(), "dst");
  EXPECT_EQ(dest->GetLoadType(), "Struct Only");
  EXPECT_EQ(dest->GetFieldCount(), 0);
  EXPECT_FALSE(dest->NeedsData());
  EXPECT_EQ(set.GetDescription(), "dst");
  EXPECT_TRUE(set.ContainOptions()->IsNewItem("a_b_c"));  // no catalogue: every table is new
  EXPECT_EQ(dest->GetCaption(), "DB: , Table: dst.a_b_c");
}

}  // namespace
}  // namespace pelmora
