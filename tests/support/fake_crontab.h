#pragma once
// A stand-in for the crontab command while it lives: a small script that keeps the table in a
// file of its own folder, named by PELMORA_CRONTAB, so no test touches the real user's table.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace pelmora::test {

class TFakeCrontab {
public:
  // refuse: the command rejects every table it is given to install (as for a syntax error).
  explicit TFakeCrontab(bool refuse = false) {
    const char* old = std::getenv("PELMORA_CRONTAB");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    std::string script = dir_.File("crontab");
    WriteFileText(script,
                  "#!/bin/sh\n"
                  "T=\"$(dirname \"$0\")/table\"\n"
                  "if [ \"$1\" = -l ]; then\n"
                  "  [ -f \"$T\" ] || { echo \"no crontab for tester\" >&2; exit 1; }\n"
                  "  cat \"$T\"; exit 0\n"
                  "fi\n" +
                      std::string(refuse ? "echo \"\\\"$1\\\":1: bad minute\" >&2; echo \"errors in crontab file, can't install.\" >&2; exit 1\n"
                                         : "cp \"$1\" \"$T\"\n"));
    chmod(script.c_str(), 0755);
    setenv("PELMORA_CRONTAB", script.c_str(), 1);
  }
  ~TFakeCrontab() {
    if (hadOld_)
      setenv("PELMORA_CRONTAB", old_.c_str(), 1);
    else
      unsetenv("PELMORA_CRONTAB");
  }
  std::string TableFile() const { return dir_.File("table"); }
  bool HasTable() const { return std::filesystem::exists(TableFile()); }
  std::string Table() const { return HasTable() ? ReadFileText(TableFile()) : std::string(); }
  void SetTable(const std::string& text) const { WriteFileText(TableFile(), text); }
  // A folder for scripts the tasks run.
  const TempDir& Dir() const { return dir_; }

private:
  TempDir dir_;
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace pelmora::test
