/*
 * Tests TIniFile, the reader and writer of the session files, by writing raw text into a fresh
 * TempDir, calling its methods and comparing the exact bytes read back. Section and key names
 * match without regard to case, and each write goes straight to disk with no separate save step.
 * Rewrites keep lines they do not touch, the file's line endings and its byte order mark. Invalid
 * names or values are refused with EPelmoraError before the file changes. The file is replaced by
 * a rename, keeping its mode unless it holds a non-empty password, which makes it readable by the
 * owner only.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/error.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

TEST(IniFile, WriteUpdatesInPlaceAndKeepsForeignLines) {
  TempDir dir;
  const std::string file = dir.File("s.ini");
  WriteFileText(file,
                "; made by hand\r\n"
                "[General]\r\n"
                "Name=old\r\n"
                "Foreign = kept as is \r\n"
                "\r\n"
                "[Other]\r\n"
                "x=1\r\n");
  // No flush or close comes between the writes below and the ReadFileText check, so each write is
  // already on disk when it returns.
  TIniFile ini(file);
  ini.WriteString("GENERAL", "name", "new");      // update in place, original spelling kept
  ini.WriteString("general", "Added", "a");       // missing key: end of its section, before the blank
  ini.WriteString("Third", "k", "v");             // missing section: end of file
  EXPECT_EQ(ReadFileText(file),
            "; made by hand\r\n"
            "[General]\r\n"
            "Name=new\r\n"
            "Foreign = kept as is \r\n"
            "Added=a\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n"
            "[Third]\r\n"
            "k=v\r\n");
  // The rest of the line after "=", without surrounding blanks (a hand-edited "Key = value").
  EXPECT_EQ(ini.ReadString("general", "FOREIGN", "?"), "kept as is");
  // Sections come back in file order with the spelling found in the file, not the spelling passed
  // to WriteString.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Other", "Third"}));
  // The hand-spaced "Foreign = kept as is" line is listed by its trimmed key.
  EXPECT_EQ(ini.ReadSection("GENERAL"), (std::vector<std::string>{"Name", "Foreign", "Added"}));
}

TEST(IniFile, ReadsLfCrLfAndByteOrderMark) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"crlf", "[A]\r\nk=v1\r\nj=\r\n"},
      {"lf", "[A]\nk=v1\nj=\n"},
      {"bom", "\xEF\xBB\xBF[A]\r\nk=v1\r\nj=\r\n"},
      {"no final line end", "[A]\nk=v1\nj="},
  };
  // Each case gets its own TempDir, so no file carries over from an earlier case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileText(dir.File("a.ini"), c.content);
    TIniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadString("a", "K", "def"), "v1");
    EXPECT_EQ(ini.ReadString("A", "j", "def"), "");  // present but empty is not missing
    EXPECT_TRUE(ini.ValueExists("A", "J"));
    EXPECT_EQ(ini.ReadString("A", "missing", "def"), "def");
  }
}

// Only the changed value differs after a rewrite: LF stays LF, and the leading BOM bytes are
// written back.
TEST(IniFile, RewriteKeepsTheFileLineEndingsAndBom) {
  TempDir dir;
  WriteFileText(dir.File("lf.ini"), "[A]\nk=1\n");
  TIniFile(dir.File("lf.ini")).WriteString("A", "k", "2");
  EXPECT_EQ(ReadFileText(dir.File("lf.ini")), "[A]\nk=2\n");

  WriteFileText(dir.File("bom.ini"), "\xEF\xBB\xBF[A]\r\nk=1\r\n");
  TIniFile(dir.File("bom.ini")).WriteString("a", "K", "2");
  EXPECT_EQ(ReadFileText(dir.File("bom.ini")), "\xEF\xBB\xBF[A]\r\nk=2\r\n");
}

// Reads of a missing file give the defaults, and erasing or deleting in it creates nothing; the
// first write creates the file with CRLF line ends and no BOM.
TEST(IniFile, NewFileIsCrLfWithoutBomAndMissingFileReadsEmpty) {
  TempDir dir;
  TIniFile ini(dir.File("new.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.EraseSection("S");  // nothing to erase: no file appears
  ini.DeleteKey("S", "k");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.ini")));
  // UTF-8 bytes are stored unchanged, and WriteBool(true) is stored as "1".
  ini.WriteString("S", "k", "\xC3\xA4 x");
  ini.WriteBool("S", "b", true);
  ini.WriteInteger("S", "i", -42);
  EXPECT_EQ(ReadFileText(dir.File("new.ini")), "[S]\r\nk=\xC3\xA4 x\r\nb=1\r\ni=-42\r\n");
}

TEST(IniFile, IntegersAndBooleans) {
  TempDir dir;
  WriteFileText(dir.File("n.ini"),
                "[N]\nplain=12\nneg=-7\nspaced= 5 \nhex=0x1F\nword=abc\nhuge=99999999999\n"
                "t=1\nf=0\nother=-1\nempty=\n");
  TIniFile ini(dir.File("n.ini"));
  EXPECT_EQ(ini.ReadInteger("N", "plain", 0), 12);
  EXPECT_EQ(ini.ReadInteger("N", "neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("N", "spaced", 0), 5);
  // A "0x" prefix is read as hexadecimal: 0x1F gives 31.
  EXPECT_EQ(ini.ReadInteger("N", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("N", "word", 9), 9);
  // 99999999999 does not fit the integer result, so the default 9 is returned instead of a
  // truncated value.
  EXPECT_EQ(ini.ReadInteger("N", "huge", 9), 9);  // out of range is not a number
  EXPECT_EQ(ini.ReadInteger("N", "empty", 9), 9);
  EXPECT_TRUE(ini.ReadBool("N", "t", false));
  EXPECT_FALSE(ini.ReadBool("N", "f", true));
  // Any number other than 0 reads as true, including -1.
  EXPECT_TRUE(ini.ReadBool("N", "other", false));
  // A value that is not a number gives back the default, whichever it is.
  EXPECT_TRUE(ini.ReadBool("N", "word", true));
  EXPECT_FALSE(ini.ReadBool("N", "word", false));
  EXPECT_TRUE(ini.ReadBool("N", "missing", true));
}

TEST(IniFile, EraseSectionAndDeleteKeyKeepTheRest) {
  TempDir dir;
  const std::string file = dir.File("e.ini");
  WriteFileText(file, "[A]\r\na=1\r\nb=2\r\n[B]\r\n; note\r\nc=3\r\n[C]\r\nd=4\r\n");
  TIniFile ini(file);
  // Lookup ignores case, so section "a" and key "A" remove the line "a=1".
  ini.DeleteKey("a", "A");
  // Erasing [B] also removes its comment line and "c=3", up to the next section header.
  ini.EraseSection("b");
  EXPECT_EQ(ReadFileText(file), "[A]\r\nb=2\r\n[C]\r\nd=4\r\n");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.SectionExists("c"));
}

TEST(IniFile, LongValuesReadBackWhole) {
  TempDir dir;
  const std::string file = dir.File("long.ini");
  // Around the old 307,200-character limit and far beyond it, ending in two-byte characters.
  std::string longer(307200 - 2, 'y');
  longer += "\xC3\xA4\xC3\xB6\xC3\xBC";
  const std::string huge = std::string(2'000'000, 'x') + "|end";
  {
    // This writer goes out of scope before the file is read back through TMyIniFile under
    // case-changed names.
    TIniFile ini(file);
    ini.WriteString("S", "longer", longer);
    ini.WriteString("S", "huge", huge);
    ini.WriteString("S", "after", "z");
  }
  TMyIniFile session(file);
  EXPECT_EQ(session.ReadString("S", "longer", ""), longer);
  EXPECT_EQ(session.ReadString("s", "HUGE", ""), huge);
  EXPECT_EQ(session.ReadString("S", "after", ""), "z");
}

// Line breaks in a value, "=" or a leading ";" in a key, an empty key and "]" in a section name
// are all refused by a throw, and the file keeps its exact content.
TEST(IniFile, RefusesWhatWouldBreakTheFile) {
  TempDir dir;
  const std::string file = dir.File("bad.ini");
  WriteFileText(file, "[S]\r\nk=v\r\n");
  TIniFile ini(file);
  EXPECT_THROW(ini.WriteString("S", "k", "line1\r\n[Injected]"), EPelmoraError);
  EXPECT_THROW(ini.WriteString("S", "k", "a\nb"), EPelmoraError);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EPelmoraError);
  EXPECT_THROW(ini.WriteString("S", "", "v"), EPelmoraError);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EPelmoraError);
  EXPECT_THROW(ini.WriteString("S]x", "k", "v"), EPelmoraError);
  EXPECT_EQ(ReadFileText(file), "[S]\r\nk=v\r\n");  // nothing lost
}

TEST(IniFile, WriteIsAtomicAndKeepsPermissions) {
  TempDir dir;
  const std::string file = dir.File("p.ini");
  WriteFileText(file, "[S]\nk=v\n");
  ::chmod(file.c_str(), 0640);
  TIniFile ini(file);
  ini.WriteString("S", "k", "w");
  // Zeroing the struct gives a defined st_mode if stat fails; the ASSERT stops the test in that
  // case.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // no temporary file is left beside it
  int count = 0;
  // Only p.ini may be left, so any temporary file from the write would raise the count above 1.
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) count += e.is_regular_file();
  EXPECT_EQ(count, 1);
  // a folder that does not exist gives a clear error
  TIniFile nowhere(dir.File("no/such/folder/x.ini"));
  EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EPelmoraError);
}

// A failed stat returns 07777, a mode no case expects, so a missing file fails the comparison
// instead of matching.
mode_t ModeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Gives 0 for a file that does not exist yet, which the new-file cases never compare.
ino_t InodeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(IniFile, FilesHoldingPasswordsAreTheOwnersAlone) {
  TempDir dir;
  // With umask 027, a new file gets 0666 & ~027 = 0640 unless it holds a password; the old umask
  // is restored at the end.
  const mode_t savedUmask = ::umask(027);
  struct Case {
    const char* name;
    std::string before;  // existing content, "" for a new file
    mode_t beforeMode;
    const char* section;
    const char* key;
    const char* value;
    mode_t after;
  } cases[] = {
      {"new file without a password: the umask decides", "", 0, "Load", "SourceTable", "t", 0640},
      {"new logon section", "", 0, "TargetDB", "Password", "0a1b", 0600},
      {"SSH password", "", 0, "SourceDB", "sshpassword", "0a1b", 0600},
      {"empty password holds nothing", "", 0, "TargetDB", "Password", "", 0640},
      {"an older readable file is tightened", "[TargetDB]\r\nPassword=0a1b\r\n", 0644, "Load", "LogFile", "x", 0600},
      {"other files keep their mode", "[Load]\r\nk=v\r\n", 0604, "Load", "k", "w", 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the file name, so every case writes its own file.
    const std::string file = dir.File(std::string(c.name) + ".uld");
    if (!c.before.empty()) {
      WriteFileText(file, c.before);
      ::chmod(file.c_str(), c.beforeMode);
    }
    const ino_t before = InodeOf(file);
    TIniFile(file).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ModeOf(file), c.after);
    // Replaced by a rename, never rewritten in place where a reader could see half a file.
    if (!c.before.empty()) {
      // A new inode shows the old file was replaced by a rename rather than rewritten where it
      // stood.
      EXPECT_NE(InodeOf(file), before);
    }
  }
  // The backup copy of a session file holding a password is private too.
  const std::string secret = dir.File("an older readable file is tightened.uld");
  // The backup of the file holding a password is created 0600 with identical content, and copying
  // a missing file throws.
  TIniFile(secret).CopyTo(secret + ".bak");
  EXPECT_EQ(ModeOf(secret + ".bak"), 0600u);
  EXPECT_EQ(ReadFileText(secret + ".bak"), ReadFileText(secret));
  EXPECT_THROW(TIniFile(dir.File("missing.uld")).CopyTo(dir.File("x.bak")), EPelmoraError);
  ::umask(savedUmask);
  int files = 0;  // no temporary file is left anywhere
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  // Seven files: the six case files plus the one .bak; the failed copy left no x.bak.
  EXPECT_EQ(files, 7);
}

TEST(IniFile, ValuesAndKeysAreReadWithoutSurroundingBlanks) {
  TempDir dir;
  const std::string file = dir.File("hand.uld");
  WriteFileText(file, "[SourceDB]\r\n  Database = shop.db \t\r\nPort=\r\n");
  TIniFile ini(file);
  // Leading blanks, trailing blanks and the tab around both key and value are dropped on read.
  EXPECT_EQ(ini.ReadString("SourceDB", "database", ""), "shop.db");
  EXPECT_EQ(ini.ReadString("SourceDB", "Port", "5432"), "");
  // Writing the same value leaves the hand-made line alone; another value replaces it.
  ini.WriteString("SourceDB", "Database", "shop.db");
  EXPECT_EQ(ReadFileText(file), "[SourceDB]\r\n  Database = shop.db \t\r\nPort=\r\n");
  ini.WriteString("SourceDB", "Database", "other.db");
  EXPECT_EQ(ReadFileText(file), "[SourceDB]\r\nDatabase=other.db\r\nPort=\r\n");
}

}  // namespace
}  // namespace pelmora
