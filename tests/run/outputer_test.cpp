// Time texts, progress steps and the texts the outputers and monitors show, over fake controls.
#include <gtest/gtest.h>

#include "run/convert_status.h"
#include "run/outputer.h"
#include "run/progress_monitor.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// Fake progress bar that keeps whatever maximum and position it is given, so a test can read back
// what a monitor or outputer set; it starts at a maximum of 100 and position 0.
class TFakeBar : public TProgressBarControl {
public:
  int Max = 100, Position = 0;
  int GetMax() const override { return Max; }
  void SetMax(int max) override { Max = max; }
  int GetPosition() const override { return Position; }
  void SetPosition(int position) override { Position = position; }
};

// Fake label that records its text, hint, hint switch and font color; Sets counts every SetText
// call, even one that writes the same text again, so a test can tell whether anything was written
// at all.
class TFakeLabel : public TLabelControl {
public:
  std::string Text, Hint;
  bool ShowHint = false;
  TColorBGR Color = 0;
  int Sets = 0;
  std::string GetText() const override { return Text; }
  void SetText(const std::string& text) override {
    Text = text;
    ++Sets;
  }
  void SetHint(const std::string& hint) override { Hint = hint; }
  void SetShowHint(bool show) override { ShowHint = show; }
  void SetFontColor(TColorBGR color) override { Color = color; }
};

// Fake message list that keeps added lines in order; Clear empties it.
class TFakeList : public TMessageListControl {
public:
  std::vector<std::string> Lines;
  void Clear() override { Lines.clear(); }
  void AddLine(const std::string& text) override { Lines.push_back(text); }
};

