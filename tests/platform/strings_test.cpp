/*
 * Checks the text helpers: quoted comma-separated lists that must read back as written, case-blind
 * compare, search, replace and split, and hex digit values. It then checks the class registry,
 * which creates objects by a registered qualified name and checks their base type, and
 * FileNamePart, which turns a name into a single file-name component.
 */
#include <gtest/gtest.h>

#include "platform/class_registry.h"
#include "platform/paths.h"
#include "platform/strings.h"

using namespace pelmora;

TEST(Strings, DelimitedTextRoundTrip) {
  const std::vector<std::string> items = {"plain", "with space", "a,b", "say \"hi\"", "", "tab\there"};
  const std::string text = DelimitedText(items);
  // Items with a blank, comma or quote are quoted and their inner quotes doubled; the empty fifth
  // item is just nothing between two commas.
  EXPECT_EQ(text, "plain,\"with space\",\"a,b\",\"say \"\"hi\"\"\",,\"tab\there\"");
  EXPECT_EQ(ParseDelimitedText(text), items);
}

TEST(Strings, DelimitedTextKeepsEmptyItems) {
  for (const std::vector<std::string>& items : std::vector<std::vector<std::string>>{
           {""}, {"", ""}, {"", "a"}, {"a", ""}, {}}) {
    EXPECT_EQ(ParseDelimitedText(DelimitedText(items)), items) << DelimitedText(items);
  }
  // A lone empty item must be written as two quotes, since empty text reads back as no items at
  // all.
  EXPECT_EQ(DelimitedText({""}), "\"\"");
}

TEST(Strings, ParseDelimitedTextTreatsUnquotedBlanksAsSeparators) {
  EXPECT_EQ(ParseDelimitedText("a b,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ParseDelimitedText(""), std::vector<std::string>{});
  EXPECT_EQ(ParseDelimitedText("a,"), (std::vector<std::string>{"a", ""}));
}

TEST(Strings, CaseInsensitiveHelpers) {
  EXPECT_TRUE(SameText("CmdLine", "cmdline"));
  // The position counts from zero: LINE starts at index 3 of cmdline.
  EXPECT_EQ(PosText("LINE", "cmdline"), 3u);
  EXPECT_EQ(ReplaceAllText("a.B.b", "b", "x"), "a.x.x");
  EXPECT_EQ(SplitString("a||b", "|"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Strings, HexDigitValue) {
  // '/', ':' and '@' sit right beside the digit and letter ranges in ASCII.
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}};
  for (const auto& [c, value] : cases) EXPECT_EQ(HexDigitValue(c), value) << c;
}

namespace {
struct Base : TObject {};
struct Derived : Base {};
struct Other : TObject {};
}  // namespace

TEST(ClassRegistry, CreatesByQualifiedNameAndChecksTheType) {
  TRttiUtil::RegisterClassType<Derived>("UDerived.TDerived");
  TRttiUtil::RegisterClassType<Other>("UOther.TOther");
  EXPECT_NE(TRttiUtil::CreateAs<Base>("uderived.tderived", "TBase"), nullptr);
  try {
    TRttiUtil::CreateAs<Base>("UOther.TOther", "TBase");
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TBase, Real type: TOther");
  }
  try {
    TRttiUtil::CreateObject("UMissing.TMissing");
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UMissing.TMissing");
  }
}

TEST(Paths, FileNamePartKeepsAFileInsideItsFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"orders", "orders"},              // ordinary names are untouched
      {"order lines-2024.v2", "order lines-2024.v2"},
      {"größe", "größe"},
      {"../../x", ".._.._x"},
      {"a/b", "a_b"},
      {"a\\b\tc\nd", "a_b_c_d"},
      {"..", "__"},
      {".", "_"},
      {"", ""},
  };
  for (const auto& [name, part] : cases) EXPECT_EQ(FileNamePart(name), part) << name;
  // A long name is cut, never inside a character.
  EXPECT_EQ(FileNamePart("abcdé", 5), "abcd");
  EXPECT_EQ(FileNamePart(std::string(300, 'x')).size(), 200u);
}
