// The SQLite catalogue on a real database file.
#include <gtest/gtest.h>

#include "db/db_class_init.h"
#include "db/db_dictionary.h"
#include "platform/uni_connection.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using Names = std::vector<std::string>;
using test::Sorted;

// Each test gets a new database file in its own temporary folder, so the added tables of one test
// do not reach another.
class DictionarySqlite : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteDBClasses();
    file_ = dir_.File("cat.db");
    // "Mixed Case" has AUTOINCREMENT and one row. two_key has a composite key and a default text
    // holding the word AUTOINCREMENT. it's has a comment between PRIMARY KEY and AUTOINCREMENT and
    // no rows. nokey has untyped and lengthless columns.
    test::SqliteExec(file_, R"(
      CREATE TABLE "Mixed Case"(id INTEGER PRIMARY KEY AUTOINCREMENT,
                                name varchar(50) NOT NULL DEFAULT 'x',
                                price decimal(10,2), code char(3) UNIQUE, note);
      INSERT INTO "Mixed Case"(name) VALUES ('a');
      CREATE TABLE two_key(a int, b text, c int, autoincrement_note text DEFAULT 'AUTOINCREMENT',
                           PRIMARY KEY(a, b));
      CREATE UNIQUE INDEX two_key_bc ON two_key(b, c);
      CREATE INDEX two_key_c ON two_key(c);
      CREATE TABLE "it's"(x INTEGER PRIMARY KEY /* no rows yet */ AUTOINCREMENT, y text);
      CREATE TABLE nokey(v, w varchar, c char);
      CREATE VIEW v_mixed AS SELECT id, name FROM "Mixed Case";
    )");
    connection_.SetProviderName("SQLite");
    connection_.SetDatabase(file_);
    connection_.Connect();
    dict_.SetConnection(&connection_);
  }

  test::TempDir dir_;
  std::string file_;
  TUniConnection connection_;
  TSqliteDBDictionary dict_;
};

TEST_F(DictionarySqlite, ListsTablesViewsAndNoSchemas) {
  // SQLite has no schemas, so "" is passed.
  EXPECT_EQ(Sorted(dict_.GetTables("")), Sorted({"Mixed Case", "two_key", "it's", "nokey"}));
  EXPECT_EQ(dict_.GetViews(""), Names{"v_mixed"});
  EXPECT_TRUE(dict_.GetSchemas().empty());
  EXPECT_EQ(dict_.GetDefaultSchema(), "");
  EXPECT_FALSE(dict_.IsServerDatabase());
  EXPECT_EQ(dict_.GetConnectionTitle(), file_);
  // Generated SQL quotes names in brackets, keeping the inner quote of it's literal.
  EXPECT_EQ(dict_.GetSelectSql("", "it's"), "select * from [it's]");
  EXPECT_EQ(dict_.GetCountSql("", "nokey"), "select count(1) from [nokey]");
  EXPECT_EQ(dict_.GetDropTableSql("", "nokey"), "drop table [nokey]");
}

