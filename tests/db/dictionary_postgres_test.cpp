// The PostgreSQL catalogue on the private test server: mixed-case, lower-case and quoted names.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/db_class_init.h"
#include "db/db_dictionary.h"
#include "platform/uni_connection.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using Names = std::vector<std::string>;
using test::Sorted;

// A linear search with exact, case-sensitive comparison.
bool Contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The schema is built once per suite, while the connection and dictionary are made fresh for each
// test.
class DictionaryPostgres : public ::testing::Test {
protected:
  // The schema holds tables "Orders" and orders, which differ only in case, plus a quote in both a
  // table and a column name, and a view. DROP first clears a leftover schema with the same name.
  static void SetUpTestSuite() {
    schema_ = test::UniqueName("DictSch_");
    // The schema is always quoted so its mixed-case name keeps its case; unquoted, PostgreSQL
    // would fold it to lower case.
    const std::string s = "\"" + schema_ + "\"";
    test::PgExec("DROP SCHEMA IF EXISTS " + s + " CASCADE; CREATE SCHEMA " + s + ";" +
                 "CREATE TABLE " + s + ".\"Orders\"(id serial PRIMARY KEY, name varchar(40) NOT NULL,"
                 " amount numeric(12,3), plain_num numeric, code char(2), note text DEFAULT 'n/a',"
                 " \"Mixed Col\" integer);" +
                 "CREATE UNIQUE INDEX \"Orders_name_uq\" ON " + s + ".\"Orders\"(name);" +
                 "CREATE UNIQUE INDEX orders_pair_uq ON " + s + ".\"Orders\"(amount, code);" +
                 "CREATE INDEX orders_code_ix ON " + s + ".\"Orders\"(code);" +
                 "CREATE TABLE " + s + ".orders(k1 int, k2 int, v varchar(5), u varchar, PRIMARY KEY(k1, k2));" +
                 "CREATE TABLE " + s + ".\"it's\"(\"o'k\" int UNIQUE, w text NOT NULL);" +
                 "CREATE VIEW " + s + ".\"Order View\" AS SELECT id FROM " + s + ".\"Orders\";");
  }
  // CASCADE removes the tables, indexes and view together with the schema.
  static void TearDownTestSuite() { test::PgExec("DROP SCHEMA IF EXISTS \"" + schema_ + "\" CASCADE"); }

  void SetUp() override {
    RegisterPostgresDBClasses();
    connection_.SetProviderName("PostgreSQL");
    test::SetPgLogon(connection_);
    connection_.Connect();
    // SetConnection also resets the current schema and table, as the second test shows.
    dict_.SetConnection(&connection_);
  }

  // Static because the static suite hooks use it; it is defined outside the class below.
  static std::string schema_;
  TUniConnection connection_;
  TPostgresDBDictionary dict_;
};
std::string DictionaryPostgres::schema_;

TEST_F(DictionaryPostgres, SchemasTablesViewsDatabases) {
  EXPECT_TRUE(Contains(dict_.GetSchemas(), schema_));
  EXPECT_EQ(dict_.GetDefaultSchema(), "public");
  // Both case variants are listed as separate tables, and the view is not among them.
  EXPECT_EQ(Sorted(dict_.GetTables(schema_)), Sorted({"Orders", "orders", "it's"}));
  EXPECT_EQ(dict_.GetViews(schema_), Names{"Order View"});
  EXPECT_TRUE(Contains(dict_.GetDatabases(), test::PgConfig().database));
  EXPECT_TRUE(dict_.IsServerDatabase());
  const auto& c = test::PgConfig();
  // The title is user@host:port:database, taken from the same test config used to log on.
  EXPECT_EQ(dict_.GetConnectionTitle(), c.user + "@" + c.host + ":" + c.port + ":" + c.database);
}

TEST_F(DictionaryPostgres, CurrentSchemaStartsAtDefaultAndNewConnectionForgetsBoth) {
  EXPECT_EQ(dict_.GetCurrentSchema(), "public");
  EXPECT_EQ(dict_.GetCurrentTable(), "");
  dict_.SetCurrentSchema(schema_);
  dict_.SetCurrentTable("Orders");
  EXPECT_EQ(dict_.GetCurrentSchema(), schema_);
  EXPECT_EQ(dict_.GetCurrentTable(), "Orders");
  // Only SetConnection brings back "public" and clears the table; an explicit empty choice is
  // kept.
  dict_.SetCurrentSchema("");  // an empty choice stays empty, not the default again
  EXPECT_EQ(dict_.GetCurrentSchema(), "");
  dict_.SetConnection(&connection_);
  EXPECT_EQ(dict_.GetCurrentSchema(), "public");
  EXPECT_EQ(dict_.GetCurrentTable(), "");
}

