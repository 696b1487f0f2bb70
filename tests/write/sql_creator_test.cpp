/*
 * Unit tests of TSqlCreator, which builds write statements and parameter names from a TTableStruct
 * and turns single values into SQL literals. The fixture's Make fills the shared ts_ with columns,
 * mode and key, then hands it to creator_. Tests then call Prepare, GetWriteSql or SubstituteValue
 * on that same creator, reading ParamNames, ValueRefs and the column sets afterwards. Prepare also
 * starts a new run, so per-column state such as a detected number format is detected again.
 * SubstituteValue replaces one column's parameter at a time, and no database is opened.
 */
#include "write/sql_creator.h"

#include <gtest/gtest.h>

#include "db/db_class_init.h"
#include "db/table_struct.h"
#include "parse/parse_class_init.h"
#include "platform/error.h"

namespace pelmora {
namespace {

// One target column as Make takes it; only the name is required, so {"Name"} means an ftString
// text column with no date format or NULL marker.
struct Col {
  Col(std::string n, TFieldType k = ftString, std::string t = "text", std::string df = "", std::string ni = "")
      : name(std::move(n)), kind(k), dbType(std::move(t)), dateFormat(std::move(df)), nullIf(std::move(ni)) {}
  std::string name;
  TFieldType kind;
  std::string dbType;
  std::string dateFormat;
  std::string nullIf;
};

class SqlCreatorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Only SQLite and PostgreSQL classes are registered, the two kinds these tests build
    // statements for.
    RegisterSqliteDBClasses();
    RegisterPostgresDBClasses();
    RegisterSqliteConvertParseClasses();
    RegisterPostgresConvertParseClasses();
  }

  // Appends to ts_ without clearing it, so a test calling Make more than once must call
  // ts_.Reset() between calls; the returned reference is creator_ itself.
  TSqlCreator& Make(const std::string& dbType, const std::vector<Col>& cols, const std::string& mode = "Append",
                    const std::string& key = "", bool withKinds = true) {
    ts_.SetDBType(dbType);
    ts_.Schema = "s";
    ts_.Table = "t";
    ts_.LoadType = mode;
    ts_.UpdateKey = key;
    std::vector<std::string> names;
    for (const auto& c : cols) {
      names.push_back(c.name);
      ts_.FieldNames.push_back(c.name);
      ts_.FieldDBTypes.SetValue(c.name, c.dbType);
      // When withKinds is false, FieldKinds stays empty and columns must be classified from date
      // formats and NumericFields.
      if (withKinds) ts_.FieldKinds[c.name] = c.kind;
      // An empty date format or marker is not stored at all.
      if (!c.dateFormat.empty()) ts_.DateFormats.SetValue(c.name, c.dateFormat);
      if (!c.nullIf.empty()) ts_.NullIfs.SetValue(c.name, c.nullIf);
    }
    ts_.SetSelectedFields(names);
    creator_.SetTableStruct(&ts_);
    return creator_;
  }

  TTableStruct ts_;
  TSqlCreator creator_;
};

TEST_F(SqlCreatorTest, ParameterNamesAreSanitisedShortenedAndUnique) {
  const std::string forty(40, 'x');
  auto& c = Make("Postgres", {{"Order Date"},
                              {"Order-Date"},
                              {"a/b"},
                              {forty},
                              {"it's \"q\"\r\n"},
                              {"a+b=c,d"},
                              {"order date"}});
  c.Prepare();
  ASSERT_EQ(c.ParamNames.size(), 7u);
  EXPECT_EQ(c.ParamNames[0], "p_Order_Date_0");
  // Order-Date sanitises to the same name as Order Date, so the second one gets the suffix _001.
  EXPECT_EQ(c.ParamNames[1], "p_Order_Date_0_001");
  // A slash ends the name, so a/b keeps only a.
  EXPECT_EQ(c.ParamNames[2], "p_a_0");
  // A 40-character name is cut to 26 characters, so that with p_ and _0 the full name is 30 long.
  EXPECT_EQ(c.ParamNames[3], "p_" + std::string(26, 'x') + "_0");
  EXPECT_EQ(c.ParamNames[3].size(), 30u);
  // The quote, space and double quotes each become _, and the trailing CR LF adds nothing to the
  // name.
  EXPECT_EQ(c.ParamNames[4], "p_it_s__q__0");
  // Characters that would end a parameter name early become "_" as well.
  EXPECT_EQ(c.ParamNames[5], "p_a_b_c_d_0");
  // Names compare without case, as the data-access layer binds them.
  EXPECT_EQ(c.ParamNames[6], "p_order_date_0_001_001");
}

