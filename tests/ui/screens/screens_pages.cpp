// Scenes of the wizard pages as their own controllers fill them: the table, query and table-set
// source pages, the target page with its column map, a validation message, the target-set page,
// the summary preview, the table map and Map Fields, over a SQLite file and the private server.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/class_init.h"
#include "db/db_dictionary.h"
#include "persist/session_object_factory.h"
#include "platform/global_store.h"
#include "screens.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/wizard/convert_wizard.h"
#include "ui/wizard/map_fields_dlg.h"
#include "ui/wizard/wizard_class_init.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora::screens {
namespace {

// Schema holding the library's PostgreSQL tables, created by TLibrary and dropped by its
// destructor.
const std::string kSchema = "screens_pages";

// A library: members with a key, a column named like "a.b", a date-time text column; loans and
// books; a view. The target schema holds members and loans.
struct TLibrary {
  // Writes all SQLite data in one transaction, recreates the PostgreSQL schema, registers classes,
  // connects both sides and installs a session factory in the global store. The destructor clears
  // that pointer and drops the schema.
  explicit TLibrary(const TSceneContext& ctx) : file(ctx.workDir + "/library.db") {
    std::filesystem::remove(file);
    std::string sql = "begin; create table members (id integer primary key, name text, \"card.no\" text, joined text, city text);";
    const char* names[] = {"Ana Silva", "Bruno Costa", "Carla Mendes", "Diogo Rocha", "Eva Lopes", "Filipe Reis",
                           "Gabriela Sousa", "Hugo Martins", "Ines Pinto", "Joao Alves", "Lara Nunes", "Miguel Dias"};
    const char* cities[] = {"Lisbon", "Porto", "Braga", "Faro"};
    // For i = 1 the row gets card C-4007, joined 2024-02-11 09:11:00 and city Porto (cities[1]).
    for (int i = 1; i <= 12; ++i)
      sql += "insert into members values (" + std::to_string(i) + ",'" + names[i - 1] + "','C-" +
             std::to_string(4000 + i * 7) + "','2024-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10) +
             " 09:" + std::to_string(10 + i) + ":00','" + cities[i % 4] + "');";
    sql += "create table loans (id integer, member_id integer, book_id integer, taken text);";
    // For i = 1 the row gets member 2, book 2 and taken 2025-02-02. Member ids wrap within 1 to 12
    // and book ids within 1 to 5.
    for (int i = 1; i <= 20; ++i)
      sql += "insert into loans values (" + std::to_string(i) + "," + std::to_string(i % 12 + 1) + "," +
             std::to_string(i % 5 + 1) + ",'2025-02-0" + std::to_string(i % 9 + 1) + "');";
    sql += "create table books (id integer primary key, title text, author text);"
           "insert into books values (1,'Os Maias','E. de Queiros'),(2,'Ensaio sobre a Cegueira','J. Saramago');"
           "create view active_members as select id, name from members where city <> 'Faro'; commit;";
    test::SqliteExec(file, sql);
    // The target's card_no is unique, and the table-to-table scene picks it as the upsert key.
    test::PgExec("drop schema if exists " + kSchema + " cascade; create schema " + kSchema + ";" + "create table " +
                 kSchema + ".members (id integer primary key, name text, card_no text unique, joined timestamp, city text);" +
                 "create table " + kSchema + ".loans (id integer, member_id integer, book_id integer, taken date);");
    RegisterAllClasses();
    RegisterWizardUIClasses();
    // Both sides connect over the new file, and the target's dictionary is set to the scene's
    // schema.
    sides = std::make_unique<test::TConnectedSides>(file);
    sides->target->GetDictionary()->SetCurrentSchema(kSchema);
    factory = TDBToDBSessionObjectFactory::Create();
    GlobalStore().SessionObjectFactory = factory.get();
  }
  // Runs whether the scene returns or throws, so neither the schema nor the store pointer outlives
  // the scene.
  ~TLibrary() {
    GlobalStore().SessionObjectFactory = nullptr;
    test::PgExec("drop schema if exists " + kSchema + " cascade");
  }

  std::string file;
  std::unique_ptr<test::TConnectedSides> sides;
  std::unique_ptr<TDBToDBSessionObjectFactory> factory;
};

// Picks an item as the user's choice (the page reacts as to a pick from the list).
void Pick(QComboBox* box, const QString& text) {
  // A text not in the list gives index -1.
  const int index = box->findText(text);
  box->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, which the pages treat as the user's pick, so it
  // is emitted here.
  emit box->activated(index);
}

// Saves the message box the action shows, then answers it.
void SaveMessage(const TSceneContext& ctx, const std::string& file, const std::function<void()>& action) {
  // The box is modal, so the timer fires inside action's event loop. ctx is captured by reference
  // and file by copy, and accepting the box lets action return. If no modal box is active by then,
  // the timer does nothing.
  QTimer::singleShot(100, [&ctx, file] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      SaveScreen(box, ctx, file);
      box->accept();
    }
  });
  action();
}

