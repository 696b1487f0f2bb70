// Item maps without databases: item counting and selection, the persisted "TableMaps" and
// "FieldsMaps", equality and creation by qualified class name.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/ini_file.h"
#include "session/item_map_options.h"
#include "session/session_class_init.h"
#include "session_fakes.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// The map's destination column options are expected to be the table kind; a reference dynamic_cast
// throws std::bad_cast if they are any other kind.
TTableItemMapDestColumnOptions& DestColumns(TNToNItemMapOptions& map) {
  return dynamic_cast<TTableItemMapDestColumnOptions&>(*map.DestColumnOptions());
}

std::string ItemsText(const std::vector<TItemMapItem>& items) {
  std::string text;
  // Each item becomes "+source>dest " or "-source>dest " with a trailing space, so every expected
  // string below ends in a space.
  for (const auto& item : items) text += std::string(item.Selected ? "+" : "-") + item.SourceItem + ">" + item.DestItem + " ";
  return text;
}

TEST(NToNItemMap, CountsAndFindsSelectedItemsOnly) {
  TNToNItemMapOptions map;
  map.Items = {{true, "a", "A"}, {false, "b", "B"}, {true, "c", kToBeCreated}};
  // Only the two selected items count; GetOriginIndex turns a position among them into an index
  // into Items, skipping the unselected "b" (1 gives 2).
  EXPECT_EQ(map.GetItemCount(), 2);
  EXPECT_EQ(map.GetOriginIndex(0), 0);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
  // GetDestItem takes an index into Items itself, here item "c".
  EXPECT_EQ(map.DestColumnOptions()->GetDestItem(2), kToBeCreated);
  // 2 is one past the last selected position and -1 is below zero; both throw, and the message
  // names the method and the argument.
  for (int bad : {2, -1}) {
    try {
      map.GetOriginIndex(bad);
      FAIL() << bad;
    } catch (const EPelmoraError& e) {
      EXPECT_EQ(std::string(e.what()), "TNToNItemMapOptions.GetOriginIndex(" + std::to_string(bad) + ")");
    }
  }
  // Replaces every item with a selected one per source name and an empty destination.
  map.SourceColumnOptions()->SetSourceItems({"x", "y"});
  EXPECT_EQ(ItemsText(map.Items), "+x> +y> ");
  EXPECT_EQ(map.SourceColumnOptions()->GetSourceItems(), (std::vector<std::string>{"x", "y"}));
}

class ItemMapFileTest : public ::testing::Test {
protected:
  // Each call writes the same map.ula, with the body under the [Load] section that Load reads.
  std::string Write(const std::string& body) {
    const std::string file = dir_.File("map.ula");
    test::WriteFileText(file, "[Load]\n" + body);
    return file;
  }
  std::unique_ptr<TNToNItemMapOptions> Load(const std::string& file) {
    auto map = std::make_unique<TNToNItemMapOptions>();
    map->LoadFromFile(file, "Load");
    return map;
  }
  test::TempDir dir_;
};

TEST_F(ItemMapFileTest, SavesBothKeysAndReadsBackOnlySelectedItems) {
  TNToNItemMapOptions map;
  map.Items = {{true, "customers", "clients"}, {false, "orders", "orders"}, {true, "my lines", kToBeCreated}};
  auto& dest = DestColumns(map);
  dest.FieldsMaps.SetValue("customers", "-1;id;id;;0|-1;created at;created_at;yyyy-mm-dd hh24:mi:ss;0");
  dest.FieldsMaps.SetValue("a,b", "-1;say \"hi\";greeting;;0");
  const std::string file = dir_.File("saved.ula");
  map.SaveToFile(file, "Load");

  TMyIniFile ini(file);
  // Every item is written in order, unselected ones with 0, and the flag is written as -1 or 0.
  EXPECT_EQ(ini.ReadString("Load", "TableMaps", ""), "-1;customers;clients|0;orders;orders|-1;my lines;To Be Created");
  // Each FieldsMaps entry is quoted with inner quotes doubled, so the comma in the name "a,b" and
  // the quotes in the value come back intact.
  EXPECT_EQ(ini.ReadString("Load", "FieldsMaps", ""),
            "\"customers=-1;id;id;;0|-1;created at;created_at;yyyy-mm-dd hh24:mi:ss;0\","
            "\"a,b=-1;say \"\"hi\"\";greeting;;0\"");

  auto loaded = Load(file);
  // On reading, the unselected "orders" entry is dropped.
  EXPECT_EQ(ItemsText(loaded->Items), "+customers>clients +my lines>To Be Created ");
  EXPECT_EQ(DestColumns(*loaded).FieldsMaps.Items(), dest.FieldsMaps.Items());
  // Only selected items survive a save, so the unselected one makes no difference.
  EXPECT_TRUE(loaded->IsEqual(map));
  EXPECT_TRUE(map.IsEqual(*loaded));
}

TEST_F(ItemMapFileTest, ReadsLegacyHashSeparatorsAndUnquotedMaps) {
  // This uses the older '#' separator and "true" as a flag; the trailing "|-1" has no names and
  // gives no item, and the first map entry is unquoted.
  auto map = Load(Write("TableMaps=-1#a#A|0#b#B|true#c#To Be Created|-1\n"
                        "FieldsMaps=a=-1#id#id#yyyy-mm-dd hh24:mi:ss#0|0#x###0,\"c=1#v#V\"\n"));
  EXPECT_EQ(ItemsText(map->Items), "+a>A +c>To Be Created ");
  const auto& maps = DestColumns(*map).FieldsMaps;
  ASSERT_EQ(maps.Count(), 2u);
  // The '#' separators come back as ';'.
  EXPECT_EQ(maps.Value("a"), "-1;id;id;yyyy-mm-dd hh24:mi:ss;0|0;x;;;0");
  // A three-part entry is kept as written, not padded to five parts.
  EXPECT_EQ(maps.Value("c"), "1;v;V");
}

