// The three wizards driven as a user does: pages, steps, Back, Next and Cancel, a saved session
// opened on its summary page, and runs from the run page into the private PostgreSQL server
// (progress, Stop, a target that cannot be reached, saving and closing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <functional>

#include "platform/uni_connection.h"
#include "session/convert_options.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/common/desktop_opener.h"
#include "ui/common/file_name_edit.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/batch_file_dlg.h"
#include "ui/main/query_table_model.h"
#include "ui/main/session_save_form.h"
#include "ui/main/view_data_form.h"
#include "ui/main/viewer_forms.h"
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/convert_wizard.h"
#include "ui/wizard/item_map_dlg.h"
#include "ui/wizard/open_table_dlg.h"
#include "ui/wizard/output_dlg.h"
#include "ui/wizard/preview_summary_dlg.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/select_dest_db_schema_dlg.h"
#include "ui/wizard/select_source_db_schema_dlg.h"
#include "ui/wizard/set_table_dlg.h"
#include "ui/wizard/view_configuration.h"
#include "ui/wizard/wizard_dlg.h"
#include "wizard_fixture.h"

namespace pelmora {
namespace {

using test::PgExec;
using test::PgScalar;
using test::Drive;
using test::VisiblePage;

// Reads a page's step list in the form the tests compare: each item's text up to its first
// newline, with a "*" appended when the item's font is bold. For example, a bold item "Target\n…"
// gives "Target*". The expectations below show the current page's step is the bold one.
std::vector<std::string> StepTexts(TWizardDlg& page) {
  std::vector<std::string> texts;
  for (int i = 0; i < page.StepImage->count(); ++i) {
    QListWidgetItem* item = page.StepImage->item(i);
    texts.push_back(item->text().section('\n', 0, 0).toStdString() + (item->font().bold() ? "*" : ""));
  }
  return texts;
}

// After a run: Back, Close, Save Session and View enabled, Stop disabled.
void ExpectRunPageIdle(TConvertDlg& page) {
  // The button's object name is streamed into the failure message, so a failing check names the
  // button that was in the wrong state.
  for (QPushButton* b : {page.btnBack, page.btnClose, page.btnSaveConfig, page.btnView})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(page.btnStop->isEnabled());
}

class Wizards : public ::testing::Test {
protected:
  // The schema name is unique per run and is dropped with cascade before being created, so
  // leftovers from an earlier run with the same name cannot break the create.
  static void SetUpTestSuite() {
    schema_ = test::UniqueName("wiz_");
    PgExec("drop schema if exists " + schema_ + " cascade; create schema " + schema_);
  }
  static void TearDownTestSuite() { PgExec("drop schema if exists " + schema_ + " cascade"); }

  // Each test starts with a new source file inside its own temporary directory, and new sides
  // connected to that file, so tables from one test never reach another.
  void SetUp() override {
    file_ = dir_.File("source.db");
    test::SqliteExec(file_, "");
    sides_ = std::make_unique<test::TConnectedSides>(file_);
  }

  // A source table of n rows (id, name) and an empty target table of the same shape.
  void MakeTables(const std::string& table, int rows) {
    // The recursive query counts from 1 up to rows. With rows 3, it inserts (1,'name 1'), (2,'name
    // 2') and (3,'name 3'). With rows below 1, the seed row 1 is still produced, so the source
    // table gets one row. The table is dropped first, so repeated calls with the same name start
    // over.
    test::SqliteExec(file_, "drop table if exists " + table + "; create table " + table +
                                " (id integer, name text); insert into " + table +
                                " with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                                std::to_string(rows) + ") select i, 'name ' || i from n;");
    // The target table has the same two columns in the suite's schema and is recreated empty on
    // each call, so the Count checks start from 0.
    PgExec("drop table if exists " + schema_ + "." + table + "; create table " + schema_ + "." + table +
           " (id integer, name text)");
  }

