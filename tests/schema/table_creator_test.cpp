/*
 * Tests the PostgreSQL and SQLite table creators together with TTableInfoMapper's default-value
 * cleanup. A TTableInfo holds the column order plus name-keyed lists for types, key positions,
 * not-null, auto-increment, defaults, index columns and index kinds. SetTableInfo hands it to a
 * creator, and BuildSql derives the create-table text, the index statements and the full script
 * from GetSql. CreateTable, CreateIndexes and CreateTableAndIndexes send those statements through
 * a TSqlExecutor. The recording executor here lets each test choose which statement fails and how.
 * Other tests cover identifier quoting, fitting names to 63 bytes, numbering clashing names,
 * foreign keys, name normalising and checking, and the lists of data types.
 */
#include "schema/table_creator.h"

#include <gtest/gtest.h>

#include <set>

#include "db/dialect_helper.h"
#include "db/sql_executor.h"
#include "platform/error.h"
#include "schema/table_info_mapper.h"

namespace pelmora {
namespace {

// Records every statement; fails (by raising or by returning false) on statements that contain
// a chosen text.
class TRecordingExecutor : public TSqlExecutor {
public:
  // The statement is recorded before any failure check, so failed statements are counted too;
  // RaiseOn throws and FalseOn returns false, and each is off while empty.
  bool Execute(const std::string& sqlText) override {
    Statements.push_back(sqlText);
    if (!RaiseOn.empty() && sqlText.find(RaiseOn) != std::string::npos) throw EDatabaseError("boom", "42000", sqlText);
    return FalseOn.empty() || sqlText.find(FalseOn) == std::string::npos;
  }
  std::vector<std::string> Statements;
  std::string RaiseOn, FalseOn;
};

// Columns fixes the order of the column lines; the other lists are keyed by name and marked "No"
// in IndexKinds, which AddIndex also fills under index names.
void AddColumn(TTableInfo& info, const std::string& name, const std::string& type) {
  info.Columns.push_back(name);
  info.ColumnTypes.SetValue(name, type);
  info.IndexKinds.SetValue(name, "No");
}

void AddIndex(TTableInfo& info, const std::string& name, const std::string& columns, bool unique) {
  // Columns are given as one comma-separated text; the kind is "UNIQUE" or "NON_UNIQUE".
  info.IndexColumns.SetValue(name, columns);
  info.IndexKinds.SetValue(name, unique ? "UNIQUE" : "NON_UNIQUE");
}

// Column lines end in ",", and the key column gets "not null". Defaults are quoted with any inner
// quote doubled (O'Brien becomes 'O''Brien'), and the key constraint is "pk_" plus the lower-cased
// table. Index names drop blanks and add "_" plus the lower-cased table ("ux code" gives
// "uxcode_orders"). A unique index over exactly the key is skipped, while one over the key and
// more columns is kept. GetSql ends each statement with CRLF and puts the check constraints last:
// an unnamed check becomes "add check", and a named one gets its name lower-cased and quoted.
TEST(TableCreator, PostgresStatementWithKeyDefaultsAndIndexes) {
  TTableInfo info("public", "Orders");
  AddColumn(info, "id", "bigint");
  AddColumn(info, "Name", "varchar(50)");
  AddColumn(info, "created", "timestamp");
  AddColumn(info, "note", "text");
  AddColumn(info, "code", "varchar(10)");
  info.PrimaryKeyFlags.SetValue("id", "1");
  info.NotNullFlags.SetValue("note", "-1");  // kept, like the source's
  info.DefaultValues.SetValue("Name", "O'Brien");
  info.DefaultValues.SetValue("created", "2001-01-01");
  AddIndex(info, "ix_name", "Name", false);
  AddIndex(info, "ux code", "code", true);
  AddIndex(info, "ux_id", "id", true);  // the key itself: not created twice
  AddIndex(info, "ix_id_code", "id,code", false);  // over the key and more: created
  info.Checks.push_back({"", "length(\"code\") > 1"});
  info.Checks.push_back({"Positive Id", "\"id\" > 0"});

  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(),
            "create table \"public\".\"Orders\" (\r\n"
            "\"id\" bigint not null ,\r\n"
            "\"Name\" varchar(50) DEFAULT 'O''Brien' ,\r\n"
            "\"created\" timestamp DEFAULT '2001-01-01' ,\r\n"
            "\"note\" text not null ,\r\n"
            "\"code\" varchar(10),\r\n"
            "CONSTRAINT \"pk_orders\" PRIMARY KEY(\"id\")\r\n"
            ")");
  std::vector<std::string> expectedIndexes = {
      "create index \"ix_name_orders\" on \"public\".\"Orders\" (\"Name\")",
      "create unique index \"uxcode_orders\" on \"public\".\"Orders\" (\"code\")",
      "create index \"ix_id_code_orders\" on \"public\".\"Orders\" (\"id\",\"code\")"};
  EXPECT_EQ(creator.IndexSqls(), expectedIndexes);
  EXPECT_EQ(creator.GetSql(), creator.CreateTableSql() + "\r\n" + expectedIndexes[0] + "\r\n" +
                                  expectedIndexes[1] + "\r\n" + expectedIndexes[2] + "\r\n" +
                                  "alter table \"public\".\"Orders\" add check (length(\"code\") > 1)\r\n"
                                  "alter table \"public\".\"Orders\" add constraint \"positive id\" check (\"id\" > 0)\r\n");
}

TEST(TableCreator, WithoutKeyTheLastColumnLosesItsComma) {
  // With no key there is no constraint line, so the last column has no comma; an empty type takes
  // varchar(255).
  TTableInfo info("", "plain");
  AddColumn(info, "a", "integer");
  AddColumn(info, "b", "");
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(), "create table \"plain\" (\r\n\"a\" integer,\r\n\"b\" varchar(255)\r\n)");
  EXPECT_TRUE(creator.IndexSqls().empty());
}

