#pragma once
// Scheduled tasks: entries of the user's crontab that run a batch script at set times. The
// program only ever reads, changes or removes the lines it wrote itself, recognised by their
// trailing comment "# Pelmora task: <name>"; every other line of the table is kept as it is.
// The table is read with `crontab -l` and replaced whole with `crontab FILE`, so a change is
// either fully in place or not at all. The command is "crontab" unless the environment variable
// PELMORA_CRONTAB names another (tests use a stand-in that keeps the table in a folder).
#include <string>
#include <vector>

namespace pelmora {

// When a task runs, in the forms the new-task dialog offers, and its five-field cron expression.
struct TTaskSchedule {
  enum class TKind { Daily, Weekly, Monthly, Expression };
  TKind Kind = TKind::Daily;
  int Hour = 0, Minute = 0;
  std::vector<int> WeekDays;  // Weekly: 0 = Sunday .. 6 = Saturday
  int MonthDay = 1;           // Monthly: 1..31
  std::string Expression;     // Expression: the raw five fields

  // "" when the schedule can be written, else why not.
  std::string Validate() const;
  // The five cron fields; raises EPelmoraError with Validate's message for an invalid schedule.
  std::string ToCron() const;
  // The dialog's form of an expression: daily, weekly or monthly when it has one of their shapes,
  // else the expression itself.
  static TTaskSchedule FromCron(const std::string& expression);
  // "Daily at 02:30", "Weekly on Mon, Fri at 02:30", "Monthly on day 5 at 02:30", or the
  // expression itself.
  std::string Describe() const;
};

// "" for a valid five-field cron expression (numbers, names of months and week days, "*",
// ranges, lists and steps), else a message naming the field at fault.
std::string ValidateCronExpression(const std::string& expression);

struct TScheduledTask {
  std::string Name;
  std::string Schedule;  // five cron fields
  std::string Program;   // the script to run

  // "" when the task can be written: a name and a program without line breaks, a program file
  // that exists and a valid schedule.
  std::string Validate() const;
  // The crontab line: schedule, the program quoted for the shell, the marker comment.
  std::string CrontabLine() const;
};

// The user's crontab as lines; the entries of this program parsed, the rest kept verbatim.
class TCrontab {
public:
  static constexpr const char* Marker = "# Pelmora task: ";
  static constexpr const char* CommandVariable = "PELMORA_CRONTAB";

  // The command that reads and installs the table.
  static std::string CommandName();
  // Reads the current table (a user without a table has an empty one). Raises when the command
  // fails otherwise.
  static TCrontab ReadFromSystem();
  // Installs the whole table. Raises with the command's message when it refuses it.
  void WriteToSystem() const;

  static TCrontab Parse(const std::string& text);
  std::string Text() const;

  std::vector<TScheduledTask> Tasks() const;
  const TScheduledTask* FindTask(const std::string& name) const;
  // Raise EPelmoraError for an invalid task, a name already taken or a task not found; the table
  // is unchanged then.
  void AddTask(const TScheduledTask& task);
  void ReplaceTask(const std::string& name, const TScheduledTask& task);
  void DeleteTask(const std::string& name);

private:
  struct TLine {
    std::string Text;
    bool IsTask = false;
    TScheduledTask Task;
  };
  int IndexOf(const std::string& name) const;
  std::vector<TLine> lines_;
};

// The operations of the task list, each on a fresh read of the table so a change made meanwhile
// by the user or another program is kept.
class TScheduledTasks {
public:
  static std::vector<TScheduledTask> List();
  static void Add(const TScheduledTask& task);
  static void Replace(const std::string& name, const TScheduledTask& task);
  static void Delete(const std::string& name);
  // Starts the task's program now, detached from this process (its output is discarded).
  static void RunNow(const TScheduledTask& task);
  // Whether a cron daemon process is running on this machine.
  static bool CronDaemonRunning();
  static constexpr const char* NoDaemonMessage =
      "The task is stored in your crontab, but no cron daemon is running on this machine, so "
      "nothing will run it until one is started.";
};

}  // namespace pelmora