// All-lower-case names pass unquoted, even with a single quote as in it's. An upper-case letter, a
// leading blank or a double quote leads to double quoting with inner quotes doubled.
TEST_F(DictionaryPostgres, PrepareNameQuotesOnlyMixedCase) {
  EXPECT_EQ(dict_.PrepareName("orders"), "orders");
  EXPECT_EQ(dict_.PrepareName("Orders"), "\"Orders\"");
  EXPECT_EQ(dict_.PrepareName("it's"), "it's");
  // A name with quotes of its own stays that name, not the one inside its quotes.
  EXPECT_EQ(dict_.PrepareName("\"canary\""), "\"\"\"canary\"\"\"");
  EXPECT_EQ(dict_.PrepareName(" x"), "\" x\"");
}

TEST_F(DictionaryPostgres, TableInfoOfMixedCaseTable) {
  auto info = dict_.GetTableInfo(schema_, "Orders");
  EXPECT_EQ(info->SchemaName, schema_);
  // Columns come in declaration order, including the one with a blank in its name.
  EXPECT_EQ(info->Columns, (Names{"id", "name", "amount", "plain_num", "code", "note", "Mixed Col"}));
  EXPECT_EQ(info->ColumnTypes.Value("id"), "integer");
  EXPECT_EQ(info->ColumnTypes.Value("name"), "character varying(40)");
  EXPECT_EQ(info->ColumnTypes.Value("amount"), "numeric(12,3)");
  EXPECT_EQ(info->ColumnTypes.Value("plain_num"), "numeric(,)");
  // char(2) is reported without its length.
  EXPECT_EQ(info->ColumnTypes.Value("code"), "character");
  EXPECT_EQ(info->NotNullFlags.Value("id"), "-1");
  EXPECT_EQ(info->NotNullFlags.Value("name"), "-1");
  EXPECT_EQ(info->NotNullFlags.Value("note"), "0");
  EXPECT_EQ(info->DefaultValues.Value("note"), "'n/a'::text");
  // Only the nextval prefix is checked, since the sequence name inside depends on the schema.
  EXPECT_NE(info->DefaultValues.Value("id").find("nextval("), std::string::npos);
  EXPECT_EQ(info->PrimaryKeyFlags.Items(), (std::vector<TNameValueList::Item>{{"id", "-1"}}));
  // A serial column does not set the auto-increment flag here.
  EXPECT_TRUE(info->AutoIncrementFlags.Empty());
  // IndexKinds holds an entry of "No" per column as well as one per index, so column and index
  // names share one list.
  EXPECT_EQ(info->IndexKinds.Value("Mixed Col"), "No");
  EXPECT_EQ(info->IndexKinds.Value("Orders_name_uq"), "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value("Orders_name_uq"), "name");
  EXPECT_EQ(info->IndexKinds.Value("orders_pair_uq"), "UNIQUE");
  // Columns of a multi-column index are joined with commas in index order.
  EXPECT_EQ(info->IndexColumns.Value("orders_pair_uq"), "amount,code");
  EXPECT_EQ(info->IndexKinds.Value("orders_code_ix"), "NON_UNIQUE");

  // "name" comes from a single-column unique index. The columns of the two-column unique index and
  // of the non-unique index are left out.
  const Names unique = dict_.GetUniqueIndexFields(schema_, "Orders");
  EXPECT_TRUE(Contains(unique, "name"));
  EXPECT_FALSE(Contains(unique, "amount"));
  EXPECT_FALSE(Contains(unique, "code"));

  TNameValueList types = dict_.GetFieldDBTypes(schema_, "Orders");
  EXPECT_EQ(types.Names(), info->Columns);
  EXPECT_EQ(types.Value("name"), "character varying(40)");
  EXPECT_EQ(types.Value("amount"), "numeric(12,3)");
}

// A separate schema keeps these tables away from the shared one. It is dropped before any ASSERT
// can return early, so it is removed even when the checks fail.
TEST_F(DictionaryPostgres, ForeignKeysWithPairsActionsAndDeferral) {
  const std::string s = "\"" + test::UniqueName("DictFk_") + "\"";
  // Strips the surrounding quotes to get the raw schema name that the dictionary expects.
  const std::string schema = s.substr(1, s.size() - 2);
  test::PgExec("CREATE SCHEMA " + s + "; CREATE TABLE " + s + ".p(a int, b text, PRIMARY KEY(a, b));" +
               "CREATE TABLE " + s + ".\"Kid\"(id int PRIMARY KEY, up int REFERENCES " + s +
               ".\"Kid\"(id) DEFERRABLE INITIALLY DEFERRED, pa int, pb text, CONSTRAINT kid_parent FOREIGN KEY"
               " (pb, pa) REFERENCES " + s + ".p(b, a) ON DELETE CASCADE ON UPDATE RESTRICT);");
  const std::vector<TForeignKeyInfo> keys = dict_.GetForeignKeys(schema, "Kid");
  test::PgExec("DROP SCHEMA " + s + " CASCADE");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].Name, "Kid_up_fkey");
  EXPECT_EQ(keys[0].Columns, Names{"up"});
  EXPECT_EQ(keys[0].RefSchema, schema);
  EXPECT_EQ(keys[0].RefTable, "Kid");
  EXPECT_EQ(keys[0].RefColumns, Names{"id"});
  // An action left undeclared reads as "NO ACTION".
  EXPECT_EQ(keys[0].OnDelete, "NO ACTION");
  EXPECT_TRUE(keys[0].Deferrable && keys[0].InitiallyDeferred);
  EXPECT_EQ(keys[1].Name, "kid_parent");
  // Column pairs keep the constraint's own order, pb,pa to b,a, and not the primary key's a,b
  // order.
  EXPECT_EQ(keys[1].Columns, (Names{"pb", "pa"}));
  EXPECT_EQ(keys[1].RefTable, "p");
  EXPECT_EQ(keys[1].RefColumns, (Names{"b", "a"}));
  EXPECT_EQ(keys[1].OnDelete, "CASCADE");
  EXPECT_EQ(keys[1].OnUpdate, "RESTRICT");
  EXPECT_FALSE(keys[1].Deferrable || keys[1].InitiallyDeferred);
}