TEST_F(DictionarySqlite, TableInfoOfMixedCaseTable) {
  auto info = dict_.GetTableInfo("", "Mixed Case");
  EXPECT_EQ(info->TableName, "Mixed Case");
  EXPECT_EQ(info->Columns, (Names{"id", "name", "price", "code", "note"}));
  // INTEGER is reported in lower case. Other types keep their declared text with length, and the
  // untyped column gives "".
  EXPECT_EQ(info->ColumnTypes.Value("id"), "integer");
  EXPECT_EQ(info->ColumnTypes.Value("name"), "varchar(50)");
  EXPECT_EQ(info->ColumnTypes.Value("price"), "decimal(10,2)");
  EXPECT_EQ(info->ColumnTypes.Value("code"), "char(3)");
  EXPECT_EQ(info->ColumnTypes.Value("note"), "");
  EXPECT_EQ(info->NotNullFlags.Value("name"), "-1");
  EXPECT_EQ(info->NotNullFlags.Value("price"), "0");
  EXPECT_EQ(info->DefaultValues.Value("name"), "'x'");
  // A key flag here is the column's position in the key ("1", and "2" in two_key), not the "-1"
  // used by PostgreSQL.
  EXPECT_EQ(info->PrimaryKeyFlags.Items(), (std::vector<TNameValueList::Item>{{"id", "1"}}));
  EXPECT_EQ(info->AutoIncrementFlags.Value("id"), "-1");
  // "No" for every column first, then the indexes.
  ASSERT_GE(info->IndexKinds.Count(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(info->IndexKinds.Items()[i].second, "No");
  // The index behind UNIQUE on code has a generated name, so it is found by position after the
  // five column entries.
  const auto& uniqueIndex = info->IndexKinds.Items()[5];
  EXPECT_EQ(uniqueIndex.second, "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value(uniqueIndex.first), "code");
}

TEST_F(DictionarySqlite, CompositeKeysIndexesAndAutoIncrement) {
  auto info = dict_.GetTableInfo("", "two_key");
  EXPECT_EQ(info->PrimaryKeyFlags.Value("a"), "1");
  EXPECT_EQ(info->PrimaryKeyFlags.Value("b"), "2");
  EXPECT_TRUE(info->AutoIncrementFlags.Empty());  // the word in a default text does not count
  EXPECT_EQ(info->IndexKinds.Value("two_key_bc"), "UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value("two_key_bc"), "b,c");
  EXPECT_EQ(info->IndexKinds.Value("two_key_c"), "NON_UNIQUE");
  // Only the primary-key columns are listed; the two-column unique index on b,c adds none.
  EXPECT_EQ(dict_.GetUniqueIndexFields("", "two_key"), (Names{"a", "b"}));

  // A quote in the name; AUTOINCREMENT declared but no row inserted yet.
  auto quoted = dict_.GetTableInfo("", "it's");
  EXPECT_EQ(quoted->Columns, (Names{"x", "y"}));
  EXPECT_EQ(quoted->PrimaryKeyFlags.Value("x"), "1");
  // The flag is set although no row was ever inserted, and although a comment sits inside the
  // declaration.
  EXPECT_EQ(quoted->AutoIncrementFlags.Value("x"), "-1");
  EXPECT_EQ(dict_.GetUniqueIndexFields("", "it's"), Names{"x"});

  auto plain = dict_.GetTableInfo("", "nokey");
  EXPECT_TRUE(plain->PrimaryKeyFlags.Empty());
  EXPECT_TRUE(plain->AutoIncrementFlags.Empty());
  EXPECT_TRUE(dict_.GetUniqueIndexFields("", "nokey").empty());
}

// Keys in declaration order with their column pairs; a key without referenced columns points at
// the referenced table's primary key in key order; deferral comes from the CREATE statement,
// where quotes and comments holding the keywords do not count.
TEST_F(DictionarySqlite, ForeignKeysWithPairsActionsAndDeferral) {
  // Quoted and commented keywords, a line comment and a default text all test that only real
  // clauses count.
  test::SqliteExec(file_, R"(
    CREATE TABLE parent(a int, b text, PRIMARY KEY(b, a));
    CREATE TABLE "Child Table"(
      id INTEGER PRIMARY KEY,
      up INTEGER REFERENCES "Child Table"(id) DEFERRABLE INITIALLY DEFERRED, -- REFERENCES nokey(v)
      pa int, pb text, note text DEFAULT 'REFERENCES parent DEFERRABLE',
      other int REFERENCES nokey(v) /* DEFERRABLE INITIALLY DEFERRED */ ON UPDATE SET NULL DEFERRABLE,
      FOREIGN KEY (pb, pa) REFERENCES parent ON DELETE CASCADE,
      CONSTRAINT named FOREIGN KEY (pa) REFERENCES two_key(a) MATCH FULL NOT DEFERRABLE INITIALLY DEFERRED);
  )");
  // Name and RefSchema are left at their defaults in every expected key.
  auto key = [](std::vector<std::string> columns, std::string table, std::vector<std::string> refColumns,
                std::string onDelete, std::string onUpdate, bool deferrable, bool deferred) {
    TForeignKeyInfo k;
    k.Columns = std::move(columns);
    k.RefTable = std::move(table);
    k.RefColumns = std::move(refColumns);
    k.OnDelete = std::move(onDelete);
    k.OnUpdate = std::move(onUpdate);
    k.Deferrable = deferrable;
    k.InitiallyDeferred = deferred;
    return k;
  };
  // Keys are in declaration order. "other" is deferrable only through its trailing keyword,
  // because the commented clause is skipped. The key to parent, which lists no columns, gets
  // parent's key in key order (b,a). NOT DEFERRABLE leaves "named" not deferrable and not
  // deferred.
  const std::vector<TForeignKeyInfo> expected = {
      key({"up"}, "Child Table", {"id"}, "NO ACTION", "NO ACTION", true, true),
      key({"other"}, "nokey", {"v"}, "NO ACTION", "SET NULL", true, false),
      key({"pb", "pa"}, "parent", {"b", "a"}, "CASCADE", "NO ACTION", false, false),
      key({"pa"}, "two_key", {"a"}, "NO ACTION", "NO ACTION", false, false),
  };
  EXPECT_EQ(dict_.GetForeignKeys("", "Child Table"), expected);
  // A table without references gives an empty list.
  EXPECT_TRUE(dict_.GetForeignKeys("", "nokey").empty());
}

TEST_F(DictionarySqlite, FieldTypesAndNames) {
  // Names follow declaration order, the same as the Columns of GetTableInfo.
  TNameValueList types = dict_.GetFieldDBTypes("", "Mixed Case");
  EXPECT_EQ(types.Names(), (Names{"id", "name", "price", "code", "note"}));
  EXPECT_EQ(types.Value("name"), "varchar(50)");
  EXPECT_EQ(types.Value("price"), "decimal(10,2)");
  // Declared without a length: the type stands bare.
  TNameValueList bare = dict_.GetFieldDBTypes("", "nokey");
  // A type declared without a length stands bare, with no "()".
  EXPECT_EQ(bare.Value("w"), "varchar");
  EXPECT_EQ(bare.Value("c"), "char");
  auto bareInfo = dict_.GetTableInfo("", "nokey");
  EXPECT_EQ(bareInfo->ColumnTypes.Value("w"), "varchar");
  EXPECT_EQ(dict_.GetFieldNames("", "it's"), (Names{"x", "y"}));
  // An unknown table gives an empty list rather than an error.
  EXPECT_TRUE(dict_.GetFieldNames("", "missing_table").empty());
}

}  // namespace
}  // namespace pelmora
