// The run reads its source ahead on a thread of its own, which must never use a connection the
// writer uses at the same time: a table copied into another table of the same SQLite file, through
// the one connection, arrives whole.
#include <gtest/gtest.h>

#include "platform/uni_query.h"
#include "run/session_executor.h"
#include "run_fixture.h"

namespace pelmora {
namespace {

TEST(ReadAhead, ASqliteTargetOnTheSourceConnectionGetsEveryRow) {
  test::TempDir dir;
  const std::string file = dir.File("same.db");
  test::SqliteExec(file, "create table src (id integer primary key, name text);"
                         "insert into src with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                         " select i, 'name ' || i from n;"
                         "create table dst (id integer primary key, name text);");
  test::TRunSides sides(file);
  GlobalStore().TargetObjectFactory = sides.source.get();
  GlobalStore().TargetConvertObjectFactory = sides.sourceConvert.get();
  test::TRunSessionFactory factory;
  auto session = factory.New("TableToTable");
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable("src");
  test::SetTableDest(*session, "", "dst", "Append", {{"id", "", "", false}, {"name", "", "", false}});
  test::TRecordingOutputer out;
  TConvertSessionExecutor executor;
  executor.SetSession(session.get());
  executor.SetOutputer(&out);
  ASSERT_TRUE(executor.Execute()) << JoinStrings(out.Lines, "\n");
  EXPECT_EQ(executor.Converter().Status().ConvertedRows, 5000);
  EXPECT_EQ(executor.Converter().Status().ErrorCount, 0);
  TUniQuery q(sides.source->GetConnection());
  q.SetSQL("select count(*) from dst join src using (id) where dst.name = src.name");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "5000");
}

}  // namespace
}  // namespace pelmora
