// The source, target, column-map, preview and table-map pages of the three wizards, driven as a
// user does over a SQLite file (a table with a key, a column named a.b, a date-time text column,
// more tables and a view) into tables of the private PostgreSQL server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "db/db_dictionary.h"
#include "session/column_map_options.h"
#include "session/convert_options.h"
#include "session/convert_session.h"
#include "session/item_map_options.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/main/create_table_dlg.h"
#include "ui/wizard/convert_wizard.h"
#include "ui/wizard/map_fields_dlg.h"
#include "ui/wizard/wizard_dlg.h"
#include "wizard_fixture.h"

// Lets gtest print QString values, and the QStringList values compared below, as quoted text in
// failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pelmora {
namespace {

using test::Choose;
using test::Items;
using test::Drive;
using test::PgExec;
using test::PgScalar;
using test::VisiblePage;

// Toggles the check box of a grid cell with the space bar.
void ToggleCheck(QTableWidget* grid, int row, int column = 0) {
  // The grid gets focus and a current cell first, because the space bar toggles the check of the
  // current cell.
  grid->setFocus();
  grid->setCurrentCell(row, column);
  QTest::keyClick(grid, Qt::Key_Space);
}

// Item views take mouse events on their viewport, and visualRect is in viewport coordinates, so
// the cell must be scrolled into view for the click to land on it.
void ClickCell(QTableWidget* grid, int row, int column) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

QString Cell(QTableWidget* grid, int row, int column) {
  // A combo box placed in the cell wins over any item under it, so mapped columns read as their
  // chosen text; a cell with neither reads as empty.
  if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) return combo->currentText();
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// One text per row, top to bottom; in grids whose first row holds column names, such as grdData
// and grdPreview, the name comes first.
QStringList ColumnTexts(QTableWidget* grid, int column) {
  QStringList texts;
  for (int r = 0; r < grid->rowCount(); ++r) texts << Cell(grid, r, column);
  return texts;
}

// Runs action on the Map Fields dialog once it is shown (modally) by what trigger does.
void WithMapFields(const std::function<void()>& trigger, const std::function<void(TMapFieldsDlg&)>& action) {
  // The dialog is modal, so trigger only returns after it closes; the timer fires inside that
  // modal loop, and seen makes action run once even though the dialog stays visible over several
  // ticks.
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<TMapFieldsDlg*>(w); dlg && dlg->isVisible() && !seen) {
        seen = true;
        action(*dlg);
      }
  });
  poll.start(20);
  trigger();
  // If trigger returned without the dialog ever appearing, seen is still false here.
  EXPECT_TRUE(seen) << "Map Fields was not shown";
}

// What the create-table dialog showed when trigger opened it; its OK is pressed and the outcome
// window closed.
struct TCreateTableSeen {
  // Set once the dialog was read; columns and types are filled row by row, so their indexes match.
  bool shown = false;
  std::string name;
  QStringList columns, types;
};
TCreateTableSeen ThroughCreateTable(const std::function<void()>& trigger) {
  TCreateTableSeen seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Only the topmost modal widget is looked at, so the outcome window is found once it opens
    // over the create-table dialog.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dlg = qobject_cast<TCreateTableDlg*>(modal); dlg && !seen.shown) {
      seen.shown = true;
      seen.name = dlg->GetTableName();
      for (int r = 0; r < dlg->grdColumns->rowCount(); ++r) {
        seen.columns << Cell(dlg->grdColumns, r, TCreateTableDlg::clmFieldName);
        seen.types << Cell(dlg->grdColumns, r, TCreateTableDlg::clmDataType);
      }
      // Clicked once this handler has returned: the outcome window runs its own modal loop.
      QTimer::singleShot(0, dlg, [dlg] { QTest::mouseClick(dlg->OKBtn, Qt::LeftButton); });
    } else if (modal && !qobject_cast<TWizardDlg*>(modal) && seen.shown) {
      modal->close();  // the outcome with the statement
    }
  });
  poll.start(20);
  trigger();
  return seen;
}

