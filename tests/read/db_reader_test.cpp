#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "db/db_class_init.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "read/db_reader.h"
#include "support/test_support.h"

using namespace pelmora;
using namespace pelmora::test;

namespace {

class DBReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSqliteDBClasses();
    file = dir.File("src.db");
    SqliteExec(file,
               "create table t (id integer, name text, d date, dt datetime, ts timestamp, tm time,"
               " b blob, vb varbinary(4));"
               "insert into t values (1, 'plain', '2020-01-02 10:11:12', '2021-03-04 05:06:07',"
               " '2022-05-06 07:08:09.005', '23:59:58', x'00FF0A', x'0AFF');"
               "insert into t values (2, '', null, '2021-03-04 05:06:07.123', '2022-05-06 07:08:09', null, x'', null);"
               "insert into t values (3, null, 'no date', 'later', '2022-05-06 07:08:09.123456', '01:02:03', null, x'00');"
               "create table big (n integer);"
               "with recursive c(x) as (select 1 union all select x + 1 from c where x < 120)"
               " insert into big select x from c;");
    connection.SetProviderName("SQLite");
    connection.SetDatabase(file);
    connection.Connect();
  }
  void TearDown() override {
    GlobalStore().App = nullptr;
    GlobalStore().DateTimeAsText = false;
  }

  std::unique_ptr<TUniDBReader> Reader(const std::string& type, const std::string& sql) {
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(&connection);
    reader->SourceType = type;
    reader->TableName = "t";
    reader->Sql = sql;
    return reader;
  }

  // Every row as texts, "<NULL>" for a NULL. The one-call form of reading loops must agree.
  static std::vector<std::vector<std::string>> ReadAll(TDataReader& reader) {
    std::vector<std::vector<std::string>> rows;
    std::string text = "left over";
    for (; reader.HasData(); reader.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < reader.GetFieldCount(); ++i) {
        row.push_back(reader.IsNull(i) ? "<NULL>" : reader.GetValue(i));
        const bool isNull = reader.GetValueForFileTo(i, text);
        EXPECT_EQ(isNull ? "<NULL>" : text, row.back()) << "row " << reader.GetRowIndex() << ", column " << i;
        if (isNull) {
          EXPECT_EQ(text, "");
        }
      }
      rows.push_back(row);
    }
    return rows;
  }

  TempDir dir;
  std::string file;
  TUniConnection connection;
};

}  // namespace

TEST_F(DBReaderTest, DeliversEveryRowWithFixedValueTexts) {
  auto reader = Reader("Table", "select * from t");
  reader->Open();
  EXPECT_EQ(reader->GetRecordCount(), 3);
  EXPECT_EQ(reader->FieldNames, (std::vector<std::string>{"id", "name", "d", "dt", "ts", "tm", "b", "vb"}));
  auto rows = ReadAll(*reader);
  ASSERT_EQ(rows.size(), 3u);
  // A date column keeps only its date; a date-time without fraction has none; milliseconds are
  // kept zero-padded (5 ms stays 5 ms); finer fractions keep six digits; bytes of a binary column
  // are upper-case hexadecimal, a BLOB stays raw.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "plain", "2020-01-02", "2021-03-04 05:06:07",
                                               "2022-05-06 07:08:09.005", "23:59:58", std::string("\0\xFF\n", 3),
                                               "0AFF"}));
  // Empty text and empty bytes are values, not NULLs.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "", "<NULL>", "2021-03-04 05:06:07.123", "2022-05-06 07:08:09.0",
                                               "<NULL>", "", "<NULL>"}));
  // Stored texts that are no date-time come through unchanged.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "<NULL>", "no date", "later", "2022-05-06 07:08:09.123456",
                                               "01:02:03", "<NULL>", "00"}));
  EXPECT_EQ(reader->GetRowText(), " Row 4");
  reader->Close();
  EXPECT_EQ(reader->GetRecordCount(), 0);
  EXPECT_TRUE(reader->FieldNames.empty());
}

// Without an application object dates come as fixed texts (above); an application that does not
// ask for them gets the stored texts.
TEST_F(DBReaderTest, DateTextsFollowTheApplicationsFlag) {
  alignas(void*) char standIn[sizeof(void*)] = {};  // only its presence counts, it is never used
  GlobalStore().App = reinterpret_cast<TApp*>(standIn);
  GlobalStore().DateTimeAsText = false;
  auto reader = Reader("Query", "select d, ts from t where id = 2");
  reader->Open();
  EXPECT_EQ(reader->GetValue(1), "2022-05-06 07:08:09");
  GlobalStore().DateTimeAsText = true;
  EXPECT_EQ(reader->GetValue(1), "2022-05-06 07:08:09.0");
}