  // A saved "Table To Table" session copying table into the target table of the same name; with
  // several sources a "Similar Tables To 1 Table" session copying all of them into table.
  std::string SaveTableSession(const std::string& table, const std::string& mode,
                               const std::vector<std::string>& sources = {}) {
    // The convert type depends on whether sources are given. No list gives "TableToTable" with one
    // source table. A list gives "TableSetToTable", whose schema choice gets the listed tables as
    // its selected items.
    auto session = scope_.factory->NewSession(
        TConvertTypeOptions::CreateFromConvertType(sources.empty() ? "TableToTable" : "TableSetToTable"));
    if (sources.empty())
      dynamic_cast<TTableSourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetTable(table);
    else
      dynamic_cast<TSchemaChoiceOptions&>(
          *dynamic_cast<TNItemSourceSetOptions&>(*session->SourceSetOptions()).GetSourceSetChoice())
          .ItemsOptions.SelectedItems = sources;
    // The destination is always the table of the given name in the suite's schema. The load type
    // comes from the caller, and the tests pass "Append".
    auto& dest = dynamic_cast<TTableDestOptions&>(*session->DestSetOptions()->GetDestOptions());
    dest.SetSchema(schema_);
    dest.SetTable(table);
    dest.SetLoadType(mode);
    dest.Refresh();
    // Clearing after Refresh leaves exactly the two fields added next, so the field list never
    // depends on what Refresh found.
    dest.ClearFields();
    dest.AddField({"id", "", "", false});
    dest.AddField({"name", "", "", false});
    // The log goes into the test's directory; the run test reads it back to find "Converting...".
    session->MiscOptions()->LogFile = dir_.File("run.log");
    // The extension follows the session kind, ".uld" for one table and ".uls" for a set. The
    // file-opening test below depends on the wizard being found from the file.
    const std::string path = dir_.File(table + (sources.empty() ? ".uld" : ".uls"));
    session->SaveToFile(path);
    return path;
  }

  // PgScalar answers text, so counts are compared with strings such as "250".
  std::string Count(const std::string& table) { return PgScalar("select count(*) from " + schema_ + "." + table); }