TEST_F(SqlCreatorTest, StatementShapesOfBothKinds) {
  const std::vector<Col> cols = {{"id", ftInteger, "integer"}, {"Name"}, {"k", ftInteger, "integer"}};
  struct Case {
    const char* kind;
    const char* mode;
    const char* key;
    std::string sql;
  } cases[] = {
      {"Postgres", "Append", "", "insert into \"s\".\"t\" (\"id\",\"Name\",\"k\") \r\n  values (:p_id_0,:p_Name_0,:p_k_0) "},
      {"Postgres", "Replace", "", "insert into \"s\".\"t\" (\"id\",\"Name\",\"k\") \r\n  values (:p_id_0,:p_Name_0,:p_k_0) "},
      // The key written in another case than the column is still left out of the SET list.
      {"Postgres", "Update", "ID", "update \"s\".\"t\" set \"Name\"=:p_Name_0,\"k\"=:p_k_0\r\nwhere \"id\"=:p_id_0 "},
      // Key in last position: no trailing comma.
      {"Postgres", "Upsert", "k",
       "WITH upsert AS (UPDATE \"s\".\"t\" SET \"id\"=:p_id_0,\"Name\"=:p_Name_0 WHERE \"k\"=:p_k_0 RETURNING *)\r\n"
       "INSERT INTO \"s\".\"t\" (\"id\",\"Name\",\"k\") SELECT :p_id_0,:p_Name_0,:p_k_0 WHERE NOT EXISTS (SELECT * FROM upsert)"},
      {"Sqlite", "upsert", "id", "INSERT OR REPLACE INTO [s].[t] ([id],[Name],[k])\r\nVALUES (:p_id_0,:p_Name_0,:p_k_0)"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.kind) + " " + tc.mode);
    // Reset is needed because Make appends; without it, each case would add the three columns
    // again.
    ts_.Reset();
    auto& c = Make(tc.kind, cols, tc.mode, tc.key);
    EXPECT_EQ(c.GetWriteSql(), tc.sql);
  }
  // After the loop, the creator still holds the last case's SQLite structure, so truncate and
  // delete use bracket quoting.
  EXPECT_EQ(creator_.GetTruncateSql(), "truncate table [s].[t]");
  EXPECT_EQ(creator_.GetDeleteSql(), "delete from [s].[t]");
}

TEST_F(SqlCreatorTest, UpdateAndUpsertRefuseAKeyOutsideTheColumns) {
  auto& c = Make("Postgres", {{"a"}, {"b"}}, "Update", "zz");
  // The key zz names no column, so building the statement throws. Changing LoadType on ts_ alone
  // is enough for the Upsert check that follows.
  EXPECT_THROW(c.GetWriteSql(), EPelmoraError);
  ts_.LoadType = "Upsert";
  EXPECT_THROW(c.GetWriteSql(), EPelmoraError);
}

TEST_F(SqlCreatorTest, DateColumnsOfPostgresReadTheirFormatExactly) {
  auto& c = Make("Postgres", {{"d", ftDateTime, "timestamp", "yyyy-mm-dd hh24:mi:ss"},
                              {"e", ftDateTime, "timestamp", "auto detect"},
                              {"f", ftDate, "date"}});
  c.Prepare();
  // All three columns count as dates, but only d is wrapped in to_timestamp, with its format
  // upper-cased.
  EXPECT_EQ(c.DateColumns, (std::set<int>{0, 1, 2}));
  EXPECT_NE(c.ValueRefs[0].find(":p_d_0"), std::string::npos);
  EXPECT_NE(c.ValueRefs[0].find("to_timestamp"), std::string::npos);
  EXPECT_NE(c.ValueRefs[0].find("YYYY-MM-DD HH24:MI:SS"), std::string::npos);
  EXPECT_EQ(c.ValueRefs[1], ":p_e_0");  // "auto detect" binds the parameter as it is
  EXPECT_EQ(c.ValueRefs[2], ":p_f_0");

  // SQLite needs no conversion function.
  TTableStruct lite;
  TSqlCreator c2;
  lite.SetDBType("Sqlite");
  lite.FieldKinds["d"] = ftDateTime;
  // Only a kind and a format are given; with SQLite, even that format leaves the bare parameter.
  lite.DateFormats.SetValue("d", "yyyy-mm-dd hh24:mi:ss");
  lite.SetSelectedFields({"d"});
  c2.SetTableStruct(&lite);
  c2.Prepare();
  EXPECT_EQ(c2.ValueRefs[0], ":p_d_0");
}

