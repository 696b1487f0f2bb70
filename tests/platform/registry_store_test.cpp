/*
 * Exercises the registry store kept in a file under the user's config folder. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder, so each test starts with no store. Tests open a key
 * with OpenKey, creating it when the second argument is true, write typed values and read them
 * back through a second TRegistry to show they came from the file. They cover case-blind names,
 * text that clashes with the file's syntax, sub-key order and deletion, several processes writing
 * at once, and the file's permissions.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/error.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

// Each test gets a store of its own: the store lives under XDG_CONFIG_HOME.
class RegistryStore : public ::testing::Test {
protected:
  void SetUp() override {
    // The value is copied into a std::string before setenv, since setenv may invalidate the
    // pointer getenv returned; an unset variable is kept as an empty string.
    saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  test::TempDir dir_;
  std::string saved_;
};

TEST_F(RegistryStore, LivesInTheConfigFolder) {
  EXPECT_EQ(TRegistry::StoreFileName(), dir_.Path() + "/Korvalen/registry.ini");
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Korvalen\\Pelmora", false));
  EXPECT_FALSE(std::filesystem::exists(TRegistry::StoreFileName()));  // reading creates nothing
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Pelmora", true));
  EXPECT_TRUE(std::filesystem::exists(TRegistry::StoreFileName()));
  // A fresh object with the path in other case still finds the key, so key lookup ignores case.
  EXPECT_TRUE(TRegistry().KeyExists("software\\KORVALEN\\pelmora"));
}

TEST_F(RegistryStore, TypedValuesAreKeptApart) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Pelmora", true));
  reg.WriteString("Text", "-1");
  reg.WriteInteger("Int", -1);
  reg.WriteBool("Bool", true);

  TRegistry other;  // a fresh object reads what the file holds
  ASSERT_TRUE(other.OpenKey("SOFTWARE\\korvalen\\PELMORA", false));
  EXPECT_EQ(other.ReadString("text"), "-1");
  EXPECT_EQ(other.ReadInteger("INT"), -1);
  EXPECT_TRUE(other.ReadBool("bool"));
  EXPECT_EQ(other.ReadString("Int"), "");  // not a text value
  // Reading an integer or bool throws for a value of another type or a missing one, whereas
  // ReadString answers an empty string for both.
  EXPECT_THROW(other.ReadInteger("Text"), EPelmoraError);
  EXPECT_THROW(other.ReadInteger("Bool"), EPelmoraError);
  EXPECT_THROW(other.ReadBool("Int"), EPelmoraError);
  EXPECT_THROW(other.ReadInteger("Missing"), EPelmoraError);
  EXPECT_EQ(other.ReadString("Missing"), "");
  // Names come back in the order and case in which they were first written.
  EXPECT_EQ(other.GetValueNames(), (std::vector<std::string>{"Text", "Int", "Bool"}));

  other.WriteInteger("Text", 5);  // a write may change the type
  // reg was opened before other wrote, yet it sees the new integer, so its reads are not served
  // from what it held at OpenKey.
  EXPECT_EQ(reg.ReadInteger("Text"), 5);
  EXPECT_EQ(reg.ReadString("Text"), "");
  EXPECT_TRUE(reg.DeleteValue("text"));
  EXPECT_FALSE(reg.DeleteValue("text"));
  EXPECT_FALSE(reg.ValueExists("Text"));
  EXPECT_TRUE(reg.ValueExists("INT"));
}

TEST_F(RegistryStore, AnyTextRoundTrips) {
  // Each text clashes with something a line-based file could misread: line breaks, a section
  // header, percent signs, '=' and ';', edge blanks, an embedded NUL kept by the length-10
  // constructor, a four-byte UTF-8 character and backslashes.
  const std::string values[] = {
      "",
      "line1\r\nline2\nline3\r",
      "[Section]",
      "%41 %% %zz",
      "name=value; comment",
      "\t leading and trailing \t",
      std::string("nul\0inside", 10),
      "\xF0\x9F\x98\x80 beyond the BMP",
      "C:\\path\\with\\backslashes",
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Odd[Key]%", true));
  for (size_t i = 0; i < std::size(values); ++i) {
    reg.WriteString("v" + std::to_string(i), values[i]);
    reg.WriteString(values[i] + "#name", values[i]);  // odd characters in value names too
  }
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("Software\\Korvalen\\Odd[Key]%", false));
  for (size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(other.ReadString("v" + std::to_string(i)), values[i]);
    EXPECT_EQ(other.ReadString(values[i] + "#name"), values[i]);
  }
  EXPECT_EQ(other.GetKeyNames(), std::vector<std::string>{});
}

TEST_F(RegistryStore, SubKeysInCreationOrderAndBackslashes) {
  TRegistry reg;
  // A leading, a trailing and a doubled backslash are all accepted; CurrentPath below shows the
  // path they reduce to.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Korvalen\\PostgresList\\zeta@host:5432:db", true));
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\PostgresList\\alpha@host:5432:db\\", true));
  ASSERT_TRUE(reg.OpenKey("Software\\\\Korvalen\\PostgresList\\mid", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Korvalen\\PostgresList\\mid");
  reg.WriteString("Server", "host");
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\PostgresList", false));  // parents were created
  // Sub-keys are listed in creation order, not sorted: zeta comes before alpha.
  EXPECT_EQ(reg.GetKeyNames(),
            (std::vector<std::string>{"zeta@host:5432:db", "alpha@host:5432:db", "mid"}));
  ASSERT_TRUE(reg.OpenKey("Software", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Korvalen"});

  EXPECT_TRUE(reg.DeleteKey("software\\korvalen\\postgreslist\\ZETA@host:5432:db"));
  EXPECT_FALSE(reg.KeyExists("Software\\Korvalen\\PostgresList\\zeta@host:5432:db"));
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\PostgresList", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"alpha@host:5432:db", "mid"}));

  EXPECT_TRUE(reg.DeleteKey("Software\\Korvalen"));  // with every sub-key
  EXPECT_FALSE(reg.KeyExists("Software\\Korvalen\\PostgresList\\mid"));
  EXPECT_TRUE(reg.KeyExists("Software"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Korvalen"));
}

// Four child processes each write 25 values, so the key must end with 100 names, each unique to
// one writer and index.
TEST_F(RegistryStore, WritesAreAtomicAndConcurrentWritersLoseNothing) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\Pelmora", true));
  // Several processes write values of their own at once; every value must survive.
  constexpr int kWriters = 4, kValues = 25;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child uses a TRegistry of its own and leaves with _exit, so no atexit handlers or static
    // destructors, gtest's included, run in the child.
    if (pid == 0) {
      TRegistry child;
      bool ok = child.OpenKey("Software\\Korvalen\\Pelmora", false);
      for (int i = 0; ok && i < kValues; ++i) child.WriteInteger("w" + std::to_string(w) + "_" + std::to_string(i), i);
      _exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(reg.GetValueNames().size(), size_t(kWriters * kValues));
  EXPECT_EQ(reg.ReadInteger("w3_24"), 24);
  // No file with .tmp in its name may be left beside the store once every writer is done.
  for (auto& e : std::filesystem::directory_iterator(dir_.Path() + "/Korvalen"))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(RegistryStore, StoreIsTheOwnersAloneWhateverTheUmask) {
  // Remembered servers keep their (scrambled) passwords in the store.
  const mode_t savedUmask = ::umask(022);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Korvalen\\PostgresList\\u@h:5432:db", true));
  reg.WriteString("Password", "0a1b2c3d");
  ::umask(savedUmask);
  struct stat st {};
  ASSERT_EQ(::stat(TRegistry::StoreFileName().c_str(), &st), 0);
  // Only the permission bits are compared: under umask 022 a file created with mode 0666 would be
  // 0644, yet the store must be 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryStore, WritingWithoutAnOpenKeyIsAnError) {
  TRegistry reg;
  EXPECT_THROW(reg.WriteString("x", "y"), EPelmoraError);
  EXPECT_FALSE(std::filesystem::exists(TRegistry::StoreFileName()));
}

}  // namespace
}  // namespace pelmora
