// The UI package framework: binding by object name, event suppression in views, the controller
// tree's load, save and validate order with its errors, the run options of the summary page and
// the view configuration's build order and change wiring.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "log/log.h"
#include "log/log_appenders.h"
#include "session/convert_options.h"
#include "session/convert_session.h"
#include "session/convert_type_options.h"
#include "ui/common/file_name_edit.h"
#include "ui/wizard/convert_ui_package.h"
#include "ui/wizard/output_dlg.h"
#include "ui/wizard/preview_summary_dlg.h"
#include "ui/wizard/run_options.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/view_configuration.h"
#include "ui/wizard/window_outputers.h"
#include "wizard_fixture.h"

namespace pelmora {
namespace {

// Returns what() of any std::exception that fn throws, or an empty string when fn returns
// normally. Other exception types pass through.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(UIPackage, BindFindsRequiredControlsByNameAndClass) {
  QWidget empty;
  empty.setObjectName("Empty");
  TOutputUIPackage output;
  // Bind finds controls by object name. A missing name is reported with the container's name, and
  // a match of the wrong class is reported with its real Qt class.
  EXPECT_EQ(ErrorOf([&] { output.Bind(&empty); }), "Can not find 'pbConvert' in 'Empty'");
  // The label is a Qt child of empty, which owns and deletes it.
  auto* impostor = new QLabel(&empty);
  impostor->setObjectName("pbConvert");
  EXPECT_EQ(ErrorOf([&] { output.Bind(&empty); }), "Cast Error: TComponent to TProgressBar, Real type: QLabel");

  // The many-item run page uses its item progress bar, or an item grid when the page has one.
  TOutputAllDlg page;
  TNItemConvertExecuteUIPackage execute;
  execute.Bind(&page);
  EXPECT_FALSE(execute.GridMode);
  EXPECT_EQ(execute.ProgressBatchOutput->pbBatch, page.findChild<QProgressBar*>("pbBatch"));
  EXPECT_EQ(execute.Output->memOutput, page.findChild<QPlainTextEdit*>("memOutput"));
  EXPECT_EQ(execute.btnView, page.btnView);
  // Adding a grid named grdTables under pnlWork and binding the same package again switches it to
  // grid mode.
  auto* grid = new QTableWidget(page.pnlWork);
  grid->setObjectName("grdTables");
  execute.Bind(&page);
  EXPECT_TRUE(execute.GridMode);
  EXPECT_EQ(execute.GridBatchOutput->grdTables, grid);
  // The one-item run page has no item progress: binding the many-item package there fails.
  TOutputDlg single;
  EXPECT_EQ(ErrorOf([&] { TNItemConvertExecuteUIPackage().Bind(&single); }),
            "Can not find 'pbBatch' in 'OutputDlg'");
}

// A view over one spin box whose change is registered for suppression.
class TSpinView : public TDataConvertView {
public:
  // SetControlEvent connects valueChanged to DoChange under the name OnChange.
  // RegisterControlEvent records the spin box under the key "edtCount.OnChange", so the view can
  // detach and restore that handler.
  explicit TSpinView(QSpinBox* spin) {
    SetControlEvent(spin, &QSpinBox::valueChanged, "OnChange", [this](QObject* s) { DoChange(s); });
    RegisterControlEvent(spin, "OnChange");
  }
};

TEST(DataConvertView, SuppressedEventsComeBackWithTheFirstSavedHandler) {
  QSpinBox spin;
  spin.setObjectName("edtCount");
  TSpinView view(&spin);
  int changes = 0;
  view.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &spin);
    ++changes;
  };
  ASSERT_EQ(view.RegisteredEvents().size(), 1u);
  EXPECT_EQ(view.RegisteredEvents()[0].first, "edtCount.OnChange");

  // Each disable saves the current slot, and enable restores the first saved handler. Worked
  // through: setValue(1) counts 1, setValue(2) while disabled is not counted, and the Up key press
  // from 2 gives 3, which counts 2.
  spin.setValue(1);
  EXPECT_EQ(changes, 1);
  view.DisableControlEvents();
  view.DisableControlEvents();  // the second disable saves the empty slot; the first one wins
  EXPECT_TRUE(view.EventsDisabled());
  spin.setValue(2);
  EXPECT_EQ(changes, 1);
  view.EnableControlEvents();
  EXPECT_FALSE(view.EventsDisabled());
  QTest::keyClick(&spin, Qt::Key_Up);  // a user's change
  EXPECT_EQ(spin.value(), 3);
  EXPECT_EQ(changes, 2);
}

