/*
 * Runs a script through the executor on a fresh SQLite file, then checks that a failing statement
 * raises an error quoting that statement and that statements before it stay applied.
 */
#include <gtest/gtest.h>

#include "db/sql_executor.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/test_support.h"

using namespace pelmora;

TEST(UniSqlExecutor, RunsAScriptAndStopsAtTheFirstError) {
  test::TempDir dir;
  TUniConnection conn;
  conn.SetProviderName("SQLite");
  conn.SetDatabase(dir.File("x.db"));
  conn.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  conn.Connect();
  TUniSqlExecutor ex;
  ex.SetConnection(&conn);
  EXPECT_TRUE(ex.Execute("create table t(a); insert into t values (1); insert into t values (2);"));
  try {
    ex.Execute("insert into t values (3);\ninsert into missing values (4);\ninsert into t values (5);");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "insert into missing values (4)\nno such table: missing");
  }
  TUniQuery q(&conn);
  q.SetSQL("select group_concat(a) from t");
  q.Open();
  // Row 1 and row 2 come from the first script and row 3 ran before the failure; row 5 never ran.
  EXPECT_EQ(q.Fields(0).AsString(), "1,2,3");
}
