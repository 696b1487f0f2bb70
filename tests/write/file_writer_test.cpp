/*
 * Tests the file side of writing: text encodings with their byte order marks, date fields in file
 * names, the quoted CSV writer with its .bak backup and open failure, and the creator of the
 * rejected-rows file. The creator is driven in a fixed order: SetReader on an opened reader,
 * StartCreate, one AddRow per rejected row while the reader stands on it, then Finish. It makes no
 * file before the first row. A fixed-row reader feeds it, TBadFileRun bundles reader and creator,
 * and TErrorCapture collects what the cmdline logger reports at error level.
 */
#include "write/file_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "log/log.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "read/data_reader.h"
#include "support/test_support.h"
#include "write/text_encoding.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

// ANSI and both UTF-8 names pass the UTF-8 text through. Unicode is UTF-16 little-endian, so
// U+00E9 becomes E9 00 and U+1F600 the surrogates D83D DE00, written 3D D8 00 DE.
TEST(TextEncoding, EncodesEveryEncodingWithItsByteOrderMark) {
  // "a", e-acute, and U+1F600 (a surrogate pair in UTF-16).
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    std::string bom;
    std::string body;
  } cases[] = {
      {"ANSI", "", text},
      {"UTF-8", "", text},
      {"UTF-8 + BOM", "\xEF\xBB\xBF", text},
      {"Unicode", "\xFF\xFE", std::string("a\0\xE9\0\x3D\xD8\x00\xDE", 8)},
      {"Unicode Big Endian", "\xFE\xFF", std::string("\0a\0\xE9\xD8\x3D\xDE\x00", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ByteOrderMarkOf(c.name), c.bom);
    EXPECT_EQ(EncodeText(text, TextEncodingOf(c.name)), c.body);
  }
}

TEST(TextEncoding, InvalidUtf8BecomesReplacementCharacterInUtf16) {
  // A lone 0xFF and a truncated start byte 0xC3 each become U+FFFD, written FD FF in little-endian
  // and FF FD in big-endian.
  EXPECT_EQ(EncodeText("\xFF" "a", TTextEncoding::Utf16LE), std::string("\xFD\xFF" "a\0", 4));
  EXPECT_EQ(EncodeText("\xC3", TTextEncoding::Utf16BE), std::string("\xFF\xFD", 2));
  // UTF-8 output keeps bytes as they are (binary values of a rejected row stay intact).
  EXPECT_EQ(EncodeText(std::string("\x00\xFF", 2), TTextEncoding::Utf8), std::string("\x00\xFF", 2));
}

TEST(FileWriter, FileNameFieldsAreFilledIgnoringCase) {
  std::tm when{};
  // tm_mon counts from zero, so 2 is March and #MM# gives 03; tm_year counts from 1900.
  when.tm_year = 2024 - 1900, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 7, when.tm_min = 8, when.tm_sec = 9;
  // Fields match in any case (#yyyy#, #MM#, #SS#), and a name without fields is left as it is.
  EXPECT_EQ(ExpandFileNameFields("/x/out_#yyyy#-#MM#-#dd#_#hh##mi##SS#.sql", when), "/x/out_2024-03-05_070809.sql");
  EXPECT_EQ(ExpandFileNameFields("/x/plain.sql", when), "/x/plain.sql");

  TFileWriter writer;
  // SetFileName keeps the pattern and fills it at the current local time, so the expected year is
  // taken from localtime_r.
  writer.SetFileName("f_#yyyy#.sql");
  EXPECT_EQ(writer.FileNamePattern, "f_#yyyy#.sql");
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(writer.FileName, "f_" + std::to_string(local.tm_year + 1900) + ".sql");
  EXPECT_EQ(writer.GetDescription(), "To File: " + writer.FileName);
}

// Each value is double-quoted with inner quotes doubled, and a CRLF inside a value becomes one
// space. An empty value is written as "", while a null one (third argument true, value ignored) is
// written as nothing between the commas; the header row quotes the names.
TEST(TxtWriter, QuotesValuesFlattensLineBreaksAndKeepsNullApartFromEmpty) {
  TempDir dir;
  TTxtWriter w;
  w.SetFileName(dir.File("sub/dir/out.csv"));  // folders are created on demand
  w.SetEncoding("UTF-8");
  w.SetFieldNames({"a", "b", "c", "d"});
  w.SetWriteHeader(true);
  w.BeginWrite();
  w.BeginRow();
  w.SetValue(0, "say \"hi\"");
  w.SetValue(1, "line1\r\nline2");
  w.SetValue(2, "", false);
  w.SetValue(3, "ignored", true);
  w.WriteRow();
  w.EndWrite();
  EXPECT_EQ(ReadFileText(dir.File("sub/dir/out.csv")),
            "\"a\",\"b\",\"c\",\"d\"\r\n\"say \"\"hi\"\"\",\"line1 line2\",\"\",\r\n");
}

