// Creating PostgreSQL tables from real SQLite tables through the catalogue readers, on the private
// test server.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/db_class_init.h"
#include "db/db_dictionary.h"
#include "db/import_settings.h"
#include "db/object_factory.h"
#include "db/sql_executor.h"
#include "platform/error.h"
#include "platform/uni_connection.h"
#include "schema/create_dest_table_command.h"
#include "schema/schema_class_init.h"
#include "schema/table_create_helper.h"
#include "schema/table_creator.h"
#include "schema/table_info_mapper.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// Each test gets a freshly created PostgreSQL schema and a new SQLite file of source tables. It
// reads the SQLite catalogue through dict_ and runs the generated DDL on the target through
// executor_.
class CreateDestTable : public ::testing::Test {
protected:
  // The SQLite, PostgreSQL and schema classes are registered before any connection, dictionary or
  // command is used. The schema is dropped first so tables left by an earlier run cannot collide
  // with the ones created here.
  void SetUp() override {
    RegisterSqliteDBClasses();
    RegisterPostgresDBClasses();
    RegisterSchemaClasses();
    schema_ = test::TestSchemaName("schema_cdt_");
    test::PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);

    file_ = dir_.File("src.db");
    // "Order Items" declares its key as (line, order_id), the reverse of the column order. It
    // carries defaults written as numbers, quoted strings, TRUE and CURRENT_* words, plus three
    // secondary indexes. auto gets one row, and plain has a column with no declared type.
    test::SqliteExec(file_, R"(
      CREATE TABLE "Order Items"(order_id integer, line int, "Product Name" varchar(50) DEFAULT 'it''s',
        sku varchar(20), qty smallint DEFAULT 1, price decimal(10,2) DEFAULT 0, weight real,
        active boolean DEFAULT 1, flag boolean DEFAULT 'f', yes boolean DEFAULT TRUE,
        created datetime DEFAULT CURRENT_TIMESTAMP, at_time time DEFAULT CURRENT_TIME,
        note text DEFAULT NULL, n int DEFAULT NULL, big bigint, stamp timestamp, label varchar(300),
        PRIMARY KEY(line, order_id));
      CREATE UNIQUE INDEX ux_sku ON "Order Items"(sku);
      CREATE INDEX "ix prod" ON "Order Items"("Product Name", qty);
      CREATE UNIQUE INDEX ux_key ON "Order Items"(order_id);
      CREATE TABLE auto(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);
      INSERT INTO auto(v) VALUES ('x');
      CREATE TABLE plain(a, b numeric);
    )");
    // Both names are 69 characters and share their first 63, which is PostgreSQL's identifier
    // limit, so shortening them makes them clash.
    const std::string c63(63, 'c');
    test::SqliteExec(file_, "CREATE TABLE longnames(" + c63 + "_first int, " + c63 + "_second text NOT NULL)");
    // The source is opened by provider name, and the dictionary reads table, key and index
    // definitions through this connection.
    source_.SetProviderName("SQLite");
    source_.SetDatabase(file_);
    source_.Connect();
    dict_.SetConnection(&source_);

    // DDL built by the commands runs on this target connection via executor_.
    target_.SetProviderName("PostgreSQL");
    test::SetPgLogon(target_);
    target_.Connect();
    executor_.SetConnection(&target_);
  }

  // The cascade removes every table and index the test created in its schema.
  void TearDown() override { test::PgExec("drop schema if exists " + schema_ + " cascade"); }

  // format_type applies the type modifier, so varchar(50) reads back as "character varying(50)". "
  // not null" is appended when the column is NOT NULL, which lets one string check both.
  std::string ColumnType(const std::string& table, const std::string& column) {
    return test::PgScalar(
        "select format_type(a.atttypid, a.atttypmod) || case when a.attnotnull then ' not null' else '' end "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname = '" + schema_ + "' and c.relname = '" + table + "' and a.attname = '" + column + "'");
  }
  // A column without a default gives SQL NULL here; the expectations spell that result "<null>".
  std::string ColumnDefault(const std::string& table, const std::string& column) {
    return test::PgScalar("select column_default from information_schema.columns where table_schema = '" +
                          schema_ + "' and table_name = '" + table + "' and column_name = '" + column + "'");
  }
  // The index definitions are joined with newlines in index-name order, so the expected strings
  // are stable. coalesce turns "no indexes" into an empty string instead of NULL.
  std::string Indexes(const std::string& table) {
    return test::PgScalar("select coalesce(string_agg(indexdef, E'\\n' order by indexname), '') from pg_indexes "
                          "where schemaname = '" + schema_ + "' and tablename = '" + table + "'");
  }

  test::TempDir dir_;
  std::string file_, schema_;
  TUniConnection source_, target_;
  TSqliteDBDictionary dict_;
  TUniSqlExecutor executor_;
};

