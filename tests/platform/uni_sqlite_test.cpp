// The data-access layer against real SQLite files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/uni_connection.h"
#include "platform/uni_metadata.h"
#include "platform/uni_query.h"
#include "platform/uni_script.h"
#include "support/test_support.h"

using namespace pelmora;
using pelmora::test::ColumnValues;
using pelmora::test::SqliteExec;
using pelmora::test::TempDir;

namespace {

// Each test gets its own temporary directory holding src.db with table t, and a connection already
// open on it. The table is created before Connect because a missing file is refused unless
// creation is forced.
class UniSqlite : public ::testing::Test {
protected:
  void SetUp() override {
    file = dir.File("src.db");
    SqliteExec(file, "create table t(id integer primary key, name varchar(20), price real, note text, data blob)");
    conn.SetProviderName("SQLite");
    conn.SetDatabase(file);
    conn.Connect();
  }
  TempDir dir;
  std::string file;
  TUniConnection conn;
};

}  // namespace

TEST_F(UniSqlite, BindsNamedParametersOnceEachAndRoundTripsAwkwardValues) {
  TUniQuery ins(&conn);
  ins.SetSQL("insert into t(id, name, price, note, data) values (:id, :name, :price, :note || ':no', :data)");
  // ':no' is inside quotes, so only the five distinct names count as parameters.
  ASSERT_EQ(ins.Params().Count(), 5);
  const std::string big(300000, 'x');
  const std::string bytes("\x00\xff\x0a", 3);
  ins.Prepare();
  ins.ParamByName("id").SetAsInteger(9007199254740993LL);  // beyond a double's exact range
  ins.ParamByName("name").SetAsString("Grüße 😀");
  // 0.1 + 0.2 is stored as 0.30000000000000004. Reading it back with all 17 digits shows the
  // double passes through unrounded.
  ins.ParamByName("price").SetAsFloat(0.1 + 0.2);
  ins.ParamByName("note").SetAsString(big);
  ins.ParamByName("data").SetAsBytes(bytes);
  ins.Execute();
  EXPECT_EQ(ins.RowsAffected(), 1);
  // The prepared statement is reused with new values, NULLs included.
  ins.ParamByName("id").SetAsInteger(2);
  ins.ParamByName("name").SetNull(ftString);
  ins.ParamByName("price").SetNull(ftFloat);
  // An empty string joined with ':no' yields ':no', which is not NULL. Compare this with the
  // SetNull calls, which each name the field kind of the NULL.
  ins.ParamByName("note").SetAsString("");
  ins.ParamByName("data").SetNull(ftBlob);
  ins.Execute();
  // Executing again with new values leaves the statement prepared.
  EXPECT_TRUE(ins.Prepared());

  TUniQuery q(&conn);
  // :k appears twice but is one parameter. ":k = -1" is false, so only ids 9007199254740993 and 2
  // match, and id 2 sorts first.
  q.SetSQL("select id, name, price, note, data from t where id = :k or id = :k2 or :k = -1 order by id");
  q.ParamByName("k").SetAsInteger(9007199254740993LL);
  q.ParamByName("k2").SetAsInteger(2);
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), "2");
  EXPECT_TRUE(q.Fields(1).IsNull());
  // A NULL field reads as empty text, so only IsNull tells it apart from an empty value.
  EXPECT_EQ(q.Fields(1).AsString(), "");
  EXPECT_EQ(q.Fields(3).AsString(), ":no");  // empty text is not NULL
  EXPECT_FALSE(q.Fields(3).IsNull());
  EXPECT_TRUE(q.Fields(4).IsNull());
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "9007199254740993");
  EXPECT_EQ(q.Fields(1).AsString(), "Grüße 😀");
  EXPECT_EQ(q.Fields(2).AsString(), "0.30000000000000004");
  EXPECT_EQ(q.Fields(3).AsString(), big + ":no");
  EXPECT_EQ(q.Fields(4).AsBytes(), bytes);
  // Kind and size come from the declared column type, so varchar(20) gives ftString with size 20.
  EXPECT_EQ(q.Fields(1).DataType(), ftString);
  EXPECT_EQ(q.Fields(1).Size(), 20);
  EXPECT_EQ(q.Fields(2).DataType(), ftFloat);
  EXPECT_EQ(q.Fields(4).DataType(), ftBlob);
  q.Next();
  EXPECT_TRUE(q.Eof());
  // An unknown parameter name throws EPelmoraError, not EDatabaseError.
  EXPECT_THROW(q.ParamByName("nope"), EPelmoraError);
}

