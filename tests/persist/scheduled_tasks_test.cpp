/*
 * Tests cron expression checking, the conversion between schedule forms and cron fields, and the
 * task list kept in the user's crontab. TFakeCrontab holds the table that TScheduledTasks reads
 * and writes, and the tests set and read it directly. Add, Replace and Delete are therefore
 * compared against the exact table text, including lines the program never wrote. MakeScript
 * creates executable scripts in the fake's folder to serve as the programs the tasks run.
 */
#include "persist/scheduled_tasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/error.h"
#include "support/fake_crontab.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::TFakeCrontab;
using test::WriteFileText;

// Mode 0755 makes the script runnable, since Add checks that the program exists and RunNow refuses
// a file that cannot run.
std::string MakeScript(const TFakeCrontab& cron, const std::string& name, const std::string& body = "true") {
  std::string file = cron.Dir().File(name);
  WriteFileText(file, "#!/bin/sh\n" + body + "\n");
  chmod(file.c_str(), 0755);
  return file;
}

// Each row expects either no error or a message containing the given text, so a row only needs to
// name the field and part of the reason.
TEST(CronExpression, AcceptsWhatCronAcceptsAndNamesTheFieldAtFault) {
  struct Case {
    const char* expression;
    const char* error;  // "" for valid; else a part of the message
  } cases[] = {
      {"30 2 * * *", ""},
      {"*/15 0-23/2 1,15 jan-mar * ", "Invalid month field \"jan-mar\""},  // names are single values only
      {"*/15 0-23/2 1,15 jan mon", ""},
      {"0 0 * * 7", ""},  // 7 is Sunday too
      {"0 0 * * SUN", ""},
      {"5-10,20 * * 1-12 1-5", ""},
      {"", "Please enter a cron expression."},
      {"30 2 * *", "has 4."},
      {"30 2 * * * *", "has 6."},
      {"@daily", "has 1."},
      {"60 * * * *", "Invalid minute field \"60\": 60 is out of range 0-59."},
      {"0 24 * * *", "Invalid hour field"},
      {"0 0 0 * *", "Invalid day of month field \"0\": 0 is out of range 1-31."},
      {"0 0 * 13 *", "Invalid month field"},
      {"0 0 * * 8", "Invalid day of week field"},
      {"x 0 * * *", "\"x\" is not a number"},
      {"*/0 * * * *", "must be a number above 0"},
      {"10-5 * * * *", "the range 10-5 runs backwards"},
      {"1,,2 * * * *", "an empty list entry"},
      {"5/2 * * * *", "a step needs"},
      {"-1 * * * *", "Invalid minute field"},
  };
  for (const Case& c : cases) {
    std::string error = ValidateCronExpression(c.expression);
    // An empty expected text means the expression must be accepted with an empty error string.
    if (*c.error == '\0')
      EXPECT_EQ(error, "") << c.expression;
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << c.expression << " -> " << error;
  }
}