TEST_F(CreateDestTable, MixedTableWithCompositeKeyDefaultsAndIndexes) {
  // The command creates tables through the given executor for the "Postgres" target kind and reads
  // source definitions from dict_.
  TCreateDestTableCommand command(&executor_, "Postgres", &dict_);
  // The return value is the name actually created; here the quoted name with a space survives
  // unchanged.
  EXPECT_EQ(command.CreateFromTable("Sqlite", "", "Order Items", "Postgres", schema_, "Order Items"), "Order Items");

  struct Expect {
    const char* column;
    const char* type;
    const char* def;
  } expected[] = {
      {"order_id", "bigint not null", "<null>"},
      {"line", "bigint not null", "<null>"},
      {"Product Name", "character varying(50)", "'it''s'::character varying"},
      {"sku", "character varying(20)", "<null>"},  // a unique index allows NULLs
      {"qty", "bigint", "'1'::bigint"},
      {"price", "numeric(10,2)", "'0'::numeric"},
      {"weight", "double precision", "<null>"},
      {"active", "boolean", "true"},
      {"flag", "boolean", "false"},
      {"yes", "boolean", "true"},
      {"created", "timestamp without time zone", "CURRENT_TIMESTAMP"},
      {"at_time", "time without time zone", "CURRENT_TIME"},
      {"note", "text", "<null>"},
      {"n", "bigint", "<null>"},
      {"big", "bigint", "<null>"},
      {"stamp", "timestamp without time zone", "<null>"},
      {"label", "text", "<null>"},
  };
  // Worked cases: qty smallint DEFAULT 1 becomes bigint with '1'::bigint, active boolean DEFAULT 1
  // becomes true, and label varchar(300) becomes text. Both key columns come out bigint not null.
  for (const auto& e : expected) {
    EXPECT_EQ(ColumnType("Order Items", e.column), e.type) << e.column;
    EXPECT_EQ(ColumnDefault("Order Items", e.column), e.def) << e.column;
  }
  // The key keeps its declared column order.
  EXPECT_EQ(test::PgScalar("select pg_get_constraintdef(oid) from pg_constraint where conname = 'pk_orderitems' "
                           "and connamespace = '" + schema_ + "'::regnamespace"),
            "PRIMARY KEY (line, order_id)");

  // Indexes wait for the rows, then run once.
  const std::string keyIndex = "CREATE UNIQUE INDEX pk_orderitems ON " + schema_ +
                               ".\"Order Items\" USING btree (line, order_id)";
  // Straight after creation only the key's index exists. It is named pk_ plus the table name
  // lowercased with the space removed.
  EXPECT_EQ(Indexes("Order Items"), keyIndex);
  // Rows go in before the secondary indexes are built, and the unique indexes on sku and order_id
  // must still accept them.
  test::PgExec("insert into " + schema_ + ".\"Order Items\"(order_id, line, sku) values (1, 1, 'a'), (2, 1, 'b')");
  // The pending indexes are built now. Each name gets the table suffix, and the space in "ix prod"
  // is dropped, giving ixprod_orderitems.
  command.CreateIndexes();
  // Sorted by index name: ixprod, pk, ux_key, ux_sku.
  EXPECT_EQ(Indexes("Order Items"),
            "CREATE INDEX ixprod_orderitems ON " + schema_ +
                ".\"Order Items\" USING btree (\"Product Name\", qty)\n" + keyIndex + "\n" +
                "CREATE UNIQUE INDEX ux_key_orderitems ON " + schema_ + ".\"Order Items\" USING btree (order_id)\n" +
                "CREATE UNIQUE INDEX ux_sku_orderitems ON " + schema_ + ".\"Order Items\" USING btree (sku)");
  command.CreateIndexes();  // nothing left to run
  // Four indexes in total means the second call built nothing again.
  EXPECT_EQ(test::PgScalar("select count(*) from pg_indexes where schemaname = '" + schema_ + "'"), "4");
}