// Each kind is stored as ISO text, Julian day number, Unix seconds, non-date text, text with an
// offset, and a plain integer. Worked values: 2460370.925 is 0.425 day past midnight, that is
// 10:12. The Julian day begins at noon, so .25 is 18:00. 1709287872 − 1709251200 = 36672 s is
// 10:11:12, and 45296 s is 12:34:56.
TEST_F(UniSqlite, ReadsDateTimesFromAllStorageForms) {
  SqliteExec(file,
             "create table d(k integer, d date, dt datetime, tm time);"
             "insert into d values (1, '2024-03-01', '2024-03-01 10:11:12.5', '10:11:12');"
             "insert into d values (2, 2460370.5, 2460370.925, 2460370.25);"      // Julian days
             "insert into d values (3, 1709251200, 1709287872, 45296);"            // Unix seconds
             "insert into d values (4, 'soon', '2024-02-30 10:00', '');"           // not date-times
             "insert into d values (5, null, '2024-03-01T10:11:12+02:00', '10:11');"
             "insert into d values (6, 20240301, 2024, 0);");  // yyyymmdd; a year is no date
  TUniQuery q(&conn);
  q.SetSQL("select d, dt, tm from d order by k");
  q.Open();
  // The field kinds follow the declared types, whatever storage class each row actually holds.
  EXPECT_EQ(q.Fields(0).DataType(), ftDate);
  EXPECT_EQ(q.Fields(1).DataType(), ftDateTime);
  EXPECT_EQ(q.Fields(2).DataType(), ftTime);
  // Row 5's +02:00 offset is subtracted, giving 08:11:12. 20240301 is read as yyyymmdd, while 2024
  // and 'soon' stay as stored text.
  const std::vector<std::vector<std::string>> expected = {
      {"2024-03-01", "2024-03-01 10:11:12.5", "10:11:12"},
      {"2024-03-01", "2024-03-01 10:12:00", "18:00:00"},
      {"2024-03-01", "2024-03-01 10:11:12", "12:34:56"},
      {"soon", "2024-02-30 10:00", ""},
      {"", "2024-03-01 08:11:12", "10:11:00"},
      {"2024-03-01", "2024", "00:00:00"},
  };
  for (const auto& row : expected) {
    ASSERT_FALSE(q.Eof());
    for (int c = 0; c < 3; ++c) EXPECT_EQ(q.Fields(c).AsString(), row[c]) << "row " << q.RecNo() << " col " << c;
    TDateTimeValue v;
    // GetDateTime succeeds only for values that convert to a date: rows 1, 2, 3 and 6. It fails
    // for the text 'soon' and for NULL.
    EXPECT_EQ(q.Fields(0).GetDateTime(v), row[0] == "2024-03-01");
    q.Next();
  }
  EXPECT_TRUE(q.Eof());
}

// Expressions without a declared type take their kind from the value's storage class. Integer
// gives ftLargeint and real gives ftFloat. Text is ftMemo, blob ftBlob, and NULL ftString. The
// largest 64-bit integer stays exact, and 1e300 prints as "1e+300".
TEST_F(UniSqlite, ValuesWithoutDeclaredTypeTakeTheStorageClass) {
  TUniQuery q(&conn);
  q.SetSQL("select 1, 1.5, 'a', x'00', null, 9223372036854775807, 1e300, 0.1");
  q.Open();
  const TFieldType kinds[] = {ftLargeint, ftFloat, ftMemo, ftBlob, ftString, ftLargeint, ftFloat, ftFloat};
  const char* texts[] = {"1", "1.5", "a", nullptr, "", "9223372036854775807", "1e+300", "0.1"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(q.Fields(i).DataType(), kinds[i]) << i;
    // The blob's text is not checked.
    if (texts[i]) {
      EXPECT_EQ(q.Fields(i).AsString(), texts[i]) << i;
    }
  }
}