TEST(TaskSchedule, FormsBecomeCronFieldsAndAreRecognisedBack) {
  using K = TTaskSchedule::TKind;
  // The fields are given in order: kind, hour, minute, week days, day of month, then expression.
  // Here hour 2 and minute 30 give 30 2 * * *.
  TTaskSchedule daily{K::Daily, 2, 30, {}, 1, ""};
  // Week days 5, 1, 5 come out as 1,5, so duplicates are dropped and the list is sorted. Describe
  // names them Mon, Fri.
  TTaskSchedule weekly{K::Weekly, 23, 5, {5, 1, 5}, 1, ""};
  TTaskSchedule monthly{K::Monthly, 0, 0, {}, 31, ""};
  EXPECT_EQ(daily.ToCron(), "30 2 * * *");
  EXPECT_EQ(weekly.ToCron(), "5 23 * * 1,5");
  EXPECT_EQ(monthly.ToCron(), "0 0 31 * *");
  EXPECT_EQ(daily.Describe(), "Daily at 02:30");
  EXPECT_EQ(weekly.Describe(), "Weekly on Mon, Fri at 23:05");
  EXPECT_EQ(monthly.Describe(), "Monthly on day 31 at 00:00");

  // Round trip: each form's cron text must parse back to the same kind and produce the same text
  // again.
  for (const TTaskSchedule& s : {daily, weekly, monthly}) {
    TTaskSchedule back = TTaskSchedule::FromCron(s.ToCron());
    EXPECT_EQ(back.ToCron(), s.ToCron());
    EXPECT_EQ(back.Kind, s.Kind) << s.ToCron();
  }
  // Anything else stays an expression, including Sunday written as 7 in a list of other shapes.
  for (const char* e : {"*/5 * * * *", "0 2 1 * 1", "0 2 * 6 *", "0 2-4 * * *", "bad"}) {
    TTaskSchedule s = TTaskSchedule::FromCron(e);
    EXPECT_EQ(s.Kind, K::Expression) << e;
    EXPECT_EQ(s.Expression, e);
  }
  // Sunday written as 7 reads back as day 0.
  EXPECT_EQ(TTaskSchedule::FromCron("0 6 * * 7").WeekDays, std::vector<int>{0});

  TTaskSchedule noDays{K::Weekly, 1, 0, {}, 1, ""};
  EXPECT_EQ(noDays.Validate(), "Please choose at least one day of the week.");
  // ToCron throws rather than producing a line that would be rejected. This holds both for a
  // weekly schedule without days and for an invalid expression.
  EXPECT_THROW(noDays.ToCron(), EPelmoraError);
  TTaskSchedule badExpression{K::Expression, 0, 0, {}, 1, "61 * * * *"};
  EXPECT_THROW(badExpression.ToCron(), EPelmoraError);
}

// Lines the program did not write, including a commented-out line that carries the task marker,
// must stay byte for byte at the top of the table.
TEST(ScheduledTasks, AddEditDeleteChangeOnlyTheProgramsOwnLines) {
  TFakeCrontab cron;
  const std::string others =
      "# my own jobs\n"
      "MAILTO=me@example.org\n"
      "0 4 * * * /usr/local/bin/backup --all   # nightly\n"
      "#15 3 * * * '/x.sh' # Pelmora task: disabled by hand\n"
      "@reboot /usr/bin/true\n";
  cron.SetTable(others);
  // A path with a blank, a quote and a percent sign (cron's line break) must come back unchanged.
  std::string odd = MakeScript(cron, "it's 100% odd.sh");
  std::string plain = MakeScript(cron, "plain.sh");

  TScheduledTasks::Add({"Nightly orders", "30 2 * * *", odd});
  // The doubled blanks in this schedule are collapsed on reading, as the check of tasks[1] shows.
  TScheduledTasks::Add({"Weekly", "0  6 * *  1", plain});
  std::string table = cron.Table();
  // New task lines go after the existing text, never among it.
  EXPECT_EQ(table.substr(0, others.size()), others);
  EXPECT_NE(table.find("30 2 * * * '" + cron.Dir().Path() + "/it'\\''s 100\\% odd.sh' # Pelmora task: Nightly orders\n"),
            std::string::npos)
      << table;

  std::vector<TScheduledTask> tasks = TScheduledTasks::List();
  ASSERT_EQ(tasks.size(), 2u);  // the commented-out line is not a task
  EXPECT_EQ(tasks[0].Name, "Nightly orders");
  EXPECT_EQ(tasks[0].Program, odd);
  EXPECT_EQ(tasks[0].Schedule, "30 2 * * *");
  EXPECT_EQ(tasks[1].Schedule, "0 6 * * 1");

  // Replace is looked up by the old name and may rename the task while keeping the same program.
  TScheduledTasks::Replace("Nightly orders", {"Orders", "45 1 * * 1-5", odd});
  TScheduledTasks::Delete("Weekly");
  tasks = TScheduledTasks::List();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Name, "Orders");
  EXPECT_EQ(tasks[0].Schedule, "45 1 * * 1-5");
  EXPECT_EQ(tasks[0].Program, odd);
  TScheduledTask edited{"Orders", "45 1 * * 1-5", odd};
  // After Replace and Delete the table is exactly the untouched lines plus one line built by
  // CrontabLine, so Replace rewrites the line in place instead of adding another.
  EXPECT_EQ(cron.Table(), others + edited.CrontabLine() + "\n");

  TScheduledTasks::Delete("Orders");
  // Deleting the last task restores the original text exactly.
  EXPECT_EQ(cron.Table(), others);
}