// Key flags are positions, so order_id (1) comes before line (2). The constraint name turns "-"
// into "_" and drops the blank: "order-lines x" gives "pk_order_linesx".
TEST(TableCreator, CompositeKeyFollowsKeyPositions) {
  TTableInfo info("s", "order-lines x");
  AddColumn(info, "line", "bigint");
  AddColumn(info, "order_id", "bigint");
  info.PrimaryKeyFlags.SetValue("line", "2");
  info.PrimaryKeyFlags.SetValue("order_id", "1");
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_NE(creator.CreateTableSql().find("CONSTRAINT \"pk_order_linesx\" PRIMARY KEY(\"order_id\",\"line\")\r\n)"),
            std::string::npos)
      << creator.CreateTableSql();
}

// SQLite quotes with brackets, and a key that increments by itself is written inline as "PRIMARY
// KEY AUTOINCREMENT", so no constraint line follows.
TEST(TableCreator, SqliteAutoIncrementKeyNeedsNoConstraint) {
  TTableInfo info("", "t");
  AddColumn(info, "id", "INTEGER");
  AddColumn(info, "v", "TEXT");
  info.PrimaryKeyFlags.SetValue("id", "1");
  info.AutoIncrementFlags.SetValue("id", "-1");
  info.DefaultValues.SetValue("v", "it's");
  TSqliteTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(),
            "create table [t] (\r\n[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,\r\n[v] TEXT DEFAULT 'it''s' \r\n)");
}

// An identity column takes no DEFAULT (the server refuses both); a serial column numbers itself.
TEST(TableCreator, PostgresAutoIncrementKeyIsIdentity) {
  // A flag of "-1" counts as set. The key's default "0" is left out in favour of the identity
  // clause, and the serial column gets no clause even though its flag is set.
  TTableInfo info("s", "t");
  AddColumn(info, "id", "bigint");
  AddColumn(info, "n", "serial");
  info.PrimaryKeyFlags.SetValue("id", "-1");
  info.AutoIncrementFlags.SetValue("id", "-1");
  info.AutoIncrementFlags.SetValue("n", "-1");
  info.DefaultValues.SetValue("id", "0");
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(),
            "create table \"s\".\"t\" (\r\n\"id\" bigint not null  GENERATED BY DEFAULT AS IDENTITY,\r\n"
            "\"n\" serial,\r\nCONSTRAINT \"pk_t\" PRIMARY KEY(\"id\")\r\n)");
}