TEST_F(DBReaderTest, SampleReadLimitsTablesButNotQueries) {
  auto table = Reader("Table", "select * from big");
  table->OpenFirst(100);
  EXPECT_EQ(table->Sql, "select * from big limit 100");
  EXPECT_EQ(ReadAll(*table).size(), 100u);

  auto query = Reader("Query", "select * from big");
  query->OpenFirst(100);
  EXPECT_EQ(query->Sql, "select * from big");
  EXPECT_EQ(query->GetRecordCount(), 120);
  EXPECT_EQ(ReadAll(*query).size(), 120u);

  // A table sample that cannot be opened leaves the reader without rows.
  auto missing = Reader("Table", "select * from nowhere");
  EXPECT_NO_THROW(missing->OpenFirst(10));
  EXPECT_FALSE(missing->HasData());
}

TEST_F(DBReaderTest, ReopensFreshAndWalksForwardOnly) {
  auto reader = Reader("Query", "select n from big where n <= 12");
  for (int round = 0; round < 2; ++round) {
    reader->Open();
    reader->GotoIndex(5);
    EXPECT_EQ(reader->GetRowIndex(), 5);
    EXPECT_EQ(reader->GetValue(0), "5");
    reader->GotoIndex(3);  // never backwards
    EXPECT_EQ(reader->GetValue(0), "5");
    reader->Close();
  }
  reader->Open();
  while (reader->HasData()) reader->Next();
  EXPECT_THROW(reader->GotoIndex(1), EPelmoraError);  // "Query is end"
}

TEST_F(DBReaderTest, StatementErrorsPropagateAndDescriptionsNameTheSource) {
  auto reader = Reader("Query", "select * from nowhere");
  EXPECT_THROW(reader->Open(), EDatabaseError);
  EXPECT_EQ(reader->GetSourceDescription(), "From Query: select * from nowhere");
  auto table = Reader("Table", "select * from t");
  table->SchemaName = "main";
  table->TableName = "Orders";
  EXPECT_EQ(table->GetSourceDescription(), "From Table: main.Orders");
  EXPECT_EQ(table->GetDescription(), "DataReader class TUniDBReader\r\n Desc: From Table: main.Orders");
  std::string bad = table->GetBadFileName();
  EXPECT_TRUE(bad.ends_with("/Pelmora/orders_bad.csv")) << bad;
}

// A transfer and its previews only read their source: a query that would change the file, the
// connection's settings or a transaction on it is refused before it runs, whichever way it is
// opened; the same connection still writes for everyone else (a target table in the same file, the
// SQL window).
TEST_F(DBReaderTest, NeverChangesTheSource) {
  SqliteExec(file, "create index t_id on t (id);");
  const std::string before = ReadFileText(file);
  struct Case {
    std::string sql, error;
  } refused[] = {
      {"delete from t", "The source database is only read: this statement would change it"},
      {"update t set name = 'changed' returning id, name", "The source database is only read"},
      {"with x as (select 1) delete from t where id in (select * from x)", "The source database is only read"},
      {"insert into t (id) select 9 returning id", "The source database is only read"},
      {"create temp table copy as select * from t", "The source database is only read"},
      {"pragma user_version = 7", "The source database is only read"},
      {"pragma journal_mode = wal", "The source database is only read"},
      {"pragma optimize", "The source database is only read"},
      {"reindex t_id", "The source database is only read"},
      {"analyze", "The source database is only read"},
      {"commit", "The source database is only read"},
      {"attach '" + dir.File("other.db") + "' as other", "The source database is only read"},
      // Several statements: none of them runs, the harmless first one included.
      {"select * from t; delete from t", "Only one statement can be run at a time"},
      {"delete from t; select * from t", "Only one statement can be run at a time"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.sql);
    for (bool sample : {false, true}) {
      auto reader = Reader("Query", c.sql);
      try {
        sample ? reader->OpenFirst(10) : reader->Open();
        ADD_FAILURE() << "not refused";
      } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(ReadFileText(file), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.db")));
  TUniQuery check(&connection);
  check.SetSQL("select count(*) || ' ' || group_concat(coalesce(name, '-')) from t");
  check.Open();
  EXPECT_EQ(check.Fields(0).AsString(), "3 plain,,-");
  check.Close();

  // Reading queries still read, pragmas that describe included.
  for (const std::string sql : {"select id from t where id > 1", "select cid from pragma_table_info('t') limit 2",
                                "pragma table_info(t)", "pragma user_version"}) {
    SCOPED_TRACE(sql);
    auto reader = Reader("Query", sql);
    EXPECT_NO_THROW(reader->Open());
    EXPECT_TRUE(reader->HasData());
  }

  // Opened, the reader leaves the connection writing: a target in the same file.
  connection.ExecSQL("create table copy (id integer)");
  auto reader = Reader("Table", "select id from t");
  reader->Open();
  TUniQuery write(&connection);
  write.SetSQL("insert into copy (id) values (:id)");
  for (; reader->HasData(); reader->Next()) {
    write.ParamByName("id").SetAsInteger(std::stoll(reader->GetValue(0)));
    write.Execute();
  }
  reader->Close();
  EXPECT_EQ(connection.ExecSQL("update copy set id = id + 10"), 3);
}
