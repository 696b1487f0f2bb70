#pragma once
// Whole-file reads and atomic whole-file writes shared by the INI files and the registry store.
#include <optional>
#include <string>

namespace pelmora {

// The file's bytes, or nullopt when it does not exist. Raises EPelmoraError when it exists but
// cannot be read, or is no regular file (a FIFO, a device, a folder).
std::optional<std::string> ReadWholeFile(const std::string& fileName);

// Who may read a file written by WriteFileAtomically.
enum class TFileAccess {
  Keep,     // an existing file keeps its permission bits; a new one gets the user's umask
  Private,  // owner only (0600), new or existing: the file holds a password
};

// Replaces the file's content atomically: the bytes go to a temporary file in the same folder,
// which is renamed over the target, so a reader sees the old or the new content and never a
// half-written file. With durable the temporary file is also flushed to disk (fsync) before the
// rename, at a cost of milliseconds per call. The temporary file has its final permission bits
// before the first byte goes in, so a private content is never readable by others, not even for a
// moment. A symbolic link is followed, not replaced. Raises EPelmoraError when the file cannot be
// written (the old content is then left untouched).
void WriteFileAtomically(const std::string& fileName, const std::string& content, bool durable = true,
                         TFileAccess access = TFileAccess::Keep);

// An exclusive advisory lock (flock) on a lock file, held for the object's life, for
// read-modify-write cycles that other processes may run at the same time. A lock file that
// cannot be opened is not an error: the lock then protects nothing, the write still happens.
class TFileLock {
public:
  explicit TFileLock(const std::string& lockFileName);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace pelmora
