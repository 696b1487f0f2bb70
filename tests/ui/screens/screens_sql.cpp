// Scenes of the SQL window and its viewers, on the private PostgreSQL server and a SQLite file.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "db/object_factory.h"
#include "log/debug_helper.h"
#include "log/log.h"
#include "screens.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/main/query_table_model.h"
#include "ui/main/sql_form.h"
#include "ui/main/view_data_form.h"
#include "ui/main/viewer_forms.h"

namespace pelmora::screens {
namespace {

// Schema that holds every PostgreSQL table of these scenes. It is dropped with cascade before it
// is built and again after the last capture, so a run that stopped halfway still starts from an
// empty schema.
const char* const kSchema = "screens_sql";

// Rebuilds the schema with five customers and returns a connected factory. Serial ids follow the
// insert order, so id 4 is Dana Okafor and id 2 is the only Porto row. Two rows leave notes NULL,
// and Chen Wei's notes join two lines with chr(10), which gives the grid a multi-line cell.
std::unique_ptr<TDBObjectFactory> PostgresWithSample() {
  test::RegisterCoreClasses();
  test::PgExec(std::string("drop schema if exists ") + kSchema + " cascade; create schema " + kSchema + ";" +
               "create table " + kSchema + ".customers(id serial primary key, name varchar(40) not null, "
               "city varchar(30), credit numeric(10,2), joined date, notes text);" +
               "insert into " + kSchema + ".customers(name, city, credit, joined, notes) values "
               "('Ada Lindqvist', 'Uppsala', 1250.50, '2021-03-14', 'Prefers e-mail'),"
               "('Bruno Carvalho', 'Porto', 300.00, '2022-11-02', NULL),"
               "('Chen Wei', 'Suzhou', 9800.75, '2019-07-21', 'Key account' || chr(10) || 'Quarterly review'),"
               "('Dana Okafor', 'Lagos', 0.00, '2023-01-09', NULL),"
               "('Emil Novak', 'Brno', 455.10, '2020-05-30', 'Invoice by post');");
  return test::ConnectPostgres();
}

// Each form lives in its own block, so the first is destroyed before the second is built on the
// same factory. The first block shows a plain result grid and the second a script that stops
// partway.
PELMORA_SCENE("40_sql_window", [](TSceneContext& ctx) {
  auto pg = PostgresWithSample();
  {
    TSqlForm form(*pg);
    form.setWindowTitle("Target PostgreSQL: Query");
    form.resize(960, 600);
    form.SetSql(std::string("select * from ") + kSchema + ".customers order by id;");
    form.show();
    // Run executes the SQL before SaveScreen, so the capture shows the outcome and not just the
    // editor.
    form.Run();
    SaveScreen(&form, ctx, "sql_window_result");
  }
  {
    TSqlForm form(*pg);
    form.setWindowTitle("Target PostgreSQL: Query");
    form.resize(960, 600);
    // The script has three statements. The insert gives the text 'a lot' to the numeric credit
    // column, which PostgreSQL rejects, so the script fails at its second statement.
    form.SetSql(std::string("update ") + kSchema + ".customers set credit = credit * 1.1 where city = 'Porto';\n" +
                "insert into " + kSchema + ".customers(name, credit) values ('Frida Holm', 'a lot');\n" +
                "delete from " + kSchema + ".customers where id = 4;");
    form.show();
    form.Run();
    SaveScreen(&form, ctx, "sql_window_failed_script");
  }
  // Runs only after both forms have left scope.
  test::PgExec(std::string("drop schema ") + kSchema + " cascade");
});

// Writes 180 orders into a new SQLite file inside one begin/commit, then binds a view-data form to
// it and opens the whole table.
void ViewDataScene(TSceneContext& ctx) {
  test::RegisterCoreClasses();
  const std::string file = ctx.workDir + "/orders.db";
  std::string fill = "begin; create table orders(id integer primary key, customer text, amount real, placed text, "
                     "label blob);";
  const char* names[] = {"Ada Lindqvist", "Bruno Carvalho", "Chen Wei", "Dana Okafor", "Emil Novak"};
  // Worked row for i = 7: the customer is names[2], Chen Wei. The amount is 7 * 13.25 = 92.75,
  // which std::to_string renders with six decimals. Placed is '2024-08-17', from month 1 + 7 % 9 =
  // 8 and day "1" + 7 % 10. Odd i gives the label x'0AFF' and even i gives x'0A3C'. Months stay
  // between 1 and 9 and days between 10 and 19, so the fixed "0" and "1" prefixes always form
  // valid dates.
  for (int i = 1; i <= 180; ++i)
    fill += "insert into orders values(" + std::to_string(i) + ", '" + names[i % 5] + "', " +
            std::to_string(i * 13.25) + ", '2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
            "', x'0A" + (i % 2 ? "FF" : "3C") + "');";
  fill += "commit;";
  test::SqliteExec(file, fill);
  auto sqlite = test::ConnectSqlite(file);
  TViewDataForm view;
  // Bind gives the form its connection, which must happen before OpenData runs the query.
  view.Bind(*sqlite);
  view.OpenData("select * from orders");
  SaveScreen(&view, ctx, "view_data");
}
PELMORA_SCENE("41_view_data", ViewDataScene);

PELMORA_SCENE("42_text_viewer", [](TSceneContext& ctx) {
  TTextViewerForm viewer;
  // The text has a blank line and indented lines, so the capture shows that spacing is kept.
  viewer.SetText("Key account\nQuarterly review with the purchasing team; renewal due in March.\n\n"
                 "Contacts:\n  Chen Wei (buyer)\n  Li Na (finance)\n");
  SaveScreen(&viewer, ctx, "text_viewer");
});

PELMORA_SCENE("43_log_viewer", [](TSceneContext& ctx) {
  // The helper is initialised before anything is logged. The three messages, two Debug and one
  // Info, are written before the viewer exists so that LoadLog has entries to read.
  TDebugHelper::Init();
  TLog::GetLogger()->Debug("TDBTableStruct.FillStruct, DBType: Postgres");
  TLog::GetLogger()->Debug("select * from public.customers order by id");
  TLog::GetLogger()->Info("TDBDictionary.GetFieldNames: select * from \"customers\" where 1=0");
  TLogViewerForm viewer;
  viewer.LoadLog();
  SaveScreen(&viewer, ctx, "log_viewer");
});

}  // namespace
}  // namespace pelmora::screens