// Names clash regardless of case, so "A" becomes "A_2". The 70-letter name is cut to 63 bytes, and
// the 65-letter name cut to 63 would equal it, so it becomes 61 letters plus "_2", which still
// fits in 63. The key and the index refer to the renamed columns, while the index name is built
// from "ix_A".
TEST(TableCreator, DuplicateAndOverlongNamesKeepTheirData) {
  TTableInfo info("", "names");
  const std::string longA(70, 'a');
  const std::string longA2 = std::string(63, 'a');  // cuts to the same name as longA
  AddColumn(info, "a", "integer");
  AddColumn(info, "A", "text");
  AddColumn(info, longA, "bigint");
  AddColumn(info, longA2 + "zz", "date");
  info.PrimaryKeyFlags.SetValue(longA, "-1");
  AddIndex(info, "ix_A", "A", false);
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  std::vector<std::string> expectedNames = {"a", "A_2", std::string(63, 'a'), std::string(61, 'a') + "_2"};
  EXPECT_EQ(creator.UniqueFieldNames(), expectedNames);
  const std::string& sql = creator.CreateTableSql();
  EXPECT_NE(sql.find("\"A_2\" text,"), std::string::npos) << sql;
  EXPECT_NE(sql.find("\"" + std::string(63, 'a') + "\" bigint not null ,"), std::string::npos) << sql;
  EXPECT_NE(sql.find("\"" + std::string(61, 'a') + "_2\" date,"), std::string::npos) << sql;
  EXPECT_NE(sql.find("PRIMARY KEY(\"" + std::string(63, 'a') + "\")"), std::string::npos) << sql;
  ASSERT_EQ(creator.IndexSqls().size(), 1u);
  EXPECT_EQ(creator.IndexSqls()[0], "create index \"ix_a_names\" on \"names\" (\"A_2\")");
}

// "ix a" and "ixa" both give ixa_t, so the third index is renamed. The test fixes only the start
// "ix_" and a number from 0 to 99 after it, not the exact name.
TEST(TableCreator, CollidingIndexNamesGetANumber) {
  TTableInfo info("", "t");
  AddColumn(info, "a", "integer");
  AddColumn(info, "b", "integer");
  AddColumn(info, "c", "integer");
  AddIndex(info, "ix a", "a", false);
  AddIndex(info, "ix_a", "b", false);  // "ix a" and "ix_a" differ, but both blanks go: ixa_t vs ix_a_t
  AddIndex(info, "ixa", "c,a", false);  // ixa_t again
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  ASSERT_EQ(creator.IndexSqls().size(), 3u);
  EXPECT_EQ(creator.IndexSqls()[0], "create index \"ixa_t\" on \"t\" (\"a\")");
  EXPECT_EQ(creator.IndexSqls()[1], "create index \"ix_a_t\" on \"t\" (\"b\")");
  const std::string& third = creator.IndexSqls()[2];
  ASSERT_EQ(third.rfind("create index \"ix_", 0), 0u) << third;
  // Offset 14 is the length of `create index "`, and the 15 also removes the closing quote before
  // " on ".
  std::string name = third.substr(14, third.find(" on ") - 15);
  int n = std::stoi(name.substr(3));
  EXPECT_TRUE(n >= 0 && n <= 99) << name;
  EXPECT_NE(name, "ixa_t");
  EXPECT_EQ(third.substr(third.find(" on ")), " on \"t\" (\"c\",\"a\")");
}

