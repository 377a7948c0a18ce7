#include "host/commit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "basis/errors.h"
#include "host/host_file.h"

namespace zed {

namespace {

// Waits for an exclusive lock on `fd` until `deadline`: false when it did not come.
bool lockBy(int fd, std::chrono::steady_clock::time_point deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int openDirectory(const std::string& dir) { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

CommitLock::CommitLock(std::string target, std::chrono::steady_clock::time_point deadline)
    : target_(std::move(target)) {
  for (;;) {
    // Read-only and without waiting: a pipe in the file's place never blocks the open.
    bool directory = false;
    int fd = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      directory = true;
      fd = openDirectory(parentOf(target_));
    }
    if (fd < 0) raise(errno, target_);
    struct stat held;
    if (::fstat(fd, &held) != 0 || (!directory && !S_ISREG(held.st_mode))) {
      ::close(fd);
      throw RuntimeError{err::kPathFileAccessError};
    }
    if (!lockBy(fd, deadline)) {
      ::close(fd);
      throw RuntimeError{err::kPermissionDenied};  // another writer keeps the files
    }
    // Still the file the name gives (or still none): otherwise the holder before replaced it, so again.
    struct stat now;
    bool there = ::lstat(target_.c_str(), &now) == 0;
    if (directory ? !there && errno == ENOENT : there && sameFile(held, now)) {
      held_.push_back(fd);
      directoryHeld_ = directory;
      return;
    }
    ::close(fd);
  }
}

CommitLock::~CommitLock() {
  for (int fd : held_) ::close(fd);
}

void CommitLock::holdReplacement(int fd) {
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) raise(errno, target_);
  held_.push_back(own);
  // Nobody else opens a file before it has the target's name, so this lock is free.
  if (::flock(own, LOCK_EX | LOCK_NB) != 0) raise(errno, target_);
}

void CommitLock::holdDirectory(std::chrono::steady_clock::time_point deadline) {
  if (directoryHeld_) return;
  int fd = openDirectory(parentOf(target_));
  if (fd < 0) raise(errno, target_);
  held_.push_back(fd);
  if (!lockBy(fd, deadline)) throw RuntimeError{err::kPermissionDenied};
  directoryHeld_ = true;
}

}  // namespace zed
