// A tables-to-tables session loaded from its file and made current item by item, against a real
// SQLite source file and the private PostgreSQL server: selected and unselected items, tables
// created on the fly, stored field maps and default matching for existing tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "db/object_factory.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "platform/ini_file.h"
#include "run/outputer.h"
#include "run/session_executor.h"
#include "session/convert_object_factory.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "support/connected_sides.h"
#include "support/session_factories.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

class ItemMapRun : public ::testing::Test {
protected:
  void SetUp() override {
    test::RegisterCoreClasses();

    schema_ = test::TestSchemaName("map_");
    test::PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_ + ";" +
                 "create table " + schema_ + ".customers(id bigint, name text, created_at timestamp, extra int);" +
                 "create table " + schema_ + ".\"Items\"(code text, title text, price numeric, extra text);");

    sqliteFile_ = dir_.File("source.db");
    test::SqliteExec(sqliteFile_, R"(
      CREATE TABLE customers(id integer primary key, name text, "created.at" datetime);
      INSERT INTO customers VALUES (1, 'Ann', '2023-04-05 06:07:08'), (2, 'Bob', '2024-12-31 23:59:00');
      CREATE TABLE orders(id integer, customer_id integer);
      CREATE TABLE "order/lines"(id integer primary key, sku varchar(20), qty int, shipped date);
      CREATE UNIQUE INDEX ux_sku ON "order/lines"(sku);
      INSERT INTO "order/lines" VALUES (1, 'A-1', 3, '2024-01-02');
      CREATE TABLE products(code text, title text, price numeric);
      CREATE TABLE strangers(p int, q int);
    )");

    source_ = std::make_unique<TDBObjectFactory>("Sqlite");
    ASSERT_TRUE(source_->GetLogon()->LogonByCmdLine({"sqlite_database=" + sqliteFile_}));
    const auto& pg = test::PgConfig();
    target_ = std::make_unique<TDBObjectFactory>("Postgres");
    ASSERT_TRUE(target_->GetLogon()->LogonByCmdLine({"postgres_server=" + pg.host, "postgres_port=" + pg.port,
                                                     "postgres_username=" + pg.user,
                                                     "postgres_password=" + pg.password,
                                                     "postgres_database=" + pg.database}));
    sourceConvert_ = std::make_unique<TDBConvertObjectFactory>(source_->GetConnection());
    targetConvert_ = std::make_unique<TDBConvertObjectFactory>(target_->GetConnection());
    GlobalStore().SourceObjectFactory = source_.get();
    GlobalStore().TargetObjectFactory = target_.get();
    GlobalStore().SourceConvertObjectFactory = sourceConvert_.get();
    GlobalStore().TargetConvertObjectFactory = targetConvert_.get();
  }

  void TearDown() override {
    GlobalStore() = TGlobalStore();
    test::PgExec("drop schema if exists " + schema_ + " cascade");
  }

  std::unique_ptr<TConvertSession> LoadSession(const std::string& selected, const std::string& tableMaps,
                                               const std::string& fieldsMaps, const std::string& destSchema = "") {
    const std::string file = dir_.File("tables.ula");
    test::WriteFileText(file, "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
                              "SourceSchema=\nSelectedItems=" + selected + "\nDestSchema=" +
                                  (destSchema.empty() ? schema_ : destSchema) +
                                  "\nLoadType=Append\nTableMaps=" + tableMaps + "\nFieldsMaps=" + fieldsMaps + "\n");
    auto session = factory_.NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
    session->LoadFromFile(file);
    return session;
  }

  static TNToNItemMapOptions& Map(TConvertSession& s) { return dynamic_cast<TNToNItemMapOptions&>(*s.ItemMapOptions()); }
  static TTableItemMapDestColumnOptions& DestColumns(TConvertSession& s) {
    return dynamic_cast<TTableItemMapDestColumnOptions&>(*Map(s).DestColumnOptions());
  }
  static TTableSourceOptions& Source(TConvertSession& s) {
    return dynamic_cast<TTableSourceOptions&>(*s.SourceSetOptions()->GetSourceOptions());
  }
  static TTableDestOptions& Dest(TConvertSession& s) {
    return dynamic_cast<TTableDestOptions&>(*s.DestSetOptions()->GetDestOptions());
  }

  // "source table: selected columns -> schema.table: fields@formats"
  static std::string Current(TConvertSession& s) {
    TTableSourceOptions& source = Source(s);
    TTableDestOptions& dest = Dest(s);
    std::string text = source.GetTable() + ":";
    for (const auto& name : source.GetSelectedColumnNamesInOrder()) text += " " + name;
    text += " -> " + dest.GetSchema() + "." + dest.GetTable() + ":";
    for (int i = 0; i < dest.GetFieldCount(); ++i) {
      text += " " + dest.GetDestField(i);
      if (!dest.GetDateFormat(i).empty()) text += "@" + dest.GetDateFormat(i);
    }
    return text;
  }

  std::string Columns(const std::string& table) {
    return test::PgScalar("select string_agg(column_name || ' ' || data_type, ', ' order by ordinal_position) "
                          "from information_schema.columns where table_schema = '" + schema_ +
                          "' and table_name = '" + table + "'");
  }

  test::TempDir dir_;
  std::string schema_, sqliteFile_;
  std::unique_ptr<TDBObjectFactory> source_, target_;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvert_, targetConvert_;
  test::TRunSessionFactory factory_;
};