  static std::string schema_;
  test::TempDir dir_;
  std::string file_;
  std::unique_ptr<test::TConnectedSides> sides_;
  test::TWizardFactoryScope scope_;
  test::TErrorReports errors_;
};
// The out-of-class definition that the static schema name needs; it is set in SetUpTestSuite
// before any test runs.
std::string Wizards::schema_;

TEST_F(Wizards, TableToTableStartsOnSourceAndCancelOnTargetClosesEverything) {
  // The target side's current schema is set to the suite's schema, where MakeTables created the
  // target table, before the wizard is made.
  sides_->target->GetDictionary()->SetCurrentSchema(schema_);
  MakeTables("items", 3);
  auto wizard = TConvertWizard::Create("TableToTable");
  // A reference dynamic_cast throws std::bad_cast if Create made another kind of wizard, which
  // ends the test before any page is used.
  auto& w = dynamic_cast<T1To1Wizard&>(*wizard);
  EXPECT_NE(dynamic_cast<TOpenTableDlg*>(w.SourceDlg), nullptr);
  EXPECT_NE(dynamic_cast<TSetTableDlg*>(w.TargetDlg), nullptr);
  EXPECT_NE(dynamic_cast<TPreviewSummaryDlg*>(w.SummaryDlg), nullptr);
  EXPECT_NE(dynamic_cast<TOutputDlg*>(w.ConvertDlg), nullptr);
  // The closer lives for the whole test, so every validation box is pressed and its text kept in
  // the order shown.
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.Start(); },
      [&] {
        TWizardDlg* page = VisiblePage(w);
        ASSERT_EQ(page, w.SourceDlg);
        EXPECT_EQ(page->windowTitle(), "Source");
        EXPECT_EQ(StepTexts(*page), (std::vector<std::string>{"Source*", "Target", "Summary", "Convert"}));
        EXPECT_FALSE(page->btnBack->isVisible());
        EXPECT_EQ(w.SummaryDlg->windowTitle(), "Summary");

        // The Next click leaves a box text in the closer, which is checked together with the later
        // one instead of here.
        QTest::mouseClick(page->btnNext, Qt::LeftButton);  // no table chosen: the page stays
        EXPECT_EQ(VisiblePage(w), w.SourceDlg);
        auto* table = page->findChild<QComboBox*>("cbbSourceTable");
        table->setFocus();
        // The name is typed into the combo box with the keyboard, as a user would enter it.
        QTest::keyClicks(table, "items");
        QTest::mouseClick(page->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.TargetDlg);
        EXPECT_EQ(StepTexts(*w.TargetDlg), (std::vector<std::string>{"Source", "Target*", "Summary", "Convert"}));
        // Back from the target page returns to the source page, and the following Next goes
        // forward again, so a round trip keeps the chosen table.
        QTest::mouseClick(w.TargetDlg->btnBack, Qt::LeftButton);
        EXPECT_EQ(VisiblePage(w), w.SourceDlg);
        QTest::mouseClick(page->btnNext, Qt::LeftButton);

        // Update without a key keeps the target page.
        test::Choose(w.TargetDlg->findChild<QComboBox*>("cbbLoadType"), "Update");
        QTest::mouseClick(w.TargetDlg->btnNext, Qt::LeftButton);
        EXPECT_EQ(VisiblePage(w), w.TargetDlg);
        // The texts are checked in order: first the Next press without a table, then Update
        // without a key. They are cleared next, so anything recorded afterwards comes from Cancel.
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"choice or input table name", "select update key"}));
        closer.Texts.clear();
        // Cancel hides every page, so no page is visible, and Drive's actions end with the wizard
        // closed.
        QTest::mouseClick(w.TargetDlg->btnCancel, Qt::LeftButton);
        EXPECT_EQ(VisiblePage(w), nullptr);
      });
  // Because the texts were cleared before Cancel, an empty list shows Cancel put up no box.
  EXPECT_TRUE(closer.Texts.empty());  // no save prompt on Cancel
  // gtest evaluates the streamed message only when the expectation fails, so front() is called
  // only when the list is not empty.
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Wizards, TablesToTablesSessionOpensOnItsSummaryAndGoesBackToTheMap) {
  // The session is saved straight from the factory with nothing selected, which is why the map
  // page later has nothing to map.
  auto session = scope_.factory->NewSession(TConvertTypeOptions::CreateFromConvertType("TableSetToTableSet"));
  const std::string path = dir_.File("set.ula");
  session->SaveToFile(path);

  // The wizard is made for the same convert type as the saved session, and OpenSession then opens
  // it on its summary page.
  auto wizard = TConvertWizard::Create("TableSetToTableSet");
  auto& w = dynamic_cast<TNToNWizard&>(*wizard);
  EXPECT_NE(dynamic_cast<TSelectSourceDBSchemaDlg*>(w.SourceSetDlg), nullptr);
  EXPECT_NE(dynamic_cast<TSelectDestDBSchemaDlg*>(w.TargetDlg), nullptr);
  EXPECT_NE(dynamic_cast<TItemMapDlg*>(w.MapDlg), nullptr);
  EXPECT_NE(dynamic_cast<TSimpleSummaryDlg*>(w.SummaryDlg), nullptr);
  EXPECT_NE(dynamic_cast<TOutputAllDlg*>(w.ConvertDlg), nullptr);
  EXPECT_EQ(w.ConvertDlg->btnView->text(), "View Last");
  test::TMessageBoxCloser closer;
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        EXPECT_EQ(w.SummaryDlg->windowTitle(), "Summary");
        EXPECT_EQ(StepTexts(*w.SummaryDlg), (std::vector<std::string>{"Open Source", "Target", "Map", "Summary*", "Convert"}));
        // The summary text starts with "From : " even for a session without tables.
        EXPECT_TRUE(w.SummaryDlg->findChild<QPlainTextEdit*>("memSummary")->toPlainText().startsWith("From : "));
        QTest::mouseClick(w.SummaryDlg->btnBack, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.MapDlg);
        EXPECT_EQ(w.MapDlg->windowTitle(), "Map");
        // A session without tables has nothing to map: Next (the default button) keeps the page.
        QTest::keyClick(w.MapDlg, Qt::Key_Return);
        EXPECT_EQ(VisiblePage(w), w.MapDlg);
        EXPECT_EQ(closer.Texts, (std::vector<std::string>{"please select items"}));
        QTest::keyClick(w.MapDlg, Qt::Key_Escape);  // Escape closes like Cancel
        EXPECT_EQ(VisiblePage(w), nullptr);
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

// Opening a session file from outside a wizard picks the wizard from the file alone. A file of no
// known kind fails with an exception.
TEST_F(Wizards, OpeningASessionFileFindsItsWizardByTheFile) {
  MakeTables("opened", 3);
  const std::string path = SaveTableSession("opened", "Append");
  std::string shown;
  // The zero-delay shot can only fire once events are processed while OpenSessionWizard is showing
  // its pages. It records the visible summary page's title and text, then presses Escape to close
  // the wizard so the call returns.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* page = qobject_cast<TPreviewSummaryDlg*>(w); page && page->isVisible()) {
        shown = page->windowTitle().toStdString() + ": " +
                page->findChild<QPlainTextEdit*>("memSummary")->toPlainText().toStdString();
        QTest::keyClick(page, Qt::Key_Escape);
      }
  });
  OpenSessionWizard(path);
  // rfind with position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(shown.rfind("Summary: From : ", 0), 0u) << shown;
  EXPECT_NE(shown.find("opened"), std::string::npos) << shown;
  // A file of no known kind is refused before any page is made.
  const std::string unknown = dir_.File("notes.txt");
  test::WriteFileText(unknown, "nothing here");
  // If no exception is thrown, ADD_FAILURE marks the test failed. The catch compares the full
  // message, including the file path.
  try {
    OpenSessionWizard(unknown);
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "invalid session file: " + unknown +
                                         ": neither its keys nor its extension name a transfer type.");
  }
}