// The suite shares one PostgreSQL schema, while each test gets a fresh SQLite file and freshly
// made target tables.
class Pages : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The suite's schema name, made from the pages_ prefix; it is dropped and made again, so
    // leftovers from an earlier run do not matter.
    schema_ = test::UniqueName("pages_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
  }
  // Cascade also removes the tables the tests created, such as wide and toys.
  static void TearDownTestSuite() { PgExec("drop schema if exists " + schema_ + " cascade"); }

  void SetUp() override {
    file_ = dir_.File("source.db");
    // people has a key, the dotted column and a date-time text column, and row 3 has a null a.b;
    // pets has no key; the view only shows up once Show Views is ticked.
    test::SqliteExec(file_,
                     "create table people (id integer primary key, \"a.b\" text, born text, name text);"
                     "insert into people values (1, 'x', '2021-03-04 05:06:07', 'Ann'),"
                     " (2, 'y', '2022-11-30 23:59:01', 'Bob'), (3, null, '2020-01-02 03:04:05', 'Cy');"
                     "create table pets (id integer, owner integer, kind text);"
                     "insert into pets values (10, 1, 'cat'), (11, 2, 'dog');"
                     "create table toys (code text, price real);"
                     "insert into toys values ('ball', 2.5);"
                     "create view people_view as select id, name from people;");
    // The target tables are made again for each test, so rows from an earlier test never show up.
    // "PETS" differs from the source pets only in case. toys is dropped so the create-table path
    // finds no table. The unique index on name gives people a second unique key for Upsert.
    PgExec("drop table if exists " + schema_ + ".people, " + schema_ + ".\"PETS\", " + schema_ + ".toys;" +
           "create table " + schema_ + ".people (id integer primary key, a_b text, born timestamp, name text);" +
           "create unique index on " + schema_ + ".people (name);" + "create table " + schema_ +
           ".\"PETS\" (id integer, owner integer, kind text)");
    sides_ = std::make_unique<test::TConnectedSides>(file_);
    // The target's current schema decides where the wizard lists and creates tables.
    sides_->target->GetDictionary()->SetCurrentSchema(schema_);
  }

  std::string Rows(const std::string& table, const std::string& columns) {
    // concat_ws skips nulls instead of leaving an empty field; e.g. person 3 with a null a_b reads
    // "3|2020-01-02 03:04:05|Cy", not "3||…".
    return PgScalar("select string_agg(concat_ws('|', " + columns + "), ',' order by 1) from " + schema_ + "." + table);
  }

  static std::string schema_;
  test::TempDir dir_;
  std::string file_;
  // Registers the classes and publishes a session object factory before any wizard is created.
  test::TWizardFactoryScope scope_;
  std::unique_ptr<test::TConnectedSides> sides_;
  // Collects reported errors; each test ends by checking that none came.
  test::TErrorReports errors_;
};
// The static member's one definition; SetUpTestSuite fills it.
std::string Pages::schema_;