TEST_F(ItemMapRun, SelectsItemsCreatesMissingTablesAndAppliesFieldMaps) {
  auto session = LoadSession("customers,orders,order/lines,products",
                             "-1;customers;customers|0;orders;orders|-1;order/lines;To Be Created|-1;products;items",
                             "\"products=-1;code;code;;0|-1;title;title;;0|0;price;;;0\"");
  ASSERT_EQ(session->GetItemCount(), 3);

  // An existing table without a stored map: matched by name, "created.at" to created_at with the
  // date format its sample values show.
  session->ConfigOne(0);
  EXPECT_EQ(Current(*session), "customers: id name created.at -> " + schema_ +
                                   ".customers: id name created_at@YYYY-MM-DD HH24:MI:SS");
  EXPECT_FALSE(DestColumns(*session).IsNewTable);
  EXPECT_FALSE(DestColumns(*session).FieldsMaps.Contains("customers"));
  EXPECT_EQ(session->ConvertItem().DestOptions, &Dest(*session));

  // The unselected orders item is skipped; "order/lines" is created as order_lines with every
  // source column, and its map is kept for a later save.
  session->ConfigOne(1);
  auto& columns = DestColumns(*session);
  EXPECT_TRUE(columns.IsNewTable);
  EXPECT_EQ(Columns("order_lines"), "id bigint, sku character varying, qty bigint, shipped date");
  EXPECT_EQ(Current(*session), "order/lines: id sku qty shipped -> " + schema_ +
                                   ".order_lines: id sku qty shipped@auto detect");
  EXPECT_EQ(columns.FieldsMaps.Value("order/lines"),
            "-1;id;id;;0|-1;sku;sku;;0|-1;qty;qty;;0|-1;shipped;shipped;auto detect;0");
  EXPECT_EQ(columns.GetCreatedDestItem("order/lines"), "order_lines");
  const std::string indexes = "select count(*) from pg_indexes where schemaname = '" + schema_ +
                              "' and tablename = 'order_lines' and indexdef like '%UNIQUE%(sku)%'";
  EXPECT_EQ(test::PgScalar(indexes), "0");
  session->AfterConvertOne(1);
  EXPECT_EQ(test::PgScalar(indexes), "1");

  // An existing table found without regard to case, mapped by its stored map: price is left out.
  session->ConfigOne(2);
  EXPECT_FALSE(DestColumns(*session).IsNewTable);
  EXPECT_EQ(Current(*session), "products: code title -> " + schema_ + ".Items: code title");
  session->AfterConvertOne(2);  // nothing created, nothing to finish

  EXPECT_THROW(session->ConfigOne(3), EPelmoraError);

  // A save after the run holds the map the run built; the table map keeps the selected items as
  // loaded.
  const std::string saved = dir_.File("after.ula");
  session->SaveToFile(saved);
  TMyIniFile ini(saved);
  EXPECT_EQ(ini.ReadString("Load", "TableMaps", ""),
            "-1;customers;customers|-1;order/lines;To Be Created|-1;products;items");
  EXPECT_EQ(ini.ReadString("Load", "FieldsMaps", ""),
            "products=-1;code;code;;0|-1;title;title;;0|0;price;;;0,"
            "\"order/lines=-1;id;id;;0|-1;sku;sku;;0|-1;qty;qty;;0|-1;shipped;shipped;auto detect;0\"");

  // Run again from the saved file: the table now exists and its stored map decides.
  auto again = factory_.NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
  again->LoadFromFile(saved);
  EXPECT_TRUE(Map(*again).IsEqual(Map(*session)));
  // Whichever item the run left current, the whole session compares equal to the saved one.
  EXPECT_TRUE(again->IsEqual(*session));
  EXPECT_TRUE(session->IsEqual(*again));
  EXPECT_FALSE(session->IsModified());
  again->ConfigOne(1);
  EXPECT_FALSE(DestColumns(*again).IsNewTable);
  EXPECT_EQ(Current(*again), "order/lines: id sku qty shipped -> " + schema_ +
                                 ".order_lines: id sku qty shipped@auto detect");
}

TEST_F(ItemMapRun, ExistingTableThatNothingMatchesFailsTheItem) {
  auto session = LoadSession("strangers", "-1;strangers;customers", "");
  try {
    session->ConfigOne(0);
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_EQ(std::string(e.what()), "No column of source table \"strangers\" is mapped to a field of table \"customers\".");
  }
  // A stored map that selects nothing fails the same way.
  session = LoadSession("customers", "-1;customers;customers", "\"customers=0;id;;;0|0;name;;;0\"");
  EXPECT_THROW(session->ConfigOne(0), EPelmoraError);
  // A malformed stored map fails the item as well.
  session = LoadSession("customers", "-1;customers;customers", "customers=-1;id");
  EXPECT_THROW(session->ConfigOne(0), EPelmoraError);
}