// The pages are checked just as Create made them, without being shown. Because of that,
// isVisibleTo is used: it tells whether Back would show once its page does.
TEST_F(Wizards, SimilarTablesWizardSharesTheTargetTableBetweenItems) {
  auto wizard = TConvertWizard::Create("TableSetToTable");
  auto& w = dynamic_cast<TNTo1Wizard&>(*wizard);
  // The similar-tables wizard marks its single destination as shared by all source items.
  EXPECT_TRUE(w.Session->DestSetOptions()->GetDestOptions()->SharedByItems);
  EXPECT_NE(dynamic_cast<TOutputAllDlg*>(w.ConvertDlg), nullptr);
  EXPECT_EQ(StepTexts(*w.SourceSetDlg), (std::vector<std::string>{"Open Source*", "Target", "Summary", "Convert"}));
  EXPECT_FALSE(w.SourceSetDlg->btnBack->isVisibleTo(w.SourceSetDlg));
}

TEST_F(Wizards, RunFromTheSummaryReportsProgressAndRunsAgainWithTheCurrentValues) {
  MakeTables("people", 250);
  const std::string path = SaveTableSession("people", "Append");
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  // The headless dialogs answer the session's questions and save requests from queued answers and
  // record what was asked. They are installed once the pages are up.
  THeadlessSessionUserDialogs headless;
  auto* output = w.ConvertDlg->findChild<QPlainTextEdit*>("memOutput");
  auto* bar = w.ConvertDlg->findChild<QProgressBar*>("pbConvert");
  auto* message = w.ConvertDlg->findChild<QLabel*>("lblMessage");
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        w.ViewConfiguration->SessionManager().SetUserDialogs(&headless);
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        // The checks right after this click rely on the whole run having finished by the time the
        // click returns.
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.ConvertDlg);
        EXPECT_TRUE(output->toPlainText().startsWith("Converting...")) << output->toPlainText().toStdString();
        EXPECT_EQ(bar->maximum(), 250);
        EXPECT_EQ(bar->value(), 250);
        // Only the minutes and hours part of the elapsed time is fixed, because the 250-row run
        // finishes in under a minute.
        EXPECT_TRUE(message->text().startsWith("250 records,    Elapsed: 00:00:")) << message->text().toStdString();
        ExpectRunPageIdle(*w.ConvertDlg);
        EXPECT_EQ(Count("people"), "250");
        EXPECT_NE(test::ReadFileText(dir_.File("run.log")).find("Converting..."), std::string::npos);

        // Back to the summary, fewer rows this time, and Next runs again with them.
        QTest::mouseClick(w.ConvertDlg->btnBack, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        auto* rows = w.SummaryDlg->findChild<QComboBox*>("cbbConvertRows");
        rows->setFocus();
        // Pressing Down moves the rows choice off its first item. The spin box then takes 10, so
        // the second run adds 10 rows to the 250 already there, giving 260.
        QTest::keyClick(rows, Qt::Key_Down);
        auto* count = w.SummaryDlg->findChild<QSpinBox*>("edtConvertRows");
        count->selectAll();
        QTest::keyClicks(count, "10");
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        EXPECT_EQ(Count("people"), "260");
        EXPECT_EQ(w.Session->RowsSelectOptions()->LoadRows, 10);

        const std::string saved = dir_.File("saved.uld");
        // The queued path answers the next save request, so the Save Session click writes
        // "saved.uld" without a dialog.
        headless.SaveAttempts.push_back({saved});
        QTest::mouseClick(w.ConvertDlg->btnSaveConfig, Qt::LeftButton);
        EXPECT_TRUE(std::filesystem::exists(saved));
        EXPECT_NE(test::ReadFileText(saved).find("people"), std::string::npos);
        // View shows the target table's rows in a modal window.
        int viewed = -1;
        // The View click blocks in the form's modal loop, so the timer polls every 20 ms for the
        // modal form, takes its row count and closes it so the click can return.
        QTimer viewer;
        QObject::connect(&viewer, &QTimer::timeout, [&] {
          if (auto* form = qobject_cast<TViewDataForm*>(QApplication::activeModalWidget())) {
            viewed = form->Model().rowCount();
            form->close();
          }
        });
        viewer.start(20);
        QTest::mouseClick(w.ConvertDlg->btnView, Qt::LeftButton);
        EXPECT_GT(viewed, 0);  // rows are fetched as the grid scrolls
        // Questions staying empty shows that closing after the save put up no save prompt.
        QTest::mouseClick(w.ConvertDlg->btnClose, Qt::LeftButton);  // saved: nothing to ask
        EXPECT_EQ(VisiblePage(w), nullptr);
        EXPECT_TRUE(headless.Questions.empty());
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Wizards, SimilarTablesRunReportsItsTablesOnTheItemProgress) {
  // The session copies part_a (30 rows) and part_b (12 rows) into merged, so 42 rows and 2 of 2
  // tables are expected. The merged call only serves to create the empty PostgreSQL target; its
  // SQLite table is not a source.
  MakeTables("part_a", 30);
  MakeTables("part_b", 12);
  MakeTables("merged", 0);
  const std::string path = SaveTableSession("merged", "Append", {"part_a", "part_b"});
  auto wizard = TConvertWizard::Create("TableSetToTable");
  TConvertWizard& w = *wizard;
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        ASSERT_EQ(VisiblePage(w), w.SummaryDlg);
        QTest::keyClick(w.SummaryDlg, Qt::Key_Return);  // Next is the default button
        ASSERT_EQ(VisiblePage(w), w.ConvertDlg);
        auto* batch = w.ConvertDlg->findChild<QProgressBar*>("pbBatch");
        EXPECT_EQ(batch->maximum(), 2);
        EXPECT_EQ(batch->value(), 2);
        const QString items = w.ConvertDlg->findChild<QLabel*>("lblBatchMessage")->text();
        EXPECT_TRUE(items.startsWith("2 tables / 2 tables")) << items.toStdString();
        EXPECT_TRUE(items.endsWith("Total Records: 42")) << items.toStdString();
        // With both tables done, the batch percent label reads exactly "100 %".
        EXPECT_EQ(w.ConvertDlg->findChild<QLabel*>("lblBatchPercent")->text(), "100 %");
        EXPECT_EQ(Count("merged"), "42");
        ExpectRunPageIdle(*w.ConvertDlg);
      });
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Wizards, StopEndsALongRunWithTheRowsSoFarCommitted) {
  // 200000 rows makes the run long enough for the polling timer to press Stop before it finishes.
  MakeTables("big", 200000);
  const std::string path = SaveTableSession("big", "Append");
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  auto* output = w.ConvertDlg->findChild<QPlainTextEdit*>("memOutput");
  auto* bar = w.ConvertDlg->findChild<QProgressBar*>("pbConvert");
  // The display name is kept so the test can check it comes back after the run, and so it can be
  // restored at the end even if a check fails while the run title is showing.
  const QString title = QApplication::applicationDisplayName();
  // Stop is pressed once the run has shown some progress; the window stays live meanwhile.
  bool stopSeenEnabled = false;
  QTimer stopper;
  // The timer fires every 10 ms while the Next click is running the conversion. It acts once Stop
  // is enabled and at least 1000 rows are shown, checks that Close is disabled before the Stop
  // press and enabled after it, and checks the stopped title. It then stops itself, so Stop is
  // pressed only once.
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (w.ConvertDlg->btnStop->isEnabled() && bar->value() >= 1000) {
      stopSeenEnabled = true;
      EXPECT_FALSE(w.ConvertDlg->btnClose->isEnabled());
      QTest::mouseClick(w.ConvertDlg->btnStop, Qt::LeftButton);
      EXPECT_TRUE(w.ConvertDlg->btnClose->isEnabled());
      EXPECT_EQ(QApplication::applicationDisplayName(), TConvertSessionExecuteController::StoppedTitle);
      stopper.stop();
    }
  });
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        // These headless dialogs are local to the actions and stay alive until they return, which
        // covers the whole run.
        THeadlessSessionUserDialogs headless;
        w.ViewConfiguration->SessionManager().SetUserDialogs(&headless);
        stopper.start(10);
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        EXPECT_TRUE(stopSeenEnabled);
        EXPECT_TRUE(output->toPlainText().contains("\nStopped")) << output->toPlainText().toStdString();
        // The titles name the program again once the run has ended.
        EXPECT_EQ(QApplication::applicationDisplayName(), title);
        // The converter's own count of converted rows must equal the target's row count. That
        // shows the rows converted before Stop were committed and none were lost or added.
        const int converted = w.ViewConfiguration->ExecuteController->Executor().Converter().Status().ConvertedRows;
        EXPECT_GE(converted, 1000);
        EXPECT_LT(converted, 200000);
        EXPECT_EQ(Count("big"), std::to_string(converted));
        EXPECT_FALSE(w.ConvertDlg->btnStop->isEnabled());
      });
  QApplication::setApplicationDisplayName(title);
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