TEST_F(SqlCreatorTest, ClassificationWithoutKindsUsesFormatsAndNumericFields) {
  // Column d has no kind but a date format, n is listed in NumericFields, and s has neither, so
  // the sets come out as date {0}, numeric {1} and no LOBs.
  ts_.NumericFields = {"n"};
  auto& c = Make("Postgres", {{"d", ftUnknown, "", "yyyy-mm-dd"}, {"n"}, {"s"}}, "Append", "", false);
  c.Prepare();
  EXPECT_EQ(c.DateColumns, (std::set<int>{0}));
  EXPECT_EQ(c.NumericColumns, (std::set<int>{1}));
  EXPECT_TRUE(c.LobColumns.empty());
}

TEST_F(SqlCreatorTest, NullDatesAndNullIf) {
  // Each of these marks a missing date: empty, dashes, lowercase null, placeholder dates, zeroed
  // dates in several layouts, and N/A in either case.
  for (const char* v : {"", "-", "--", "null", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
                        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0", "N/A", "n/a"})
    EXPECT_TRUE(TSqlCreator::IsNullDate(v)) << v;
  // Uppercase NULL, the following day, a leading space and a lone 0 are not treated as missing;
  // the text is compared exactly, untrimmed.
  for (const char* v : {"NULL", "1900-01-02", " -", "0"}) EXPECT_FALSE(TSqlCreator::IsNullDate(v)) << v;

  // Column a's marker NULL matches without case but only as the whole value; column b has no
  // marker.
  auto& c = Make("Postgres", {{"a", ftString, "text", "", "NULL"}, {"b"}});
  EXPECT_TRUE(c.IsNullIf(0, "null"));
  EXPECT_TRUE(c.IsNullIf(0, "NULL"));
  EXPECT_FALSE(c.IsNullIf(0, "NULLS"));
  EXPECT_FALSE(c.IsNullIf(1, "NULL"));  // no marker: nothing is NULL by text
}

TEST_F(SqlCreatorTest, ParseNumberKeepsTheFirstDetectedFormatPerColumn) {
  auto& c = Make("Postgres", {{"h", ftInteger, "integer"}, {"n", ftInteger, "integer"}});
  c.Prepare();
  // FF can only be hexadecimal, and that choice sticks to column 0 for the rest of the run.
  EXPECT_EQ(c.ParseNumber(0, "FF", "SQL"), "255");
  EXPECT_EQ(c.ParseNumber(0, "10", "SQL"), "16");  // still read as hexadecimal
  // Column 1 detects its format on its own, and its thousands separators are dropped.
  EXPECT_EQ(c.ParseNumber(1, "7,654,321", "SQL"), "7654321");
  c.Prepare();  // a new run detects again
  EXPECT_EQ(c.ParseNumber(0, "10", "SQL"), "10");
}

TEST_F(SqlCreatorTest, SubstituteValueWritesLiterals) {
  auto& c = Make("Postgres", {{"id", ftInteger, "integer"},
                              {"txt"},
                              {"d", ftDateTime, "timestamp", "yyyy-mm-dd"},
                              {"flag", ftBoolean, "boolean"},
                              {"ni", ftString, "text", "", "none"},
                              {"bin", ftBlob, "bytea"}});
  // The template is built once; each case substitutes one column into a fresh copy after Prepare
  // resets the run.
  const std::string tmpl = c.GetWriteSql();
  struct Case {
    int col;
    std::string value;
    bool isNull;
    std::string expectIn;  // text the statement must contain afterwards
  } cases[] = {
      {0, "123", false, "values (123,"},
      {0, "(42)", false, "values (42,"},
      {0, "N/A", false, "values (null,"},
      {0, "1; drop table t", false, "values ('1; drop table t',"},  // never inlined bare
      {0, "5", true, "values (null,"},
      {1, "it's", false, ",'it''s',"},
      {1, "null", false, ",null,"},
      {1, "NULL", false, ",'NULL',"},
      {1, "", true, ",null,"},
      {1, "", false, ",'',"},
      {1, "a\r\nb", false, ",'a\r\nb',"},
      {1, "Rock'&Roll", false, ",'Rock''&Roll',"},
      {1, "a\\n", false, ",'a\\n',"},
      {2, "N/A", false, ",null,"},
      {3, "yes", false, ",True,"},
      {3, "0", false, ",False,"},
      {3, "", false, ",null,"},
      {4, "NONE", false, ",null,"},
      {5, std::string("\0\xFF'\\", 4), false, ",'\\x00FF275C'::bytea)"},
      {5, "", false, ",'\\x'::bytea)"},
      {5, "null", false, ",null)"},
      {5, "", true, ",null)"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.value);
    c.Prepare();
    // A number goes in bare, "(42)" loses its parentheses, and non-numeric text is quoted. The
    // NULL flag outweighs the value, quotes are doubled, and backslashes and CR LF are kept.
    // Booleans become True or False, the marker none matches NONE, and bytes become a hex literal
    // cast to bytea.
    const std::string sql = c.SubstituteValue(tmpl, tc.col, tc.value, tc.isNull);
    EXPECT_NE(sql.find(tc.expectIn), std::string::npos) << sql;
    // The column's parameter must be gone entirely, whatever form the value took.
    EXPECT_EQ(sql.find(":" + c.ParamNames[tc.col]), std::string::npos) << sql;
  }
  // A date literal takes the place of the parameter inside its conversion expression.
  c.Prepare();
  // Column 2's parameter sits inside to_timestamp, so the quoted date replaces it there and the
  // call stays.
  const std::string dated = c.SubstituteValue(tmpl, 2, "2024-03-31", false);
  EXPECT_NE(dated.find("'2024-03-31'"), std::string::npos) << dated;
  EXPECT_NE(dated.find("to_timestamp"), std::string::npos) << dated;
  // A boolean column throws on text it cannot read as true or false.
  EXPECT_THROW(c.SubstituteValue(tmpl, 3, "maybe", false), EPelmoraError);

  // Without the target's kinds, a binary source column at the same position decides.
  TTableStruct source;
  source.FieldKinds["src_id"] = ftInteger;
  source.FieldKinds["src_bin"] = ftBlob;
  source.SetSelectedFields({"src_id", "src_bin"});
  TTableStruct target;
  target.SetDBType("Sqlite");
  target.SetSelectedFields({"id", "data"});
  TSqlCreator untyped;
  untyped.SetTableStruct(&target);
  // The target has no FieldKinds, so kinds come from the source by position: src_bin makes column
  // 1 binary, written as SQLite's X'...' literal, while column 0 keeps its parameter.
  untyped.UseSourceNumericColumns(source);
  const std::string plain = untyped.GetWriteSql();
  EXPECT_NE(untyped.SubstituteValue(plain, 1, std::string("\x01\0", 2)).find("(:p_id_0,X'0100')"), std::string::npos);
}

TEST_F(SqlCreatorTest, LiteralsNeverActAsParametersOfLaterColumns) {
  auto& c = Make("Postgres", {{"a"}, {"a."}, {"b"}});
  const std::string tmpl = c.GetWriteSql();
  // The dot in a. becomes _, giving p_a__0.
  ASSERT_EQ(c.ParamNames[1], "p_a__0");
  // This value contains text shaped like later parameters; substitution must leave literal
  // contents alone so that columns 1 and 2 still land in their own places.
  std::string sql = c.SubstituteValue(tmpl, 0, "x :p_b_0 y :p_a__0");
  sql = c.SubstituteValue(sql, 1, "second");
  sql = c.SubstituteValue(sql, 2, "third");
  EXPECT_NE(sql.find("values ('x :p_b_0 y :p_a__0','second','third')"), std::string::npos) << sql;

  // ":p_x_0" must not replace the start of ":p_x_0_001".
  TTableStruct ts2;
  TSqlCreator c2;
  ts2.SetDBType("Postgres");
  ts2.SetSelectedFields({"x", "X"});
  c2.SetTableStruct(&ts2);
  std::string s2 = c2.GetWriteSql();
  // x and X differ only in case, so the second one gets the _001 suffix.
  ASSERT_EQ(c2.ParamNames[1], "p_X_0_001");
  // Replacing column 0 must match whole parameter names only, leaving :p_X_0_001 in place.
  s2 = c2.SubstituteValue(s2, 0, "one");
  EXPECT_NE(s2.find("values ('one',:p_X_0_001)"), std::string::npos) << s2;
}

}  // namespace
}  // namespace pelmora
