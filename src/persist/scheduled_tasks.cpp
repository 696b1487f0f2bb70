/*
 * Validates five-field cron expressions, converts between the dialog's schedule forms and cron
 * text, and edits the user's crontab through the external crontab command. TCrontab parses the
 * table into lines and treats only lines carrying the marker comment as tasks. Every line keeps
 * its original text, so Text() gives back the lines it did not touch unchanged. TScheduledTasks
 * does each change as read, edit in memory, then write back whole. The edit methods throw before
 * touching lines_, so a failed check leaves the table as it was read. Commands run through
 * posix_spawn with their output captured in temporary files.
 */
#include "persist/scheduled_tasks.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/strings.h"

// Passed to posix_spawn and posix_spawnp so each child gets this process's environment, including
// PATH and the crontab command variable.
extern char** environ;

namespace pelmora {

namespace {

// ---- cron expressions ------------------------------------------------------------------------

struct TFieldRule {
  const char* Name;
  int Min, Max;
  std::vector<std::string> Names;  // lower case; index + Min is the value
};

// Built once on first call; the order matches the five cron fields, so ValidateCronExpression
// picks a field's rule by its position.
const std::array<TFieldRule, 5>& FieldRules() {
  static const std::array<TFieldRule, 5> rules = {{
      {"minute", 0, 59, {}},
      {"hour", 0, 23, {}},
      {"day of month", 1, 31, {}},
      {"month", 1, 12, {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}},
      // 7 is Sunday too
      {"day of week", 0, 7, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
  }};
  return rules;
}

// Splits on spaces and tabs only and drops empty runs: "  5\t2  * " gives {"5","2","*"}. A newline
// stays inside a word, which is why line breaks are checked separately.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The position right after the first n blank-separated words.
size_t AfterWords(const std::string& text, int n) {
  // Used by Parse to find where the command starts; with fewer than n words the result is
  // text.size().
  size_t i = 0;
  for (int w = 0; w < n; ++w) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
  }
  return i;
}

bool AllDigits(const std::string& s) {
  // Allowing at most four digits keeps the later std::stoi calls in int range. Signs are rejected,
  // so "-1" and "+5" are not numbers.
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks one number of a field; "" or why it is wrong.
std::string CheckNumber(const std::string& s, const TFieldRule& rule, int& value) {
  if (!AllDigits(s)) return "\"" + s + "\" is not a number";
  // value is set even when out of range; CheckItem reads from and to only while the error is still
  // empty.
  value = std::stoi(s);
  if (value < rule.Min || value > rule.Max)
    return s + " is out of range " + std::to_string(rule.Min) + "-" + std::to_string(rule.Max);
  return "";
}

std::string CheckItem(const std::string& item, const TFieldRule& rule) {
  if (item.empty()) return "an empty list entry";
  std::string base = item;
  size_t slash = item.find('/');
  if (slash != std::string::npos) {
    base = item.substr(0, slash);
    std::string step = item.substr(slash + 1);
    // "0" and "00" are both rejected because stoi gives 0; above zero, a step's only limit is its
    // four digits.
    if (!AllDigits(step) || std::stoi(step) == 0) return "the step \"" + step + "\" must be a number above 0";
  }
  if (base == "*") return "";
  // Names match in any letter case, so "JAN" is a valid month.
  std::string lower = LowerCase(base);
  for (const std::string& name : rule.Names)
    if (lower == name)
      return slash == std::string::npos ? "" : "a name cannot be stepped";
  size_t dash = base.find('-');
  int from = 0, to = 0;
  if (dash == std::string::npos) {
    if (slash != std::string::npos) return "a step needs \"*\" or a range before it";
    return CheckNumber(base, rule, from);
  }
  std::string error = CheckNumber(base.substr(0, dash), rule, from);
  if (error.empty()) error = CheckNumber(base.substr(dash + 1), rule, to);
  // Equal ends such as "5-5" are allowed; "5-3" is reported as running backwards.
  if (error.empty() && from > to) error = "the range " + base + " runs backwards";
  return error;
}

// ---- shell and cron quoting ------------------------------------------------------------------

std::string ShellSingleQuote(const std::string& s) { return "'" + ReplaceAll(s, "'", "'\\''") + "'"; }

// cron turns an unescaped % of the command into a line break.
std::string EscapePercent(const std::string& s) { return ReplaceAll(s, "%", "\\%"); }
std::string UnescapePercent(const std::string& s) { return ReplaceAll(s, "\\%", "%"); }

// The word of a command written by ShellSingleQuote; false for any other command text.
bool ShellUnquote(const std::string& s, std::string& out) {
  out.clear();
  size_t i = 0;
  if (s.empty()) return false;
  while (i < s.size()) {
    if (s[i] == '\'') {
      size_t end = s.find('\'', i + 1);
      if (end == std::string::npos) return false;
      out += s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[i + 1];
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// A CR or LF in a name or program would split the crontab line in two.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// ---- running the crontab command -------------------------------------------------------------

struct TRunResult {
  int ExitCode = -1;
  std::string Out, Err;
};

// mkstemp creates the file under a unique name; only the name is kept. TMPDIR is used when it is
// set and non-empty. Failure throws.
std::string TempFile(const char* stem) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw EPelmoraError(std::string("Cannot create a temporary file: ") + std::strerror(errno));
  close(fd);
  return pattern;
}

// stdin reads /dev/null, while stdout and stderr go to the temp files. These already exist from
// mkstemp, so no O_CREAT is needed. posix_spawnp searches PATH, so a bare command name works.
TRunResult RunCommand(const std::vector<std::string>& args) {
  std::string outFile = TempFile("pelmora-cron-out-"), errFile = TempFile("pelmora-cron-err-");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> argv;
  // argv needs char*; the strings live in args until the spawn call returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TRunResult result;
  if (rc == 0) {
    int status = 0;
    // Retries only when the wait was interrupted by a signal.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 when the child ended by a signal; it also stays -1 when the spawn failed.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Out stays untrimmed because Parse needs its exact lines; Err is trimmed for use in messages.
    result.Out = ReadWholeFile(outFile).value_or("");
    result.Err = Trim(ReadWholeFile(errFile).value_or(""));
  }
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  // Thrown only after both temp files are removed.
  if (rc != 0) throw EPelmoraError("Cannot run \"" + args[0] + "\": " + std::strerror(rc));
  return result;
}

}  // namespace

// ---- TTaskSchedule ---------------------------------------------------------------------------

std::string ValidateCronExpression(const std::string& expression) {
  // Blank input gets its own prompt before the field count is checked. The first bad item names
  // its field: "0 2 * * mon-fri" gives Invalid day of week field "mon-fri": "mon" is not a number.
  std::vector<std::string> fields = Words(Trim(expression));
  if (fields.empty()) return "Please enter a cron expression.";
  if (HasLineBreak(expression)) return "A cron expression must be on one line.";
  if (fields.size() != 5)
    return "A cron expression has five fields (minute, hour, day of month, month, day of week); \"" +
           Trim(expression) + "\" has " + std::to_string(fields.size()) + ".";
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldRule& rule = FieldRules()[i];
    for (const std::string& item : SplitString(fields[i], ",")) {
      std::string error = CheckItem(item, rule);
      if (!error.empty()) return std::string("Invalid ") + rule.Name + " field \"" + fields[i] + "\": " + error + ".";
    }
  }
  return "";
}

std::string TTaskSchedule::Validate() const {
  // An Expression schedule ignores Hour, Minute, WeekDays and MonthDay.
  if (Kind == TKind::Expression) return ValidateCronExpression(Expression);
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59) return "Please enter a time of day.";
  if (Kind == TKind::Weekly) {
    if (WeekDays.empty()) return "Please choose at least one day of the week.";
    for (int d : WeekDays)
      if (d < 0 || d > 6) return "Please choose days of the week from Sunday to Saturday.";
  }
  if (Kind == TKind::Monthly && (MonthDay < 1 || MonthDay > 31)) return "Please enter a day of the month from 1 to 31.";
  return "";
}

// Validates first, then builds "minute hour" and the three day and month fields. Weekly at 2:30
// with WeekDays {5,1,5} gives "30 2 * * 1,5", sorted and without duplicates.
std::string TTaskSchedule::ToCron() const {
  std::string error = Validate();
  if (!error.empty()) throw EPelmoraError(error);
  std::string time = std::to_string(Minute) + " " + std::to_string(Hour) + " ";
  switch (Kind) {
    case TKind::Daily:
      return time + "* * *";
    case TKind::Weekly: {
      std::vector<int> days = WeekDays;
      std::sort(days.begin(), days.end());
      days.erase(std::unique(days.begin(), days.end()), days.end());
      std::vector<std::string> parts;
      for (int d : days) parts.push_back(std::to_string(d));
      return time + "* * " + JoinStrings(parts, ",");
    }
    case TKind::Monthly:
      return time + std::to_string(MonthDay) + " * *";
    case TKind::Expression:
      break;
  }
  // The Expression kind with its blank runs collapsed: "0  2 *\t* *" gives "0 2 * * *".
  return JoinStrings(Words(Trim(Expression)), " ");
}

TTaskSchedule TTaskSchedule::FromCron(const std::string& expression) {
  TTaskSchedule s;
  s.Kind = TKind::Expression;
  s.Expression = JoinStrings(Words(Trim(expression)), " ");
  std::vector<std::string> f = Words(s.Expression);
  if (f.size() != 5 || !ValidateCronExpression(s.Expression).empty()) return s;
  if (!AllDigits(f[0]) || !AllDigits(f[1]) || f[3] != "*") return s;
  TTaskSchedule shaped;
  shaped.Minute = std::stoi(f[0]);
  shaped.Hour = std::stoi(f[1]);
  if (f[2] == "*" && f[4] == "*") {
    shaped.Kind = TKind::Daily;
    return shaped;
  }
  if (f[2] == "*") {
    for (const std::string& d : SplitString(f[4], ",")) {
      if (!AllDigits(d)) return s;
      // 7 becomes 0; duplicates such as 0 and 7 stay until ToCron removes them.
      shaped.WeekDays.push_back(std::stoi(d) % 7);
    }
    shaped.Kind = TKind::Weekly;
    return shaped;
  }
  if (f[4] == "*" && AllDigits(f[2])) {
    shaped.Kind = TKind::Monthly;
    shaped.MonthDay = std::stoi(f[2]);
    return shaped;
  }
  return s;
}

std::string TTaskSchedule::Describe() const {
  char time[8];
  // Keeps at most two digits of each: hour 2 and minute 30 give "02:30". snprintf cuts off
  // anything past the buffer.
  std::snprintf(time, sizeof time, "%02d:%02d", Hour % 100, Minute % 100);
  static const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  switch (Kind) {
    case TKind::Daily:
      return std::string("Daily at ") + time;
    case TKind::Weekly: {
      std::vector<int> days = WeekDays;
      std::sort(days.begin(), days.end());
      days.erase(std::unique(days.begin(), days.end()), days.end());
      std::vector<std::string> names;
      for (int d : days)
        if (d >= 0 && d <= 6) names.push_back(dayNames[d]);
      return "Weekly on " + JoinStrings(names, ", ") + " at " + time;
    }
    case TKind::Monthly:
      return "Monthly on day " + std::to_string(MonthDay) + " at " + time;
    case TKind::Expression:
      break;
  }
  // The stored text as it stands, not normalised.
  return Expression;
}

// ---- TScheduledTask --------------------------------------------------------------------------

std::string TScheduledTask::Validate() const {
  // Checks run in this order, and the first failure is returned; the schedule is checked last.
  if (Trim(Name).empty()) return "Please enter a task name.";
  if (HasLineBreak(Name)) return "A task name must be on one line.";
  if (Trim(Program).empty()) return "Please choose the program to run.";
  if (HasLineBreak(Program)) return "The program's file name must be on one line.";
  std::error_code ec;
  // The error_code overload gives false instead of throwing for a missing or unreadable path.
  if (!std::filesystem::is_regular_file(Program, ec)) return "The program to run does not exist: " + Program;
  return ValidateCronExpression(Schedule);
}

// Schedule blanks are collapsed, the program is single-quoted, then % is escaped, followed by the
// marker and the trimmed name. Schedule "30 2 * * *" with program /home/u/a b.sh gives "30 2 * * *
// '/home/u/a b.sh' " followed by the marker and the name.
std::string TScheduledTask::CrontabLine() const {
  return JoinStrings(Words(Trim(Schedule)), " ") + " " + EscapePercent(ShellSingleQuote(Program)) + " " +
         TCrontab::Marker + EscapePercent(Trim(Name));
}

// ---- TCrontab --------------------------------------------------------------------------------

std::string TCrontab::CommandName() {
  // Uses the variable when it is set and non-empty; otherwise the bare name, which RunCommand
  // finds through PATH.
  const char* command = std::getenv(CommandVariable);
  return command && *command ? command : "crontab";
}

TCrontab TCrontab::ReadFromSystem() {
  // "-l" lists the current table on stdout.
  TRunResult r = RunCommand({CommandName(), "-l"});
  if (r.ExitCode == 0) return Parse(r.Out);
  // A user who never had a table is told so on the error stream; that is an empty table.
  if (PosText("no crontab for", r.Err) != std::string::npos) return TCrontab();
  // Any other failure throws with the command's error text, or a generic message when it printed
  // nothing.
  throw EPelmoraError("Cannot read the crontab: " + (r.Err.empty() ? "\"" + CommandName() + " -l\" failed" : r.Err));
}

void TCrontab::WriteToSystem() const {
  // "crontab FILE" installs the file as the whole table. The temp file is removed on success and
  // on every exception, including the exit-code error, which the catch rethrows.
  std::string file = TempFile("pelmora-crontab-");
  try {
    WriteFileAtomically(file, Text(), false);
    TRunResult r = RunCommand({CommandName(), file});
    std::remove(file.c_str());
    if (r.ExitCode != 0)
      throw EPelmoraError("The crontab was not changed: " + (r.Err.empty() ? "\"" + CommandName() + "\" failed" : r.Err));
  } catch (...) {
    std::remove(file.c_str());
    throw;
  }
}

TCrontab TCrontab::Parse(const std::string& text) {
  TCrontab table;
  std::vector<std::string> lines = SplitString(text, "\n");
  // Drops the empty piece after the final newline; otherwise each round trip through Text() would
  // add a blank line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& raw : lines) {
    TLine line;
    line.Text = raw;
    std::string trimmed = Trim(raw);
    // rfind uses the last marker on the line, so marker-like text inside the command does not cut
    // it short.
    size_t marker = trimmed.rfind(Marker);
    // A line is a task only when it has text, is not a comment, holds the marker and has at least
    // six words before the marker: five schedule words and a command. Lines the user commented out
    // stay plain lines.
    if (!trimmed.empty() && trimmed[0] != '#' && marker != std::string::npos) {
      std::vector<std::string> fields = Words(trimmed.substr(0, marker));
      if (fields.size() >= 6) {
        line.IsTask = true;
        line.Task.Name = UnescapePercent(Trim(trimmed.substr(marker + std::strlen(Marker))));
        line.Task.Schedule = JoinStrings({fields.begin(), fields.begin() + 5}, " ");
        // The command is the rest of the line as written (a quoted name keeps its own blanks).
        size_t at = AfterWords(trimmed, 5);
        std::string command = UnescapePercent(Trim(trimmed.substr(at, marker - at)));
        // When unquoting fails, the command text is kept as written.
        if (!ShellUnquote(command, line.Task.Program)) line.Task.Program = command;
      }
    }
    table.lines_.push_back(std::move(line));
  }
  return table;
}

std::string TCrontab::Text() const {
  std::string text;
  // Every line ends in a newline; lines kept from Parse come back byte for byte.
  for (const TLine& line : lines_) text += line.Text + "\n";
  return text;
}

std::vector<TScheduledTask> TCrontab::Tasks() const {
  std::vector<TScheduledTask> tasks;
  for (const TLine& line : lines_)
    if (line.IsTask) tasks.push_back(line.Task);
  return tasks;
}

int TCrontab::IndexOf(const std::string& name) const {
  // Stored names are already trimmed, so only the argument is trimmed; the comparison is exact,
  // including letter case, and the first match wins.
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].IsTask && lines_[i].Task.Name == Trim(name)) return static_cast<int>(i);
  return -1;
}

