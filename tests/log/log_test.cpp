/*
 * Tests the logging layer. Named loggers pass each message to their attached appenders, and each
 * appender filters by its own level and adds a level prefix. File appenders write timestamped CR
 * LF lines. Memory appenders keep entries under a character budget that is checked only every
 * 1,001 appends. The exception and debug helpers attach process-wide memory appenders between
 * their create and free calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "log/debug_helper.h"
#include "log/error_report.h"
#include "log/log.h"
#include "log/log_appenders.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::ReadFileText;
using test::TempDir;

// Collects what reaches it.
struct TRecordingAppender : TLogAppender {
  // The recorded text carries the level prefix but no timestamp, so the tests can compare it
  // exactly.
  std::vector<std::string> texts;
  void Append(const std::string& text) override { texts.push_back(text); }
};

// The bracket, date, time with milliseconds, bracket and space come to 26 characters, which is why
// the checks below compare from substr(26).
const std::regex kTimestampLine(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");

TEST(Log, LevelsFilterAndPrefix) {
  struct Case {
    TLogLevel level;
    const char* prefix;
  } cases[] = {{llDebug, "[debug]\t"}, {llInfo, "[info]\t"},   {llWarn, "[warn]\t"},
               {llError, "[error]\t"}, {llFatal, "[fatal]\t"}, {TLogLevel(5), "[debug]\t"}};
  TLogger* logger = TLog::GetLogger("LevelsFilterAndPrefix");
  // The debug appender keeps its default level, so it receives every message; the info and error
  // appenders raise their thresholds.
  TRecordingAppender debug, info, error;
  info.SetLevelInfo();
  error.SetLevelError();
  for (auto* a : {&debug, &info, &error}) logger->AddAppender(a);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.level));
    // Level 5 gets the debug prefix but is filtered by its number, so it reaches both the info and
    // the error appender.
    EXPECT_EQ(LevelPrefix(c.level), c.prefix);
    for (auto* a : {&debug, &info, &error}) a->texts.clear();
    logger->Log(c.level, "msg");
    EXPECT_EQ(debug.texts, std::vector<std::string>{std::string(c.prefix) + "msg"});
    // a level above fatal still counts by its value for filtering
    EXPECT_EQ(info.texts.size(), c.level >= llInfo ? 1u : 0u);
    EXPECT_EQ(error.texts.size(), c.level >= llError ? 1u : 0u);
  }
  // The appenders live on the stack, so they are detached before the test returns.
  for (auto* a : {&debug, &info, &error}) logger->RemoveAppender(a);
}

TEST(Log, LoggerNamesIgnoreCaseAndDefaultIsGlobal) {
  EXPECT_EQ(TLog::GetLogger("cmdline"), TLog::GetLogger("CmdLine"));
  EXPECT_EQ(TLog::GetLogger("CMDLINE"), TLog::GetLogger("cmdline"));
  EXPECT_EQ(TLog::GetLogger(), TLog::GetLogger("global"));
  EXPECT_NE(TLog::GetLogger("cmdline"), TLog::GetLogger());
  EXPECT_EQ(TLog::GetLogger("CmdLine")->Name(), TLog::GetLogger("cmdline")->Name());
  // A logger with no appenders drops the message without raising.
  TLog::GetLogger("NoAppendersHere")->Error("dropped without error");
}

TEST(Log, NoMessageReachesARemovedOrFreedAppender) {
  TLogger* logger = TLog::GetLogger("RemovedAppenders");
  TRecordingAppender kept, removed;
  logger->AddAppender(&kept);
  logger->AddAppender(&removed);
  logger->RemoveAppender(&removed);
  {
    // Attaching the appender to two loggers checks that its destruction detaches it from each of
    // them, not just from the first.
    auto freed = std::make_unique<TRecordingAppender>();
    logger->AddAppender(freed.get());
    TLog::GetLogger("OtherLogger")->AddAppender(freed.get());
  }  // freeing detaches it from every logger
  logger->Info("one");
  TLog::GetLogger("otherlogger")->Info("two");
  EXPECT_EQ(kept.texts, std::vector<std::string>{"[info]\tone"});
  EXPECT_TRUE(removed.texts.empty());
  // The appender's destruction removed it from OtherLogger, leaving that logger with no appenders
  // at all.
  EXPECT_TRUE(TLog::GetLogger("OtherLogger")->Appenders().empty());
  logger->RemoveAppender(&kept);
}

TEST(FileLogAppender, WritesTimestampedLinesAndSplitsMessagesAtLineBreaks) {
  TempDir dir;
  const std::string file = dir.File("run.log");
  TFileLogAppender appender(file);
  appender.SetLevelInfo();
  TLogger* logger = TLog::GetLogger("FileAppenderTest");
  logger->AddAppender(&appender);
  // This is below the appender's info level; the expected count of three lines relies on it being
  // dropped.
  logger->Debug("not written");
  logger->Info("first\r\nsecond line");
  logger->Error("third");
  logger->RemoveAppender(&appender);

  const std::string text = ReadFileText(file);
  auto lines = [&] {
    std::vector<std::string> out;
    size_t pos = 0, next;
    // Splits only on CR LF, so a bare LF would stay inside a line and break the count.
    while ((next = text.find("\r\n", pos)) != std::string::npos) {
      out.push_back(text.substr(pos, next - pos));
      pos = next + 2;
    }
    EXPECT_EQ(pos, text.size()) << "every line ends with CR LF";
    return out;
  }();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_search(lines[0], kTimestampLine));
  EXPECT_EQ(lines[0].substr(26), "[info]\tfirst");
  EXPECT_EQ(lines[1], "second line");  // the message's own line break: no timestamp
  EXPECT_TRUE(std::regex_search(lines[2], kTimestampLine));
  EXPECT_EQ(lines[2].substr(26), "[error]\tthird");
}

TEST(FileLogAppender, EmptyFileNameWritesNothingAndUnwritableFileRaises) {
  TempDir dir;
  auto before = std::filesystem::current_path();
  // Working in the empty temporary folder means any file created for the empty name would show up
  // as a non-empty folder.
  std::filesystem::current_path(dir.Path());
  TFileLogAppender none("");
  EXPECT_NO_THROW(none.Append("[info]\tignored"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  std::filesystem::current_path(before);

  // The parent folders do not exist, so each write fails.
  TFileLogAppender bad(dir.File("missing/folder/x.log"));
  TLogger* logger = TLog::GetLogger("UnwritableLog");
  logger->AddAppender(&bad);
  // The appender's write error comes out of logger->Error rather than being swallowed.
  EXPECT_THROW(logger->Error("x"), EPelmoraError);
  logger->RemoveAppender(&bad);
  AppendLogLine(dir.File("after.log"), "the lock was released");  // would hang otherwise
}

TEST(FileLogAppender, WritesUtf8AndReplacesInvalidBytes) {
  TempDir dir;
  // Valid two- and four-byte sequences pass through unchanged; the lone 0xFF and the truncated
  // 0xC3 each become one '?'.
  AppendLogLine(dir.File("u.log"), "caf\xC3\xA9 \xF0\x9F\x98\x80 bad:\xFF\xC3 end");
  EXPECT_EQ(ReadFileText(dir.File("u.log")).substr(26), "caf\xC3\xA9 \xF0\x9F\x98\x80 bad:?? end\r\n");
}

TEST(MemoryLogAppender, BudgetIsTestedOnThe1001stAppendAndCutsToMaxSize) {
  TMemoryLogAppender log;
  log.MaxSize = 1024;
  // 1000 appends of 10 characters give 10,000 characters, far over the 1024 budget.
  for (int i = 0; i < 1000; ++i) log.Append("0123456789");
  EXPECT_EQ(log.Lines().size(), 1000u);  // over budget, but not tested yet
  log.Append("0123456789");
  const std::string text = log.GetText();
  // The 1,001st append triggers the cut, which leaves exactly MaxSize characters, starting with
  // six dots and ending with the newest entry and CR LF.
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_EQ(text.substr(text.size() - 12), "0123456789\r\n");
  // the cut text is split into entries again at its line breaks
  EXPECT_EQ(log.Lines().front().substr(0, 6), "......");
  EXPECT_GT(log.Lines().size(), 20u);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.find('\n'), std::string::npos);
  // the next test is 1,001 appends later
  for (int i = 0; i < 1000; ++i) log.Append("x");
  // 1000 more appends grow the text past the budget again without a cut; the 1,001st append since
  // the last cut brings it back down.
  EXPECT_GT(log.GetText().size(), 1024u);
  log.Append("x");
  EXPECT_LE(log.GetText().size(), 1025u);
}

TEST(MemoryLogAppender, EntriesAreTimestampedAndUnlimitedByDefault) {
  TMemoryLogAppender log;
  // 3000 appends pass the 1,001-append check point, but with no MaxSize set no entry is dropped.
  for (int i = 0; i < 3000; ++i) log.Append("[debug]\tm");
  EXPECT_EQ(log.Lines().size(), 3000u);
  // A memory entry has an unbracketed timestamp followed by a tab, unlike a file line.
  EXPECT_TRUE(std::regex_match(log.Lines()[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[debug\]\tm)")));
  log.Clear();
  EXPECT_EQ(log.GetText(), "");
}

TEST(MemoryLogAppender, BudgetCountsCharactersNotBytes) {
  TMemoryLogAppender log;
  log.MaxSize = 100;
  // 1001 appends of two characters make 2002 characters, which are cut to 100 characters even
  // though that is more bytes.
  for (int i = 0; i < 1001; ++i) log.Append("\xC3\xA4\xC3\xB6");  // two characters, four bytes
  const std::string text = log.GetText();
  size_t chars = 0;
  // Counts the bytes whose top two bits are not 10, that is, one per UTF-8 character.
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(chars, 100u);
  EXPECT_EQ(text.substr(0, 6), "......");
}

TEST(ExceptionStat, CollectsErrorsOnlyWhileItExistsAndShowsThemOnce) {
  std::vector<std::string> shown;
  // The handler is replaced so that shown messages are captured here, and the previous handler is
  // restored at the end.
  auto previous = SetErrorReportHandler([&](const std::string& m) { shown.push_back(m); });
  EXPECT_FALSE(TExceptionStat::HasErrors());
  // This is logged before CreateLog, so it is never collected.
  TLog::GetLogger()->Error("before");
  TExceptionStat::CreateLog();
  TLog::GetLogger()->Info("an info message is not an error");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  // With no error collected, ShowErrors shows nothing.
  TExceptionStat::ShowErrors("Convert Has Exception.");
  EXPECT_TRUE(shown.empty());
  TLog::GetLogger()->Error("row failed");
  EXPECT_TRUE(TExceptionStat::HasErrors());
  EXPECT_NE(TExceptionStat::Appender()->GetText().find("[error]\trow failed"), std::string::npos);
  TExceptionStat::ShowErrors("Convert Has Exception.");
  // The second call shows nothing, since collected errors are shown only once.
  TExceptionStat::ShowErrors("Convert Has Exception.");
  EXPECT_EQ(shown, std::vector<std::string>{"Convert Has Exception."});
  TLog::GetLogger()->Error("again");
  TExceptionStat::FreeLog();
  EXPECT_FALSE(TExceptionStat::HasErrors());
  EXPECT_EQ(TExceptionStat::Appender(), nullptr);
  TLog::GetLogger()->Error("after");  // reaches no freed appender
  SetErrorReportHandler(previous);
}

TEST(DebugHelper, KeepsTheDebugLog) {
  TDebugHelper::Init();
  TDebugHelper::Init();  // once only
  TLog::GetLogger()->Debug("TDebugHelperTest.step");
  const std::string text = TDebugHelper::GetLogText();
  EXPECT_NE(text.find("[debug]\tTDebugHelperTest.step\r\n"), std::string::npos);
  // The step appears exactly once, so the second Init attached no second appender.
  EXPECT_EQ(text.find("TDebugHelperTest.step"), text.rfind("TDebugHelperTest.step"));
  EXPECT_EQ(TDebugHelper::Appender()->MaxSize, 524288);
  TDebugHelper::Clear();
  EXPECT_EQ(TDebugHelper::GetLogText(), "");
  TDebugHelper::Done();
  // After Done, debug messages are no longer kept.
  TLog::GetLogger()->Debug("after");
  EXPECT_EQ(TDebugHelper::GetLogText(), "");
}

TEST(Log, AppDataFolderAndExceptionLogName) {
  const std::string dir = AppDataDir("Pelmora");
  // The returned folder ends with a slash and exists after the call.
  EXPECT_EQ(dir, ApplicationDataFolder() + "/Pelmora/");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(ExceptionLogFileName("Other"), ApplicationDataFolder() + "/Other/exception.log");
  TempDir dir2;
  test::WriteFileText(dir2.File("file"), "x");
  setenv("XDG_DATA_HOME", dir2.File("file").c_str(), 1);  // a file where the folder should be
  try {
    AppDataDir("Pelmora");
    ADD_FAILURE() << "no error";
  } catch (const EPelmoraError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + dir2.File("file") + "/Pelmora\"");
  }
  // Points XDG_DATA_HOME at the standard default under HOME so that later tests resolve AppDataDir
  // normally.
  setenv("XDG_DATA_HOME", (std::string(std::getenv("HOME")) + "/.local/share").c_str(), 1);
}

}  // namespace
}  // namespace pelmora