// SQLite's own id columns (AUTOINCREMENT and the single INTEGER key that is the rowid) become
// identity keys, so rows inserted without an id are numbered; "INT PRIMARY KEY" and composite keys
// are no rowid. config.ini's IdentityColumns=0 keeps plain columns.
TEST_F(CreateDestTable, SqliteIdColumnsBecomeIdentityKeys) {
  test::SqliteExec(file_, R"(
    CREATE TABLE rowid_key(id INTEGER PRIMARY KEY, v TEXT);
    CREATE TABLE int_key(id INT PRIMARY KEY, v TEXT);
    CREATE TABLE pair_key(a INTEGER, b INTEGER, PRIMARY KEY(a, b));
  )");
  // attidentity is 'd' for GENERATED BY DEFAULT and empty for an ordinary column. The table is
  // quoted inside the regclass cast so its name is taken as written.
  auto identity = [&](const std::string& table, const std::string& column) {
    return test::PgScalar("select attidentity from pg_attribute where attrelid = '" + schema_ + ".\"" + table +
                          "\"'::regclass and attname = '" + column + "'");
  };
  struct Case {
    const char* source;
    const char* column;
    const char* identity;  // "d": generated by default
  } cases[] = {{"auto", "id", "d"}, {"rowid_key", "id", "d"}, {"int_key", "id", ""}, {"pair_key", "a", ""}};
  // The first pass writes an empty config, leaving identity columns on. The second pass sets
  // IdentityColumns=0, and Load rereads the file before the commands run.
  for (bool enabled : {true, false}) {
    test::WriteFileText(TDBImportSettings::ConfigFileName(),
                        enabled ? "" : "[DBImport]\r\nIdentityColumns=0\r\n");
    TDBImportSettings::Load();
    for (const auto& c : cases) {
      // The _on/_off suffix lets both passes create their tables side by side in one schema.
      const std::string target = std::string(c.source) + (enabled ? "_on" : "_off");
      TCreateDestTableCommand command(&executor_, "Postgres", &dict_);
      command.CreateFromTable("Sqlite", "", c.source, "Postgres", schema_, target);
      EXPECT_EQ(identity(target, c.column), enabled ? c.identity : "") << target;
      // In both passes the id column is bigint not null; only the identity flag depends on the
      // setting.
      EXPECT_EQ(ColumnType(target, c.column), "bigint not null") << target;
    }
  }
  // The config file is removed and reloaded so the setting does not carry over into other tests.
  std::filesystem::remove(TDBImportSettings::ConfigFileName());
  TDBImportSettings::Load();
  EXPECT_EQ(test::PgScalar("select pg_get_constraintdef(oid) from pg_constraint where conname = 'pk_auto_on' "
                           "and connamespace = '" + schema_ + "'::regnamespace"),
            "PRIMARY KEY (id)");
  // Copied ids are kept; a row without one is numbered.
  test::PgExec("insert into " + schema_ + ".auto_on(id, v) values (7, 'copied'); insert into " + schema_ +
               ".auto_on(v) values ('new')");
  // The explicit 7 is stored as given, and the row without an id takes 1 from the identity. No
  // source rows were copied, so the sequence starts fresh.
  EXPECT_EQ(test::PgScalar("select string_agg(id::text, ',' order by id) from " + schema_ + ".auto_on"), "1,7");
}

TEST_F(CreateDestTable, PlainTableAndLongDuplicateNames) {
  // The longer spellings "SQLite" and "PostgreSQL" are accepted as kinds alongside "Sqlite" and
  // "Postgres".
  TCreateDestTableCommand command(&executor_, "PostgreSQL", &dict_);
  command.CreateFromTable("SQLite", "", "plain", "PostgreSQL", schema_, "plain");
  // Names are double-quoted and schema-qualified, and each column goes on its own CRLF-separated
  // line.
  EXPECT_EQ(command.Creator().CreateTableSql(),
            "create table \"" + schema_ + "\".\"plain\" (\r\n\"a\" text,\r\n\"b\" numeric\r\n)");
  EXPECT_EQ(ColumnType("plain", "a"), "text");  // no type and no rows: text

  // The longnames table exercises the identifier-length clash set up in SetUp.
  command.CreateFromTable("SQLite", "", "longnames", "PostgreSQL", schema_, "longnames");
  // The first name is cut to 63 characters, losing "_first".
  EXPECT_EQ(ColumnType("longnames", std::string(63, 'c')), "bigint");
  // The second would repeat that name, so it gets "_2" and its prefix is cut to 61 characters to
  // stay within 63. Its NOT NULL is kept.
  EXPECT_EQ(ColumnType("longnames", std::string(61, 'c') + "_2"), "text not null");
}