// Rows the target refuses: the run page names their file in full below the output (wrapped, not
// cut at the pane's edge) and opens it, its folder and the log that says why; without a desktop
// program to open them it says so and names the path.
TEST_F(Wizards, RunPageShowsTheRejectedRowsFileInFullAndOpensItItsFolderAndTheLog) {
  // The long table name makes the rejected-rows path long enough that it would run past the pane
  // if the label did not wrap.
  const std::string table = "rejected_rows_of_a_table_with_a_rather_long_name_for_the_pane";
  MakeTables(table, 20);
  // The check refuses ids divisible by 7. Of ids 1 to 20, rows 7 and 14 are rejected, so 18 reach
  // the target and one rejected-rows file is expected.
  PgExec("alter table " + schema_ + "." + table + " add check (id % 7 <> 0)");
  const std::string path = SaveTableSession(table, "Append");
  std::vector<QUrl> opened;
  bool desktopOpens = true;
  // Setting the opener returns the previous one, which is put back once the wizard is done. The
  // replacement records each URL and answers desktopOpens, which is later set to false to act as a
  // desktop with no program for the file.
  TDesktopOpener previous = SetDesktopOpener([&](const QUrl& url) {
    opened.push_back(url);
    return desktopOpens;
  });
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  auto* page = qobject_cast<TOutputDlg*>(w.ConvertDlg);
  ASSERT_NE(page, nullptr);
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        THeadlessSessionUserDialogs headless;
        w.ViewConfiguration->SessionManager().SetUserDialogs(&headless);
        EXPECT_FALSE(page->btnOpenRejected->isVisible());
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.ConvertDlg);
        EXPECT_EQ(Count(table), "18");
        const std::vector<std::string> files = page->RejectedRowsFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(files[0])) << files[0];
        EXPECT_NE(files[0].find(table), std::string::npos) << files[0];
        EXPECT_NE(w.ConvertDlg->findChild<QPlainTextEdit*>("memOutput")->lineWrapMode(), QPlainTextEdit::NoWrap);
        ASSERT_TRUE(page->lblRunFiles->isVisible());
        const QString shown = page->lblRunFiles->text();
        EXPECT_TRUE(shown.contains(QString::fromStdString(files[0]))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(dir_.File("run.log")))) << shown.toStdString();
        // The files label must fit inside the work panel, so the long path is wrapped and not cut
        // at the edge.
        EXPECT_LE(page->lblRunFiles->width(), page->pnlWork->width());

        QTest::mouseClick(page->btnOpenRejected, Qt::LeftButton);
        QTest::mouseClick(page->btnOpenFolder, Qt::LeftButton);
        QTest::mouseClick(page->btnOpenLog, Qt::LeftButton);
        // The URLs come in click order: the rejected-rows file, its parent folder, then the run
        // log.
        EXPECT_EQ(opened, (std::vector<QUrl>{
                              QUrl::fromLocalFile(QString::fromStdString(files[0])),
                              QUrl::fromLocalFile(QString::fromStdString(
                                  std::filesystem::path(files[0]).parent_path().string())),
                              QUrl::fromLocalFile(QString::fromStdString(dir_.File("run.log")))}));
        desktopOpens = false;
        // The closer is made only now, so it catches just the single box shown when the desktop
        // opener refuses.
        test::TMessageBoxCloser closer;
        QTest::mouseClick(page->btnOpenRejected, Qt::LeftButton);
        ASSERT_EQ(closer.Texts.size(), 1u);
        EXPECT_NE(closer.Texts[0].find("No program to open it with"), std::string::npos) << closer.Texts[0];
        EXPECT_NE(closer.Texts[0].find(files[0]), std::string::npos) << closer.Texts[0];
      });
  SetDesktopOpener(previous);
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

