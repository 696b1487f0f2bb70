// Kind names, class creation by name, dialect helpers, field-kind classes and unique names.
#include <gtest/gtest.h>

#include "db/db_class_init.h"
#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "db/field_kind_class.h"
#include "db/object_factory.h"
#include "db/unique_name.h"

using namespace pelmora;

// Pins three mappings: a free-form kind name to a short token, that token back to a provider name,
// and a kind plus a suffix to a "Unit.Class" registry key.
TEST(DBKind, NamesAndClassNames) {
  // Each pair is a raw name and its expected token. "PostgreSQL" and "postgres" both give
  // "Postgres", so case and spelling variants of one kind meet on one token. An unlisted kind such
  // as "Oracle" keeps its text, and "" stays "".
  const std::pair<const char*, const char*> normalized[] = {
      {"PostgreSQL", "Postgres"}, {"postgres", "Postgres"}, {"SQLite", "Sqlite"}, {"Microsoft SQL Server", "MsSql"},
      {"MySQL", "Mysql"},         {"dbf", "DBF"},           {"Oracle", "Oracle"}, {"", ""}};
  for (const auto& [in, out] : normalized) EXPECT_EQ(NormalizeDBType(in), out) << in;
  EXPECT_EQ(ProviderNameOf("Postgres"), "PostgreSQL");
  EXPECT_EQ(ProviderNameOf("Sqlite"), "SQLite");
  EXPECT_EQ(ProviderNameOf("MsSql"), "SQL Server");
  EXPECT_EQ(ProviderNameOf("Oracle"), "Oracle");
  // The key is built from the normalized token: "PostgreSQL" becomes "Postgres", which gives
  // "U"+"Postgres"+"DBHelper" as the unit and "T"+"Postgres"+"DBHelper" as the class, joined by a
  // dot.
  EXPECT_EQ(KindClassName("PostgreSQL", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
  EXPECT_EQ(KindClassName("SQLite", "DBDictionary"), "USqliteDBDictionary.TSqliteDBDictionary");
}

TEST(DBKind, CreatesByNameWithRegistryErrors) {
  // Registration must come before creation by name. The later test calls it again in the same
  // process, so a repeated registration must not fail.
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  auto helper = TDBObjectFactory::CreateDBHelper("PostgreSQL");
  EXPECT_EQ(helper->ClassName(), "TPostgresDBHelper");
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("Sqlite")->ClassName(), "TSqliteDBHelper");
  // FAIL() after the call makes the test fail if no exception is thrown.
  try {
    TDBObjectFactory::CreateDBHelper("Oracle");
    FAIL();
  } catch (const EPelmoraError& e) {
    // The message names the key that was looked up, built from "Oracle" the same way as
    // KindClassName.
    EXPECT_STREQ(e.what(), "Can not find class type: UOracleDBHelper.TOracleDBHelper");
  }
  // A registered class that is not a helper.
  TRttiUtil::RegisterClassType<TSqliteDBHelper>("UMysqlDBLogonOption.TMysqlDBLogonOption");
  // A helper class is registered under a logon-option key, so the lookup succeeds and the cast is
  // what fails. The message reports the key's class part as the real type.
  try {
    TDBObjectFactory::CreateLogonOption("mysql");
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDBLogonOption, Real type: TMysqlDBLogonOption");
  }
  // Removing the bogus entry keeps it from reaching later tests that share the registry.
  TRttiUtil::UnregisterClassType("UMysqlDBLogonOption.TMysqlDBLogonOption");
  auto conn = TDBObjectFactory::CreateConnection("postgres");
  EXPECT_EQ(conn->ProviderName(), "PostgreSQL");
  EXPECT_FALSE(conn->LoginPrompt());
  EXPECT_EQ(TDBObjectFactory::CreateConnection("Sqlite")->ProviderName(), "SQLite");
  // The call takes the registry key followed by type names. A non-null result shows that the
  // provider class is found under this key once the registrations above have run.
  EXPECT_NE(TRttiUtil::CreateAs<TUniProvider>("SQLiteUniProvider.TSQLiteUniProvider", "TUniProvider", "TComponent"),
            nullptr);
}

// Only checks that a factory built for one kind has each of its parts, and that the connection's
// provider matches the kind.
TEST(DBKind, FactoryOwnsLogonDictionaryAndExecutor) {
  RegisterSqliteDBClasses();
  TDBObjectFactory f("Sqlite");
  EXPECT_EQ(f.GetDBType(), "Sqlite");
  ASSERT_NE(f.GetLogon(), nullptr);
  ASSERT_NE(f.GetConnection(), nullptr);
  EXPECT_EQ(f.GetConnection()->ProviderName(), "SQLite");
  EXPECT_NE(f.GetDictionary(), nullptr);
  EXPECT_NE(f.GetSqlExecutor(), nullptr);
}

TEST(DialectHelper, Quoting) {
  TSqliteDBHelper s;
  TPostgresDBHelper p;
  TSqliteDBHelper& base = s;  // base behaviour through a plain subclass where not overridden
  // Whatever a name holds, it stays one identifier: a quote inside is escaped, never trusted.
  const std::pair<const char*, const char*> lite[] = {
      {"Order Items", "[Order Items]"}, {"[a", "[[a]"}, {"a]b", "\"a]b\""}, {"[a]", "\"[a]\""},
      {"x]\"y", "\"x]\"\"y\""},     {"\"q\"", "[\"q\"]"}};
  // SQLite uses brackets unless the name holds "]". In that case it switches to double quotes and
  // doubles each inner double quote, so x]"y becomes "x]""y". "[a" has no "]", so it gets brackets
  // and the inner "[" stays literal.
  for (const auto& [in, out] : lite) EXPECT_EQ(s.QuoteName(in), out) << in;
  const std::pair<const char*, const char*> pg[] = {
      {"Orders", "\"Orders\""}, {"we\"ird", "\"we\"\"ird\""}, {"\"canary\"", "\"\"\"canary\"\"\""},
      {"orders.2020", "\"orders.2020\""}, {"a+b", "\"a+b\""}, {"", "\"\""}};
  // PostgreSQL always wraps in double quotes and doubles each inner one, so "canary" gains three
  // quotes on each side. An empty name still gives "".
  for (const auto& [in, out] : pg) EXPECT_EQ(p.QuoteName(in), out) << in;
  EXPECT_EQ(p.QualifiedName("s.x", "t.y"), "\"s.x\".\"t.y\"");  // a dot inside a name is no separator
  EXPECT_EQ(p.MaxNameBytes(), 63);
  EXPECT_EQ(s.MaxNameBytes(), 0);
  EXPECT_EQ(p.QualifiedName("  ", "t"), "\"t\"");
  EXPECT_EQ(p.QualifiedName("public", "t"), "\"public\".\"t\"");
  EXPECT_EQ(p.QualifiedName("", " t "), "\" t \"");  // blanks around a name are part of it
  EXPECT_EQ(s.QualifiedName("", "t"), "[t]");
  // Names are joined with a bare comma, with no space after it.
  EXPECT_EQ(p.QuoteNameList({"a", "b c"}), "\"a\",\"b c\"");
  // Each single quote is doubled: "it's ''" has one quote, then two, which become two and four.
  EXPECT_EQ(base.EscapeString("it's ''"), "it''s ''''");
  EXPECT_EQ(p.QuoteTableName("x"), "\"x\"");
  EXPECT_EQ(s.QuoteColumnName("x"), "[x]");
}

TEST(DialectHelper, KindOperations) {
  TSqliteDBHelper s;
  TPostgresDBHelper p;
  EXPECT_EQ(s.AddLimit("select * from t", 100), "select * from t limit 100");
  EXPECT_EQ(p.AddLimit("select * from t", 100), "select * from t limit 100");
  EXPECT_TRUE(s.UseTransaction());
  EXPECT_FALSE(p.UseTransaction());
  EXPECT_EQ(s.GetCommitCount(), 1000);
  EXPECT_EQ(p.GetTestSql(), "select now()");
  EXPECT_EQ(s.GetTestSql(), "");
  // PostgreSQL names a conversion function. SQLite returns "" without throwing, unlike
  // NoDateHelper below, so the error depends on NeedsStringToDate and not on the empty name alone.
  EXPECT_EQ(p.GetStringToDateFunction(ftDate), "to_timestamp");
  EXPECT_EQ(s.GetStringToDateFunction(ftDate), "");
  EXPECT_EQ(p.GetBlobTypeName(), "BYTEA");
  EXPECT_EQ(s.GetClobTypeName(), "CLOB");
  EXPECT_EQ(p.GetClobTypeName(), "TEXT");
  EXPECT_EQ(s.GetParamRef("p1", "int"), ":p1");
  EXPECT_EQ(p.GetLobParamRef("p2", "text"), ":p2");
  EXPECT_EQ(s.GetDateKeyword(), "");
  EXPECT_TRUE(p.CanUseRecordCount(nullptr, "select 1"));

  // SQLite replaces the whole row. The key column "a" does not appear in the text, and the lines
  // are joined by CRLF.
  EXPECT_EQ(s.GetUpsertSql("", "t", {":a", ":b"}, {"a", "b"}, "a"),
            "INSERT OR REPLACE INTO [t] ([a],[b])\r\nVALUES (:a,:b)");
  // Parameters pair with columns by position, not by name. Columns b, c, id take :id, :b, :c, so
  // "b"=:id, "c"=:b and the match is "id"=:c. The INSERT runs only when the UPDATE's RETURNING
  // yields no row.
  EXPECT_EQ(p.GetUpsertSql("s", "t", {":id", ":b", ":c"}, {"b", "c", "id"}, "id"),
            "WITH upsert AS (UPDATE \"s\".\"t\" SET \"b\"=:id,\"c\"=:b WHERE \"id\"=:c RETURNING *)\r\n"
            "INSERT INTO \"s\".\"t\" (\"b\",\"c\",\"id\") SELECT :id,:b,:c WHERE NOT EXISTS (SELECT * FROM upsert)");

  // A helper that needs a date function but names none.
  struct NoDateHelper : TSqliteDBHelper {
    std::string ClassName() const override { return "TNoDateHelper"; }
    // Claiming a date function is needed while inheriting the empty name makes the inherited
    // GetStringToDateFunction throw. The overridden class name appears in the message.
    bool NeedsStringToDate() const override { return true; }
  } nd;
  try {
    nd.GetStringToDateFunction(ftDate);
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_STREQ(e.what(), "Class: TNoDateHelper Should implement GetStringToDateFunction");
  }
}

TEST(FieldKindClass, ClassesAndTexts) {
  EXPECT_TRUE(IsBinaryFieldKind(ftVarBytes));
  EXPECT_FALSE(IsBinaryFieldKind(ftBytes));
  EXPECT_TRUE(IsMemoFieldKind(ftWideMemo));
  EXPECT_TRUE(IsLargeObjectFieldKind(ftOraClob));
  EXPECT_FALSE(IsLargeObjectFieldKind(ftString));
  EXPECT_TRUE(IsDateTimeFieldKind(ftTimeStampOffset));
  for (TFieldType k : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftShortint})
    EXPECT_TRUE(IsNumericFieldKind(k)) << FieldTypeName(k);
  // The numeric check is a fixed list, and these numeric-looking kinds are outside it.
  for (TFieldType k : {ftFMTBcd, ftLongWord, ftByte, ftExtended, ftSingle, ftString})
    EXPECT_FALSE(IsNumericFieldKind(k)) << FieldTypeName(k);
  EXPECT_TRUE(IsNullText("null"));
  // Only the exact lower-case "null" matches. Other cases, parentheses and a leading blank do not.
  for (const char* t : {"(null)", "NULL", "Null", "", " null"}) EXPECT_FALSE(IsNullText(t)) << t;
  for (const char* t : {"", "-", "--", "N/A", "n/a"}) EXPECT_TRUE(IsEmptyNumberText(t)) << t;
  // Empty-number texts are "", one or two dashes, and N/A in either case. A blank, "0", three
  // dashes and "NA" are not.
  for (const char* t : {" ", "0", "---", "NA"}) EXPECT_FALSE(IsEmptyNumberText(t)) << t;
}