const TScheduledTask* TCrontab::FindTask(const std::string& name) const {
  int i = IndexOf(name);
  // Points into lines_, so any later Add, Replace or Delete on the same table can invalidate it.
  return i < 0 ? nullptr : &lines_[i].Task;
}

namespace {
// Trimming the name and collapsing the schedule make IndexOf and CrontabLine see the same text.
// Program is kept as given, as Validate checked it.
TScheduledTask Normalized(const TScheduledTask& task) {
  std::string error = task.Validate();
  if (!error.empty()) throw EPelmoraError(error);
  TScheduledTask t = task;
  t.Name = Trim(t.Name);
  t.Schedule = JoinStrings(Words(Trim(t.Schedule)), " ");
  return t;
}
}  // namespace

void TCrontab::AddTask(const TScheduledTask& task) {
  TScheduledTask t = Normalized(task);
  // Names are compared after trimming, so " Nightly" clashes with "Nightly".
  if (IndexOf(t.Name) >= 0) throw EPelmoraError("A task named \"" + t.Name + "\" exists already.");
  lines_.push_back(TLine{t.CrontabLine(), true, t});
}

void TCrontab::ReplaceTask(const std::string& name, const TScheduledTask& task) {
  TScheduledTask t = Normalized(task);
  int i = IndexOf(name);
  if (i < 0) throw EPelmoraError("The task \"" + Trim(name) + "\" is no longer in the crontab.");
  int other = IndexOf(t.Name);
  // The new name may be the old one; renaming A to B while another task is named B throws. The
  // line keeps its position.
  if (other >= 0 && other != i) throw EPelmoraError("A task named \"" + t.Name + "\" exists already.");
  lines_[i] = TLine{t.CrontabLine(), true, t};
}