// Names from a source file are written as one quoted identifier each, derived key and index names
// included; derived names longer than PostgreSQL keeps are cut between characters and told apart
// by a hash of the whole name.
TEST(TableCreator, EveryNameIsOneQuotedIdentifier) {
  // Each embedded double quote is doubled, so the injected column text stays one quoted
  // identifier. The key name keeps the table's "." while the index name turns it into "_". The
  // SQLite creator switches to double quotes for names holding "]".
  TTableInfo info("s\"x", "a\"b.c");
  AddColumn(info, "id\" integer, evil text DEFAULT current_user, \"z", "bigint");
  AddColumn(info, "v", "text");
  info.PrimaryKeyFlags.SetValue("id\" integer, evil text DEFAULT current_user, \"z", "-1");
  AddIndex(info, "ix\"v", "v", false);
  TPostgresTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(),
            "create table \"s\"\"x\".\"a\"\"b.c\" (\r\n"
            "\"id\"\" integer, evil text DEFAULT current_user, \"\"z\" bigint not null ,\r\n"
            "\"v\" text,\r\n"
            "CONSTRAINT \"pk_a\"\"b.c\" PRIMARY KEY(\"id\"\" integer, evil text DEFAULT current_user, \"\"z\")\r\n)");
  ASSERT_EQ(creator.IndexSqls().size(), 1u);
  EXPECT_EQ(creator.IndexSqls()[0], "create index \"ix\"\"v_a\"\"b_c\" on \"s\"\"x\".\"a\"\"b.c\" (\"v\")");

  TSqliteTableCreator lite;
  TTableInfo bracket("", "t]1");
  AddColumn(bracket, "c]\"", "TEXT");
  lite.SetTableInfo(&bracket);
  lite.BuildSql();
  EXPECT_EQ(lite.CreateTableSql(), "create table \"t]1\" (\r\n\"c]\"\"\" TEXT\r\n)");

  // Two 70-byte table names (of 2-byte letters) that share their first 63 bytes.
  const std::string head = [] { std::string h; for (int i = 0; i < 34; ++i) h += "\xC3\xA9"; return h; }();
  std::vector<std::string> keyNames, indexNames;
  // The same creator is reused: each SetTableInfo and BuildSql pair replaces the previous table's
  // statements. The key name is read between `CONSTRAINT "` and the next quote.
  for (const std::string& table : {head + "x", head + "y"}) {
    TTableInfo longInfo("", table);
    AddColumn(longInfo, "id", "bigint");
    AddColumn(longInfo, "v", "text");
    longInfo.PrimaryKeyFlags.SetValue("id", "-1");
    AddIndex(longInfo, "ix", "v", false);
    creator.SetTableInfo(&longInfo);
    creator.BuildSql();
    const std::string& sql = creator.CreateTableSql();
    const size_t open = sql.find("CONSTRAINT \"") + 12;
    keyNames.push_back(sql.substr(open, sql.find('"', open) - open));
    const std::string& index = creator.IndexSqls().at(0);
    indexNames.push_back(index.substr(14, index.find("\" on ") - 14));
  }
  for (const auto* names : {&keyNames, &indexNames}) {
    EXPECT_NE((*names)[0], (*names)[1]);
    for (const std::string& name : *names) {
      // The last 11 bytes are one two-byte letter, "_" and an 8-byte hash, and each name stays
      // between 56 and 63 bytes.
      EXPECT_LE(name.size(), 63u) << name;
      EXPECT_GT(name.size(), 55u) << name;
      // Cut between characters: the byte before "_" and the hash ends a two-byte letter.
      EXPECT_EQ(name.substr(name.size() - 11, 2), "\xC3\xA9") << name;
    }
  }
  // A name already within the limit comes back unchanged.
  EXPECT_EQ(FitName("short", 63), "short");
}

// Foreign keys: every name quoted, actions and deferral as given, names fitted and kept apart
// like index names; an action text that is no SQL action never reaches the statement.
TEST(TableCreator, ForeignKeyStatements) {
  // ForeignKeySql reads and extends the caller's used-name list, so later calls with the same list
  // are numbered on a clash. The derived name is "fk_" plus the lower-cased columns, then the
  // lower-cased table, and actions are upper-cased ("set null" becomes SET NULL).
  TPostgresTableCreator creator;
  std::vector<std::string> used;
  TForeignKeyInfo key;
  key.Columns = {"Pa", "p\"b"};
  key.RefSchema = "s";
  key.RefTable = "Parent";
  key.RefColumns = {"a", "b"};
  key.OnDelete = "CASCADE";
  key.OnUpdate = "set null";
  EXPECT_EQ(creator.ForeignKeySql("s", "Kid", key, used),
            "alter table \"s\".\"Kid\" add constraint \"fk_pa_p\"\"b_kid\" foreign key (\"Pa\",\"p\"\"b\") "
            "references \"s\".\"Parent\" (\"a\",\"b\") on delete CASCADE on update SET NULL");

  TForeignKeyInfo self;
  self.Columns = {"up"};
  self.RefTable = "Kid";
  self.RefColumns = {"id"};
  // The action text is not a plain action, so no "on delete" clause is written at all; an empty
  // RefSchema leaves the reference unqualified.
  self.OnDelete = "CASCADE; drop table x";
  self.Deferrable = true;
  self.InitiallyDeferred = true;
  EXPECT_EQ(creator.ForeignKeySql("", "Kid", self, used),
            "alter table \"Kid\" add constraint \"fk_up_kid\" foreign key (\"up\") references \"Kid\" (\"id\") "
            "deferrable initially deferred");
  self.InitiallyDeferred = false;
  const std::string again = creator.ForeignKeySql("", "Kid", self, used);  // same name: numbered
  EXPECT_EQ(again.find("\"fk_up_kid\""), std::string::npos) << again;
  EXPECT_EQ(again.substr(again.find(" foreign key")), " foreign key (\"up\") references \"Kid\" (\"id\") deferrable");

  // A key's own name replaces the derived one. Here 70 letters plus a two-byte letter make 72
  // bytes, which are cut to 63.
  self.Name = std::string(70, 'k') + "é";  // a source's own name, cut to 63 bytes
  const std::string named = creator.ForeignKeySql("", "Kid", self, used);
  const size_t start = named.find("constraint \"") + 12;
  EXPECT_EQ(named.find('"', start) - start, 63u) << named;
}

