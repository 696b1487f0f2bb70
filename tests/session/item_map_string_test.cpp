// The field-map string and default field matching, on option objects without databases.
#include <gtest/gtest.h>

#include "db/table_struct.h"
#include "platform/error.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/source_options.h"

namespace pelmora {
namespace {

std::string EntryText(const TFieldMapEntry& e) {
  return std::string(e.Selected ? "+" : "-") + e.SourceField + ">" + e.DestField + "@" + e.DateFormat +
         (e.Mark ? "!" : "");
}

std::string EntriesText(const std::vector<TFieldMapEntry>& entries) {
  std::string text;
  for (const auto& e : entries) text += EntryText(e) + " ";
  return text;
}

TEST(FieldMapString, ReadsEntriesOfThreeToFivePartsAndAllBooleanSpellings) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"-1;a;A;yyyy-mm-dd;-1|0;b;;;0", "+a>A@yyyy-mm-dd! -b>@ "},
      {"1;a;A|TRUE;b;B;dd.mm.yyyy|false;c;", "+a>A@ +b>B@dd.mm.yyyy -c>@ "},
      {"True;a;A;;yes", "+a>A@ "},  // an unreadable mark counts as false
      {"   ", ""},
      {"-1;a;A;f;0;extra", "+a>A@f "},
  };
  for (const auto& c : cases) EXPECT_EQ(EntriesText(ParseFieldMapString(c.text)), c.expected) << c.text;
}

TEST(FieldMapString, RejectsShortEntriesAndNonBooleanFlags) {
  for (const char* text : {"-1;a", "-1;a;A|", "yes;a;A", ";a;A"}) {
    EXPECT_THROW(ParseFieldMapString(text), EPelmoraError) << text;
  }
  try {
    ParseFieldMapString("-1;a;A|x;b;B");
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "'x' is not a valid boolean value");
  }
}

TEST(FieldMapString, WritesFivePartsPerEntry) {
  std::vector<TFieldMapEntry> entries = {{true, "a", "A", "yyyy", true}, {false, "b", "", "", false}};
  EXPECT_EQ(FieldMapStringText(entries), "-1;a;A;yyyy;-1|0;b;;;0");
  EXPECT_EQ(EntriesText(ParseFieldMapString(FieldMapStringText(entries))), "+a>A@yyyy! -b>@ ");
}

std::string MatchText(const std::vector<TFieldMatchRow>& rows) {
  std::string text;
  for (const auto& r : rows) text += r.SourceField + ">" + r.DestField + "@" + r.DateFormat + "/" + r.NullIf + " ";
  return text;
}

std::vector<TFieldMatchRow> Rows(const std::vector<std::string>& names) {
  std::vector<TFieldMatchRow> rows;
  for (const auto& n : names) rows.push_back({n, "stale", "stale", "stale"});
  return rows;
}

TEST(DefaultFieldMatching, ByNameThenCleanedNameThenPosition) {
  const auto detect = [](const std::string& field, int row) {
    return field == "created_at" ? "fmt" + std::to_string(row) : std::string();
  };
  struct Case {
    std::vector<std::string> source;
    std::vector<std::string> dest;
    const char* expected;
  } cases[] = {
      // Exact names without regard to case, trimmed, spelt as the table spells them; "." ":" "\"
      // become "_" when no field has the exact name.
      {{" ID ", "created.at", "a:b\\c", "gone"},
       {"id", "created_at", "A_B_C", "other", "more"},
       " ID >id@/NULL created.at>created_at@fmt1/NULL a:b\\c>A_B_C@/NULL gone>@/ "},
      // The exact name wins over the cleaned one.
      {{"x.y"}, {"x_y", "X.Y"}, "x.y>X.Y@/NULL "},
      // Same number of fields: unmatched rows take the field at their position, without NULL marker.
      {{"id", "when", "what"}, {"what", "created_at", "id"}, "id>id@/NULL when>created_at@fmt1/ what>what@/NULL "},
  };
  for (auto& c : cases) {
    auto rows = Rows(c.source);
    DefaultMatchFields(rows, static_cast<int>(rows.size()), c.dest, detect);
    EXPECT_EQ(MatchText(rows), c.expected);
  }
}

TEST(DefaultFieldMatching, LeavesRowsAloneWithoutFieldsOrWithTooFewSourceColumns) {
  auto rows = Rows({"a", "b"});
  DefaultMatchFields(rows, 2, {}, nullptr);
  EXPECT_EQ(MatchText(rows), "a>stale@stale/stale b>stale@stale/stale ");
  DefaultMatchFields(rows, 1, {"a", "b"}, nullptr);
  EXPECT_EQ(MatchText(rows), "a>stale@stale/stale b>stale@stale/stale ");
}