TEST_F(UniSqlite, ForwardFetchRecordCountAndErrors) {
  conn.StartTransaction();
  TUniQuery ins(&conn);
  ins.SetSQL("insert into t(id, name) values (:id, :n)");
  for (int i = 1; i <= 120; ++i) {
    ins.ParamByName("id").SetAsInteger(i);
    ins.ParamByName("n").SetAsString("n" + std::to_string(i));
    ins.Execute();
  }
  conn.Commit();
  TUniQuery q(&conn);
  // With rows fetched 7 at a time, RecordCount is already 100 right after Open. RecNo still counts
  // 1 to 100 straight across every batch boundary.
  q.SetFetchRows(7);
  q.SetSQL("select id from t where id > :min order by id");
  q.ParamByName("min").SetAsInteger(20);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 100);
  long long n = 0, last = 0;
  for (; !q.Eof(); q.Next()) {
    ++n;
    EXPECT_EQ(q.RecNo(), n);
    last = q.Fields(0).AsLargeInt();
  }
  EXPECT_EQ(n, 100);
  EXPECT_EQ(last, 120);

  TUniQuery bad(&conn);
  bad.SetSQL("select nocolumn from t");
  try {
    bad.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    // The error text is the statement, a newline, then SQLite's own message.
    EXPECT_EQ(std::string(e.what()), "select nocolumn from t\nno such column: nocolumn");
  }
  bad.SetSQL("select 1; select 2");
  EXPECT_THROW(bad.Open(), EDatabaseError);  // a second statement is never dropped silently
}

// Rollback discards id 1, so only id 2 survives the committed transaction. Commit with no
// transaction open throws.
TEST_F(UniSqlite, TransactionsCommitAndRollBack) {
  EXPECT_FALSE(conn.InTransaction());
  conn.StartTransaction();
  EXPECT_TRUE(conn.InTransaction());
  conn.ExecSQL("insert into t(id) values (1)");
  conn.Rollback();
  EXPECT_FALSE(conn.InTransaction());
  conn.StartTransaction();
  conn.ExecSQL("insert into t(id) values (2)");
  conn.Commit();
  TUniQuery q(&conn);
  q.SetSQL("select id from t");
  q.Open();
  EXPECT_EQ(ColumnValues(q, 0), std::vector<std::string>{"2"});
  EXPECT_THROW(conn.Commit(), EDatabaseError);
}

// AfterExecute runs once per statement with whether it returned rows and the rows affected. The
// multi-row insert reports 2, the trigger creation 0 and the update 3. Neither 'a;b' nor the
// semicolon inside the trigger body splits a statement.
TEST_F(UniSqlite, ScriptReportsEachStatementAndStopsAtAnError) {
  TUniQuery result(&conn);
  TUniScript script(&conn);
  script.SetDataSet(&result);
  script.SetSQL(
      "insert into t(id, name) values (1, 'a;b');\n"
      "insert into t(id, name) values (2, 'c'), (3, 'd');\n"
      "create trigger tr after delete on t begin insert into t(id) values (old.id + 100); end;\n"
      "select id from t order by id;\n"
      "update t set name = 'x';");
  std::vector<std::pair<bool, long long>> seen;
  script.AfterExecute = [&](const std::string&, bool rows, long long affected) { seen.emplace_back(rows, affected); };
  EXPECT_TRUE(script.Execute());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_pair(false, 1LL));
  EXPECT_EQ(seen[1], std::make_pair(false, 2LL));
  EXPECT_EQ(seen[2], std::make_pair(false, 0LL));
  EXPECT_TRUE(seen[3].first);
  EXPECT_EQ(seen[4], std::make_pair(false, 3LL));
  ASSERT_TRUE(result.Active());  // the select's result, though a statement ran after it
  EXPECT_EQ(ColumnValues(result, 0), (std::vector<std::string>{"1", "2", "3"}));

  // Deleting id 1 fires the trigger, which inserts 101. The insert then fails, and eaAbort makes
  // Execute return false without running the third statement. OnError receives the failing
  // statement without its semicolon.
  script.SetSQL("delete from t where id = 1; insert into nowhere values (1); delete from t where id = 2;");
  std::string failed;
  script.OnError = [&](const EDatabaseError& e, const std::string& sql, TErrorAction& action) {
    failed = sql + "|" + e.DBMessage();
    action = eaAbort;
  };
  EXPECT_FALSE(script.Execute());
  EXPECT_EQ(failed, "insert into nowhere values (1)|no such table: nowhere");
  TUniQuery q(&conn);
  q.SetSQL("select id from t order by id");
  q.Open();
  EXPECT_EQ(ColumnValues(q, 0), (std::vector<std::string>{"2", "3", "101"}));  // third statement not run

  script.OnError = nullptr;  // default: the error reaches the caller
  // This run deletes nothing and then throws at the insert into the missing table.
  EXPECT_THROW(script.Execute(), EDatabaseError);
}