class TCountingModel : public TDataConvertModel {
public:
  // Persistence does nothing and IsEqual always returns true. Refresh only counts, so the tests
  // can see when options were refreshed.
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel&) const override { return true; }
  void Refresh() override { ++Refreshes; }
  int Refreshes = 0;
};

class TParentController : public TDataConvertController {
public:
  // Log must be set before any override runs, because each one dereferences it.
  std::vector<std::string>* Log = nullptr;
  std::string Name;
  bool Valid = true;
  bool FailLoad = false;
  bool OverridesInitUI = true;
  void LoadOptions() override {
    Log->push_back(Name + ".Load");
    if (FailLoad) throw EPelmoraError("broken " + Name);
  }
  void SaveOptions() override { Log->push_back(Name + ".Save"); }
  bool CheckOptions() override {
    Log->push_back(Name + ".Check");
    return Valid;
  }
  // InitUI does nothing unless OverridesInitUI is false. In that case it calls the base version,
  // which reports a composite whose children were not bound.
  void InitUI() override {
    if (!OverridesInitUI) TDataConvertController::InitUI();
  }
};
class TChildController : public TParentController {};

TEST(DataConvertController, LoadsParentFirstSavesChildrenFirstAndValidatesUpToTheFirstFailure) {
  std::vector<std::string> log;
  TParentController parent;
  TChildController first, second;
  // The first pair fixes the element type to pair<TParentController*, const char*>, and the child
  // pointers convert to it.
  for (auto [c, name] : {std::pair{&parent, "parent"}, {&first, "first"}, {&second, "second"}}) {
    c->Log = &log;
    c->Name = name;
  }
  // Load goes parent first and then children in list order. Save goes children first and parent
  // last. Validate goes parent first and stops at the first false, so with first invalid the
  // second controller is never checked, while all valid gives three checks.
  parent.SubControllers = {&first, &second};
  parent.LoadSessionOptions();
  EXPECT_EQ(log, (std::vector<std::string>{"parent.Load", "first.Load", "second.Load"}));
  log.clear();
  parent.SaveSessionOptions();
  EXPECT_EQ(log, (std::vector<std::string>{"first.Save", "second.Save", "parent.Save"}));
  log.clear();
  first.Valid = false;
  EXPECT_FALSE(parent.Validate());
  EXPECT_EQ(log, (std::vector<std::string>{"parent.Check", "first.Check"}));
  log.clear();
  first.Valid = true;
  EXPECT_TRUE(parent.Validate());
  EXPECT_EQ(log.size(), 3u);

  // A failing load is logged once per level, innermost first; the caller sees one message.
  TMemoryLogAppender memory;
  // The appender is a local that is registered by pointer and removed before its text is read. The
  // failing child load is logged under TChildController. The parent then throws "Can not load
  // session" and logs it under TParentController, so the inner entry appears first in the text.
  TLog::GetLogger()->AddAppender(&memory);
  second.FailLoad = true;
  EXPECT_EQ(ErrorOf([&] { parent.LoadSessionOptions(); }), "Can not load session");
  TLog::GetLogger()->RemoveAppender(&memory);
  const std::string text = memory.GetText();
  const size_t inner = text.find("Class: TChildController.LoadSessionOptions, broken second");
  const size_t outer = text.find("Class: TParentController.LoadSessionOptions, Can not load session");
  ASSERT_NE(inner, std::string::npos) << text;
  ASSERT_NE(outer, std::string::npos) << text;
  EXPECT_LT(inner, outer);

  // A composite must bind its children itself.
  parent.OverridesInitUI = false;
  TPartUIPackage package;
  EXPECT_EQ(ErrorOf([&] { parent.BindUIPackage(&package); }),
            "Should inherited InitUIForSubControllers for TParentController");
}