TEST_F(Wizards, UnreachableTargetShowsTheErrorRunsNothingAndAsksBeforeClosingAChangedSession) {
  MakeTables("lost", 20);
  const std::string path = SaveTableSession("lost", "Append");
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  auto* output = w.ConvertDlg->findChild<QPlainTextEdit*>("memOutput");
  test::TMessageBoxCloser closer;
  THeadlessSessionUserDialogs headless;
  // The logon dialogs are installed for this test only and removed after Drive returns.
  InstallLogonDialogs();  // a failed reconnect is shown in a message box, as in window mode
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        w.ViewConfiguration->SessionManager().SetUserDialogs(&headless);
        // The target is disconnected and pointed at port 1, so the reconnect the run attempts
        // fails.
        TUniConnection* target = sides_->target->GetConnection();
        target->Disconnect();
        target->SetPort(1);
        // Typing 3 into the errors-to-allow box changes the session. That change is why Close asks
        // whether to save.
        auto* errors = w.SummaryDlg->findChild<QSpinBox*>("edtErrorsToAllow");
        errors->selectAll();
        QTest::keyClicks(errors, "3");
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.ConvertDlg);
        ASSERT_EQ(closer.Texts.size(), 1u);
        // "onnect" matches the error text whether it says "Connect" or "connect".
        EXPECT_NE(closer.Texts[0].find("onnect"), std::string::npos) << closer.Texts[0];
        EXPECT_FALSE(output->toPlainText().contains("Converting..."));
        ExpectRunPageIdle(*w.ConvertDlg);
        EXPECT_EQ(Count("lost"), "0");

        // The queued false answers the save question with No, and the wizard still closes.
        headless.ConfirmAnswers.push_back(false);
        QTest::mouseClick(w.ConvertDlg->btnClose, Qt::LeftButton);
        ASSERT_EQ(headless.Questions.size(), 1u);
        EXPECT_EQ(headless.Questions[0].rfind("Save changed session now?", 0), 0u) << headless.Questions[0];
        EXPECT_EQ(VisiblePage(w), nullptr);
      });
  RemoveLogonDialogs();
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

