/*
 * Reads a whole file, replaces a file atomically and holds an exclusive advisory lock.
 * ReadWholeFile opens without blocking, refuses anything but a regular file and reads in 64 KiB
 * chunks. WriteFileAtomically follows one level of symbolic link, writes to a temporary file
 * beside the target, gives it its final permission bits before any byte goes in, optionally
 * fsyncs, then renames it over the target. On any failure the temporary file is unlinked and the
 * target is left as it was. TFileLock holds a flock from construction to destruction.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/error.h"

namespace pelmora {

namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const std::string& fileName) {
  // Opened without waiting: a FIFO would otherwise block until a writer comes, maybe forever.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file, or a path part that is no folder, counts as absent; every other open error
    // raises.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw EPelmoraError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  struct stat st {};
  // fstat on the descriptor checks the object actually opened, not whatever the name points at
  // afterwards.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EPelmoraError("Cannot read file \"" + fileName + "\". It is not a regular file");
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      int err = errno;
      ::close(fd);
      throw EPelmoraError("Cannot read file \"" + fileName + "\". " + std::strerror(err));
    }
    if (n == 0) break;
    data.append(buf, size_t(n));
  }
  ::close(fd);
  return data;
}

namespace {

// Writes everything or reports errno.
bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// One link level is resolved; a relative target is taken from the link's folder, so "/cfg/a.ini"
// pointing at "data/a.ini" gives "/cfg/data/a.ini". If the link cannot be read, the name itself is
// used.
std::string ResolveTarget(const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_symlink(fileName, ec)) return fileName;
  fs::path target = fs::read_symlink(fileName, ec);
  if (ec) return fileName;
  if (target.is_relative()) target = fs::path(fileName).parent_path() / target;
  return target.string();
}

}  // namespace

void WriteFileAtomically(const std::string& fileName, const std::string& content, bool durable,
                         TFileAccess access) {
  // The pid keeps names apart across processes and the counter across calls in this process;
  // O_EXCL below refuses any name that already exists.
  static std::atomic<unsigned> counter{0};
  const std::string target = ResolveTarget(fileName);
  const std::string temp =
      target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  auto fail = [&](const std::string& what, int err) {
    ::unlink(temp.c_str());
    throw EPelmoraError("Cannot " + what + " file \"" + fileName + "\". " + std::strerror(err));
  };

  // The mode the file ends with: 0600 for a private file; an existing file's own bits; or, for a
  // new file, what open() gives 0666 under the user's umask (nothing to set afterwards).
  std::optional<mode_t> mode;
  struct stat st {};
  if (access == TFileAccess::Private)
    mode = 0600;
  else if (::stat(target.c_str(), &st) == 0)
    mode = st.st_mode & 07777;

  // With a mode to set, the file starts at 0600, so it is never wider than owner-only before
  // fchmod narrows or widens it.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
  if (fd < 0) {
    int err = errno;
    throw EPelmoraError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
  }
  // Evaluation stops at the first failing step, and errno is captured before close can change it.
  if ((mode && ::fchmod(fd, *mode) != 0) || !WriteAll(fd, content) || (durable && ::fsync(fd) != 0)) {
    int err = errno;
    ::close(fd);
    fail("write", err);
  }
  // close can report a deferred write error, which must abort before the rename.
  if (::close(fd) != 0) fail("write", errno);
  // The rename stays in one folder, so it swaps the content in one step; on failure the temporary
  // file is removed.
  if (::rename(temp.c_str(), target.c_str()) != 0) fail("write", errno);
}

TFileLock::TFileLock(const std::string& lockFileName) {
  fd_ = ::open(lockFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // The lock is retried only after a signal interruption; any other flock error leaves the object
  // without a lock.
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace pelmora