// CreateTable builds its own statements, since no BuildSql is called first. CreateIndexes runs
// pending index statements only after a successful table and only once. After a throw or a false
// result it runs nothing, and CreateTableAndIndexes stops after the failed table statement.
TEST(TableCreator, CreateTableKeepsIndexesOnlyAfterSuccess) {
  TTableInfo info("", "t");
  AddColumn(info, "a", "integer");
  AddIndex(info, "ix", "a", false);
  TRecordingExecutor exec;
  TPostgresTableCreator creator;
  creator.SetExecutor(&exec);
  creator.SetTableInfo(&info);

  EXPECT_TRUE(creator.CreateTable());
  EXPECT_EQ(exec.Statements.size(), 1u);
  creator.CreateIndexes();
  creator.CreateIndexes();  // each statement runs once
  ASSERT_EQ(exec.Statements.size(), 2u);
  EXPECT_EQ(exec.Statements[1], "create index \"ix_t\" on \"t\" (\"a\")");

  exec.Statements.clear();
  exec.RaiseOn = "create table";
  EXPECT_THROW(creator.CreateTable(), EDatabaseError);
  creator.CreateIndexes();
  EXPECT_EQ(exec.Statements.size(), 1u);

  exec.Statements.clear();
  exec.RaiseOn.clear();
  exec.FalseOn = "create table";
  EXPECT_FALSE(creator.CreateTable());
  creator.CreateIndexes();
  EXPECT_EQ(exec.Statements.size(), 1u);
  EXPECT_FALSE(creator.CreateTableAndIndexes());
  EXPECT_EQ(exec.Statements.size(), 2u);  // no index after the failed table

  exec.Statements.clear();
  exec.FalseOn.clear();
  EXPECT_TRUE(creator.CreateTableAndIndexes());
  EXPECT_EQ(exec.Statements.size(), 2u);
}

// The executor's EDatabaseError on ix1 does not stop ix2, so the table and both indexes make 3
// statements. Afterwards CreateIndexes throws EPelmoraError, and a second call runs nothing, so
// the failed index is not retried.
TEST(TableCreator, FailingIndexDoesNotStopTheOthers) {
  TTableInfo info("", "t");
  AddColumn(info, "a", "integer");
  AddColumn(info, "b", "integer");
  AddIndex(info, "ix1", "a", false);
  AddIndex(info, "ix2", "b", false);
  TRecordingExecutor exec;
  exec.RaiseOn = "ix1";
  TPostgresTableCreator creator;
  creator.SetExecutor(&exec);
  creator.SetTableInfo(&info);
  ASSERT_TRUE(creator.CreateTable());
  EXPECT_THROW(creator.CreateIndexes(), EPelmoraError);
  EXPECT_EQ(exec.Statements.size(), 3u);
  creator.CreateIndexes();
  EXPECT_EQ(exec.Statements.size(), 3u);
}