// An existing out.csv is renamed to out.csv.bak before writing, overwriting the earlier .bak.
TEST(FlatFileWriter, ExistingFileBecomesBakReplacingAnOlderBackup) {
  TempDir dir;
  const std::string file = dir.File("out.csv");
  WriteFileText(file, "previous");
  WriteFileText(file + ".bak", "older");
  TTxtWriter w;
  w.SetFileName(file);
  w.SetEncoding("Unicode");
  w.SetFieldNames({"x"});
  w.BeginWrite();
  w.BeginRow();
  w.SetValue(0, "1");
  w.WriteRow();
  w.EndWrite();
  EXPECT_EQ(ReadFileText(file + ".bak"), "previous");
  // Unicode output starts with FF FE and writes each character as two bytes: the mark plus the
  // five characters "1"CRLF make 12 bytes.
  EXPECT_EQ(ReadFileText(file), std::string("\xFF\xFE\"\0" "1\0\"\0\r\0\n\0", 12));
}

TEST(FlatFileWriter, UnwritableFileFailsBeginWrite) {
  TempDir dir;
  fs::create_directories(dir.File("taken"));
  TTxtWriter w;
  w.SetFileName(dir.File("taken/x.csv"));
  // Read and execute only, so no file can be created inside; owner_all is restored afterwards so
  // the temporary folder can be removed.
  fs::permissions(dir.File("taken"), fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {  // root writes anywhere
    EXPECT_THROW(w.BeginWrite(), EPelmoraError);
  }
  fs::permissions(dir.File("taken"), fs::perms::owner_all);
}

// A reader over fixed rows, for the rejected-rows file.
class TFixedReader : public TDataReader {
public:
  // Rows are addressed through RowIndex counting from 1, and a nullopt entry stands for a null
  // value.
  TFixedReader(std::vector<std::string> names, std::vector<std::vector<std::optional<std::string>>> rows,
               std::string badFile)
      : names_(std::move(names)), rows_(std::move(rows)), badFile_(std::move(badFile)) {}
  void Open() override { RowIndex = 1; }
  void Close() override {}
  void GotoIndex(int index) override { RowIndex = index; }
  bool HasData() override { return RowIndex >= 1 && RowIndex <= static_cast<int>(rows_.size()); }
  void Next() override { ++RowIndex; }
  std::string GetFieldName(int index) override { return names_[index]; }
  // A null reads as an empty string; only IsNull tells it apart from a real empty value.
  std::string GetValue(int index) override { return rows_[RowIndex - 1][index].value_or(""); }
  bool IsNull(int index) override { return !rows_[RowIndex - 1][index].has_value(); }
  int GetRecordCount() override { return static_cast<int>(rows_.size()); }
  int GetFieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetSourceDescription() override { return "fixed"; }
  std::string GetBadFileName() override { return badFile_; }

private:
  std::vector<std::string> names_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  std::string badFile_;
};

TEST(BadFileCreator, HoldsExactlyTheRowsHandedToIt) {
  TempDir dir;
  const std::string file = dir.File("t_bad.csv");
  TFixedReader reader({"id", "name", "note"},
                      {{"1", "plain", std::nullopt}, {"2", "a \"quoted\"\r\nvalue", ""}, {"3", "x", "y"}}, file);
  TBadFileCreator bad;
  reader.Open();
  bad.SetReader(&reader);
  bad.StartCreate();
  EXPECT_FALSE(fs::exists(file));  // nothing before the first rejected row
  bad.AddRow();
  reader.Next();
  bad.AddRow();
  bad.Finish();
  EXPECT_TRUE(bad.HasRows());
  EXPECT_EQ(bad.FileName(), file);
  // The file starts with a UTF-8 BOM and has no header. The null note is written as nothing, the
  // empty note as "", and the line break as a space.
  EXPECT_EQ(ReadFileText(file),
            "\xEF\xBB\xBF\"1\",\"plain\",\r\n\"2\",\"a \"\"quoted\"\" value\",\"\"\r\n");
}

TEST(BadFileCreator, LeavesNoFileWithoutRowsAndKeepsAnEarlierRunAsBak) {
  TempDir dir;
  const std::string file = dir.File("t_bad.csv");
  TFixedReader reader({"id"}, {{"1"}}, file);
  reader.Open();
  {
    TBadFileCreator bad;
    bad.SetReader(&reader);
    bad.StartCreate();
    bad.Finish();
    EXPECT_FALSE(bad.HasRows());
    EXPECT_FALSE(fs::exists(file));
  }
  // A file from an earlier run moves to .bak only once a row is actually written.
  WriteFileText(file, "earlier run");
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  bad.AddRow();
  bad.Finish();
  EXPECT_EQ(ReadFileText(file), "\xEF\xBB\xBF\"1\"\r\n");
  EXPECT_EQ(ReadFileText(file + ".bak"), "earlier run");
}

TEST(BadFileCreator, FallsBackToTheDocumentsFolderWhenTheFileCannotBeWritten) {
  TempDir dir;
  // A folder where the file should be makes the write test fail for any user.
  const std::string file = dir.File("blocked_bad.csv");
  fs::create_directories(file);
  TFixedReader reader({"id"}, {{"7"}}, file);
  reader.Open();
  TBadFileCreator bad;
  bad.SetReader(&reader);
  bad.StartCreate();
  bad.AddRow();
  bad.Finish();
  // The fallback keeps the file name and goes into a Pelmora folder under the documents folder.
  const std::string fallback = DocumentsFolder() + "/Pelmora/blocked_bad.csv";
  EXPECT_EQ(bad.FileName(), fallback);
  EXPECT_EQ(ReadFileText(fallback), "\xEF\xBB\xBF\"7\"\r\n");
  // Removed because the documents folder lies outside the temporary folder.
  fs::remove(fallback);
}

// Adds the reader's rows one at a time to a creator of its own.
struct TBadFileRun {
  // The reader is declared before the creator, so it is built first and outlives the creator that
  // points at it.
  TBadFileRun(const std::string& file, std::vector<std::string> ids) : reader({"id"}, Rows(ids), file) {
    reader.Open();
    bad.SetReader(&reader);
    bad.StartCreate();
  }
  static std::vector<std::vector<std::optional<std::string>>> Rows(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (const auto& id : ids) rows.push_back({id});
    return rows;
  }
  // Adds the row the reader stands on, then moves on, so successive calls add successive rows.
  void AddRow() {
    bad.AddRow();
    reader.Next();
  }
  TFixedReader reader;
  TBadFileCreator bad;
};

TEST(BadFileCreator, RunsAtOnceKeepTheirOwnFiles) {
  TempDir dir;
  const std::string file = dir.File("t_bad.csv");
  // Three creators aim at one name at the same time; clean never adds a row.
  TBadFileRun first(file, {"1", "2"}), second(file, {"3"}), clean(file, {"4"});
  first.AddRow();
  second.AddRow();  // the name is held by the first: a numbered name
  second.bad.Finish();
  clean.bad.Finish();  // rejected nothing: touches no file
  first.AddRow();
  first.bad.Finish();
  EXPECT_EQ(first.bad.FileName(), file);
  EXPECT_EQ(ReadFileText(file), "\xEF\xBB\xBF\"1\"\r\n\"2\"\r\n");
  // The name held by the first run gets _2 before the extension.
  EXPECT_EQ(second.bad.FileName(), dir.File("t_bad_2.csv"));
  EXPECT_EQ(ReadFileText(dir.File("t_bad_2.csv")), "\xEF\xBB\xBF\"3\"\r\n");
  // No .bak appears, since no file existed when the first run started writing.
  EXPECT_FALSE(fs::exists(file + ".bak"));
}

TEST(BadFileCreator, ANameThatLinksToAFileNotMadeYetCreatesIt) {
  TempDir dir;
  fs::create_directories(dir.File("real"));
  // t_bad.csv is a link to a file that does not exist yet, so writing through it must create
  // real/kept.csv.
  fs::create_symlink(dir.File("real/kept.csv"), dir.File("t_bad.csv"));
  TBadFileRun run(dir.File("t_bad.csv"), {"1"});
  run.AddRow();
  run.bad.Finish();
  EXPECT_EQ(ReadFileText(dir.File("real/kept.csv")), "\xEF\xBB\xBF\"1\"\r\n");
}

// Error lines of the command-line log.
struct TErrorCapture : TLogAppender {
  // Listens to the cmdline logger at error level for its lifetime, and takes itself off in the
  // destructor so the logger keeps no pointer to it.
  TErrorCapture() {
    SetLevelError();
    TLog::GetLogger("cmdline")->AddAppender(this);
  }
  ~TErrorCapture() override { TLog::GetLogger("cmdline")->RemoveAppender(this); }
  void Append(const std::string& text) override { Lines.push_back(text); }
  std::vector<std::string> Lines;
};

TEST(BadFileCreator, AFileThatCannotBeWrittenFailsLoudly) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "a file, not a folder");
  const char* oldDocs = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string savedDocs = oldDocs ? oldDocs : "";
  // The documents folder cannot be made either, so there is nowhere to fall back to.
  setenv("XDG_DOCUMENTS_DIR", dir.File("plain/docs").c_str(), 1);
  // The path to write, and the exact message expected both in the exception and in the log.
  struct Case {
    std::string file, error;
  } cases[] = {
      {dir.File("plain/t_bad.csv"), "Create bad file error: Cannot create file \"" + dir.File("plain/docs/Pelmora/t_bad.csv") + "\": Not a directory"},
      {"/dev/full", "Write bad file error: Cannot write file \"/dev/full\": No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TErrorCapture errors;
    TBadFileRun run(c.file, {"1", "2"});
    try {
      // The first AddRow is where the file is made and written, so the error must come here.
      run.AddRow();
      ADD_FAILURE() << "no error";
    } catch (const EPelmoraError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    // Logged once at error level, with the same text as the exception.
    EXPECT_EQ(errors.Lines, std::vector<std::string>{"[error]\t" + c.error});
    EXPECT_FALSE(run.bad.HasRows());
    EXPECT_NO_THROW(run.bad.Finish());  // reported once
  }
  // The device is still in place after the run.
  EXPECT_TRUE(fs::exists("/dev/full"));
  setenv("XDG_DOCUMENTS_DIR", savedDocs.c_str(), 1);
}

}  // namespace
}  // namespace pelmora