TEST_F(Pages, TableToTableMapsColumnsChecksTheUpdateKeyPreviewsAndCopiesTheRows) {
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  // The first dialog is the source page.
  TWizardDlg* source = w.Dialogs.front().get();
  // Answers every message box and keeps its text, so refused steps can be checked by their
  // message.
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        ASSERT_EQ(VisiblePage(w), source);
        // A file without schemas: the schema box is gone and Show Views takes its place.
        auto* schemaBox = source->findChild<QComboBox*>("cbbSourceSchema");
        auto* views = source->findChild<QCheckBox*>("chkShowViews");
        EXPECT_FALSE(schemaBox->isVisible());
        EXPECT_FALSE(source->findChild<QLabel*>("lblSourceSchema")->isVisible());
        // With the schema box hidden, the check box is moved to its left edge.
        EXPECT_EQ(views->geometry().left(), source->findChild<QComboBox*>("cbbSourceTable")->geometry().left());

        auto* table = source->findChild<QComboBox*>("cbbSourceTable");
        EXPECT_EQ(Items(table), (QStringList{"people", "pets", "toys"}));
        // The click at x = 8 lands on the check indicator; the view is added after the tables.
        QTest::mouseClick(views, Qt::LeftButton, {}, QPoint(8, views->height() / 2));
        EXPECT_EQ(Items(table), (QStringList{"people", "pets", "toys", "people_view"}));

        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        // With no table chosen, Next shows a message and the wizard stays on the source page.
        ASSERT_EQ(closer.Texts, (std::vector<std::string>{"choice or input table name"}));
        EXPECT_EQ(VisiblePage(w), source);

        Choose(table, "people");
        auto* data = source->findChild<QTableWidget*>("grdData");
        // One row of column names plus the three people rows; the null a.b shows as an empty cell.
        EXPECT_EQ(data->rowCount(), 4);
        EXPECT_EQ(ColumnTexts(data, 2), (QStringList{"a.b", "x", "y", ""}));
        QTest::mouseClick(views, Qt::LeftButton, {}, QPoint(8, views->height() / 2));  // views off again: the choice stays
        EXPECT_EQ(table->currentText(), "people");

        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        TWizardDlg* target = w.TargetDlg;
        ASSERT_EQ(VisiblePage(w), target);
        // The target table named like the source is chosen and its columns mapped: a.b to a_b.
        EXPECT_EQ(target->findChild<QComboBox*>("cbbDestTable")->currentText(), "people");
        auto* fields = target->findChild<QTableWidget*>("grdFields");
        // Column 1 holds the source fields and column 2 the target columns they map to.
        EXPECT_EQ(ColumnTexts(fields, 1), (QStringList{"id", "a.b", "born", "name"}));
        EXPECT_EQ(ColumnTexts(fields, 2), (QStringList{"id", "a_b", "born", "name"}));
        EXPECT_TRUE(fields->isColumnHidden(4));
        // Column 3 holds the date format: empty for the integer id, filled for the text born.
        EXPECT_EQ(Cell(fields, 0, 3), "");
        EXPECT_FALSE(Cell(fields, 2, 3).isEmpty()) << "no date format detected for born";

        // Upsert asks for a key; the keys list the unique ones first.
        auto* key = target->findChild<QComboBox*>("cbbUpdateKey");
        EXPECT_FALSE(key->isVisible());
        Choose(target->findChild<QComboBox*>("cbbLoadType"), "Upsert");
        EXPECT_TRUE(key->isVisible());
        // The first key is a unique one, either the primary key id or name with its unique index;
        // 4 items means every column is offered.
        EXPECT_TRUE(QStringList({"id", "name"}).contains(key->itemText(0))) << Items(key).join(",").toStdString();
        EXPECT_EQ(Items(key).size(), 4);
        closer.Texts.clear();
        // Next with Upsert and no key chosen gives the first of the two messages collected below.
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        Choose(key, "name");
        // Row 3 is name, so the chosen key now points at an unticked column.
        ToggleCheck(fields, 3);  // the key's column left out
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"select update key", "Please check Update Key: name"}));
        EXPECT_EQ(VisiblePage(w), target);
        ToggleCheck(fields, 3);

        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        auto* preview = w.SummaryDlg->findChild<QTableWidget*>("grdPreview");
        // A row of target names and then the three people rows; e.g. "Cy" is person 3's name in
        // column 4.
        EXPECT_EQ(preview->rowCount(), 4);
        EXPECT_EQ(Cell(preview, 0, 1), "id");
        EXPECT_EQ(Cell(preview, 0, 2), "a_b");
        EXPECT_EQ(Cell(preview, 3, 4), "Cy");

        // Next on the summary page runs the copy, so the rows can be read back right after it.
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        EXPECT_EQ(Rows("people", "id, a_b, born, name"),
                  "1|x|2021-03-04 05:06:07|Ann,2|y|2022-11-30 23:59:01|Bob,3|2020-01-02 03:04:05|Cy");
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