TEST(TimeTexts, DurationsAndRemainingTimes) {
  // Times round to the nearest second: 1499 ms gives 1 s and 1500 ms gives 2 s; 59600 ms rounds to
  // 60 s, shown as 00:01:00; 3723400 ms is 3723 s, or 1 h 2 min 3 s; a negative time shows as
  // zero; and 360000000 ms, 100 hours, shows that the hours field grows past two digits.
  struct Case {
    double ms;
    const char* text;
  } cases[] = {{0, "00:00:00"},        {1000, "00:00:01"},         {1499, "00:00:01"},     {1500, "00:00:02"},
               {59600, "00:01:00"},    {3723400, "01:02:03"},      {-5, "00:00:00"},       {360000000, "100:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.ms), c.text) << c.ms;

  // With 25 of 100 done in 1000 ms, the other 75 at the same rate take 3000 ms; nothing done, or a
  // total of zero or below, gives 0.
  EXPECT_DOUBLE_EQ(RemainingTime(25, 100, 1000), 3000);
  EXPECT_DOUBLE_EQ(RemainingTime(0, 100, 1000), 0);
  EXPECT_DOUBLE_EQ(RemainingTime(5, 0, 1000), 0);
  EXPECT_DOUBLE_EQ(RemainingTime(5, -1, 1000), 0);  // unknown total
}

TEST(ProgressStep, FollowsTheItemSize) {
  struct Case {
    int total, step;
  } cases[] = {{-1, 1}, {0, 1}, {50, 1}, {99, 1}, {100, 1}, {250, 3}, {10000, 100}, {10001, 100}, {2000000, 100}};
  for (const auto& c : cases) EXPECT_EQ(ProgressStepOf(c.total), c.step) << c.total;
}

TEST(GUIProgressMonitor, ShowsEveryStepWithPercentAndTimes) {
  TFakeBar bar;
  TFakeLabel info, percent, warning;
  TGUIProgressMonitor monitor;
  // Attach also sets the warning label's color and turns hints on for the info and warning labels.
  monitor.Attach(&bar, &info, &percent, &warning);
  EXPECT_EQ(warning.Color, 0xFF0000u);
  EXPECT_TRUE(warning.ShowHint);
  EXPECT_TRUE(info.ShowHint);
  // Starting the clock now keeps the elapsed time at 00:00:00 in the texts checked below.
  monitor.StartTick = NowTick();
  monitor.SetMax(250);
  monitor.SetStep(ProgressStepOf(250));

  monitor.Progress(4);  // not a multiple of 3: nothing shown
  EXPECT_EQ(info.Sets, 1);  // only the reset
  monitor.Progress(6);
  EXPECT_EQ(bar.Position, 6);
  // 6 of 250 is 2.4 %, shown whole as "2 %".
  EXPECT_EQ(percent.Text, "2 %");
  // Only the start of the text is checked, since the remaining seconds depend on how fast the test
  // runs; rfind at 0 returning 0 means a prefix match.
  EXPECT_EQ(info.Text.rfind("6 records / 250 records    Elapsed: 00:00:00    Remaining: 00:00:", 0), 0u) << info.Text;
  EXPECT_EQ(info.Hint, info.Text);

  // An unknown total grows the bar with the count.
  monitor.SetMax(-1);
  EXPECT_TRUE(monitor.IsTotalUnknown());
  monitor.SetStep(1);
  monitor.Progress(7);
  // With no known total, the bar's maximum is one more than the count (7 gives 8), and the text
  // shows "> 7 records".
  EXPECT_EQ(bar.Max, 8);
  EXPECT_EQ(bar.Position, 7);
  EXPECT_EQ(info.Text.rfind("7 records / > 7 records    Elapsed: ", 0), 0u) << info.Text;
  monitor.SetPosition(9);
  // A position set directly makes the maximum equal to it, not one more.
  EXPECT_EQ(bar.Max, 9);

  monitor.AppendInfo("Total Records: 9");
  // The last 20 characters are four spaces and the appended "Total Records: 9".
  EXPECT_EQ(info.Text.substr(info.Text.size() - 20), "    Total Records: 9");
  monitor.SetWarning("careful");
  EXPECT_EQ(warning.Hint, "careful");
  // Reset returns the bar to 0 and clears all three label texts.
  monitor.Reset();
  EXPECT_EQ(bar.Position, 0);
  EXPECT_EQ(info.Text + percent.Text + warning.Text, "");
}

struct StatusCase {
  int converted, errors;
  std::string lastError, stopMessage;
};

// The status always has 12 total rows and ticks 1000 ms apart, so every end text shows Elapsed
// 00:00:01; only the counts and messages vary by case.
TConvertStatus EndedStatus(const StatusCase& c) {
  TConvertStatus s;
  s.TotalRows = 12;
  s.SourceDescription = "From Table: orders";
  s.TargetDescription = "To Table: public.orders";
  s.StartTick = 1000;
  s.EndTick = 2000;
  s.ConvertedRows = c.converted;
  s.ErrorCount = c.errors;
  s.LastError = c.lastError;
  s.StopMessage = c.stopMessage;
  return s;
}

TEST(ConvertOutputers, EndOfItemTextsInTheWindowAndTheLog) {
  test::TempDir dir;
  TConvertStatus s = EndedStatus({10, 2, "Write Data Error", "Maxinum error count (1) exceeded. "});

  TFakeBar bar;
  TFakeLabel info, percent, warning;
  TFakeList list;
  TProgressConvertOutputer window;
  window.Attach(&bar, &info, &list, &percent, &warning);
  window.LogFile = dir.File("window.log");
  window.SetStatus(&s);
  // Binding after SetStatus hooks the outputer to that status, so firing s.OnEnd below runs the
  // outputer's end handling.
  window.Bind();
  s.OnEnd(s);
  const std::string windowText =
      "10 records,    Elapsed: 00:00:01.    From Table: orders,    To Table: public.orders.    2 rows can not convert.";
  EXPECT_EQ(list.Lines, std::vector<std::string>{windowText});
  EXPECT_EQ(info.Text, windowText);
  // The warning is a fixed text followed by the status's stop message.
  EXPECT_EQ(warning.Text, "Error, please see log.    Maxinum error count (1) exceeded. ");
  EXPECT_EQ(bar.Position, 10);
  // 10 converted of 12 total is 83.3 %, shown as "83 %", and the bar moves to 10.
  EXPECT_EQ(percent.Text, "83 %");
  // Each log line ends in CRLF, with the window's text written after a prefix closed by "] ".
  EXPECT_NE(test::ReadFileText(window.LogFile).find("] " + windowText + "\r\n"), std::string::npos);
  // An error event adds the status's LastError as a new list line.
  s.OnError(s);
  EXPECT_EQ(list.Lines.back(), "Write Data Error");
  window.Clear();
  EXPECT_TRUE(list.Lines.empty());

  TLogConvertOutputer log(dir.File("cmd.log"));
  log.SetStatus(&s);
  log.Bind();
  s.OnEnd(s);
  s.OnMessage(s);
  const std::string logText = test::ReadFileText(log.LogFile);
  EXPECT_NE(logText.find("] From Table: orders\r\n"), std::string::npos);
  EXPECT_NE(logText.find("] To Table: public.orders\r\n"), std::string::npos);
  // The log writes the end line differently from the window: no commas, and each description on a
  // line of its own.
  EXPECT_NE(logText.find("] 10 records    Elapsed: 00:00:01.  2 rows can not convert.\r\n"), std::string::npos);
  EXPECT_NE(logText.find("] Maxinum error count (1) exceeded. \r\n"), std::string::npos);

  // Without errors and descriptions the texts end early, and no warning shows.
  TConvertStatus clean = EndedStatus({10, 0, "", ""});
  clean.TargetDescription.clear();
  // The warning text is cleared first, so an empty text afterward shows that nothing was written,
  // not that old text was left behind.
  warning.Text.clear();
  window.SetStatus(&clean);
  window.Bind();
  clean.OnEnd(clean);
  EXPECT_EQ(list.Lines.back(), "10 records,    Elapsed: 00:00:01.    ");
  EXPECT_EQ(warning.Text, "");
  TLogConvertOutputer plain(dir.File("plain.log"));
  plain.SetStatus(&clean);
  plain.Bind();
  clean.OnEnd(clean);
  // The log holds a single line, so skipping its first 26 characters, the prefix, leaves only the
  // text.
  EXPECT_EQ(test::ReadFileText(plain.LogFile).substr(26), "10 records    Elapsed: 00:00:01\r\n");
}

TEST(ConvertOutputers, AnUnwritableLogFileDoesNotEndTheRun) {
  // No folder can be made under this path, so Output must absorb the write failure.
  TLogConvertOutputer log("/proc/no/such/folder/run.log");
  EXPECT_NO_THROW(log.Output("line"));
}

// Fake grid whose cells are stored row first; column 3 is the one list column, and its items are
// Targets whichever column is asked for.
class TFakeGrid : public TBatchGridControl {
public:
  std::vector<std::vector<std::string>> Cells;  // [row][column]
  std::vector<std::string> Targets = {"orders"};
  int RowCount() const override { return static_cast<int>(Cells.size()); }
  std::string GetCell(int column, int row) const override { return Cells[row][column]; }
  void SetCell(int column, int row, const std::string& text) override { Cells[row][column] = text; }
  TColumnKind ColumnKind(int column) const override { return column == 3 ? TColumnKind::List : TColumnKind::Text; }
  std::vector<std::string> ListItems(int) const override { return Targets; }
  void AddListItem(int, const std::string& item) override { Targets.push_back(item); }
};

TEST(BatchOutputers, TheGridFindsItsRowAndFillsTheCells) {
  TFakeGrid grid;
  grid.Cells = {{"Orders", "", "", ""}, {"orders", "", "", ""}, {"lines", "old", "7", ""}};
  TGridBatchOutputer out;
  out.Attach(&grid);
  out.TargetColumn = 3;
  // Reset clears the result and row-count cells, as row 2's "old" and "7" show.
  out.Reset();
  EXPECT_EQ(grid.Cells[2][1] + grid.Cells[2][2], "");

  out.SetItemName("orders");  // the exact name wins over an earlier row that differs in case
  EXPECT_EQ(out.CurrentRow(), 1);
  // With no exact match, "LINES" finds "lines" ignoring case.
  out.SetItemName("LINES");
  EXPECT_EQ(out.CurrentRow(), 2);
  out.SetResult("Success");
  out.SetRowCount(12);
  out.SetTargetName("t_lines");
  out.SetItemName("ORDERS");
  out.SetTargetName("orders");
  // "t_lines" is not yet a target, so it is appended to the list and its index 1 goes in the cell;
  // "ORDERS" matches row 0 "Orders" ignoring case, which then gets index 0 for "orders".
  EXPECT_EQ(grid.Cells[2], (std::vector<std::string>{"lines", "Success", "12", "1"}));
  EXPECT_EQ(grid.Cells[0][3], "0");
  EXPECT_EQ(grid.Targets, (std::vector<std::string>{"orders", "t_lines"}));

  // An unknown item writes nowhere rather than into the previous item's row.
  out.SetItemName("missing");
  out.SetResult("Failed");
  EXPECT_EQ(grid.Cells[0][1], "");

  EXPECT_EQ(ResultColor("Failed"), 0x0000FFu);
  EXPECT_EQ(ResultColor("Partly"), 0x800080u);
  EXPECT_EQ(ResultColor("Success"), 0x008000u);
  EXPECT_EQ(ResultColor(""), 0x008080u);
}

TEST(BatchOutputers, TheProgressBarCountsItemsThatDidNotFail) {
  TFakeBar bar;
  TFakeLabel info, percent, warning;
  TProgressBatchOutputer out;
  out.Attach(&bar, &info, "tables", &percent, &warning);
  out.Reset();
  out.SetItemCount(4);
  // Success and Partly count as done and Failed does not, so 2 of 4 items gives 50 %.
  for (const char* result : {"Success", "Failed", "Partly"}) {
    out.SetItemName("t");
    out.SetResult(result);
    out.SetRowCount(3);
    out.SetTargetName("T");
  }
  EXPECT_EQ(out.DoneCount(), 2);
  EXPECT_EQ(bar.Position, 2);
  EXPECT_EQ(percent.Text, "50 %");
  EXPECT_EQ(info.Text.rfind("2 tables / 4 tables    Elapsed: ", 0), 0u) << info.Text;
  // Finish appends the total row count after the info text, in the same form AppendInfo uses.
  out.Finish(9);
  EXPECT_EQ(info.Text.substr(info.Text.size() - 20), "    Total Records: 9");
  out.ShowWarning("w");
  EXPECT_EQ(warning.Text, "w");
}

}  // namespace
}  // namespace pelmora