TEST_F(DictionaryPostgres, LowerCaseAndQuotedNamesAreNotConfused) {
  // The lower-case table is resolved on its own, not confused with "Orders".
  auto lower = dict_.GetTableInfo(schema_, "orders");
  EXPECT_EQ(lower->Columns, (Names{"k1", "k2", "v", "u"}));
  EXPECT_EQ(lower->PrimaryKeyFlags.Value("k1"), "-1");
  EXPECT_EQ(lower->PrimaryKeyFlags.Value("k2"), "-1");
  EXPECT_EQ(lower->ColumnTypes.Value("v"), "character varying(5)");
  EXPECT_EQ(lower->ColumnTypes.Value("u"), "character varying");  // no length: no "()"
  EXPECT_EQ(dict_.GetFieldDBTypes(schema_, "orders").Value("u"), "character varying");

  auto quoted = dict_.GetTableInfo(schema_, "it's");
  EXPECT_EQ(quoted->Columns, (Names{"o'k", "w"}));
  EXPECT_EQ(quoted->NotNullFlags.Value("w"), "-1");
  // The UNIQUE on "o'k" creates one index with a generated name, so its columns are read by
  // position.
  ASSERT_EQ(quoted->IndexColumns.Count(), 1u);
  EXPECT_EQ(quoted->IndexColumns.Items()[0].second, "o'k");
  EXPECT_EQ(dict_.GetFieldDBTypes(schema_, "it's").Names(), (Names{"o'k", "w"}));
  EXPECT_EQ(dict_.GetUniqueIndexFields(schema_, "it's"), Names{"o'k"});
  EXPECT_EQ(dict_.GetFieldNames(schema_, "it's"), (Names{"o'k", "w"}));
  // All seven columns of "Orders" are returned, including "Mixed Col".
  EXPECT_EQ(dict_.GetFieldNames(schema_, "Orders").size(), 7u);

  // A name that tries to break out of the literal finds nothing and changes nothing.
  EXPECT_TRUE(dict_.GetTableInfo(schema_, "x' or '1'='1")->Columns.empty());
}

}  // namespace
}  // namespace pelmora