TEST_F(ItemMapFileTest, WithoutTableMapsTheChosenTablesBecomeTheItems) {
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {"SelectedItems=a,\"b c\"\n", "+a> +b c> "},
      {"SelectedTables=x,y\n", "+x> +y> "},
      {"Tables=t\n", "+t> "},
      {"SelectedItems=a,b\nTableMaps=0;a;A|-1;b;B\n", "+b>B "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ItemsText(Load(Write(c.body))->Items), c.expected) << c.body;
}

TEST(NToNItemMap, EqualityFollowsFieldMapsAndSelectedItems) {
  TNToNItemMapOptions a, b;
  a.Items = b.Items = {{true, "t", "T"}, {false, "u", "U"}};
  DestColumns(a).FieldsMaps.SetValue("t", "-1;id;id;;0");
  DestColumns(b).FieldsMaps.SetValue("t", "-1;id;id;;0");
  EXPECT_TRUE(a.IsEqual(b));

  b.Items[1].DestItem = "other";  // unselected: not saved, no difference
  EXPECT_TRUE(a.IsEqual(b));
  // Changing a selected item's destination makes the maps differ.
  b.Items[0].DestItem = kToBeCreated;
  EXPECT_FALSE(a.IsEqual(b));
  b.Items[0].DestItem = "T";
  DestColumns(b).FieldsMaps.SetValue("t", "-1;id;ID;;0");
  EXPECT_FALSE(a.IsEqual(b));
  DestColumns(b).FieldsMaps.SetValue("t", "-1;id;id;;0");
  // An extra field-map entry, even an empty one, makes the maps differ.
  DestColumns(b).FieldsMaps.SetValue("u", "");
  EXPECT_FALSE(a.IsEqual(b));

  T1To1ItemMapOptions one;
  TNTo1ItemMapOptions many;
  EXPECT_TRUE(one.IsEqual(T1To1ItemMapOptions()));
  EXPECT_FALSE(one.IsEqual(many));
  // Maps of different classes never compare equal, while two default ones of the same class do.
  EXPECT_FALSE(a.IsEqual(one));
}

TEST(NTo1ItemMap, MarksFirstAndLastItemsOfASharedDestination) {
  TNItemSourceSetOptions sources("Table", "SetTypeNTo1");
  sources.SetSourceOptions(std::make_unique<TTableSourceOptions>());
  auto choice = std::make_unique<TSchemaChoiceOptions>();
  // Moving the unique_ptr leaves the object in place, so edits through this reference reach the
  // source set the map reads.
  TSchemaChoiceOptions& tables = *choice;
  sources.SetSourceSetChoice(std::move(choice));
  // false makes the fake a one-table destination.
  test::TFakeDestSet dest(false);
  TNTo1ItemMapOptions map;
  map.SetSourceSet(&sources);
  map.SetDestSet(&dest);

  tables.ItemsOptions.SelectedItems = {"jan", "feb", "mar"};
  // The item count follows the chosen tables, one item per month.
  ASSERT_EQ(map.GetItemCount(), 3);
  const char* expected[] = {"jan first", "feb", "mar last"};
  for (int i = 0; i < 3; ++i) {
    // Each SelectItem sets the source table and marks the shared destination with first and last
    // flags, so rows of all three go to one table.
    map.SelectItem(i);
    auto* source = dynamic_cast<TTableSourceOptions*>(sources.GetSourceOptions());
    std::string seen = source->GetTable() + (dest.Options.IsFirstItem ? " first" : "") + (dest.Options.IsLastItem ? " last" : "");
    EXPECT_EQ(seen, expected[i]);
    EXPECT_TRUE(dest.Options.SharedByItems);
  }
  tables.ItemsOptions.SelectedItems = {"only"};
  // A lone item is both first and last.
  map.SelectItem(0);
  EXPECT_TRUE(dest.Options.IsFirstItem && dest.Options.IsLastItem);
}

TEST(ItemMapClasses, CreatedByQualifiedName) {
  // The classes must be registered before CreateAs can find them by name.
  RegisterSessionClasses();
  EXPECT_NE(TRttiUtil::CreateAs<TItemMapOptions>("U1To1ItemMapOptions.T1To1ItemMapOptions", "TItemMapOptions"), nullptr);
  EXPECT_NE(TRttiUtil::CreateAs<TNTo1ItemMapOptions>("UNTo1ItemMapOptions.TNTo1ItemMapOptions", "TNTo1ItemMapOptions"),
            nullptr);
  auto map = TRttiUtil::CreateAs<TNToNItemMapOptions>("UNToNItemMapOptions.TNToNItemMapOptions", "TNToNItemMapOptions");
  // The factory hands the map its column options, which then work on the map's items.
  map->SetSourceColumnOptions(TRttiUtil::CreateAs<TItemMapSourceColumnOptions>(
      "UTableItemMapSourceColumnOptions.TTableItemMapSourceColumnOptions", "TItemMapSourceColumnOptions"));
  map->SetDestColumnOptions(TRttiUtil::CreateAs<TItemMapDestColumnOptions>(
      "UTableItemMapDestColumnOptions.TTableItemMapDestColumnOptions", "TItemMapDestColumnOptions"));
  map->SourceColumnOptions()->SetSourceItems({"t"});
  // SetSourceItems leaves the destination empty, and the one new item is selected, so it counts.
  EXPECT_EQ(map->DestColumnOptions()->GetDestItem(0), "");
  EXPECT_EQ(map->GetItemCount(), 1);
}

}  // namespace
}  // namespace pelmora