void TCrontab::DeleteTask(const std::string& name) {
  int i = IndexOf(name);
  // Removes only the first line carrying that name.
  if (i < 0) throw EPelmoraError("The task \"" + Trim(name) + "\" is no longer in the crontab.");
  lines_.erase(lines_.begin() + i);
}

// ---- TScheduledTasks -------------------------------------------------------------------------

std::vector<TScheduledTask> TScheduledTasks::List() { return TCrontab::ReadFromSystem().Tasks(); }

void TScheduledTasks::Add(const TScheduledTask& task) {
  // The write happens only when AddTask returned, so a failed check leaves the installed table
  // untouched.
  TCrontab table = TCrontab::ReadFromSystem();
  table.AddTask(task);
  table.WriteToSystem();
}

void TScheduledTasks::Replace(const std::string& name, const TScheduledTask& task) {
  TCrontab table = TCrontab::ReadFromSystem();
  table.ReplaceTask(name, task);
  table.WriteToSystem();
}

void TScheduledTasks::Delete(const std::string& name) {
  TCrontab table = TCrontab::ReadFromSystem();
  table.DeleteTask(name);
  table.WriteToSystem();
}

void TScheduledTasks::RunNow(const TScheduledTask& task) {
  // Checked first so a missing or non-executable script gets its errno text.
  if (access(task.Program.c_str(), X_OK) != 0)
    throw EPelmoraError("Cannot run " + task.Program + ": " + std::strerror(errno));
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: closing the window does not end a run that was started from it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // argv needs a non-const char*, which data() of this copy provides.
  std::string program = task.Program;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp, so the program path is used exactly as stored, and it is also
  // argv[0].
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) throw EPelmoraError("Cannot run " + task.Program + ": " + std::strerror(rc));
  // Reaped in the background so no zombie stays behind while the window runs.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

bool TScheduledTasks::CronDaemonRunning() {
  // Without a readable /proc the answer is false.
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    // Only entries starting with a digit are process folders.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string comm;
    try {
      comm = Trim(ReadWholeFile(std::string("/proc/") + entry->d_name + "/comm").value_or(""));
    } catch (const std::exception&) {
      continue;  // a process that ended or is not ours to read
    }
    // Only these four process names count; a daemon running under any other name is not found.
    if (comm == "cron" || comm == "crond" || comm == "cronie" || comm == "fcron") {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace pelmora
