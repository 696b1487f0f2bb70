/*
 * Tests two mappings into destination column types and the helper built on them. A TDBFieldTypeMap
 * is given a source and a destination database kind, which together pick a conversion table;
 * ConvertType and ConvertTypes then translate declared types, and ApplyDestTypeLimits applies the
 * destination's length rules. A TFieldKindTypeMap maps field kind names such as "ftString" to
 * destination types and reads the DefaultFieldType setting from config.ini. TTableCreateHelper
 * runs that kind mapping over a whole field list. Tests that change the setting reset it both
 * before and after, so their order does not matter.
 */
#include "schema/field_type_map.h"

#include <gtest/gtest.h>

#include "db/import_settings.h"
#include "schema/table_create_helper.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// Pairs an input with its expected output; the field-kind tests reuse it with a kind name in the
// declared slot.
struct TypeCase {
  const char* declared;
  const char* expected;
};

// SQLite declared type -> PostgreSQL column type.
const TypeCase kConvertCases[] = {
    {"integer", "bigint"},
    {"int", "bigint"},
    {"tinyint", "bigint"},
    {"varchar(50)", "varchar(50)"},
    {"varchar(255)", "varchar(255)"},
    {"varchar(256)", "text"},
    {"nvarchar(100)", "varchar(100)"},
    {"nvarchar(1000)", "text"},
    {"varchar", "varchar(255)"},
    {"varchar(0)", "varchar(255)"},
    {"varchar(MAX)", "text"},
    {"varchar(abc)", "varchar(255)"},
    // SQLite never pads a value: fixed-length characters become varchar.
    {"char(10)", "varchar(10)"},
    {"char", "varchar(255)"},
    {"nchar(5)", "varchar(5)"},
    {"character(20)", "varchar(20)"},
    {"text", "text"},
    {"ntext", "text"},
    {"blob", "bytea"},
    {"blob(16)", "bytea"},
    {"numeric(10,2)", "numeric(10,2)"},
    {"numeric(,)", "numeric"},
    {"decimal (10,2)", "decimal(10,2)"},
    {"boolean", "boolean"},
    {"bit", "boolean"},
    {"date", "date"},
    {"datetime", "timestamp"},
    {"character varying(10)", "varchar(10)"},
    {"  varchar(20)  ", "varchar(20)"},
    // Types the table does not know follow SQLite's affinity rule (the table mapper widens a type
    // whose values do not fit it: TTableInfoMapper).
    {"", "text"},
    {"smallint unsigned", "bigint"},
    {"tinyint unsigned", "bigint"},
    {"mediumint unsigned", "bigint"},
    {"unsigned big int", "bigint"},
    {"integer auto_increment", "bigint"},
    {"int8", "bigint"},
    {"longvarchar", "text"},
    {"native character(70)", "varchar(70)"},
    {"varying character(300)", "text"},
    {"nvarchar2(30)", "varchar(30)"},
    {"blob sub_type 1", "bytea"},
    {"float8", "double precision"},
    {"bool", "boolean"},
    {"datetime2", "timestamp"},
    {"timestamptz", "timestamp"},
    {"year", "numeric"},
    {"long", "numeric"},
    {"enum", "numeric"},
    {"geometry", "numeric"},
    {"number(10,2)", "numeric(10,2)"},
    {"money", "numeric"},
    // Ordinary declared types that used to become varchar(255).
    {"bigint", "bigint"},
    {"smallint", "bigint"},
    {"decimal(10,2)", "decimal(10,2)"},
    {"decimal", "decimal"},
    {"time", "time"},
    {"timestamp", "timestamp"},
    // 8-byte floating values need an 8-byte target column.
    {"real", "double precision"},
    {"float", "double precision"},
    {"double", "double precision"},
    {"double precision", "double precision"},
    {"float (10)", "double precision"},
    {"double(10,2)", "double precision"},
    // A bracket PostgreSQL does not accept after these types is dropped.
    {"int(11)", "bigint"},
    {"bigint(20)", "bigint"},
    {"text(100)", "text"},
    // Upper-case declarations keep their lengths.
    {"VARCHAR(50)", "varchar(50)"},
    {"VARCHAR(1000)", "text"},
    {"NUMERIC(10,2)", "numeric(10,2)"},
    {"datetime(3)", "timestamp(3)"},
};

// Every case runs through one map set to SQLite then PostgreSQL, and the declared text is streamed
// so a failure names its case.
TEST(FieldTypeMap, ConvertTypeSqliteToPostgres) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("SQLite");
  map.SetDestDBType("PostgreSQL");
  for (const auto& c : kConvertCases) EXPECT_EQ(map.ConvertType(c.declared), c.expected) << c.declared;
}

// ConvertType gives "" until both kinds are set and a table exists for the pair, as with nothing
// set, with only a source set, or with the destination "Oracle". The kind names also match other
// spellings and cases, such as "Sqlite" and "Postgres", and a later unknown source does not clear
// an earlier known one.
TEST(FieldTypeMap, KindsWithoutTableGiveEmptyResults) {
  TDBFieldTypeMap map;
  EXPECT_EQ(map.ConvertType("integer"), "");
  map.SetSourceDBType("Sqlite");
  EXPECT_EQ(map.ConvertType("integer"), "");  // no target yet
  map.SetDestDBType("Oracle");
  EXPECT_EQ(map.ConvertType("integer"), "");
  map.SetDestDBType("Postgres");
  map.SetSourceDBType("Oracle");  // unknown kind keeps the SQLite table
  EXPECT_EQ(map.ConvertType("integer"), "bigint");
}

