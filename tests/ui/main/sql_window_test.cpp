/*
 * Tests the SQL window and its helpers, mostly against a fresh SQLite file per test and, in some
 * tests, a Postgres schema per test. The areas covered are script execution that stops on the
 * first error, progress and stop, DEFINE and macro substitution, grid copy modes, indicator width,
 * which results are editable, posting edits, paged fetching and file locking. The SqlWindow and
 * SqlWindowPostgres fixtures each build a shown TSqlForm on their connection. Free helpers drive
 * the grid with simulated mouse and key input. Dialogs that block in their own event loop are
 * handled by WhenModalShows, which must be armed before the call that opens the dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sqlite3.h>

#include "db/object_factory.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/main/defined_values_parser.h"
#include "ui/main/pan_db_grid.h"
#include "ui/main/query_table_model.h"
#include "ui/main/sql_form.h"
#include "ui/main/view_data_form.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;

std::string SqliteScalar(TDBObjectFactory& f, const std::string& sql) {
  TUniQuery q(f.GetConnection());
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? "<none>" : (q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString());
}

// Runs f once the next modal dialog is up, then closes it; fails the test when none comes up.
void WhenModalShows(std::function<void(QWidget*)> f, int attempts = 500) {
  // Polls every 10 ms, up to 500 retries (about five seconds). Each retry schedules a new single
  // shot with one fewer attempt. The timer fires inside the modal's own event loop, so it must be
  // set up before the call that opens the modal.
  QTimer::singleShot(10, [f, attempts] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (attempts > 0) WhenModalShows(f, attempts - 1);
      else ADD_FAILURE() << "no modal window came up";
      return;
    }
    f(modal);
    // Closing the modal lets the blocking call that opened it return to the test.
    modal->close();
  });
}

// Each test gets its own temporary directory holding src.db, a connection to that file and a shown
// SQL form bound to the connection.
class SqlWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::RegisterCoreClasses(); }
  void SetUp() override {
    test::SqliteExec(dir.File("src.db"), "");
    sqlite = test::ConnectSqlite(dir.File("src.db"));
    form = std::make_unique<TSqlForm>(*sqlite);
    form->show();
  }
  // Replaces the editor text and runs it as the user would, so the whole text runs when nothing is
  // selected.
  void RunText(const std::string& text) {
    form->SetSql(text);
    form->Run();
  }
  // Declared first, so members are destroyed in the order form, then connection, then directory,
  // and the file outlives everything using it.
  test::TempDir dir;
  std::unique_ptr<TDBObjectFactory> sqlite;
  std::unique_ptr<TSqlForm> form;
};

// The first two statements run, the third fails, and the fourth never runs, so t ends up holding
// only 1. The info pane shows the failing statement, the driver message and the counts reported
// before the failure.
TEST_F(SqlWindow, AFailingStatementStopsTheScriptWithItsMessageInRed) {
  RunText("create table t(a integer);\ninsert into t values(1);\ninsert into missing values(2);\ninsert into t values(3);");
  EXPECT_FALSE(form->ShowsGrid());
  EXPECT_TRUE(form->InfoIsError());
  const std::string info = form->InfoText();
  EXPECT_NE(info.find("insert into missing values(2)\n"), std::string::npos) << info;
  EXPECT_NE(info.find("no such table: missing"), std::string::npos) << info;
  EXPECT_NE(info.find("\n1 Affected\n"), std::string::npos) << info;
  // The progress text must be replaced by the final report.
  EXPECT_EQ(info.find("Executing"), std::string::npos) << info;
  EXPECT_EQ(SqliteScalar(*sqlite, "select group_concat(a) from t"), "1");
  QPalette p = form->memInfo->palette();
  EXPECT_EQ(p.color(QPalette::Text), QColor(Qt::red));

  // The next good run is black again.
  RunText("insert into t values(4)");
  EXPECT_FALSE(form->InfoIsError());
  EXPECT_EQ(form->memInfo->palette().color(QPalette::Text), QColor(Qt::black));
}

// The same stop-on-error rule holds on Postgres. The row inserted before the failing statement
// remains, so the earlier statements are not undone.
TEST_F(SqlWindow, AFailingStatementOnPostgresStopsTheScriptToo) {
  auto pg = test::ConnectPostgres();
  const std::string schema = test::TestSchemaName("sqlwin");
  PgExec("drop schema if exists " + schema + " cascade; create schema " + schema);
  TSqlForm pgForm(*pg);
  pgForm.SetSql("create table " + schema + ".t(a int);\ninsert into " + schema + ".t values(1);\n" +
                "insert into " + schema + ".t values('x');\ninsert into " + schema + ".t values(3);");
  pgForm.Run();
  EXPECT_TRUE(pgForm.InfoIsError());
  EXPECT_NE(pgForm.InfoText().find("invalid input syntax for type integer"), std::string::npos) << pgForm.InfoText();
  EXPECT_EQ(PgScalar("select string_agg(a::text, ',') from " + schema + ".t"), "1");
  PgExec("drop schema " + schema + " cascade");
}

// A 2500-insert script. The watcher timer has interval 0, so it samples InfoText whenever the
// running script lets events through and records each new "Executing... " text. Progress appears
// at every 1000 affected rows, which gives 1000 and 2000 but no 3000, since 2500 falls short of
// it.
TEST_F(SqlWindow, ALongScriptReportsItsAffectedRowsAndItsProgress) {
  // Without a disk flush per statement, so the test does not wait on the disk.
  std::string script = "create table t(a integer);\npragma synchronous=off;\n";
  for (int i = 0; i < 2500; ++i) script += "insert into t values(" + std::to_string(i) + ");\n";
  std::vector<std::string> progress;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::string text = form->InfoText();
    if (text.starts_with("Executing... ") && (progress.empty() || progress.back() != text)) progress.push_back(text);
  });
  watch.start(0);
  RunText(script);
  watch.stop();
  EXPECT_EQ(form->AffectedTotal(), 2500);
  const std::string info = form->InfoText();
  EXPECT_TRUE(info.starts_with("2500 Affected\n")) << info;
  // The final report ends with the elapsed time.
  EXPECT_TRUE(info.ends_with(" seconds. ")) << info;
  EXPECT_EQ(progress, (std::vector<std::string>{"Executing... 1000 Affected", "Executing... 2000 Affected"}));
  EXPECT_EQ(SqliteScalar(*sqlite, "select count(*) from t"), "2500");
}

// The zero-delay Stop trigger is delivered the first time the running script processes events. The
// row count in t equals AffectedTotal, so every reported statement was applied and none after it.
TEST_F(SqlWindow, StopEndsARunningScriptAfterTheCurrentStatement) {
  std::string script = "create table t(a integer);\npragma synchronous=off;\n";
  for (int i = 0; i < 20000; ++i) script += "insert into t values(" + std::to_string(i) + ");\n";
  // The click reaches the window the first time the running script lets events through.
  QTimer::singleShot(0, [&] { form->actPause->trigger(); });
  RunText(script);
  EXPECT_LT(form->AffectedTotal(), 20000);
  EXPECT_NE(form->InfoText().find("Stopped.\n" + std::to_string(form->AffectedTotal()) + " Affected"), std::string::npos)
      << form->InfoText();
  EXPECT_EQ(SqliteScalar(*sqlite, "select count(*) from t"), std::to_string(form->AffectedTotal()));
  // After a stop, Run is enabled again and Stop is disabled, as when a script finishes.
  EXPECT_TRUE(form->actRunSql->isEnabled());
  EXPECT_FALSE(form->actPause->isEnabled());
}

// The cases show these rules. The keyword DEFINE must be upper case, yet names match regardless of
// case. A definition may follow "--" or other text on the line. A value may be quoted. A reference
// must match a whole name, so &&ab is left alone. The first of two definitions of one name wins. A
// name without "=" defines nothing.
TEST(DefinedValues, DefinitionsAndUses) {
  struct Case {
    std::vector<std::string> lines;
    std::string second;  // the second line after ApplyDefines
  } cases[] = {
      {{"-- DEFINE a = 1", "select &&a"}, "select 1"},
      {{"DEFINE x= \"hello world\"", "select '&&x'"}, "select 'hello world'"},
      {{"DEFINE a=1", "select &&ab"}, "select &&ab"},
      {{"define a=1", "select &&a"}, "select &&a"},
      {{"DEFINE A=1", "select &&a"}, "select 1"},
      {{"DEFINE a=1 b=2", "select &&a+&&b"}, "select 1+2"},
      {{"DEFINE a=1", "select &&a, &&ab"}, "select 1, &&ab"},
      {{"DEFINE a=1 a=2", "select &&a"}, "select 1"},
      {{"DEFINE a", "select &&a"}, "select &&a"},
      {{"select 1 -- DEFINE t = \"my table\" n=5", "select * from &&t limit &&n"}, "select * from my table limit 5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.lines;
    TDefinedValuesParser parser(lines);
    parser.ParseDefines();
    parser.ApplyDefines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.lines[0]) << "the DEFINE line stays";
    EXPECT_EQ(lines[1], c.second) << c.lines[0] << " / " << c.lines[1];
  }
  // Spaces and tabs separate tokens, and quotes group text containing spaces and are dropped. An
  // empty quoted pair adds nothing, so a="x y""" gives a=x y and ""b=2 gives b=2.
  EXPECT_EQ(TDefinedValuesParser::CommandLineTokens("  DEFINE\ta=\"x y\"\"\" \"\"b=2"),
            (std::vector<std::string>{"DEFINE", "a=x y", "b=2"}));
}

// &&n takes its DEFINE value and &m is asked through ValueAsker, so 2 + 40 gives 42. Only m is
// asked for, once.
TEST_F(SqlWindow, DefinedValuesAndAskedMacrosReachTheStatement) {
  std::vector<std::string> asked;
  form->Parser().ValueAsker = [&](const std::string& name) {
    asked.push_back(name);
    return std::string("40");
  };
  RunText("-- DEFINE n = 2\nselect &&n + &m as v");
  ASSERT_TRUE(form->ShowsGrid()) << form->InfoText();
  EXPECT_EQ(asked, std::vector<std::string>{"m"});
  EXPECT_EQ(form->Model().Text(0, 0), "42");
}

TEST_F(SqlWindow, QueriesOpenIntoTheGrid) {
  RunText("create table t(id integer primary key, name varchar(20));"
          "insert into t values(1,'a'),(2,'b'),(3,'c');");
  // Only the selection runs.
  form->SetSql("select name from t order by id;\nselect 1");
  QTextCursor c = form->edtSql->textCursor();
  c.setPosition(0);
  c.setPosition(static_cast<int>(std::string("select name from t order by id").size()), QTextCursor::KeepAnchor);
  form->edtSql->setTextCursor(c);
  form->Run();
  ASSERT_TRUE(form->ShowsGrid()) << form->InfoText();
  EXPECT_EQ(form->Model().rowCount(), 3);
  EXPECT_EQ(form->Model().Text(2, 0), "c");
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(form->StatusText().rfind("3 record(s)  ", 0), 0u) << form->StatusText();

  // A pragma after blanks: into the grid, without a count.
  RunText("   PRAGMA table_info(t)");
  ASSERT_TRUE(form->ShowsGrid()) << form->InfoText();
  EXPECT_EQ(form->Model().rowCount(), 2);
  EXPECT_EQ(form->StatusText().find("record(s)"), std::string::npos) << form->StatusText();

  // An opening error goes to the message pane in red.
  RunText("select * from nothing_here");
  EXPECT_FALSE(form->ShowsGrid());
  EXPECT_TRUE(form->InfoIsError());
  EXPECT_NE(form->InfoText().find("no such table: nothing_here"), std::string::npos);
}

// Clicks a section of a header as the user does.
void ClickHeader(QHeaderView* header, int section) {
  const int pos = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
  const QPoint p = header->orientation() == Qt::Horizontal ? QPoint(pos, header->height() / 2)
                                                            : QPoint(header->width() / 2, pos);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p);
}

void ClickCell(QTableView* grid, int row, int column) {
  // Clicks the centre of the cell's visible rectangle, so the cell must be scrolled into view.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

// Each header or cell click switches the selection mode. Cells are tab-separated and rows end in
// CRLF. Column and all modes include header text, while cell and row modes copy without a trailing
// line break. NULL copies as empty text.
TEST_F(SqlWindow, CopyTakesWhatTheSelectionModeSays) {
  RunText("create table t(id integer primary key, name varchar(20));"
          "insert into t values(1,'a'),(2,'b'),(3,NULL);");
  RunText("select id, name from t order by id");
  ASSERT_TRUE(form->ShowsGrid());
  TPanDBGrid* grid = form->SqlGrid;
  QClipboard* clip = QApplication::clipboard();
  auto copy = [&] {
    // The sentinel shows whether the copy left the clipboard alone.
    clip->setText("untouched");
    form->actCopyGrid->trigger();
    return clip->text().toStdString();
  };
  EXPECT_EQ(copy(), "untouched") << "nothing selected";

  ClickHeader(grid->horizontalHeader(), 1);
  EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smColumn);
  EXPECT_EQ(copy(), "name\r\na\r\nb\r\n\r\n");

  ClickCell(grid, 1, 1);
  EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smCell);
  EXPECT_EQ(copy(), "b");

  ClickHeader(grid->verticalHeader(), 0);
  EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smRow);
  EXPECT_EQ(copy(), "1\ta");

  // The first button child of the grid is taken as the corner button, and clicking it selects all.
  QAbstractButton* corner = grid->findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  EXPECT_EQ(grid->SelectOptions().Mode(), TDBGridSelectOptions::smAll);
  EXPECT_EQ(copy(), "id\tname\r\n1\ta\r\n2\tb\r\n3\t\r\n");

  // Column mode over an empty result copies nothing.
  RunText("select id, name from t where id > 10");
  ClickHeader(grid->horizontalHeader(), 0);
  EXPECT_EQ(copy(), "untouched");
}

// The recursive CTE fills n with 1 through 120. The 8-point font fixes the digit width the
// expected values rely on. Each grab paints the grid, and the width is checked after each paint.
TEST_F(SqlWindow, TheIndicatorColumnWidensForLongerRecordNumbersAndNeverNarrows) {
  test::SqliteExec(dir.File("src.db"), "create table n(a integer); insert into n with recursive c(x) as "
                                       "(select 1 union all select x + 1 from c where x < 120) select x from c;");
  QFont font = form->SqlGrid->font();
  font.setPointSize(8);
  form->SqlGrid->setFont(font);
  form->SqlGrid->verticalHeader()->setFont(font);
  RunText("select a from n");
  form->SqlGrid->grab();
  EXPECT_EQ(form->SqlGrid->IndicatorWidth(), 30);  // 2 digits * 8 + 11 = 27 fits
  form->Model().FetchAll();
  form->SqlGrid->scrollToBottom();
  form->SqlGrid->grab();
  // Row 120 is in view after fetching everything and scrolling, so three digits are needed.
  EXPECT_EQ(form->SqlGrid->IndicatorWidth(), 35);  // 3 digits * 8 + 11
  form->SqlGrid->scrollToTop();
  form->SqlGrid->grab();
  // Scrolling back to two-digit rows keeps the wider indicator.
  EXPECT_EQ(form->SqlGrid->IndicatorWidth(), 35);
  EXPECT_EQ(form->SqlGrid->verticalHeader()->width(), 35);
}

// A blob shows as upper-case hex both through Text and through the display role. Clicking a cell
// opens a modal text viewer with the full value, so the modal hook is armed before each click.
TEST_F(SqlWindow, BytesShowAsUpperCaseHexAndOpenInTheTextViewer) {
  RunText("create table b(id integer primary key, data blob, note text);"
          "insert into b values(1, x'0AFF', 'line one' || char(10) || 'line two');");
  RunText("select data, note from b");
  ASSERT_TRUE(form->ShowsGrid());
  EXPECT_EQ(form->Model().Text(0, 0), "0AFF");
  EXPECT_EQ(form->Model().data(form->Model().index(0, 0), Qt::DisplayRole).toString().toStdString(), "0AFF");
  for (int column : {0, 1}) {
    std::string shown;
    WhenModalShows([&](QWidget* modal) {
      if (auto* viewer = qobject_cast<TTextViewerForm*>(modal)) shown = viewer->memLog->toPlainText().toStdString();
    });
    ClickCell(form->SqlGrid, 0, column);
    EXPECT_EQ(shown, column == 0 ? "0AFF" : "line one\nline two");
  }
}

// The grid is editable for a single table whose key, or SQLite rowid, is in the result, including
// a main-qualified name. Projections without the key, computed columns, views, joins, aggregates,
// DISTINCT and tables of an attached database are read-only with a reason.
TEST_F(SqlWindow, TheGridIsEditableOnlyWhereRowsCanBeFoundAgain) {
  // other.db also has a table k, so other.k below is a real keyed table that still comes out
  // read-only.
  test::SqliteExec(dir.File("other.db"), "create table k(id integer primary key)");
  RunText("create table k(id integer primary key, v integer);"
          "create table r(v integer, w text);"
          "create view vw as select * from k;"
          "insert into k values(1, 10); insert into r values(1, 'x');"
          "attach database '" + dir.File("other.db") + "' as other;");
  ASSERT_FALSE(form->InfoIsError()) << form->InfoText();
  struct Case {
    std::string sql;
    bool editable;
  } cases[] = {
      {"select * from k", true},
      {"select v, id from k where v > 0 order by v", true},
      {"select * from r", true},  // rowid
      {"select v from k", false},  // key missing
      {"select v + 1 as v from k", false},
      {"select * from vw", false},
      {"select k.v, r.w from k join r on r.v = k.id", false},
      {"select count(*) from k", false},
      {"select distinct v from r", false},
      {"select * from main.k", true},
      {"select * from other.k", false},  // an attached database of its own
  };
  for (const Case& c : cases) {
    RunText(c.sql);
    ASSERT_TRUE(form->ShowsGrid()) << c.sql << ": " << form->InfoText();
    EXPECT_EQ(form->Model().Editable(), c.editable) << c.sql << ": " << form->EditStateText();
    if (!c.editable) {
      EXPECT_EQ(form->EditStateText().rfind("Read-only: ", 0), 0u) << form->EditStateText();
    }
    // The insert action follows editability.
    EXPECT_EQ(form->dbnvgr1->actInsert->isEnabled(), c.editable) << c.sql;
  }
  // The rowid that finds rows stays out of sight.
  RunText("select * from r");
  EXPECT_EQ(form->Model().columnCount(), 2);
  EXPECT_EQ(form->Model().Label(0).toStdString(), "v");
}

// Types text into a cell through the grid's editor and commits it with Enter.
void EditCell(QTableView* grid, int row, int column, const QString& text) {
  const QModelIndex index = grid->model()->index(row, column);
  grid->setCurrentIndex(index);
  grid->edit(index);
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor commits through a queued call and is freed later.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An edit, a delete and an insert are buffered in the model, and the file is unchanged until Post.
// After Post, the table holds the edited, surviving and new rows, and the model has no pending
// changes.
TEST_F(SqlWindow, SqliteRowidEditsInsertsAndDeletesArePosted) {
  RunText("create table r(v integer, w text); insert into r values(1, 'x'), (2, 'y'), (3, 'z');");
  RunText("select * from r order by v");
  ASSERT_TRUE(form->Model().Editable()) << form->EditStateText();
  EditCell(form->SqlGrid, 0, 1, "changed");
  form->SqlGrid->setCurrentIndex(form->Model().index(1, 0));
  form->dbnvgr1->actDelete->trigger();
  form->dbnvgr1->actLast->trigger();
  form->dbnvgr1->actInsert->trigger();  // before the current (last) row
  EditCell(form->SqlGrid, 2, 0, "4");
  EditCell(form->SqlGrid, 2, 1, "new");
  EXPECT_EQ(SqliteScalar(*sqlite, "select group_concat(v || w, ',') from r"), "1x,2y,3z") << "nothing before Post";
  ASSERT_TRUE(form->dbnvgr1->actPost->isEnabled());
  form->dbnvgr1->actPost->trigger();
  EXPECT_FALSE(form->lblGridError->isVisible()) << form->lblGridError->text().toStdString();
  EXPECT_EQ(SqliteScalar(*sqlite, "select group_concat(v || w, ',') from (select * from r order by v)"),
            "1changed,3z,4new");
  EXPECT_EQ(form->Model().rowCount(), 3);
  EXPECT_FALSE(form->Model().HasChanges());
}

// The view form reads rows in pages of 50. The count label gives the full total up front. Each
// scroll to the bottom loads the next page, 50 to 100 to 120, after which nothing more can be
// fetched. This form is never editable.
TEST_F(SqlWindow, ViewDataReadsFiftyRowsAtATime) {
  std::string fill = "begin; create table t(a integer primary key);";
  for (int i = 1; i <= 120; ++i) fill += "insert into t values(" + std::to_string(i) + ");";
  fill += "commit;";
  test::SqliteExec(dir.File("src.db"), fill);
  TViewDataForm view;
  view.Bind(*sqlite);
  view.OpenData("select a from t order by a");
  EXPECT_EQ(view.txtCount->text().toStdString(), "120 Records");
  TQueryTableModel& m = view.Model();
  EXPECT_EQ(m.rowCount(), 50);
  for (int expected : {100, 120}) {
    ASSERT_TRUE(m.canFetchMore(QModelIndex()));
    view.grdData->scrollToBottom();  // the grid asks for the next rows as the user reaches the end
    // The row count is checked only after events run, giving the grid's fetch request a chance to
    // be handled.
    QApplication::processEvents();
    EXPECT_EQ(m.rowCount(), expected);
  }
  EXPECT_FALSE(m.canFetchMore(QModelIndex()));
  EXPECT_EQ(m.Text(119, 0), "120");
  EXPECT_FALSE(m.Editable());

  // The modal form: shown with the rows, its query closed once the user closes it.
  int seenRows = -1;
  WhenModalShows([&](QWidget* modal) {
    if (auto* v = qobject_cast<TViewDataForm*>(modal)) seenRows = v->Model().rowCount();
  });
  // ShowData blocks while its modal is up. The hook records seven rows, and after closing, the
  // query is no longer active.
  EXPECT_TRUE(view.ShowData("select a from t where a <= 7"));
  EXPECT_EQ(seenRows, 7);
  EXPECT_FALSE(view.Query().Active());
}

// Rows of the SQLite file shown in a grid hold no read transaction between pages: while they are
// shown, another program writes to the file and another tab drops a table, and the grid still
// reads its next pages. A write that does meet a lock says what to do about it.
TEST_F(SqlWindow, AShownResultLetsOtherWritersIntoTheFile) {
  // The fill is one transaction so its 120 inserts are written at once. The grid shows the first
  // 50 rows when the other writers act.
  std::string fill = "begin; create table t(a integer primary key); create table other(x);";
  for (int i = 1; i <= 120; ++i) fill += "insert into t values(" + std::to_string(i) + ");";
  fill += "commit;";
  test::SqliteExec(dir.File("src.db"), fill);
  RunText("select a from t order by a");
  ASSERT_TRUE(form->ShowsGrid()) << form->InfoText();
  TQueryTableModel& m = form->Model();
  EXPECT_EQ(m.rowCount(), 50);
  ASSERT_TRUE(m.canFetchMore(QModelIndex()));

  // A separate connection writes to the file while the grid has unread pages. Success means no
  // lock is held between pages.
  EXPECT_NO_THROW(test::SqliteExec(dir.File("src.db"), "insert into t values(121)"));
  TSqlForm other(*sqlite);
  other.show();
  other.SetSql("drop table other");
  other.Run();
  EXPECT_FALSE(other.InfoIsError()) << other.InfoText();
  EXPECT_EQ(SqliteScalar(*sqlite, "select count(*) from sqlite_master where name = 'other'"), "0");

  form->SqlGrid->scrollToBottom();  // the next page, as the user reaches the end
  QApplication::processEvents();
  // Later pages still read correctly after the drop, and FetchAll also returns row 121, written by
  // the other connection.
  EXPECT_EQ(m.rowCount(), 100);
  EXPECT_EQ(m.Text(99, 0), "100");
  m.FetchAll();
  EXPECT_EQ(m.rowCount(), 121);
  EXPECT_EQ(m.Text(120, 0), "121");
  EXPECT_FALSE(m.canFetchMore(QModelIndex()));

  // Another program holds the file: the message names what to do.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("src.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
  RunText("insert into t values(122)");
  sqlite3_exec(holder, "rollback", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_TRUE(form->InfoIsError());
  EXPECT_NE(form->InfoText().find("database is locked"), std::string::npos) << form->InfoText();
  EXPECT_NE(form->InfoText().find("The SQLite file is in use"), std::string::npos) << form->InfoText();
}

// RunSqlModal shows a dialog containing an SQL form. The hook reports -2 when that form shows no
// grid and leaves -1 when no form is found.
TEST_F(SqlWindow, RunSqlModalShowsTheResultOfItsStatement) {
  test::SqliteExec(dir.File("src.db"), "create table t(a integer); insert into t values(5), (6);");
  int rows = -1;
  WhenModalShows([&](QWidget* modal) {
    if (auto* f = modal->findChild<TSqlForm*>()) rows = f->ShowsGrid() ? f->Model().rowCount() : -2;
  });
  RunSqlModal(*sqlite, "select * from t");
  EXPECT_EQ(rows, 2);
}

// Each test gets a fresh schema with a space-named table, a serial key, and NOT NULL and CHECK
// constraints, seeded with three rows. Its form is already showing them ordered by id.
class SqlWindowPostgres : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::RegisterCoreClasses(); }
  void SetUp() override {
    pg = test::ConnectPostgres();
    schema = test::TestSchemaName("sqlwin");
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema + ";" +
           "create table " + schema + ".\"Item List\"(id serial primary key, name varchar(20) not null, "
           "qty int check (qty >= 0));" +
           "insert into " + schema + ".\"Item List\"(name, qty) values ('a', 1), ('b', 2), ('c', 3);");
    form = std::make_unique<TSqlForm>(*pg);
    form->show();
    form->SetSql("select * from " + schema + ".\"Item List\" order by id");
    form->Run();
  }
  // The form and its open result go before the schema is dropped.
  void TearDown() override {
    form.reset();
    PgExec("drop schema if exists " + schema + " cascade");
  }
  // Summarizes the table as id:name:qty per row in id order, with "-" for a null qty; the seed
  // gives "1:a:1,2:b:2,3:c:3".
  std::string Rows() {
    return PgScalar("select string_agg(id || ':' || name || ':' || coalesce(qty::text, '-'), ',' order by id) from " +
                    schema + ".\"Item List\"");
  }
  std::unique_ptr<TDBObjectFactory> pg;
  std::string schema;
  std::unique_ptr<TSqlForm> form;
};

// Two edits and one insert are posted together. The inserted row has no qty, so it reads "-", and
// it gets serial id 4, which the grid then shows.
TEST_F(SqlWindowPostgres, EditsArePostedInOneTransaction) {
  ASSERT_TRUE(form->Model().Editable()) << form->EditStateText();
  EditCell(form->SqlGrid, 0, 1, "first");
  EditCell(form->SqlGrid, 2, 2, "30");
  form->dbnvgr1->actLast->trigger();
  form->dbnvgr1->actInsert->trigger();
  EditCell(form->SqlGrid, 2, 1, "d");
  form->dbnvgr1->actPost->trigger();
  ASSERT_FALSE(form->lblGridError->isVisible()) << form->lblGridError->text().toStdString();
  EXPECT_EQ(Rows(), "1:first:1,2:b:2,3:c:30,4:d:-");
  // The inserted row shows its generated key.
  EXPECT_EQ(form->Model().Text(2, 0), "4");
}

// The -5 breaks the check, so the whole post fails. Even the valid name edit is not applied, the
// edits stay pending in the model, and no transaction is left open. Correcting the value and
// posting again applies both edits.
TEST_F(SqlWindowPostgres, AFailingPostAppliesNothingAndKeepsTheEdits) {
  ASSERT_TRUE(form->Model().Editable()) << form->EditStateText();
  EditCell(form->SqlGrid, 0, 1, "first");
  EditCell(form->SqlGrid, 1, 2, "-5");  // breaks the check
  form->dbnvgr1->actPost->trigger();
  EXPECT_TRUE(form->lblGridError->isVisible());
  EXPECT_NE(form->lblGridError->text().toStdString().find("check constraint"), std::string::npos)
      << form->lblGridError->text().toStdString();
  EXPECT_TRUE(form->InfoIsError());
  EXPECT_TRUE(form->ShowsGrid());
  EXPECT_EQ(Rows(), "1:a:1,2:b:2,3:c:3");
  EXPECT_TRUE(form->Model().HasChanges());
  EXPECT_FALSE(pg->GetConnection()->InTransaction());

  EditCell(form->SqlGrid, 1, 2, "5");
  form->dbnvgr1->actPost->trigger();
  EXPECT_FALSE(form->lblGridError->isVisible());
  EXPECT_EQ(Rows(), "1:first:1,2:b:5,3:c:3");
}

// A table without a primary key is read-only, and the message names the table.
TEST_F(SqlWindowPostgres, ATableWithoutKeyIsReadOnlyAndSaysWhy) {
  PgExec("create table " + schema + ".nokey(a int)");
  form->SetSql("select * from " + schema + ".nokey");
  form->Run();
  ASSERT_TRUE(form->ShowsGrid()) << form->InfoText();
  EXPECT_FALSE(form->Model().Editable());
  EXPECT_EQ(form->EditStateText(), "Read-only: table nokey has no primary key.");
}

}  // namespace
}  // namespace pelmora