// Shows views and picks members on the source page, then sets upsert on card_no on the target
// page. Next is refused with the key's column unticked, and the summary is saved.
void TableToTableScene(TSceneContext& ctx) {
  TLibrary library(ctx);
  auto wizard = TConvertWizard::Create("TableToTable");
  TWizardDlg* source = wizard->Dialogs.front().get();
  source->show();
  source->findChild<QCheckBox*>("chkShowViews")->click();
  Pick(source->findChild<QComboBox*>("cbbSourceTable"), "members");
  SaveScreen(source, ctx, "pages_source_table");

  source->btnNext->click();
  TWizardDlg* target = wizard->TargetDlg;
  Pick(target->findChild<QComboBox*>("cbbLoadType"), "Upsert");
  Pick(target->findChild<QComboBox*>("cbbUpdateKey"), "card_no");
  SaveScreen(target, ctx, "pages_target_table");

  // The key's column left out: Next names the key.
  auto* fields = target->findChild<QTableWidget*>("grdFields");
  // Row 2 is card.no, the column mapped to the upsert key.
  fields->item(2, 0)->setCheckState(Qt::Unchecked);
  SaveMessage(ctx, "pages_target_update_key_message", [&] { target->btnNext->click(); });
  fields->item(2, 0)->setCheckState(Qt::Checked);
  // Row 2 is ticked again and row 4 (city) left out instead, so Next passes to the summary.
  fields->item(4, 0)->setCheckState(Qt::Unchecked);
  target->btnNext->click();
  SaveScreen(wizard->SummaryDlg, ctx, "pages_summary_preview");
}

// The query joins loans and members and Get Fields reads its columns. The loans target then yields
// a message on Next before the column map is saved.
void QueryScene(TSceneContext& ctx) {
  TLibrary library(ctx);
  auto wizard = TConvertWizard::Create("QueryToTable");
  TWizardDlg* source = wizard->Dialogs.front().get();
  source->show();
  source->findChild<QPlainTextEdit*>("edtSql")
      ->setPlainText("select l.id, m.name, l.taken\nfrom loans l join members m on m.id = l.member_id\n"
                     "order by l.taken desc");
  source->findChild<QPushButton*>("btnGetFields")->click();
  SaveScreen(source, ctx, "pages_source_query");
  source->btnNext->click();
  Pick(wizard->TargetDlg->findChild<QComboBox*>("cbbDestTable"), "loans");
  SaveMessage(ctx, "pages_target_field_message", [&] { wizard->TargetDlg->btnNext->click(); });
  SaveScreen(wizard->TargetDlg, ctx, "pages_target_query_map");
}

// Unticks the first table in the list, goes through the target set to the table map, and opens Map
// Fields from row 1, column 3.
void TableSetScene(TSceneContext& ctx) {
  TLibrary library(ctx);
  auto wizard = TConvertWizard::Create("TableSetToTableSet");
  // A TableSetToTableSet wizard is expected to be a TNToNWizard. Otherwise dynamic_cast throws
  // std::bad_cast, which main reports as a failed scene.
  auto& w = dynamic_cast<TNToNWizard&>(*wizard);
  w.SourceSetDlg->show();
  auto* list = w.SourceSetDlg->findChild<QTableWidget*>("grdTableList");
  list->item(0, 0)->setCheckState(Qt::Unchecked);  // books stays behind
  SaveScreen(w.SourceSetDlg, ctx, "pages_source_set");
  w.SourceSetDlg->btnNext->click();
  SaveScreen(w.TargetDlg, ctx, "pages_target_set");
  w.TargetDlg->btnNext->click();
  SaveScreen(w.MapDlg, ctx, "pages_table_map");
  auto* map = w.MapDlg->findChild<QTableWidget*>("grdTables");
  // Map Fields opens modally from the click, so the timer finds it among the visible top-level
  // widgets, saves it and rejects it.
  QTimer::singleShot(100, [&ctx] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<TMapFieldsDlg*>(widget); dlg && dlg->isVisible()) {
        SaveScreen(dlg, ctx, "pages_map_fields");
        dlg->reject();
      }
  });
  // Emitting cellClicked acts as a click on row 1, column 3.
  emit map->cellClicked(1, 3);
}

// The numbered names make the sorted registry run these after the logon and main-window scenes and
// before create-table.
PELMORA_SCENE("31_pages_table_to_table", TableToTableScene);
PELMORA_SCENE("32_pages_query", QueryScene);
PELMORA_SCENE("33_pages_table_set", TableSetScene);

}  // namespace
}  // namespace pelmora::screens