TEST(DataConvertController, DoChangeRefreshesOnlyForAListener) {
  TCountingModel model;
  TDataConvertController controller;
  // DoChange refreshes the model only when OnChange is set. ApplyChanges refreshes first and then
  // calls OnChange, as the count of 1 inside the listener shows.
  controller.SetOptions(&model);
  controller.DoChange(nullptr);
  EXPECT_EQ(model.Refreshes, 0);
  int heard = 0;
  controller.OnChange = [&](QObject*) {
    EXPECT_EQ(model.Refreshes, 1);  // the listener sees refreshed options
    ++heard;
  };
  controller.ApplyChanges();
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(controller.Validate());  // no view, no children
}

class RunOptions : public ::testing::Test {
protected:
  // Both packages bind to one summary page, and only changes from the rows controller are counted.
  // The page is shown so that isVisible reflects each control's own state. page_ is declared
  // first, so it is destroyed after the packages and controllers that point at its widgets.
  void SetUp() override {
    rowsPackage_.Bind(&page_);
    rows_.SetOptions(&rowsOptions_);
    rows_.BindUIPackage(&rowsPackage_);
    rows_.OnChange = [this](QObject*) { ++changes_; };
    miscPackage_.Bind(&page_);
    misc_.SetOptions(&miscOptions_);
    misc_.BindUIPackage(&miscPackage_);
    page_.show();
  }
  bool PartShown() const {
    return rowsPackage_.edtConvertRows->isVisible() && rowsPackage_.edtSkipRows->isVisible() &&
           rowsPackage_.lblSkipRows->isVisible();
  }
  bool PartHidden() const {
    return !rowsPackage_.edtConvertRows->isVisible() && !rowsPackage_.edtSkipRows->isVisible() &&
           !rowsPackage_.lblSkipRows->isVisible();
  }
  // Moves the combo with focused key presses, one index per key, so each change takes the user's
  // path and not a direct setCurrentIndex.
  void Choose(int index) {
    QComboBox* combo = rowsPackage_.cbbConvertRows;
    combo->setFocus();
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }
  // Selects the whole value so that the typed text replaces it.
  void Type(QSpinBox* spin, const QString& text) {
    spin->selectAll();
    QTest::keyClicks(spin, text);
  }

  TPreviewSummaryDlg page_;
  TConvertRowsSelectUIPackage rowsPackage_;
  TConvertRowsSelectOptions rowsOptions_;
  TConvertRowsSelectController rows_;
  TConvertMiscUIPackage miscPackage_;
  TConvertMiscOptions miscOptions_;
  TConvertMiscController misc_;
  int changes_ = 0;
};

TEST_F(RunOptions, PartShowsRowCountAndSkipAllHidesThemAndKeepsTheSkipCount) {
  EXPECT_EQ(rowsPackage_.cbbConvertRows->currentText(), "All");
  EXPECT_TRUE(PartHidden());
  Choose(1);
  EXPECT_TRUE(PartShown());
  EXPECT_EQ(rowsOptions_.LoadRowsType, "Part");
  Type(rowsPackage_.edtConvertRows, "25");
  Type(rowsPackage_.edtSkipRows, "7");
  EXPECT_EQ(rowsOptions_.LoadRows, 25);
  EXPECT_EQ(rowsOptions_.SkipRows, 7);
  const int userChanges = changes_;
  // Choosing Part counts once, and typing counts once per keystroke that changes the value, for
  // example 2 and then 25, so at least three. Going back to All resets LoadRows to 0, keeps
  // SkipRows at 7 and adds one change.
  EXPECT_GE(userChanges, 3);
  Choose(0);
  EXPECT_TRUE(PartHidden());
  EXPECT_EQ(rowsOptions_.LoadRowsType, "All");
  EXPECT_EQ(rowsOptions_.LoadRows, 0);
  EXPECT_EQ(rowsOptions_.SkipRows, 7);
  EXPECT_EQ(changes_, userChanges + 1);
  // A part without a row count takes every row after the skipped ones, and says so.
  Choose(1);
  Type(rowsPackage_.edtConvertRows, "0");
  QTest::keyClick(rowsPackage_.edtConvertRows, Qt::Key_Return);
  EXPECT_EQ(rowsPackage_.edtConvertRows->text(), "All rows");
}