// Source and destination options without databases: the columns and the target table's fields
// are set by hand.
class TranslatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    source_.OriginColumnNames = {"id", "name", "born", "note"};
    TTableStruct& target = *dest_.TableStruct();
    target.FieldNames = {"ID", "FullName", "Birth", "Remark"};
    target.FieldKinds["Birth"] = ftDate;
    translator_.SetSourceOptions(&source_);
    translator_.SetDestOptions(&dest_);
  }
  std::string Selection() const {
    std::string text;
    for (size_t i = 0; i < source_.SelectedColumnNames.size(); ++i)
      text += source_.SelectedColumnIndexes[i] + ":" + source_.SelectedColumnNames[i] + " ";
    return text;
  }
  std::string Fields() const {
    std::string text;
    for (int i = 0; i < dest_.GetFieldCount(); ++i)
      text += dest_.GetDestField(i) + "@" + dest_.GetDateFormat(i) + (dest_.IsMarked(i) ? "!" : "") + " ";
    return text;
  }

  TTableSourceOptions source_;
  TTableDestOptions dest_;
  TFieldsMapStringTranslator translator_;
};

TEST_F(TranslatorTest, ApplySelectsColumnsAndFieldsKeepingDateFormatsOfDateFieldsOnly) {
  source_.SelectAllColumns();
  dest_.AddField({"stale", "", "", false});
  // The stored map names "born" third, "name" is left out, and a format on a non-date field is dropped.
  translator_.ApplyMapString("-1;id;ID;yyyy;0|0;name;;;0|-1;born;Birth;dd.mm.yyyy;-1|-1;note;Remark");
  EXPECT_EQ(Selection(), "0:id 2:born 3:note ");
  EXPECT_EQ(Fields(), "ID@ Birth@dd.mm.yyyy! Remark@ ");
  EXPECT_TRUE(dest_.NullIfs.Empty());
  EXPECT_EQ(translator_.BuildMapString(), "-1;id;ID;;0|0;name;;;0|-1;born;Birth;dd.mm.yyyy;-1|-1;note;Remark;;0");
}

TEST_F(TranslatorTest, ApplyTakesColumnPositionsByNameWhenTheSourceColumnsMoved) {
  source_.OriginColumnNames = {"note", "id", "name", "born"};
  translator_.ApplyMapString("-1;id;ID|-1;name;FullName|0;born;|-1;note;Remark");
  EXPECT_EQ(Selection(), "1:id 2:name 0:note ");
  // Each column carries the field at its place in the selection, not at its column number.
  EXPECT_EQ(translator_.BuildMapString(), "-1;note;Remark;;0|-1;id;ID;;0|-1;name;FullName;;0|0;born;;;0");
}

TEST_F(TranslatorTest, MalformedMapChangesNothing) {
  source_.SelectAllColumns();
  dest_.AddField({"ID", "", "", false});
  EXPECT_THROW(translator_.ApplyMapString("-1;id;ID|maybe;name;FullName"), EPelmoraError);
  EXPECT_EQ(Selection(), "0:id 1:name 2:born 3:note ");
  EXPECT_EQ(Fields(), "ID@ ");
}

TEST_F(TranslatorTest, DefaultMapLeavesUnmatchedColumnsOut) {
  source_.OriginColumnNames = {"id", "full.name", "x"};
  dest_.TableStruct()->FieldNames = {"Id", "Full_Name", "Birth", "Remark"};
  // No sample rows: a date field would keep "auto detect" for the writer's sample to resolve.
  EXPECT_EQ(translator_.BuildDefaultMapString(), "-1;id;Id;;0|-1;full.name;Full_Name;;0|0;x;;;0");
  source_.OriginColumnNames = {"id", "birth"};
  EXPECT_EQ(translator_.BuildDefaultMapString(), "-1;id;Id;;0|-1;birth;Birth;auto detect;0");
  // "y" would take "x" by position while column "x" has it by name: "y" stays out.
  source_.OriginColumnNames = {"id", "x", "y"};
  dest_.TableStruct()->FieldNames = {"Id", "Birth", "X"};
  EXPECT_EQ(translator_.BuildDefaultMapString(), "-1;id;Id;;0|-1;x;X;;0|0;y;;;0");
}

}  // namespace
}  // namespace pelmora