// A date format typed into the column map is checked at Next: letters that are no date part are
// refused with the row and column named (the server would have read them as literals and written
// a made-up date into every row); a sound format passes and the run writes the dates as they are.
// The run options show what an error limit of 0 means.
TEST_F(Pages, ColumnMapRefusesADateFormatThatIsNoFormat) {
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  TWizardDlg* source = w.Dialogs.front().get();
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        Choose(source->findChild<QComboBox*>("cbbSourceTable"), "people");
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        TWizardDlg* target = w.TargetDlg;
        ASSERT_EQ(VisiblePage(w), target);
        auto* fields = target->findChild<QTableWidget*>("grdFields");
        // Row 2 is born; its format cell is an editable combo box.
        auto* format = qobject_cast<QComboBox*>(fields->cellWidget(2, 3));
        ASSERT_NE(format, nullptr);
        // Ctrl+A selects the present text, so the typed format replaces it instead of being
        // appended.
        auto typeFormat = [&](const char* text) {
          format->setFocus();
          QTest::keyClick(format, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(format, text);
        };
        typeFormat("QQ/XX/ZZZZ");
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        ASSERT_EQ(closer.Texts.size(), 1u);
        // rfind with a position of 0 finds only a match at the start, so this checks the message's
        // prefix.
        EXPECT_EQ(closer.Texts[0].rfind("field #3 \"born\": the date format \"QQ/XX/ZZZZ\" cannot be used: \"QQ\" is not "
                                        "a part of a date or time", 0),
                  0u)
            << closer.Texts[0];
        EXPECT_EQ(VisiblePage(w), target);
        // The grid's current row moves to row 2, the field whose format was refused.
        EXPECT_EQ(fields->currentRow(), 2);
        // A time without a date would give every row a year the data does not hold.
        closer.Texts.clear();
        // A time-only format with no date part is refused for having no year.
        typeFormat("hh24:mi:ss");
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        ASSERT_EQ(closer.Texts.size(), 1u);
        EXPECT_NE(closer.Texts[0].find("has no year"), std::string::npos) << closer.Texts[0];
        EXPECT_EQ(VisiblePage(w), target);

        closer.Texts.clear();
        typeFormat("YYYY-MM-DD HH24:MI:SS");
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        EXPECT_TRUE(closer.Texts.empty()) << closer.Texts.front();
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        auto* errors = w.SummaryDlg->findChild<QSpinBox*>("edtErrorsToAllow");
        errors->setFocus();
        errors->selectAll();
        // Typing 1 and pressing Down gives 1 − 1 = 0, where the box shows "No limit" instead of a
        // number.
        QTest::keyClicks(errors, "1");
        QTest::keyClick(errors, Qt::Key_Down);  // down to 0, which the box names
        EXPECT_EQ(errors->value(), 0);
        EXPECT_EQ(errors->text(), "No limit");
        EXPECT_TRUE(w.SummaryDlg->findChild<QLabel*>("lblErrorsToAllowHint")->text().contains("0: no limit"));
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        // The formatted text is read back as the same timestamps that were in the source.
        EXPECT_EQ(Rows("people", "id, born"), "1|2021-03-04 05:06:07,2|2022-11-30 23:59:01,3|2020-01-02 03:04:05");
        EXPECT_EQ(w.Session->MiscOptions()->ErrorsToAllow, 0);
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Pages, ColumnMapChecksWhatIsIncludedAndUnticksHideThePreviewColumn) {
  // Five columns, none named like id, owner or kind, so nothing can be mapped by name.
  PgExec("create table " + schema_ + ".wide (c1 integer, c2 text, c3 text, c4 text, c5 text)");
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  TWizardDlg* source = w.Dialogs.front().get();
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        Choose(source->findChild<QComboBox*>("cbbSourceTable"), "pets");
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        TWizardDlg* target = w.TargetDlg;
        auto* fields = target->findChild<QTableWidget*>("grdFields");
        // "PETS" differs only in case: found by name.
        Choose(target->findChild<QComboBox*>("cbbDestTable"), "PETS");
        // The three source fields map by name onto the case-different table.
        EXPECT_EQ(ColumnTexts(fields, 2), (QStringList{"id", "owner", "kind"}));
        // More target columns than source columns and no name in common: nothing is mapped.
        Choose(target->findChild<QComboBox*>("cbbDestTable"), "wide");
        EXPECT_EQ(ColumnTexts(fields, 2), (QStringList{"", "", ""}));
        // Next with unmapped fields names field #1; after Select None, Next says that no field is
        // selected.
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        QTest::mouseClick(target->findChild<QPushButton*>("btnSelectNone"), Qt::LeftButton);
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"please config field #1", "please select table fields."}));

        // Two rows into one column; then a valid map with one column left out.
        QTest::mouseClick(target->findChild<QPushButton*>("btnSelectAll"), Qt::LeftButton);
        // The target-column combo box of a row in the field grid.
        auto combo = [&](int row) { return qobject_cast<QComboBox*>(fields->cellWidget(row, 2)); };
        Choose(combo(0), "c1");
        Choose(combo(1), "c1");
        Choose(combo(2), "c3");
        closer.Texts.clear();
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        // Rows 0 and 1 both map to c1; the message names the later one, and the current row moves
        // to it.
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"field #2 should not same as field #1 please change it."}));
        EXPECT_EQ(fields->currentRow(), 1);
        // Unticking owner takes its duplicate map out of the check.
        ToggleCheck(fields, 1);
        QTest::mouseClick(target->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        auto* preview = w.SummaryDlg->findChild<QTableWidget*>("grdPreview");
        EXPECT_EQ(Cell(preview, 0, 1), "c1");
        EXPECT_EQ(Cell(preview, 0, 3), "c3");
        // Preview columns follow the source fields; the unticked owner column stays in place with
        // a width of 0.
        EXPECT_EQ(preview->columnWidth(2), 0);
        EXPECT_GT(preview->columnWidth(3), 0);
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        // c2 got no value, so concat_ws leaves it out: "10|cat" holds c1 and c3.
        EXPECT_EQ(Rows("wide", "c1, c2, c3"), "10|cat,11|dog");
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Pages, NewTableOpensTheCreateTableDialogPrefilledAndSelectsTheCreatedTable) {
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  TWizardDlg* source = w.Dialogs.front().get();
  Drive(
      w, [&] { w.Start(); },
      [&] {
        Choose(source->findChild<QComboBox*>("cbbSourceTable"), "toys");
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        TWizardDlg* target = w.TargetDlg;
        auto* table = target->findChild<QComboBox*>("cbbDestTable");
        EXPECT_EQ(table->currentText(), "");  // no such table yet

        // The button opens the modal create-table dialog; the helper reads what it was filled
        // with, presses OK and closes the outcome window.
        const TCreateTableSeen seen =
            ThroughCreateTable([&] { QTest::mouseClick(target->findChild<QToolButton*>("btnNewTable"), Qt::LeftButton); });
        const std::string& name = seen.name;
        const QStringList &columns = seen.columns, &types = seen.types;
        EXPECT_EQ(name, "toys");
        EXPECT_EQ(columns, (QStringList{"code", "price"}));
        EXPECT_EQ(types.size(), 2);
        // Every column got a type; which types those are is not checked here.
        EXPECT_FALSE(types.contains(QString())) << types.join(",").toStdString();
        // Once the table is created, it is selected and the source fields map to its columns by
        // name.
        EXPECT_EQ(table->currentText(), "toys");
        EXPECT_EQ(ColumnTexts(target->findChild<QTableWidget*>("grdFields"), 2), (QStringList{"code", "price"}));
        EXPECT_EQ(PgScalar("select count(*) from information_schema.tables where table_schema = '" + schema_ +
                           "' and table_name = 'toys'"),
                  "1");
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Pages, QueryToTableRefusesAnEmptyQueryAndShowDataFillsTheSamples) {
  auto wizard = TConvertWizard::Create("QueryToTable");
  TConvertWizard& w = *wizard;
  TWizardDlg* source = w.Dialogs.front().get();
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        auto* sql = source->findChild<QPlainTextEdit*>("edtSql");
        // Whitespace alone counts as no query.
        QTest::keyClicks(sql, "   ");
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"Please input query."}));
        EXPECT_EQ(VisiblePage(w), source);
        // After the refusal, focus goes back to the query editor.
        EXPECT_EQ(source->focusWidget(), sql);

        sql->clear();
        QTest::keyClicks(sql, "select id, kind from pets order by id");
        QTest::mouseClick(source->findChild<QPushButton*>("btnGetFields"), Qt::LeftButton);
        auto* data = source->findChild<QTableWidget*>("grdData");
        // Show Data runs the query: one row of names plus two pets rows.
        EXPECT_EQ(data->rowCount(), 3);
        EXPECT_EQ(ColumnTexts(data, 2), (QStringList{"kind", "cat", "dog"}));
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.TargetDlg);
        Choose(w.TargetDlg->findChild<QComboBox*>("cbbDestTable"), "PETS");
        // The query's id and kind map by name onto PETS's columns of the same names.
        EXPECT_EQ(ColumnTexts(w.TargetDlg->findChild<QTableWidget*>("grdFields"), 2), (QStringList{"id", "kind"}));
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Pages, SimilarTablesMapShowsTheFirstCheckedTable) {
  auto wizard = TConvertWizard::Create("TableSetToTable");
  TConvertWizard& w = *wizard;
  TWizardDlg* source = w.Dialogs.front().get();
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        auto* list = source->findChild<QTableWidget*>("grdTableList");
        EXPECT_EQ(ColumnTexts(list, 1), (QStringList{"people", "pets", "toys"}));
        // All tables start ticked, and the view is not listed.
        for (int r = 0; r < 3; ++r) EXPECT_EQ(list->item(r, 0)->checkState(), Qt::Checked);
        QTest::mouseClick(source->findChild<QPushButton*>("btnSelectNone"), Qt::LeftButton);
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"Please select items."}));
        ToggleCheck(list, 2);
        // toys is ticked before pets, but the field grid shows pets, the first ticked table in
        // list order.
        ToggleCheck(list, 1);
        QTest::mouseClick(source->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.TargetDlg);
        EXPECT_EQ(ColumnTexts(w.TargetDlg->findChild<QTableWidget*>("grdFields"), 1),
                  (QStringList{"id", "owner", "kind"}));
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Pages, TablesToTablesMapsItemsKeepsACancelledFieldMapAndShowsCreatedTables) {
  auto wizard = TConvertWizard::Create("TableSetToTableSet");
  // The cast reaches the N-to-N pages (SourceSetDlg, MapDlg); it throws std::bad_cast if the
  // wizard is of another kind.
  auto& w = dynamic_cast<TNToNWizard&>(*wizard);
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        // Both set pages are passed with their defaults: all tables into the current schema.
        QTest::mouseClick(w.SourceSetDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.TargetDlg);
        QTest::mouseClick(w.TargetDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.MapDlg);
        auto* grid = w.MapDlg->findChild<QTableWidget*>("grdTables");
        EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{"people", "pets", "toys"}));
        // people and PETS are matched to existing tables; toys has no target yet.
        EXPECT_EQ(ColumnTexts(grid, 2), (QStringList{"people", "PETS", "To Be Created"}));
        EXPECT_TRUE(grid->isColumnHidden(0));

        // Column 3 of an unmatched row gives a message instead of the Map Fields dialog.
        ClickCell(grid, 2, 3);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"You need choice a destination item before config fields."}));

        // The stored field map for each source table, read from the session's options.
        auto& columns = dynamic_cast<TTableItemMapDestColumnOptions&>(
            *dynamic_cast<TNToNItemMapOptions&>(*w.Session->ItemMapOptions()).DestColumnOptions());
        const std::string stored = columns.FieldsMaps.Value("pets");
        // One '|'-separated entry per field, with ';' between an entry's values.
        EXPECT_EQ(stored, "-1;id;id;;0|-1;owner;owner;;0|-1;kind;kind;;0");
        WithMapFields([&] { ClickCell(grid, 1, 3); },
                      [&](TMapFieldsDlg& dlg) {
                        auto* fields = dlg.findChild<QTableWidget*>("grdFields");
                        EXPECT_EQ(ColumnTexts(fields, 1), (QStringList{"id", "owner", "kind"}));
                        // id is unticked and then the dialog is cancelled; the stored map must
                        // stay as it was.
                        ToggleCheck(fields, 0);
                        QTest::mouseClick(dlg.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
                      });
        EXPECT_EQ(columns.FieldsMaps.Value("pets"), stored);
        WithMapFields([&] { ClickCell(grid, 1, 3); },
                      [&](TMapFieldsDlg& dlg) {
                        // Unticking owner and pressing OK changes only the owner entry's leading
                        // value, from -1 to 0.
                        ToggleCheck(dlg.findChild<QTableWidget*>("grdFields"), 1);
                        QTest::mouseClick(dlg.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
                      });
        EXPECT_EQ(columns.FieldsMaps.Value("pets"), "-1;id;id;;0|0;owner;owner;;0|-1;kind;kind;;0");

        QTest::mouseClick(w.MapDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        // Running the copy creates toys and fills all three tables.
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        EXPECT_EQ(Rows("people", "id, name"), "1|Ann,2|Bob,3|Cy");
        // The name is quoted here, because Rows joins it to the schema name without quoting.
        EXPECT_EQ(Rows("\"PETS\"", "id, owner, kind"), "10|cat,11|dog");
        EXPECT_EQ(Rows("toys", "code, price"), "ball|2.5");
        // The created table's row shows its name and can be configured now.
        EXPECT_EQ(Cell(grid, 2, 2), "toys");
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

}  // namespace
}  // namespace pelmora