TEST_F(RunOptions, LoadingShowsStoredValuesWithoutReportingChanges) {
  // The stored lowercase "part" still selects the Part entry. Loading neither fires OnChange nor
  // writes the choice back.
  rowsOptions_.LoadRowsType = "part";  // the run reads the choice without case
  rowsOptions_.LoadRows = 40;
  rowsOptions_.SkipRows = 5;
  miscOptions_.ErrorsToAllow = 12;
  miscOptions_.LogFile = "";
  rows_.LoadSessionOptions();
  misc_.LoadSessionOptions();
  EXPECT_EQ(changes_, 0);
  EXPECT_TRUE(PartShown());
  EXPECT_EQ(rowsPackage_.cbbConvertRows->currentText(), "Part");
  EXPECT_EQ(rowsOptions_.LoadRowsType, "part");  // loading wrote nothing back
  EXPECT_EQ(rowsPackage_.edtConvertRows->value(), 40);
  EXPECT_EQ(rowsPackage_.edtSkipRows->value(), 5);
  EXPECT_EQ(miscPackage_.edtErrorsToAllow->value(), 12);
  // After loading the user's edits are reported again.
  Type(rowsPackage_.edtConvertRows, "41");
  EXPECT_GT(changes_, 0);
  EXPECT_EQ(rowsOptions_.LoadRows, 41);
  miscPackage_.edtErrorsToAllow->setValue(3);
  misc_.SaveSessionOptions();
  EXPECT_EQ(miscOptions_.ErrorsToAllow, 3);
  EXPECT_EQ(miscOptions_.LogFile, "");
}

TEST_F(RunOptions, LogFileStartsAtTodayAndAnUnwritableNameIsReportedAndCleared) {
  // The default log file is the Pelmora data folder plus today's date as yyyyMMdd plus ".log". Its
  // editor is read-only, and saving copies the name into the options.
  const std::string today = AppDataDir("Pelmora") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
  EXPECT_EQ(miscPackage_.edtLogFile->fileName().toStdString(), today);
  EXPECT_TRUE(miscPackage_.edtLogFile->lineEdit()->isReadOnly());
  misc_.SaveSessionOptions();
  EXPECT_EQ(miscOptions_.LogFile, today);

  // The closer collects the text of message boxes. Loading a path in a folder that does not exist
  // raises exactly one box and clears the file name.
  test::TMessageBoxCloser closer;
  miscOptions_.LogFile = "/nonexistent-folder/run.log";
  misc_.LoadSessionOptions();
  ASSERT_EQ(closer.Texts.size(), 1u);
  EXPECT_EQ(closer.Texts[0],
            "Can not create log file \"/nonexistent-folder/run.log\": No such file or directory, please select "
            "another file.");
  EXPECT_EQ(miscPackage_.edtLogFile->fileName(), "");
}