// Restrictions stay set across SetMetaDataKind and Open calls until Restrictions().Clear().
TEST_F(UniSqlite, MetadataRows) {
  SqliteExec(file,
             "create table \"Order Items\"(a integer not null, b numeric(10,2) default 0, c varchar(30), d, "
             "primary key(a, c));"
             "create unique index ux on \"Order Items\"(c desc);"
             "create index ix2 on \"Order Items\"(b, a);"
             "create view v as select 1 x;");
  TUniMetaData md(&conn);
  md.SetMetaDataKind("Tables");
  md.SetRestriction("TABLE_TYPE", "TABLE");
  md.Open();
  std::vector<std::string> names;
  for (; !md.Eof(); md.Next()) names.push_back(md.AsString("TABLE_NAME"));
  EXPECT_EQ(names, (std::vector<std::string>{"Order Items", "t"}));

  md.SetRestriction("TABLE_TYPE", "VIEW");
  md.Open();
  ASSERT_EQ(md.RecordCount(), 1);
  EXPECT_EQ(md.AsString("TABLE_NAME"), "v");

  md.SetMetaDataKind("Columns");
  md.Restrictions().Clear();
  // The name is matched with brackets removed and regardless of case, so "[order items]" finds
  // "Order Items".
  md.SetRestriction("TABLE_NAME", "[order items]");
  md.Open();
  std::vector<std::string> cols;
  for (; !md.Eof(); md.Next())
    cols.push_back(md.AsString("COLUMN_NAME") + ":" + md.AsString("DATA_TYPE") + ":" + md.AsString("DATA_LENGTH") +
                   ":" + md.AsString("DATA_PRECISION") + ":" + md.AsString("DATA_SCALE") + ":" +
                   md.AsString("NULLABLE") + ":" + md.AsString("DEFAULT_VALUE"));
  // Each entry reads name:type:length:precision:scale:nullable:default. c reports nullable
  // although it is in the primary key, and d, declared without a type, has an empty DATA_TYPE.
  EXPECT_EQ(cols, (std::vector<std::string>{"a:integer::::0:", "b:numeric::10:2:1:0", "c:varchar:30:::1:", "d:::::1:"}));

  // The TABLE_NAME restriction from the columns query still applies here.
  md.SetMetaDataKind("Indexes");
  md.Open();
  std::vector<std::string> idx;
  for (; !md.Eof(); md.Next()) idx.push_back(md.AsString("INDEX_NAME") + ":" + md.AsString("UNIQUE"));
  EXPECT_EQ(idx, (std::vector<std::string>{"ux:1", "ix2:0"}));  // not the primary key's own index

  md.SetMetaDataKind("IndexColumns");
  // INDEX_NAME is added to the kept TABLE_NAME restriction. Positions count from 1 in the order
  // the index lists its columns.
  md.SetRestriction("INDEX_NAME", "ix2");
  md.Open();
  std::vector<std::string> ic;
  for (; !md.Eof(); md.Next()) ic.push_back(md.AsString("COLUMN_NAME") + ":" + md.AsString("COLUMN_POSITION"));
  EXPECT_EQ(ic, (std::vector<std::string>{"b:1", "a:2"}));

  md.SetMetaDataKind("Procedures");
  // Asking for "Procedures" on SQLite throws EPelmoraError.
  EXPECT_THROW(md.Open(), EPelmoraError);
}

// A missing file is refused without being created. Even with forced creation, a password is
// refused before any file appears.
TEST(UniSqliteConnect, RefusesMissingFilesAndPasswords) {
  TempDir dir;
  TUniConnection c;
  c.SetProviderName("SQLite");
  c.SetDatabase(dir.File("missing.db"));
  EXPECT_THROW(c.Connect(), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.db")));
  // The option name is given here in lower case, and in the next test in mixed case.
  c.SpecificOptions().SetValue("forcecreatedatabase", "True");
  c.SetPassword("secret");
  try {
    c.Connect();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Encrypted SQLite files are not supported by this build.");
  }
  c.SetPassword("");
  c.Connect();
  EXPECT_TRUE(c.Connected());
  EXPECT_FALSE(c.ServerVersion().empty());
}

// Destroying the connection detaches a query that is still open on it. Afterwards the query has no
// connection, is closed, and refuses to reopen.
TEST(UniSqliteConnect, QueriesSurviveTheirConnection) {
  TempDir dir;
  auto q = std::make_unique<TUniQuery>();
  {
    TUniConnection c;
    c.SetProviderName("SQLite");
    c.SetDatabase(dir.File("a.db"));
    c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    c.Connect();
    q->SetConnection(&c);
    q->SetSQL("select 1");
    q->Prepare();
    q->Open();
  }
  EXPECT_EQ(q->Connection(), nullptr);
  EXPECT_FALSE(q->Active());
  EXPECT_THROW(q->Open(), EDatabaseError);
}