TEST(FieldTypeMap, GetBaseTypeAndLimits) {
  // GetBaseType trims, lower-cases and drops a numeric bracket, but "(max)" stays and so does a
  // blank before the bracket ("decimal ").
  EXPECT_EQ(TDBFieldTypeMap::GetBaseType(" VarChar(50) "), "varchar");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseType("varchar(MAX)"), "varchar(max)");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseType("decimal (10,2)"), "decimal ");
  EXPECT_EQ(TDBFieldTypeMap::GetBaseType("text"), "text");

  // Only a destination is set here: a varchar-like type with no length or a non-numeric length
  // gets 255, "max" is kept, bytea and integer lose their bracket, and numeric and time keep
  // theirs.
  TDBFieldTypeMap map;
  map.SetDestDBType("postgres");
  for (const auto& c : std::vector<TypeCase>{{"varchar", "varchar(255)"},
                                             {"nvarchar2", "nvarchar2(255)"},
                                             {"nchar", "nchar(255)"},
                                             {"varchar(x)", "varchar(255)"},
                                             {"varchar(max)", "varchar(max)"},
                                             {"varchar(40)", "varchar(40)"},
                                             {"bytea(8)", "bytea"},
                                             {"numeric(5,1)", "numeric(5,1)"},
                                             {"integer(4)", "integer"},
                                             {"time(3)", "time(3)"}})
    EXPECT_EQ(map.ApplyDestTypeLimits(c.declared), c.expected) << c.declared;
}

// The result keeps each name with its case and keeps insertion order: "Zeta" stays ahead of
// "alpha", so the list is not sorted.
TEST(FieldTypeMap, ConvertTypesKeepsNamesAndOrder) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("sqlite");
  map.SetDestDBType("postgres");
  TNameValueList in;
  in.SetValue("Zeta", "integer");
  in.SetValue("alpha", "varchar(10)");
  in.SetValue("Mid", "real");
  std::vector<TNameValueList::Item> expected = {
      {"Zeta", "bigint"}, {"alpha", "varchar(10)"}, {"Mid", "double precision"}};
  EXPECT_EQ(map.ConvertTypes(in).Items(), expected);
}

// DefaultFieldType comes from config.ini in the (test-private) application-data folder.
void WriteDefaultFieldType(const std::string& type) {
  // Writes a [DBImport] section with CRLF line ends and reloads the settings so the next map built
  // sees the value; an empty type means no override.
  test::WriteFileText(TDBImportSettings::ConfigFileName(), "[DBImport]\r\nDefaultFieldType=" + type + "\r\n");
  TDBImportSettings::Load();
}

// Resetting in TearDown as well as SetUp keeps an override from a failing test out of the tests
// that follow.
class FieldKindMapTest : public ::testing::Test {
protected:
  void SetUp() override { WriteDefaultFieldType(""); }
  void TearDown() override { WriteDefaultFieldType(""); }
};

// With no destination the result is ""; kinds the table lacks (ftSmallint, ftWideMemo, ftUnknown)
// fall back to varchar(255).
TEST_F(FieldKindMapTest, MapsKindsWithUnknownFallback) {
  TFieldKindTypeMap map;
  EXPECT_EQ(map.MapFieldKind("ftString"), "");  // no table selected
  map.SetDestDBType("PostgreSQL");
  const TypeCase cases[] = {
      {"ftString", "varchar(255)"}, {"ftWideString", "varchar(255)"}, {"ftLargeint", "bigint"},
      {"ftInteger", "integer"},     {"ftFloat", "numeric"},           {"ftMemo", "text"},
      {"ftWideMemo", "varchar(255)"}, {"ftSmallint", "varchar(255)"}, {"ftDateTime", "timestamp"},
      {"ftBytes", "bit(127)"},      {"ftBlob", "bytea"},              {"ftTimeStamp", "timestamp"},
      {"ftBoolean", "boolean"},     {"ftUnknown", "varchar(255)"},
  };
  for (const auto& c : cases) EXPECT_EQ(map.MapFieldKind(c.declared), c.expected) << c.declared;
}

TEST_F(FieldKindMapTest, DefaultFieldTypeOverridesOnlyString) {
  // The override changes ftString alone; ftWideString keeps the table's varchar(255) even though
  // both are strings.
  WriteDefaultFieldType("varchar(1000)");
  TFieldKindTypeMap map;
  map.SetDestDBType("Postgres");
  EXPECT_EQ(map.MapFieldKind("ftString"), "varchar(1000)");
  EXPECT_EQ(map.MapFieldKind("ftWideString"), "varchar(255)");
  EXPECT_EQ(map.MapFieldKind("ftMemo"), "text");
}

TEST_F(FieldKindMapTest, HelperMapsFieldListInOrder) {
  TTableCreateHelper helper;
  // The stale entry checks that MapFieldKinds replaces MappedFields rather than adding to it.
  helper.MappedFields.SetValue("stale", "x");
  TNameValueList fields;
  for (auto [name, kind] : {std::pair{"id", "ftLargeint"}, {"Name", "ftString"}, {"when", "ftDateTime"}, {"n", "ftBCD"}})
    fields.SetValue(name, kind);
  // Output follows the input order, and ftBCD, which the table lacks, falls back to varchar(255).
  helper.MapFieldKinds(fields, "PostgreSQL");
  std::vector<TNameValueList::Item> expected = {
      {"id", "bigint"}, {"Name", "varchar(255)"}, {"when", "timestamp"}, {"n", "varchar(255)"}};
  EXPECT_EQ(helper.MappedFields.Items(), expected);
}

}  // namespace
}  // namespace pelmora