TEST(WindowOutputers, GridOutputerWritesIntoTheItemGridWithResultColours) {
  QTableWidget grid(0, 4);
  for (int c = 0; c < 4; ++c) grid.setHorizontalHeaderItem(c, new QTableWidgetItem());
  // Column 3 is marked as a list column whose items start with t_orders. Its cells hold the index
  // of the target in that list, so t_orders writes 0 and the added t_items writes 1.
  grid.horizontalHeaderItem(3)->setData(Qt::UserRole + 1, "list");
  grid.horizontalHeaderItem(3)->setData(Qt::UserRole + 2, QStringList{"t_orders"});
  for (const char* name : {"orders", "Items", "Orders"}) {
    const int row = grid.rowCount();
    grid.insertRow(row);
    grid.setItem(row, 0, new QTableWidgetItem(name));
  }
  TQtBatchGrid cells(&grid, 1);
  TGridBatchOutputer out;
  out.Attach(&cells);
  out.NameColumn = 0;
  out.ResultColumn = 1;
  out.RowCountColumn = 2;
  out.TargetColumn = 3;
  struct Case {
    const char* name;
    int row;
    const char* result;
    QColor color;
    const char* target;
    const char* targetCell;
  } cases[] = {{"Orders", 2, "Success", QColor(0, 0x80, 0), "t_orders", "0"},  // the exact name first
               {"ITEMS", 1, "Failed", QColor(0xFF, 0, 0), "t_items", "1"},     // else without case
               {"orders", 0, "Partly", QColor(0x80, 0, 0x80), "t_orders", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out.SetItemName(c.name);
    EXPECT_EQ(out.CurrentRow(), c.row);
    out.SetResult(c.result);
    out.SetRowCount(12);
    out.SetTargetName(c.target);
    EXPECT_EQ(grid.item(c.row, 1)->text(), c.result);
    EXPECT_EQ(grid.item(c.row, 1)->foreground().color(), c.color);
    EXPECT_EQ(grid.item(c.row, 2)->text(), "12");
    EXPECT_EQ(grid.item(c.row, 3)->text(), c.targetCell);
  }
  EXPECT_EQ(cells.ListItems(3), (std::vector<std::string>{"t_orders", "t_items"}));
  // Reset empties the result and row-count cells written above.
  out.Reset();
  EXPECT_EQ(grid.item(1, 1)->text(), "");
  EXPECT_EQ(grid.item(1, 2)->text(), "");
}

TEST(ViewConfiguration, BuildsInOrderWithoutLoadingAndWiresTheChanges) {
  test::TWizardFactoryScope scope(true);
  auto type = TConvertTypeOptions::CreateFromConvertType("TableToTable");
  std::unique_ptr<TObject> package = scope.factory->NewConvertUIPackage(*type);
  auto* convertPackage = dynamic_cast<TConvertUIPackage*>(package.get());
  ASSERT_NE(convertPackage, nullptr);
  TPreviewSummaryDlg summary;
  TOutputDlg output;
  convertPackage->RowsSelect->Bind(&summary);
  convertPackage->Misc->Bind(&summary);
  convertPackage->Execute->Bind(&output);
  auto session = scope.factory->NewSession(std::move(type));
  // The session asks for Part with 9 rows, but building the configuration loads nothing, so the
  // combo still reads All.
  session->RowsSelectOptions()->LoadRowsType = "Part";  // not shown: building loads nothing
  session->RowsSelectOptions()->LoadRows = 9;

  test::StandInCalls().clear();
  std::unique_ptr<TObject> object = scope.factory->NewViewConfiguration(*session, *package);
  auto* configuration = dynamic_cast<TConvertSessionViewConfiguration*>(object.get());
  ASSERT_NE(configuration, nullptr);
  // Building sets options on the source and target sets before any InitUI. It then initialises the
  // source set, target set, field map and preview in that order, and one-to-one gets a null item
  // map controller.
  EXPECT_EQ(test::StandInCalls(), (std::vector<std::string>{"SourceSet.SetOptions", "DestSet.SetOptions",
                                                            "SourceSet.InitUI", "DestSet.InitUI", "FieldMap.InitUI",
                                                            "Preview.InitUI"}));
  EXPECT_EQ(summary.findChild<QComboBox*>("cbbConvertRows")->currentText(), "All");
  EXPECT_EQ(dynamic_cast<TNullItemMapController*>(configuration->ItemMapController) != nullptr, true);

  test::StandInCalls().clear();
  // The changes are wired in a chain. A source change reaches the target set, field map and
  // preview. A target change reaches only the field map. A field map change saves its options and
  // then tells the preview.
  configuration->SourceSetController->ApplyChanges();
  EXPECT_EQ(test::StandInCalls(),
            (std::vector<std::string>{"DestSet.SourceChanged", "FieldMap.SourceChanged", "Preview.SourceChanged"}));
  test::StandInCalls().clear();
  configuration->DestSetController->ApplyChanges();
  EXPECT_EQ(test::StandInCalls(), (std::vector<std::string>{"FieldMap.DestChanged"}));
  test::StandInCalls().clear();
  configuration->FieldMapController->ApplyChanges();
  EXPECT_EQ(test::StandInCalls(), (std::vector<std::string>{"FieldMap.SaveOptions", "Preview.FieldMapChanged"}));

  // The form mapper stops validating at the first page that fails.
  test::StandInCalls().clear();
  // With the target set marked invalid, the form mapper checks source and then target and stops,
  // so no later page is validated.
  test::StandInValid()["DestSet"] = false;
  EXPECT_FALSE(configuration->FormMapper().Validate());
  EXPECT_EQ(test::StandInCalls(), (std::vector<std::string>{"SourceSet.Validate", "DestSet.Validate"}));
  object.reset();
}

}  // namespace
}  // namespace pelmora