// A stored map naming a column the source table lacks, and a source table that does not exist:
// each item fails with its reason, writes nothing and creates nothing; the other items run.
TEST_F(ItemMapRun, MissingSourceColumnOrTableFailsOnlyItsItem) {
  auto session = LoadSession("customers,ghost,products", "-1;customers;customers|-1;ghost;To Be Created|-1;products;To Be Created",
                             "\"customers=-1;id;id;;0|-1;nickname;name;;0\"");
  try {
    session->ConfigOne(0);
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_EQ(std::string(e.what()), "Source \"customers\" has no column \"nickname\" (named in its field map).");
  }
  try {
    session->ConfigOne(1);
    FAIL();
  } catch (const EPelmoraError& e) {
    EXPECT_EQ(std::string(e.what()), "Source table \"ghost\" does not exist or cannot be read.");
  }

  TConvertSessionExecutor executor;
  const std::string log = dir_.File("missing.log");
  TLogConvertOutputer outputer(log);
  executor.SetSession(session.get());
  executor.SetOutputer(&outputer);
  ASSERT_TRUE(executor.Execute());
  const std::string text = test::ReadFileText(log);
  EXPECT_NE(text.find("Source \"customers\" has no column \"nickname\" (named in its field map)."), std::string::npos) << text;
  EXPECT_NE(text.find("Source table \"ghost\" does not exist or cannot be read."), std::string::npos) << text;
  EXPECT_NE(text.find("Failed (partly) 2 tables"), std::string::npos) << text;
  EXPECT_EQ(test::PgScalar("select count(*) from " + schema_ + ".customers"), "0");
  EXPECT_EQ(test::PgScalar("select string_agg(tablename, ',' order by tablename) from pg_tables where schemaname = '" +
                           schema_ + "'"),
            "Items,customers,products");
}

TEST_F(ItemMapRun, FailedCreationFailsTheItemWithoutStoringAMap) {
  // The destination schema does not exist: the item fails with the server's message, and
  // nothing is kept for it.
  const std::string missing = schema_ + "_missing";
  auto session = LoadSession("customers", "-1;customers;To Be Created", "", missing);
  try {
    session->ConfigOne(0);
    FAIL() << "a failed creation configured the item";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("create table"), std::string::npos) << e.what();
    EXPECT_NE(e.DBMessage().find(missing), std::string::npos) << e.what();
  }
  EXPECT_TRUE(DestColumns(*session).FieldsMaps.Empty());
  EXPECT_EQ(DestColumns(*session).GetCreatedDestItem("customers"), "");
  session->AfterConvertOne(0);
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// SQLite keeps REAL, FLOAT and DOUBLE values as 8-byte doubles: a run into a table it creates
// must give back every bit, down to the 17th significant digit and the ends of the range.
TEST_F(ItemMapRun, RealValuesArriveExactlyInACreatedTable) {
  const std::string values[] = {"0.12345678901234568", "1.7976931348623157e+308", "-2.2250738585072014e-308",
                                "123456789.12345679", "5e-324"};
  std::string sql = "CREATE TABLE reals(id integer primary key, r REAL, f FLOAT, d DOUBLE);";
  for (size_t i = 0; i < std::size(values); ++i)
    sql += "INSERT INTO reals VALUES (" + std::to_string(i) + ", " + values[i] + ", " + values[i] + ", " +
           values[i] + ");";
  test::SqliteExec(sqliteFile_, sql);
  auto session = LoadSession("reals", "-1;reals;To Be Created", "");

  TConvertSessionExecutor executor;
  TLogConvertOutputer outputer(dir_.File("reals.log"));
  executor.SetSession(session.get());
  executor.SetOutputer(&outputer);
  ASSERT_TRUE(executor.Execute()) << test::ReadFileText(dir_.File("reals.log"));
  ASSERT_EQ(executor.TotalRows(), static_cast<int>(std::size(values)));
  EXPECT_EQ(Columns("reals"), "id bigint, r double precision, f double precision, d double precision");

  for (size_t i = 0; i < std::size(values); ++i) {
    const double expected = std::strtod(values[i].c_str(), nullptr);
    for (const char* column : {"r", "f", "d"}) {
      // float8send gives the stored bits whatever the server's extra_float_digits.
      const std::string bits = test::PgScalar("select encode(float8send(" + std::string(column) + "), 'hex') from " +
                                              schema_ + ".reals where id = " + std::to_string(i));
      uint64_t raw = 0;
      std::memcpy(&raw, &expected, sizeof raw);
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(raw));
      EXPECT_EQ(bits, hex) << column << " " << values[i];
    }
  }
}

}  // namespace
}  // namespace pelmora
