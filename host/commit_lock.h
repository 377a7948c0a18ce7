// The lock that orders every commit of a set of files: an open-file-description record lock (fcntl) on the
// set's first file itself, opened for writing, so that only those who may write the file take part; while
// there is no such file, a lock file of the user's own in the runtime directory ($XDG_RUNTIME_DIR), or, where
// the user has none, a lock on the directory. No lock file beside the
// menu, so nobody can plant one, and nothing else any user leaves in the directory takes part in it. A
// reader's lock (flock, or a record lock for reading, which no commit takes) makes no commit wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zed {

// Whether a commit may go on where the file system gives no locks at all (ENOLCK).
enum class WithoutLocks {
  kRefused,  // a save: without the lock two writers could tear the pair, so none is written
  kAllowed,  // making a killed save whole: the only way to a whole pair on such a file system
};

class CommitLock {
 public:
  // Locks the final path `target` (links already followed), waiting until `deadline` for another holder.
  // `runtimeDirectory` (the user's own, or none) holds the lock while there is no file. Raises RuntimeError with the
  // host's real cause: the target's own open error (EACCES for a user who may not write it), ENOLCK where the file
  // system gives no locks (unless `withoutLocks` allows it), or EAGAIN past the deadline, with the holder named where
  // the system tells it.
  CommitLock(std::string target, std::chrono::steady_clock::time_point deadline,
             const std::optional<std::string>& runtimeDirectory, WithoutLocks withoutLocks);
  ~CommitLock();
  CommitLock(const CommitLock&) = delete;
  CommitLock& operator=(const CommitLock&) = delete;

  // Before the open file `fd` (open for writing) is renamed over the target: locks it too, so whoever
  // opens the target after the rename waits for this holder.
  void holdReplacement(int fd);
  // Before the target is removed: takes the lock of a missing file too, for whoever finds no file after that.
  void holdMissing(std::chrono::steady_clock::time_point deadline);
  const std::string& target() const { return target_; }
  // Whether the file system gave no lock and the commit goes on without one.
  bool unlocked() const { return unlocked_; }

 private:
  // Whether the runtime directory holds lock files: it is there, and it and its zed/ are the user's alone.
  bool runtimeLocks() const;

  std::string target_;
  std::optional<std::string> runtimeDirectory_;
  WithoutLocks withoutLocks_;
  std::vector<int> held_;
  bool missingHeld_ = false;
  bool unlocked_ = false;
};

// The processes that hold a lock on the file `path` (from /proc: each one's open files and their locks), as
// "process 1234 (zd-menu) of uid 4242"; those this user may not look at are not seen.
std::vector<std::string> lockHoldersOf(const std::string& path);

}  // namespace zed