TEST(ScheduledTasks, RefusedChangesLeaveTheTableAsItWas) {
  TFakeCrontab cron;
  // With no table at all, List returns an empty list instead of failing.
  EXPECT_TRUE(TScheduledTasks::List().empty());  // a user without a table
  EXPECT_FALSE(cron.HasTable());
  std::string script = MakeScript(cron, "run.sh");
  TScheduledTasks::Add({"Orders", "0 1 * * *", script});
  const std::string before = cron.Table();

  struct Case {
    TScheduledTask task;
    const char* error;
  } cases[] = {
      {{"Orders", "0 2 * * *", script}, "A task named \"Orders\" exists already."},
      {{" ", "0 2 * * *", script}, "Please enter a task name."},
      {{"Two\nlines", "0 2 * * *", script}, "A task name must be on one line."},
      {{"Other", "0 2 * * *", script + ".missing"}, "The program to run does not exist: "},
      {{"Other", "0 2 * * *", ""}, "Please choose the program to run."},
      {{"Other", "0 25 * * *", script}, "Invalid hour field"},
  };
  // Each row changes one field of a valid task: a duplicate name, a blank or two-line name, a
  // missing or empty program, or a bad hour. Each one must throw with its message.
  for (const Case& c : cases) {
    try {
      TScheduledTasks::Add(c.task);
      ADD_FAILURE() << "accepted " << c.task.Name;
    } catch (const EPelmoraError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TScheduledTasks::Delete("Nobody"), EPelmoraError);
  EXPECT_THROW(TScheduledTasks::Replace("Nobody", {"Nobody", "0 1 * * *", script}), EPelmoraError);
  TScheduledTasks::Add({"Second", "0 3 * * *", script});
  // Renaming a task to a name another task already holds is refused.
  EXPECT_THROW(TScheduledTasks::Replace("Second", {"Orders", "0 3 * * *", script}), EPelmoraError);
  TScheduledTasks::Delete("Second");
  // Second was added and then deleted, so the table must equal the snapshot taken with only Orders
  // present.
  EXPECT_EQ(cron.Table(), before);
}

TEST(ScheduledTasks, ACrontabCommandThatRefusesIsReportedWithItsMessage) {
  // Constructed with true, the fake refuses to install a table with a message. Add must report
  // that message after its own prefix and leave the table as it was set.
  TFakeCrontab cron(true);
  cron.SetTable("0 4 * * * /usr/local/bin/backup\n");
  std::string script = MakeScript(cron, "run.sh");
  try {
    TScheduledTasks::Add({"Orders", "0 1 * * *", script});
    ADD_FAILURE() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_NE(std::string(e.what()).find("The crontab was not changed: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("errors in crontab file, can't install."), std::string::npos);
  }
  EXPECT_EQ(cron.Table(), "0 4 * * * /usr/local/bin/backup\n");

  // With PELMORA_CRONTAB naming a command that does not exist, List throws rather than returning
  // an empty list.
  setenv("PELMORA_CRONTAB", (cron.Dir().Path() + "/no-such-command").c_str(), 1);
  EXPECT_THROW(TScheduledTasks::List(), EPelmoraError);
}

TEST(ScheduledTasks, RunNowStartsTheProgramDetached) {
  TFakeCrontab cron;
  std::string marker = cron.Dir().File("ran");
  // The script writes a temporary file and then renames it, so the marker appears only when
  // complete and the poll cannot read half a line.
  std::string script = MakeScript(cron, "run.sh", "echo ran > '" + marker + ".part' && mv '" + marker + ".part' '" + marker + "'");
  TScheduledTasks::RunNow({"Orders", "0 1 * * *", script});
  // RunNow returns without waiting for the program, so the test polls up to 200 times at 20 ms
  // each, about 4 seconds, for the marker to appear.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(test::ReadFileText(marker), "ran\n");

  std::string notRunnable = cron.Dir().File("plain.txt");
  WriteFileText(notRunnable, "x");
  // A file without execute permission is refused at once with an error.
  EXPECT_THROW(TScheduledTasks::RunNow({"Text", "0 1 * * *", notRunnable}), EPelmoraError);
}

}  // namespace
}  // namespace pelmora