// PostgreSQL lower-cases while SQLite keeps case. Blanks and punctuation become "_", a trailing
// bracket such as "($)" is dropped, and outer quotes, brackets and blanks go, as do "#" and "'".
// "<br>" becomes "_", but "<br/>" only has its slash replaced, and each escaped character in the
// sixth case becomes "_".
TEST(TableCreator, NormalizeAndCheckNames) {
  TPostgresTableCreator pg;
  TSqliteTableCreator lite;
  struct Case {
    const char* in;
    const char* pg;
    const char* lite;
  } cases[] = {
      {"Order Date", "order_date", "Order_Date"},
      {"Price($)", "price", "Price"},
      {" \"[Qty]\" ", "qty", "Qty"},
      {"a.b,c;d:e-f+g|h/i", "a_b_c_d_e_f_g_h_i", "a_b_c_d_e_f_g_h_i"},
      {"x<br/>y<br>z", "x<br_>y_z", "x<br_>y_z"},
      {"名\xEF\xBC\x88前\xEF\xBC\x89", "名_前_", "名_前_"},
      {"#tmp'q", "tmpq", "tmpq"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pg.NormalizeFieldName(c.in), c.pg) << c.in;
    EXPECT_EQ(lite.NormalizeTableName(c.in), c.lite) << c.in;
  }
  // Field names are cut to 63, but table names are not cut here.
  EXPECT_EQ(pg.NormalizeFieldName(std::string(70, 'X')), std::string(63, 'x'));
  EXPECT_EQ(pg.NormalizeTableName(std::string(70, 'X')), std::string(70, 'x'));

  // A name that passes gives ""; otherwise the message states the limit (63 for fields, 255 for
  // tables) or lists the offending characters.
  EXPECT_EQ(pg.CheckTableName("orders"), "");
  EXPECT_EQ(pg.CheckFieldName(std::string(64, 'a')), "Field Name length can not > 63.");
  EXPECT_EQ(pg.CheckTableName(std::string(256, 'a')), "Table Name length can not > 255.");
  EXPECT_EQ(pg.CheckTableName("a(b) c"), "Table Name can not contain char \" ( )    \".");
  EXPECT_EQ(lite.CheckIndexName("ix$1.2"), "Index Name can not contain char \" $ .  \".");
  EXPECT_EQ(pg.CheckFieldName("\"quoted\""), "");  // quotes are removed, not reported
}

// PostgreSQL has 31 types and SQLite 14, and each creator has its own default type; the three
// non-key types are the ones shown here.
TEST(TableCreator, DataTypeListsAndDefaultFieldType) {
  TPostgresTableCreator pg;
  EXPECT_EQ(pg.DefaultDataType, "varchar(255)");
  EXPECT_EQ(pg.DataTypes.size(), 31u);
  EXPECT_EQ(pg.DataTypes.front(), "smallint");
  EXPECT_EQ(pg.DataTypes.back(), "macaddr");
  EXPECT_EQ(pg.NonKeyDataTypes, (std::vector<std::string>{"text", "bytea", "bit varying(n)"}));
  EXPECT_TRUE(pg.SupportsAutoIncrement());  // identity columns, unless config.ini turns them off
  TSqliteTableCreator lite;
  EXPECT_EQ(lite.DefaultDataType, "NVARCHAR(255)");
  EXPECT_EQ(lite.DataTypes.size(), 14u);
  EXPECT_TRUE(lite.SupportsAutoIncrement());
  EXPECT_EQ(lite.MaxFieldNameLength(), 255);
}

// Outer quotes and brackets are removed and doubled quotes undone. A quoted argument is taken out
// of a call such as datetime('now'), and casts and the N prefix go only outside quotes. A nextval
// default gives "", and an unclosed quote is left as it is.
TEST(TableInfoMapper, SimplifyDefaultValue) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"'abc'", "abc"},
      {"(datetime('now'))", "now"},
      {"0", "0"},
      {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      {"'x'::character varying", "x"},
      {"nextval('t_id_seq'::regclass)", ""},
      {"N'wide'", "wide"},
      {"'it''s'", "it's"},
      {"'unclosed", "'unclosed"},
      {"('a')", "a"},
      {"(5)", "5"},
      // A literal keeps its brackets, casts and capital N followed by a quote.
      {"'(none)'", "(none)"},
      {"'a::b'", "a::b"},
      {"'DON''T'", "DON'T"},
      {"''", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pelmora
