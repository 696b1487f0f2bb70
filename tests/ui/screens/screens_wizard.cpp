// Scenes of the conversion wizards after real runs: the summary pages with their previews and both
// run pages. The source, target and map pages are shown by the page scenes, with their controllers.
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/class_init.h"
#include "db/db_dictionary.h"
#include "persist/session_object_factory.h"
#include "platform/global_store.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "screens.h"
#include "session/convert_options.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/output_dlg.h"
#include "ui/wizard/preview_summary_dlg.h"
#include "ui/wizard/run_options.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/summary_dlg.h"
#include "ui/wizard/wizard_class_init.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora::screens {
namespace {

const std::string kSchema = "screens_wizard";
// Each step is a pair of short and long titles. The number passed to SetSteps is a zero-based
// index into the list: 2 in kOneToOne and 3 in kManyToMany are Summary, while 3 in kOneToOne and
// kManyToOne is Convert.
const TWizardSteps kOneToOne = {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"},
                                {"Convert", "Convert Data"}};
const TWizardSteps kManyToMany = {{"Open Source", "Open Source Set"}, {"Target", "Set Target Set"},
                                  {"Map", "Map Items"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
const TWizardSteps kManyToOne = {{"Open Source", "Open Source Set"}, {"Target", "Set Target"},
                                 {"Summary", "Summary"}, {"Convert", "Convert Data"}};

// A shop database: customers of two years, orders and products, and matching target tables.
struct TShop {
  // Deletes any earlier shop.db, then fills SQLite with two customer tables of 24 rows, 60 orders,
  // three products and a view. It also rebuilds the PostgreSQL target schema. Only after that does
  // it register classes, connect both sides and set the global flags, which the destructor resets.
  explicit TShop(const TSceneContext& ctx) : file(ctx.workDir + "/shop.db") {
    std::filesystem::remove(file);
    std::string sql = "begin;";
    const char* cities[] = {"Lisbon", "Porto", "Braga", "Faro", "Coimbra", "Aveiro"};
    const char* names[] = {"Ana Silva", "Bruno Costa", "Carla Mendes", "Diogo Rocha", "Eva Lopes", "Filipe Reis",
                           "Gabriela Sousa", "Hugo Martins", "Ines Pinto", "Joao Alves", "Lara Nunes", "Miguel Dias"};
    for (const char* year : {"2024", "2025"}) {
      sql += std::string("create table customers_") + year +
             " (id integer primary key, name text, city text, joined date, credit real);";
      // year[3] - '4' is 0 for 2024 and 1 for 2025, so the 2025 ids run from 101 to 124. Worked
      // row for i = 10 in 2025: id 110, Lara Nunes, Coimbra. Since 10 % 12 is not below 9 there is
      // no leading zero, giving month 11, day "1" + 10 % 9, so '2025-11-11', and credit 370 % 500
      // = 370 written as 370.5. For i = 12, i % 12 is 0, which gives month '01'.
      for (int i = 1; i <= 24; ++i)
        sql += std::string("insert into customers_") + year + " values (" + std::to_string(i + (year[3] - '4') * 100) +
               ",'" + names[i % 12] + "','" + cities[i % 6] + "','" + year + "-" + (i % 12 < 9 ? "0" : "") +
               std::to_string(i % 12 + 1) + "-1" + std::to_string(i % 9) + "'," + std::to_string(i * 37 % 500) + ".5);";
    }
    sql += "create table orders (id integer primary key, customer_id integer, placed text, total real);";
    for (int i = 1; i <= 60; ++i)
      sql += "insert into orders values (" + std::to_string(i) + "," + std::to_string(i % 24 + 1) + ",'2025-0" +
             std::to_string(i % 9 + 1) + "-0" + std::to_string(i % 9 + 1) + " 1" + std::to_string(i % 10) +
             ":30:00'," + std::to_string(i * 13 % 400) + ".90);";
    sql += "create table products (id integer primary key, title text, price real, stock integer);";
    sql += "insert into products values (1,'Desk lamp',24.9,40),(2,'Notebook',3.5,300),(3,'Pen set',7.2,120);";
    // The view keeps only orders whose total is over 200. The commit ends the transaction opened
    // by the leading begin.
    sql += "create view big_orders as select * from orders where total > 200; commit;";
    test::SqliteExec(file, sql);
    // The target tables have no primary key and take numeric and timestamp columns where the
    // source has real and text.
    test::PgExec("drop schema if exists " + kSchema + " cascade; create schema " + kSchema + ";" +
                 "create table " + kSchema + ".customers (id integer, name text, city text, joined date, credit numeric);" +
                 "create table " + kSchema + ".orders (id integer, customer_id integer, placed timestamp, total numeric);");
    RegisterAllClasses();
    RegisterWizardUIClasses();
    sides = std::make_unique<test::TConnectedSides>(file);
    GlobalStore().DateTimeAsText = true;
    factory = TDBToDBSessionObjectFactory::Create();
    // The global pointer is set only after factory owns the object. The destructor clears it in
    // its body, which runs before the members are destroyed, so the pointer never outlives the
    // factory.
    GlobalStore().SessionObjectFactory = factory.get();
  }
  ~TShop() {
    GlobalStore().SessionObjectFactory = nullptr;
    GlobalStore().DateTimeAsText = false;
  }


  // Rows of a source query into a grid, with the column names as headers.
  void FillGrid(QTableWidget* grid, const std::string& sql, int maxRows = 10) {
    // Runs sql on the source connection and uses the field names as headers. It then copies at
    // most maxRows rows, every cell as AsString text. An empty result leaves the grid with headers
    // and no rows.
    TUniQuery query(sides->source->GetConnection());
    query.SetSQL(sql);
    query.Open();
    QStringList headers;
    for (int c = 0; c < query.FieldCount(); ++c) headers << QString::fromStdString(query.Fields(c).FieldName());
    grid->setColumnCount(headers.size());
    grid->setHorizontalHeaderLabels(headers);
    int row = 0;
    for (; !query.Eof() && row < maxRows; query.Next(), ++row) {
      grid->insertRow(row);
      for (int c = 0; c < headers.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(QString::fromStdString(query.Fields(c).AsString())));
    }
    grid->resizeColumnsToContents();
  }

  std::unique_ptr<TConvertSession> TableSession(const std::string& convertType, const std::string& table) {
    auto session = factory->NewSession(TConvertTypeOptions::CreateFromConvertType(convertType));
    // The reference dynamic_cast throws std::bad_cast if the destination options are not table
    // options.
    auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
    dest.SetSchema(kSchema);
    dest.SetTable(table);
    dest.SetLoadType("Replace");
    dest.Refresh();
    // The field list is cleared after Refresh and refilled with five fields. Only joined gets the
    // yyyy-mm-dd format.
    dest.ClearFields();
    for (const char* field : {"id", "name", "city", "joined", "credit"})
      dest.AddField({field, std::string(field) == "joined" ? "yyyy-mm-dd" : "", "", false});
    session->MiscOptions()->LogFile = "";
    return session;
  }

  std::string file;
  std::unique_ptr<test::TConnectedSides> sides;
  std::unique_ptr<TDBToDBSessionObjectFactory> factory;
};

template <class T>
T* Child(QWidget* page, const char* name) {
  // Looks a child up by object name and returns nullptr when there is none. Callers dereference
  // the result directly, so the page must contain a child of that name and class.
  return page->findChild<T*>(name);
}

// The summary page with its run options bound to the session, as the wizard shows it.
struct TSummaryScene {
  // Each package is bound to the page before its controller gets options and the package.
  // ShowSummary comes last, once both controllers are wired. The packages are declared before
  // their controllers, so each controller is destroyed before the package it uses.
  TSummaryScene(TSummaryDlg& page, TConvertSession& session) {
    rowsPackage.Bind(&page);
    rows.SetOptions(session.RowsSelectOptions());
    rows.BindUIPackage(&rowsPackage);
    miscPackage.Bind(&page);
    misc.SetOptions(session.MiscOptions());
    misc.BindUIPackage(&miscPackage);
    page.ShowSummary(session);
  }
  TConvertRowsSelectUIPackage rowsPackage;
  TConvertRowsSelectController rows;
  TConvertMiscUIPackage miscPackage;
  TConvertMiscController misc;
};

// Runs the session on the run page as the wizard does, so the page shows a finished run.
template <class Package, class Controller>
void RunOnPage(TConvertDlg& page, TConvertSession& session, const std::string& itemType) {
  // The controller receives the item type through InitCreated before it gets the session and the
  // package. The page is shown before BeginConvert, so the run writes into visible widgets.
  // Execute runs between BeginConvert and EndConvert, which leaves the page in its finished state.
  Package package;
  package.Bind(&page);
  Controller controller;
  TFactoryCreateArgs args;
  args.ItemType = itemType;
  controller.InitCreated(args);
  controller.SetSession(&session);
  controller.BindUIPackage(&package);
  page.show();
  page.BeginConvert();
  controller.Execute();
  page.EndConvert();
  Settle(100);
}

// RegisterScene runs during static initialisation. Its int result is kept only to make that call
// happen.
int oneToOne = RegisterScene("30_wizard_table_to_table", [](TSceneContext& ctx) {
  TShop shop(ctx);

  auto session = shop.TableSession("TableToTable", "customers");
  // The source reads customers_2025, while the target set by TableSession is customers.
  dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable("customers_2025");
  TPreviewSummaryDlg summary;
  summary.SetSteps(kOneToOne, 2);
  TSummaryScene options(summary, *session);
  shop.FillGrid(Child<QTableWidget>(&summary, "grdPreview"), "select id, name, city, joined, credit from customers_2025");
  SaveScreen(&summary, ctx, "wizard_04_preview_summary");
  auto* rows = Child<QComboBox>(&summary, "cbbConvertRows");
  // Index 1 of the rows combo is Part, as the framework tests show. The scene then asks for the
  // part controls and sets 500 rows after skipping 10.
  rows->setCurrentIndex(1);
  options.rows.RowsView().ShowPartControls(true);
  Child<QSpinBox>(&summary, "edtConvertRows")->setValue(500);
  Child<QSpinBox>(&summary, "edtSkipRows")->setValue(10);
  SaveScreen(&summary, ctx, "wizard_05_preview_summary_part");

  TOutputDlg output;
  output.SetSteps(kOneToOne, 3);
  RunOnPage<TConvertExecuteUIPackage, TConvertSessionExecuteController>(output, *session, "Table");
  SaveScreen(&output, ctx, "wizard_06_output");
});

int sets = RegisterScene("31_wizard_table_sets", [](TSceneContext& ctx) {
  TShop shop(ctx);
  auto session = shop.TableSession("TableSetToTable", "customers");
  // Both customer tables are selected as items. SharedByItems sends them into the one customers
  // target, and their ids cannot collide because the 2025 ids start at 101.
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
  dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems = {"customers_2024",
                                                                                                 "customers_2025"};
  session->DestSetOptions()->GetDestOptions()->SharedByItems = true;
  TSimpleSummaryDlg summary;
  summary.SetSteps(kManyToMany, 3);
  TSummaryScene options(summary, *session);
  SaveScreen(&summary, ctx, "wizard_11_simple_summary");

  TOutputAllDlg output;
  // The summary uses the many-to-many steps, while the run page uses the many-to-one list, where
  // index 3 is Convert.
  output.SetSteps(kManyToOne, 3);
  RunOnPage<TNItemConvertExecuteUIPackage, TNItemConvertSessionExecuteController>(output, *session, "TableSet");
  SaveScreen(&output, ctx, "wizard_12_output_all");
});

}  // namespace
}  // namespace pelmora::screens