// The run page's Save Session through the window's own dialogs: the save dialog, then the batch
// file dialog for the saved file, then the created script in the text viewer.
TEST_F(Wizards, SaveSessionFromTheRunPageAndMakeItsBatchScript) {
  // The batch file dialog class is registered first, so the save form's batch button can create
  // it.
  RegisterBatchFileDlgClass();
  MakeTables("kept", 5);
  const std::string path = SaveTableSession("kept", "Append");
  // The session file name contains a space, and the script is expected next to it with the same
  // base name, for example "kept copy.uld" and "kept copy.sh".
  const std::string saved = dir_.File("kept copy.uld"), script = dir_.File("kept copy.sh");
  auto wizard = TConvertWizard::Create("TableToTable");
  TConvertWizard& w = *wizard;
  test::TMessageBoxCloser boxes;
  std::vector<std::string> seen;
  // One timer per dialog, acting on it as a user would: a timer is not run again while its own
  // action waits in a dialog it opened.
  QTimer saveDriver, batchDriver, viewerDriver;
  // The "done" property keeps each driver from acting twice on the same dialog. For example, when
  // the batch dialog closes, the save form may become the active modal widget again while its own
  // timer is still running.
  QObject::connect(&saveDriver, &QTimer::timeout, [&] {
    auto* f = qobject_cast<TSessionSaveForm*>(QApplication::activeModalWidget());
    if (!f || f->property("done").toBool()) return;
    f->setProperty("done", true);
    seen.push_back("save");
    f->edtFile->setFileName(QString::fromStdString(saved));
    // The batch button is pressed instead of a plain save. The expected sequence shows it saves
    // the file and then opens the batch file dialog for it.
    QTest::mouseClick(f->btnBatch, Qt::LeftButton);
  });
  QObject::connect(&batchDriver, &QTimer::timeout, [&] {
    auto* d = qobject_cast<TLogonBatchFileCreateDlg*>(QApplication::activeModalWidget());
    if (!d || d->property("done").toBool()) return;
    d->setProperty("done", true);
    seen.push_back("batch " + d->edtBatchFile->fileName().toStdString());
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  });
  // The viewer closes its form on the first sight of it, so no "done" flag is needed.
  QObject::connect(&viewerDriver, &QTimer::timeout, [&] {
    if (auto* v = qobject_cast<TTextViewerForm*>(QApplication::activeModalWidget())) {
      seen.push_back("viewer " + v->memLog->toPlainText().toStdString());
      v->close();
    }
  });
  // All three timers run from before Drive until the test ends, polling every 20 ms for whichever
  // dialog is modal.
  for (QTimer* t : {&saveDriver, &batchDriver, &viewerDriver}) t->start(20);
  Drive(
      w, [&] { w.OpenSession(path); },
      [&] {
        QTest::mouseClick(w.SummaryDlg->btnNext, Qt::LeftButton);
        ASSERT_EQ(VisiblePage(w), w.ConvertDlg);
        QTest::mouseClick(w.ConvertDlg->btnSaveConfig, Qt::LeftButton);
        QTest::mouseClick(w.ConvertDlg->btnClose, Qt::LeftButton);  // saved: nothing to ask
      });
  // Exactly three steps in this order: save, then batch with the proposed script path, then the
  // viewer showing the script's full text.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "save");
  EXPECT_EQ(seen[1], "batch " + script);
  EXPECT_EQ(seen[2], "viewer " + test::ReadFileText(script));
  EXPECT_NE(test::ReadFileText(saved).find("kept"), std::string::npos);
  // The session path is written in quotes in the script, which matters because the saved name
  // contains a space.
  EXPECT_NE(test::ReadFileText(script).find("session=\"" + saved + "\""), std::string::npos);
  EXPECT_TRUE(errors_.Messages.empty()) << errors_.Messages.front();
}

}  // namespace
}  // namespace pelmora
