// A text holding a NUL character: SQLite keeps it, PostgreSQL text cannot. It must be read whole
// and, at PostgreSQL, be refused by the server rather than stored cut short.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/test_support.h"

using namespace pelmora;
using pelmora::test::PgExec;
using pelmora::test::PgScalar;

namespace {

const std::string kNulText("ab\0cd", 5);

TEST(UniNulText, SqliteReadsTheWholeText) {
  pelmora::test::TempDir dir;
  const std::string file = dir.File("nul.db");
  pelmora::test::SqliteExec(file, "create table t(id integer, note text, stamp timestamp);"
                                  "insert into t values (1, 'ab' || char(0) || 'cd', 'x' || char(0) || 'y')");
  TUniConnection conn;
  conn.SetProviderName("SQLite");
  conn.SetDatabase(file);
  conn.Connect();
  TUniQuery q(&conn);
  q.SetSQL("select note, stamp from t");
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), kNulText);
  EXPECT_EQ(q.Fields(1).AsString(), std::string("x\0y", 3));  // no date-time: the stored text
}

class UniNulTextPostgres : public ::testing::Test {
protected:
  void SetUp() override {
    schema = pelmora::test::TestSchemaName("nul_");
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema +
           "; create table " + schema + ".t(id int, note text, n int)");
    conn.SetProviderName("PostgreSQL");
    pelmora::test::SetPgLogon(conn);
    conn.Connect();
  }
  void TearDown() override {
    conn.Disconnect();
    PgExec("drop schema if exists " + schema + " cascade");
  }
  std::string schema;
  TUniConnection conn;
};

TEST_F(UniNulTextPostgres, ServerRefusesTheTextInsteadOfStoringItCut) {
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "unprepared");
    TUniQuery q(&conn);
    q.SetSQL("insert into " + schema + ".t(id, note) values (:id, :note)");
    if (prepared) q.Prepare();
    q.ParamByName("id").SetAsInteger(1);
    q.ParamByName("note").SetAsString(kNulText);
    try {
      q.Execute();
      ADD_FAILURE() << "stored";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("invalid byte sequence for encoding \"UTF8\": 0x00"), std::string::npos)
          << e.what();
      EXPECT_EQ(e.SqlState(), "22021");
    }
    // The same query goes on with the next row.
    q.ParamByName("id").SetAsInteger(2);
    q.ParamByName("note").SetAsString("plain");
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 1);
  }
  // A NUL in a value bound for a column of another type is refused too, never read as bytes.
  TUniQuery n(&conn);
  n.SetSQL("insert into " + schema + ".t(id, n) values (3, :n)");
  n.Prepare();
  n.ParamByName("n").SetAsString(std::string("\0\0\0\x07", 4));
  EXPECT_THROW(n.Execute(), EDatabaseError);
  EXPECT_EQ(PgScalar("select string_agg(id || ':' || coalesce(note, '-'), ',' order by id) from " + schema + ".t"),
            "2:plain,2:plain");
}

}  // namespace