TEST_F(CreateDestTable, FailedCreateIsReportedAndKeepsNoIndexes) {
  TCreateDestTableCommand command(&executor_, "Postgres", &dict_);
  command.CreateFromTable("Sqlite", "", "Order Items", "Postgres", schema_, "dup");
  try {
    // Creating "dup" a second time must raise EDatabaseError. Its message carries both the failing
    // statement and the server's "already exists".
    command.CreateFromTable("Sqlite", "", "Order Items", "Postgres", schema_, "dup");
    FAIL() << "second create succeeded";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("create table"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
  }
  // After the failure nothing is left pending, not even the secondary indexes from the first
  // create. The one index found is dup's key index.
  command.CreateIndexes();
  EXPECT_EQ(test::PgScalar("select count(*) from pg_indexes where schemaname = '" + schema_ + "'"), "1");

  // An executor that reports failure without raising fails the command just the same.
  struct TFailingExecutor : TSqlExecutor {
    // Reports failure through its result and never throws.
    bool Execute(const std::string&) override { return false; }
  } failing;
  TCreateDestTableCommand quiet(&failing, "Postgres", &dict_);
  // Both entry points are checked: the first pass uses CreateFromTable, the second
  // CreateFromFields with an empty field list. Each must turn a false result into an
  // EPelmoraError.
  for (int from = 0; from < 2; ++from) {
    try {
      if (from == 0) quiet.CreateFromTable("Sqlite", "", "plain", "Postgres", schema_, "plain");
      else quiet.CreateFromFields(schema_, "q", TNameValueList());
      ADD_FAILURE() << "a failed creation was reported as done";
    } catch (const EPelmoraError& e) {
      EXPECT_NE(std::string(e.what()).find("create table"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("could not be created"), std::string::npos) << e.what();
    }
  }
}

TEST_F(CreateDestTable, FromQueryFieldsWithCleanedNames) {
  TTableCreateHelper helper;
  TNameValueList fields;
  fields.SetValue("Order Date", "ftDateTime");
  fields.SetValue("Price($)", "ftFloat");
  fields.SetValue("order_date", "ftLargeint");
  fields.SetValue("Memo", "ftMemo");
  // MapFieldKinds turns each field kind into a target column type and fills helper.MappedFields
  // with the result.
  helper.MapFieldKinds(fields, "Postgres");
  // The target side as the tables-to-tables map hands it over: its kind factory.
  TDBObjectFactory factory("Postgres");
  // The factory's connection must be logged on and connected before the command built from the
  // factory runs DDL through it.
  test::SetPgLogon(*factory.GetConnection());
  factory.GetConnection()->Connect();
  TCreateDestTableCommand command(factory, &dict_);
  // The table name is lowercased and its space and dot become underscores: "Sales Report.2024"
  // becomes "sales_report_2024".
  EXPECT_EQ(command.CreateFromFields(schema_, "Sales Report.2024", helper.MappedFields), "sales_report_2024");
  // "Order Date" is cleaned to order_date, so the later "order_date" field clashes and becomes
  // order_date_2. "Price($)" loses its symbols and becomes price.
  EXPECT_EQ(ColumnType("sales_report_2024", "order_date"), "timestamp without time zone");
  EXPECT_EQ(ColumnType("sales_report_2024", "price"), "numeric");
  EXPECT_EQ(ColumnType("sales_report_2024", "order_date_2"), "bigint");
  EXPECT_EQ(ColumnType("sales_report_2024", "memo"), "text");
}

TEST_F(CreateDestTable, MapAdjustsDefaultsForTheTarget) {
  test::SqliteExec(file_, R"(CREATE TABLE defs(b0 boolean DEFAULT 0, b1 boolean DEFAULT 'yes',
      b2 boolean DEFAULT 'maybe', b3 bit DEFAULT 2, b4 BOOLEAN DEFAULT 'F', s varchar(5) DEFAULT 'a(b)',
      v varchar(10) DEFAULT NULL, i integer DEFAULT NULL, d datetime DEFAULT (datetime('now')), plain int))");
  // Map only builds the target description; nothing is created on the server.
  TTableInfoMapper mapper(&dict_);
  // The schema and table names given for the target are kept as passed, with no cleaning.
  auto info = mapper.Map("Sqlite", "", "defs", "Postgres", "target_schema", "Defs");
  EXPECT_EQ(info->SchemaName, "target_schema");
  EXPECT_EQ(info->TableName, "Defs");
  // PostgreSQL default expressions: literals quoted, DEFAULT NULL gone, the current time as a word.
  const std::pair<const char*, const char*> expected[] = {
      {"b0", "'0'"}, {"b1", "'1'"}, {"b2", "'maybe'"}, {"b3", "'1'"}, {"b4", "'0'"}, {"s", "'a(b)'"},
      {"v", ""},     {"i", ""},     {"d", "CURRENT_TIMESTAMP"},       {"plain", ""}};
  // Worked cases: 'yes' becomes '1', 'F' becomes '0', and bit DEFAULT 2 becomes '1' on a boolean
  // column. 'maybe' stays as written. datetime('now') becomes CURRENT_TIMESTAMP, and DEFAULT NULL
  // becomes empty.
  for (const auto& [column, value] : expected) EXPECT_EQ(info->DefaultValues.Value(column), value) << column;
  EXPECT_EQ(info->ColumnTypes.Value("b3"), "boolean");
  EXPECT_EQ(info->ColumnTypes.Value("d"), "timestamp");

  // The same kinds on both sides keep the defaults apart from simplifying them.
  auto same = mapper.Map("Sqlite", "", "defs", "Sqlite", "", "defs2");
  // With SQLite on both sides the source text is kept, so 'yes' and NULL stay unchanged.
  EXPECT_EQ(same->DefaultValues.Value("b1"), "yes");
  EXPECT_EQ(same->DefaultValues.Value("i"), "NULL");
}

// A REAL stored by SQLite is an 8-byte double; the created column must give it back bit for bit.
TEST_F(CreateDestTable, SeventeenDigitRealRoundTrips) {
  // The values include the largest double and the negative smallest normal one, each written with
  // 17 significant digits.
  const double values[] = {0.12345678901234568, 1.7976931348623157e308, -2.2250738585072014e-308,
                           123456789.12345679};
  // The raw SQLite API binds the doubles directly, so no text conversion happens on the way in.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  // REAL, FLOAT and DOUBLE are three declared spellings that must all map to a type that keeps
  // every bit.
  sqlite3_exec(db, "CREATE TABLE reals(id integer primary key, r REAL, f FLOAT, d DOUBLE)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "insert into reals(id, r, f, d) values (?, ?, ?, ?)", -1, &insert, nullptr),
            SQLITE_OK);
  for (int i = 0; i < 4; ++i) {
    sqlite3_bind_int(insert, 1, i);
    // The same value goes into all three real columns of row i.
    for (int c = 2; c <= 4; ++c) sqlite3_bind_double(insert, c, values[i]);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // Reset lets the one prepared statement be reused for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);

  TCreateDestTableCommand command(&executor_, "Postgres", &dict_);
  command.CreateFromTable("Sqlite", "", "reals", "Postgres", schema_, "reals");

  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select id, r, f, d from reals order by id", -1, &read, nullptr), SQLITE_OK);
  while (sqlite3_step(read) == SQLITE_ROW) {
    std::string row = std::to_string(sqlite3_column_int(read, 0));
    for (int c = 1; c <= 3; ++c) {
      char text[40];
      // 17 significant digits are enough to reproduce any double exactly when the text is parsed
      // back.
      std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(read, c));
      row += std::string(", ") + text;
    }
    // The row is inserted as plain numeric literals, e.g. "0, 0.12345678901234568, …".
    test::PgExec("insert into " + schema_ + ".reals(id, r, f, d) values (" + row + ")");
  }
  sqlite3_finalize(read);
  sqlite3_close(db);

  for (int i = 0; i < 4; ++i) {
    for (const char* column : {"r", "f", "d"}) {
      // Each value is read back as text and parsed with strtod.
      std::string back = test::PgScalar("select " + std::string(column) + "::text from " + schema_ +
                                        ".reals where id = " + std::to_string(i));
      double got = std::strtod(back.c_str(), nullptr);
      // memcmp compares the bit patterns, so a nearby double that differs only in its last bit
      // still fails.
      EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << column << " " << i << ": " << back;
    }
  }
}

}  // namespace
}  // namespace pelmora
