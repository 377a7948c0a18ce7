// The lock that orders every commit of a set of files: an advisory lock on the set's first file itself,
// which every user who may write the file can open, or on its directory while there is no such file. No
// lock file of its own, so nobody can plant one, and nothing else any user leaves in the directory takes
// part in it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zed {

class CommitLock {
 public:
  // Locks the final path `target` (links already followed), waiting until `deadline` for another holder.
  // Raises RuntimeError: error 70 past the deadline, or the host's error for a file that cannot be opened.
  CommitLock(std::string target, std::chrono::steady_clock::time_point deadline);
  ~CommitLock();
  CommitLock(const CommitLock&) = delete;
  CommitLock& operator=(const CommitLock&) = delete;

  // Before the open file `fd` is renamed over the target: locks it too, so whoever opens the target after
  // the rename waits for this holder.
  void holdReplacement(int fd);
  // Before the target is removed: locks its directory too, for whoever finds no file after that.
  void holdDirectory(std::chrono::steady_clock::time_point deadline);
  const std::string& target() const { return target_; }

 private:
  std::string target_;
  std::vector<int> held_;
  bool directoryHeld_ = false;
};

}  // namespace zed
