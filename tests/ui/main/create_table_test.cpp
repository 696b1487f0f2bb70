/*
 * Tests the create-table dialog in two layers: offline checks of its validation messages, its
 * checkbox rules and row deletion, then runs against a test PostgreSQL server in a fresh schema
 * per test. Every modal window is driven through WhenShown, which must be armed before the call
 * that opens the window, because that call blocks in its own event loop until the window closes.
 * The server tests cover three paths: a new table through ShowNewTableDialog, an existing one
 * through ShowTableStructure, and one proposed from a SQLite table or query through
 * TDestTableCreator. Each of these checks the database afterwards with PgScalar.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "db/object_factory.h"
#include "log/error_report.h"
#include "schema/table_creator.h"
#include "session/convert_object_factory.h"
#include "session/source_options.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/main/create_table_command.h"
#include "ui/main/create_table_dlg.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

// Runs f on the first modal window of type T that comes up, then closes it unless f did. A window
// that never comes fails the test, and whatever modal window is up instead is closed.
template <class T>
void WhenShown(std::function<void(T*)> f, int attempts = 500) {
  // The timer fires inside the event loop of whatever blocking call the test makes next. Each
  // retry waits 10 ms, so the default 500 attempts give the window about five seconds to appear.
  QTimer::singleShot(10, [f, attempts] {
    // qobject_cast yields null both when no modal window is up and when the one up is of another
    // type, so either case just polls again.
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      f(w);
      // f may already have closed the window, for example by clicking OK. Otherwise this close
      // ends the modal loop so that the test's blocking call returns.
      if (w->isVisible()) w->close();
    } else if (attempts > 0) {
      WhenShown<T>(f, attempts - 1);
    } else {
      // Closing whatever modal window is up instead lets the blocked call return, so a wrong
      // window fails the test rather than hanging it.
      ADD_FAILURE() << "the expected window did not come up";
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
    }
  });
}

std::string Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : "<none>";
}
// A cell without an item counts as unchecked.
bool Checked(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// Adds a row through the Insert button and types its cells.
void AddColumn(TCreateTableDlg& dlg, const QString& name, const QString& type, bool pk = false) {
  // The item() calls below dereference without a null check. They rely on Insert leaving the new
  // row current with an item in every cell.
  QTest::mouseClick(dlg.btnInsertColumn, Qt::LeftButton);
  const int row = dlg.grdColumns->currentRow();
  dlg.grdColumns->item(row, TCreateTableDlg::clmFieldName)->setText(name);
  dlg.grdColumns->item(row, TCreateTableDlg::clmDataType)->setText(type);
  // Not Null is ticked before the key because the dialog clears the key tick of a row whose Not
  // Null is unticked, as the second test shows.
  if (pk) {
    dlg.grdColumns->item(row, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Checked);
    dlg.grdColumns->item(row, TCreateTableDlg::clmPK)->setCheckState(Qt::Checked);
  }
}

void AddIndex(TCreateTableDlg& dlg, const QString& name, const QString& columns) {
  // Switches to the indexes page first so the Insert Index button is on the visible page when it
  // is clicked.
  dlg.pcTable->setCurrentWidget(dlg.tsIndexes);
  QTest::mouseClick(dlg.btnInsertIndex, Qt::LeftButton);
  const int row = dlg.grdIndexes->currentRow();
  dlg.grdIndexes->item(row, TCreateTableDlg::clmIndexName)->setText(name);
  dlg.grdIndexes->item(row, TCreateTableDlg::clmColumns)->setText(columns);
}

class CreateTableDialog : public ::testing::Test {
protected:
  // Registers the classes once for the whole suite, so the factory can build creators by kind
  // name.
  static void SetUpTestSuite() { test::RegisterCoreClasses(); }
  std::unique_ptr<TTableCreator> Creator(const std::string& kind) {
    // Kind names used here are "Postgres" and "Sqlite". The creator supplies the name checks and
    // type lists the dialog validates against.
    return TDBObjectFactory::CreateTableCreator<TTableCreator>(kind);
  }
};

// Each case adds one more problem while keeping the earlier checks satisfied, so the expected
// message pins down the order Validate checks in. For example, columns a integer, b text and a
// text with key give the key-type message rather than the duplicate-name one, so key types are
// checked before duplicates.
TEST_F(CreateTableDialog, ValidationReportsTheFirstProblemInOrder) {
  auto pg = Creator("Postgres");
  struct Column {
    QString name, type;
    bool pk;
  };
  struct Index {
    QString name, columns;
  };
  struct Case {
    QString table;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::string message;
  } cases[] = {
      {"", {{"", "", false}}, {}, "Please input Table Name"},
      {"a-b", {}, {}, pg->CheckTableName("a-b")},
      {"t", {}, {}, "No Field, Please add"},
      {"t", {{"a", "integer", false}, {"", "", false}}, {}, "Please input Field Name, Row: 2"},
      {"t", {{"a b", "", false}}, {}, pg->CheckFieldName("a b") + " Row: 1"},
      {"t", {{"a", "", false}, {"", "integer", false}}, {}, "Please select Data Type, Row: 1"},
      {"t", {{"a", "TEXT", true}}, {}, "can not set primary key to data type TEXT"},
      {"t", {{"a", "bit varying(n)", true}}, {}, "can not set primary key to data type bit varying(n)"},
      {"t", {{"a", "integer", false}, {"b", "text", false}, {"a", "text", true}}, {},
       "can not set primary key to data type text"},
      {"t", {{"a", "integer", false}, {"b", "text", false}, {"a", "integer", false}}, {},
       "Duplicate column name \"a\" at row 1 and row 3"},
      {"t", {{"a", "integer", false}, {"A", "integer", false}}, {{"", "a"}}, "Please input Index Name, Row: 1"},
      {"t", {{"a", "integer", false}}, {{"ix a", "a"}}, pg->CheckIndexName("ix a") + " Row: 1"},
      {"t", {{"a", "integer", false}}, {{"ix", "a"}, {"iy", ""}}, "Please input Columns, Row: 2"},
      {"t", {{"a", "integer", false}}, {{"ix", "a"}, {"ix", "a"}}, "Duplicate index name \"ix\" at row 1 and row 2"},
  };
  // Each case uses a fresh dialog, so rows from one case never leak into the next.
  for (const Case& c : cases) {
    TCreateTableDlg dlg;
    dlg.SetCreator(pg.get());
    dlg.show();
    dlg.edtTableName->setText(c.table);
    for (const Column& col : c.columns) AddColumn(dlg, col.name, col.type, col.pk);
    for (const Index& ix : c.indexes) AddIndex(dlg, ix.name, ix.columns);
    std::string shown = "<no message>";
    // Armed before Validate because the message box runs its own modal loop inside Validate. If no
    // box appears, shown keeps "<no message>" and the comparison fails visibly.
    WhenShown<QMessageBox>([&](QMessageBox* box) { shown = box->text().toStdString(); });
    EXPECT_FALSE(dlg.Validate());
    EXPECT_EQ(shown, c.message);
  }
  // Checks that the creator-built expectations are non-empty; otherwise those cases would only
  // compare empty text.
  EXPECT_NE(pg->CheckTableName("a-b"), "");
  EXPECT_NE(pg->CheckFieldName("a b"), "");

  // Names that differ only in case pass the dialog's check.
  TCreateTableDlg dlg;
  dlg.SetCreator(pg.get());
  dlg.edtTableName->setText("t");
  AddColumn(dlg, "a", "integer");
  AddColumn(dlg, "A", "integer");
  // No window is armed here, so a message box from Validate would go unanswered.
  EXPECT_TRUE(dlg.Validate());
}

TEST_F(CreateTableDialog, UntickingNotNullUnticksKeyAndAutoIncrement) {
  auto sqlite = Creator("Sqlite");
  TCreateTableDlg dlg;
  dlg.SetCreator(sqlite.get());
  // The Auto Inc column shows for the SQLite creator.
  EXPECT_FALSE(dlg.grdColumns->isColumnHidden(TCreateTableDlg::clmAutoInc));
  AddColumn(dlg, "id", "INTEGER", true);
  dlg.grdColumns->item(0, TCreateTableDlg::clmAutoInc)->setCheckState(Qt::Checked);
  AddColumn(dlg, "n", "INTEGER", true);
  // Row 0 had Not Null, key and Auto Inc ticked. Unticking Not Null clears its key and Auto Inc,
  // while row 1 is left as it was.
  dlg.grdColumns->item(0, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Checked(dlg.grdColumns, 0, TCreateTableDlg::clmPK));
  EXPECT_FALSE(Checked(dlg.grdColumns, 0, TCreateTableDlg::clmAutoInc));
  EXPECT_TRUE(Checked(dlg.grdColumns, 1, TCreateTableDlg::clmPK)) << "other rows keep theirs";

  // The PostgreSQL creator makes identity columns of it.
  auto pg = Creator("Postgres");
  // Switching the creator on the same dialog decides the Auto Inc column's visibility again.
  dlg.SetCreator(pg.get());
  EXPECT_FALSE(dlg.grdColumns->isColumnHidden(TCreateTableDlg::clmAutoInc));
}

TEST_F(CreateTableDialog, DeleteWithoutASelectedRowAsksForOne) {
  auto pg = Creator("Postgres");
  TCreateTableDlg dlg;
  dlg.SetCreator(pg.get());
  // No window is armed, so this relies on Delete showing no message box when the grid has no rows.
  QTest::mouseClick(dlg.btnDeleteColumn, Qt::LeftButton);  // empty grid: nothing
  AddColumn(dlg, "a", "integer");
  AddColumn(dlg, "b", "integer");
  AddColumn(dlg, "c", "integer");
  // Deletes row 1 ("b"), so "c" moves up to row 1.
  dlg.grdColumns->setCurrentCell(1, 0);
  QTest::mouseClick(dlg.btnDeleteColumn, Qt::LeftButton);
  EXPECT_EQ(dlg.grdColumns->rowCount(), 2);
  EXPECT_EQ(Cell(dlg.grdColumns, 1, 0), "c");
  // With no current cell, Delete asks for a row and removes nothing.
  dlg.grdColumns->setCurrentCell(-1, -1);
  std::string shown;
  WhenShown<QMessageBox>([&](QMessageBox* box) { shown = box->text().toStdString(); });
  QTest::mouseClick(dlg.btnDeleteColumn, Qt::LeftButton);
  EXPECT_EQ(shown, "Please select the COLUMN you want to delete.");
  EXPECT_EQ(dlg.grdColumns->rowCount(), 2);
}

class CreateTablePostgres : public CreateTableDialog {
protected:
  // Each test gets its schema dropped and recreated. TearDown drops it with cascade, so tables a
  // test creates go with it.
  void SetUp() override {
    pg = test::ConnectPostgres();
    schema = test::TestSchemaName("sqlwin_ct");  // short test names keep it within 63 characters
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema);
  }
  void TearDown() override { PgExec("drop schema if exists " + schema + " cascade"); }
  std::unique_ptr<TDBObjectFactory> pg;
  std::string schema;
};

// ShowNewTableDialog runs the dialog modally, so all interaction happens inside the callback. The
// inner WhenShown is armed before OK because OK opens the message form modally.
TEST_F(CreateTablePostgres, CreatesQuotedNames) {
  std::string message, sql;
  bool sawSqlView = false;
  WhenShown<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
    EXPECT_TRUE(dlg->cbbSchema->isVisible());
    dlg->SelectSchema(schema);
    // ASSERT inside the callback only returns from the callback; the dialog is still closed by
    // WhenShown afterwards.
    ASSERT_EQ(dlg->cbbSchema->currentText().toStdString(), schema);
    // "Order" is mixed case and a reserved word, as is "group", so the generated SQL must quote
    // them. The quoted name is checked in the reported SQL below.
    QTest::keyClicks(dlg->edtTableName, "Order");
    AddColumn(*dlg, "Id", "integer", true);
    // Auto Inc on the integer key lets the final insert omit Id and get 1 back.
    dlg->grdColumns->item(0, TCreateTableDlg::clmAutoInc)->setCheckState(Qt::Checked);
    AddColumn(*dlg, "group", "varchar(40)");
    AddIndex(*dlg, "ix_group", "group");
    // Switching to the SQL view and back shows the SQL is generated from the form's current
    // contents.
    dlg->ShowSqlView();
    sawSqlView = dlg->synSql->toPlainText().contains("create table");
    dlg->ShowFormView();
    WhenShown<TSqlMessageForm>([&](TSqlMessageForm* form) {
      message = form->txtMessage->text().toStdString();
      sql = form->edtSql->toPlainText().toStdString();
    });
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible()) << "closes once created";
  });
  std::string created;
  EXPECT_TRUE(ShowNewTableDialog(*pg, &created));
  EXPECT_TRUE(sawSqlView);
  EXPECT_EQ(created, "Order");
  EXPECT_EQ(message, "Table created.");
  EXPECT_NE(sql.find("\"Order\""), std::string::npos) << sql;
  EXPECT_EQ(PgScalar("select string_agg(column_name || ':' || data_type, ',' order by ordinal_position) from "
                     "information_schema.columns where table_schema = '" + schema + "' and table_name = 'Order'"),
            "Id:integer,group:character varying");
  EXPECT_EQ(PgScalar("select count(*) from pg_indexes where schemaname = '" + schema + "' and tablename = 'Order'"),
            "2");  // the key and ix_group
  // The auto-increment key numbers rows inserted without it.
  EXPECT_EQ(PgScalar("insert into " + schema + ".\"Order\"(\"group\") values ('g') returning \"Id\""), "1");
}

TEST_F(CreateTablePostgres, FailureKeepsDialogOpen) {
  PgExec("create table " + schema + ".taken(a int)");
  std::string reported;
  // Replaces the error-report handler to capture the server's message. The previous handler is put
  // back right after the dialog closes.
  TErrorReportHandler previous = SetErrorReportHandler([&](const std::string& m) { reported = m; });
  bool stayedOpen = false;
  WhenShown<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
    dlg->SelectSchema(schema);
    dlg->edtTableName->setText("taken");
    AddColumn(*dlg, "a", "integer");
    ASSERT_EQ(dlg->cbbSchema->currentText().toStdString(), schema);
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    // Read before Cancel: a failed create leaves the dialog open, and Cancel then makes
    // ShowNewTableDialog return false.
    stayedOpen = dlg->isVisible();
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
  });
  EXPECT_FALSE(ShowNewTableDialog(*pg));
  SetErrorReportHandler(previous);
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(reported.find("already exists"), std::string::npos) << reported;
}

TEST_F(CreateTablePostgres, ViewOnly) {
  PgExec("create table " + schema + ".items(id bigint primary key, name varchar(30) not null, note text default 'x');"
         "create index ix_name on " + schema + ".items(name)");
  bool checked = false;
  WhenShown<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
    checked = true;
    EXPECT_TRUE(dlg->ViewOnly());
    EXPECT_EQ(dlg->edtTableName->text().toStdString(), "items");
    EXPECT_EQ(dlg->cbbSchema->currentText().toStdString(), schema);
    ASSERT_EQ(dlg->grdColumns->rowCount(), 3);
    EXPECT_EQ(Cell(dlg->grdColumns, 0, 0), "id");
    EXPECT_TRUE(Checked(dlg->grdColumns, 0, TCreateTableDlg::clmPK));
    // The type comes back as the catalog's name, character varying(30), not as varchar(30).
    EXPECT_EQ(Cell(dlg->grdColumns, 1, TCreateTableDlg::clmDataType), "character varying(30)");
    EXPECT_TRUE(Checked(dlg->grdColumns, 1, TCreateTableDlg::clmNotNull));
    EXPECT_EQ(Cell(dlg->grdIndexes, 0, 0), "ix_name");
    EXPECT_FALSE(dlg->btnInsertColumn->isVisible());
    EXPECT_FALSE(dlg->btnDeleteIndex->isVisible());
    EXPECT_EQ(dlg->grdColumns->editTriggers(), QAbstractItemView::NoEditTriggers);
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
  });
  ShowTableStructure(*pg, schema, "items");
  EXPECT_TRUE(checked);
  // Still one table: OK on a view-only dialog only closes it.
  EXPECT_EQ(PgScalar("select count(*) from information_schema.tables where table_schema = '" + schema + "'"), "1");
}

TEST_F(CreateTablePostgres, NewTableFromSourceTable) {
  test::TempDir dir;
  test::SqliteExec(dir.File("src.db"),
                   "create table \"Order Items\"(id integer primary key autoincrement, \"Unit Price\" numeric(10,2), "
                   "note text, qty int, label varchar(20))");
  auto sqlite = test::ConnectSqlite(dir.File("src.db"));
  TDBConvertObjectFactory sqliteConvert(sqlite->GetConnection());
  TTableSourceOptions source;
  source.BindFactories(sqlite.get(), &sqliteConvert);
  source.SetTable("Order Items");

  // TDestTableCreator opens the dialog filled from the source options and the target schema.
  // Execute returns true once the table is created.
  TDestTableCreator creator(*pg);
  creator.SetSourceOptions(&source);
  creator.SetTargetSchema(schema);
  std::vector<std::string> rows;
  WhenShown<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
    EXPECT_EQ(dlg->cbbSchema->currentText().toStdString(), schema);
    // The proposed names are lowercased with spaces turned to underscores, so "Order Items"
    // becomes order_items and "Unit Price" becomes unit_price.
    EXPECT_EQ(dlg->edtTableName->text().toStdString(), "order_items");
    for (int r = 0; r < dlg->grdColumns->rowCount(); ++r)
      rows.push_back(Cell(dlg->grdColumns, r, 0) + " " + Cell(dlg->grdColumns, r, 1) +
                     (Checked(dlg->grdColumns, r, TCreateTableDlg::clmPK) ? " pk" : ""));
    // The message form shown after a successful create is dismissed without checks.
    WhenShown<TSqlMessageForm>([](TSqlMessageForm*) {});
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  });
  ASSERT_TRUE(creator.Execute());
  // Source types map as shown: integer and int become bigint, the autoincrement key stays the key,
  // numeric(10,2), text and varchar(20) keep theirs.
  EXPECT_EQ(rows, (std::vector<std::string>{"id bigint pk", "unit_price numeric(10,2)", "note text", "qty bigint",
                                            "label varchar(20)"}));
  EXPECT_EQ(creator.GetCreatedTableName(), "order_items");
  EXPECT_EQ(PgScalar("select count(*) from information_schema.columns where table_schema = '" + schema +
                     "' and table_name = 'order_items'"),
            "5");
}

TEST_F(CreateTablePostgres, NewTableFromSourceQuery) {
  test::TempDir dir;
  test::SqliteExec(dir.File("src.db"), "create table t(id integer, label varchar(20), note text, price real)");
  auto sqlite = test::ConnectSqlite(dir.File("src.db"));
  TDBConvertObjectFactory sqliteConvert(sqlite->GetConnection());
  TQuerySourceOptions source;
  source.BindFactories(sqlite.get(), &sqliteConvert);
  source.SetSql("select id, label, note, price as \"Unit Price\" from t");

  TDestTableCreator creator(*pg);
  creator.SetSourceOptions(&source);
  creator.SetTargetSchema(schema);
  std::vector<std::string> rows;
  WhenShown<TCreateTableDlg>([&](TCreateTableDlg* dlg) {
    EXPECT_EQ(dlg->cbbSchema->currentText().toStdString(), schema);
    // With a query source the proposed table name is the one the query reads.
    EXPECT_EQ(dlg->edtTableName->text().toStdString(), "t");  // the table the query reads
    for (int r = 0; r < dlg->grdColumns->rowCount(); ++r)
      rows.push_back(Cell(dlg->grdColumns, r, 0) + " " + Cell(dlg->grdColumns, r, 1));
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
  });
  // Cancel makes Execute return false, and the schema stays empty.
  EXPECT_FALSE(creator.Execute());
  // Unlike the table source, label's varchar(20) comes out as varchar(255), and real under the
  // alias "Unit Price" becomes unit_price numeric.
  EXPECT_EQ(rows, (std::vector<std::string>{"id bigint", "label varchar(255)", "note text", "unit_price numeric"}));
  EXPECT_EQ(PgScalar("select count(*) from information_schema.tables where table_schema = '" + schema + "'"), "0");
}

}  // namespace
}  // namespace pelmora