TEST(UniqueName, Examples) {
  // A 30-character name with a numeric tail fills maxLength exactly.
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz_001";
  ASSERT_EQ(name30.size(), 30u);
  struct Case {
    std::string name;
    int maxLength, digits;
    std::string expected;
  };
  const Case cases[] = {
      {"p_name_0", 30, 4, "p_name_0_001"},
      {"p_name_0_001", 30, 4, "p_name_0_001_001"},  // a short name is never counted on, only extended
      {name30, 30, 4, "abcdefghijklmnopqrstuvwxyz_002"},
      {"abcdefghijklmnopqrstuvwxyz_x9", 30, 4, "abcdefghijklmnopqrstuvwxyz_001"},
      {"abcdefghijklmnopqrstuvwxyzABCD", 30, 4, "abcdefghijklmnopqrstuvwxyz_001"},
      {"abcdefghijklmnopqrstuvwxyz_099", 30, 4, "abcdefghijklmnopqrstuvwxyz_100"},
      {"col", 10, 3, "col_01"},
  };
  // The cases show that digits counts the underscore ("col",10,3 gives "_01"). A name is extended
  // when the suffix fits (8+4 ≤ 30). Otherwise it is cut to maxLength-digits: a numeric tail is
  // incremented (_099 to _100), and any other tail (_x9, ABCD) becomes _001.
  for (const Case& c : cases) EXPECT_EQ(MakeUniqueName(c.name, c.maxLength, c.digits), c.expected) << c.name;

  EXPECT_EQ(LastIndexOfText({"a", "b", "a"}, "a"), 2);
  // Matching is case-sensitive here: "A" does not find "a".
  EXPECT_EQ(LastIndexOfText({"a"}, "A"), -1);
  std::vector<std::string> list = {"\"a\"", "b", "\"c", "\""};
  // Only an element that both starts and ends with the quote, and is longer than one character, is
  // unwrapped. "\"c" and a lone quote stay as they are.
  RemoveQuoteChar(list, '"');
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "\"c", "\""}));
}
