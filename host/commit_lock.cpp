#include "host/commit_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "basis/errors.h"
#include "host/commit_journal.h"
#include "host/host_file.h"

namespace zed {

namespace {

using Clock = std::chrono::steady_clock;

// What one try at a lock gave.
enum class Try { kHeld, kBusy, kReader, kFailed };

// A record lock for writing on the whole of the open file description `fd`. kReader: the lock in the way is
// one for reading, which no commit takes: a reader's, let be. `error` gets the errno of a failure.
Try tryRecordLock(int fd, int& error) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Try::kHeld;
  error = errno;
  if (error == EINTR) return Try::kBusy;
  if (error != EAGAIN && error != EACCES) return Try::kFailed;
  // EAGAIN or EACCES: a lock in the way, or (where none is) a refusal of the lock itself.
  struct flock inTheWay {};
  inTheWay.l_type = F_WRLCK;
  inTheWay.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &inTheWay) != 0) return error == EACCES ? Try::kFailed : Try::kBusy;
  if (inTheWay.l_type == F_RDLCK) return Try::kReader;
  if (inTheWay.l_type == F_WRLCK) return Try::kBusy;
  return error == EACCES ? Try::kFailed : Try::kBusy;  // none in the way: EAGAIN was a holder that just left
}

// flock, for a directory, which cannot be opened for writing.
Try tryFlock(int fd, int& error) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::kHeld;
  error = errno;
  return error == EWOULDBLOCK || error == EINTR ? Try::kBusy : Try::kFailed;
}

// Tries `once` until it is no longer busy or the deadline has passed.
Try waitFor(Try (*once)(int, int&), int fd, Clock::time_point deadline, int& error) {
  for (;;) {
    Try t = once(fd, error);
    if (t != Try::kBusy || Clock::now() >= deadline) return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A directory only this user may change; with `make`, made with mode 0700 where it is missing.
bool privateDirectory(const std::string& dir, bool make) {
  std::string failed;
  struct stat st;
  return (!make || makeDirectories(dir, failed) == 0) && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Raises the failure of a lock on `target`: past the deadline, the holders the system names.
[[noreturn]] void lockFailed(Try t, int error, const std::string& target, const std::string& locked,
                             std::chrono::milliseconds waited) {
  if (t != Try::kBusy && error == ENOLCK)
    throw RuntimeError{dosErrorNumber(error, target), error, target,
                       "the file system gives no locks, and without one two saves at once could tear the pair: "
                       "nothing was written"};
  if (t != Try::kBusy) raise(error, target);
  std::string holders;
  for (const std::string& h : lockHoldersOf(locked)) holders += (holders.empty() ? "" : ", ") + h;
  std::string reason = "another writer held it for more than " + std::to_string(waited.count()) + " ms (" +
                       (holders.empty() ? "a process this user cannot look at" : holders) + ")";
  throw RuntimeError{err::kPermissionDenied, EAGAIN, target, reason};
}

}  // namespace

CommitLock::CommitLock(std::string target, Clock::time_point deadline,
                       const std::optional<std::string>& runtimeDirectory, WithoutLocks withoutLocks)
    : target_(std::move(target)), runtimeDirectory_(runtimeDirectory), withoutLocks_(withoutLocks) {
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  for (;;) {
    // For writing, without waiting: a pipe in the file's place never blocks the open.
    int fd = ::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      holdMissing(deadline);
      struct stat now;
      if (::lstat(target_.c_str(), &now) != 0 && errno == ENOENT) return;
      // A file came meanwhile: its own lock, then.
      for (int held : held_) ::close(held);
      held_.clear();
      missingHeld_ = false;
      continue;
    }
    if (fd < 0) raise(errno, target_);
    struct stat held;
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      throw RuntimeError{err::kPathFileAccessError};
    }
    int error = 0;
    Try t = waitFor(tryRecordLock, fd, deadline, error);
    if (t == Try::kFailed && error == ENOLCK && withoutLocks_ == WithoutLocks::kAllowed) {
      t = Try::kHeld;
      unlocked_ = true;
    }
    if (t == Try::kFailed || t == Try::kBusy) {
      ::close(fd);
      lockFailed(t, error, target_, target_, waited);
    }
    held_.push_back(fd);
    // A reader's lock in the way: this user's own commits still wait for each other, by the lock file in
    // the runtime directory. Without one, nothing more: the directory's lock is one a reader could hold too.
    if (t == Try::kReader && runtimeLocks()) holdMissing(deadline);
    // Still the file the name gives: otherwise the holder before replaced it, so again.
    struct stat now;
    if (::lstat(target_.c_str(), &now) == 0 && sameFile(held, now)) return;
    for (int h : held_) ::close(h);
    held_.clear();
    missingHeld_ = false;
  }
}

CommitLock::~CommitLock() {
  for (int fd : held_) ::close(fd);
}

void CommitLock::holdReplacement(int fd) {
  if (unlocked_) return;
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) raise(errno, target_);
  held_.push_back(own);
  // Nobody else opens a file before it has the target's name, so this lock is free.
  int error = 0;
  Try t = tryRecordLock(own, error);
  if (t == Try::kFailed) raise(error, target_);
}

void CommitLock::holdMissing(Clock::time_point deadline) {
  if (missingHeld_ || unlocked_) return;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  int error = 0;
  Try t;
  std::string locked;
  int fd = -1;
  if (runtimeLocks()) {
    // A lock file of the user's own, named for the target, where no one else may open it; the runtime
    // directory goes at logout, and the lock files with it.
    locked = *runtimeDirectory_ + "/zed/" + fileNameOf(target_) + "-" + hex(hashOf(target_)) + ".lock";
    fd = ::open(locked.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) raise(errno, target_);
    t = waitFor(tryRecordLock, fd, deadline, error);
  } else {
    // No state directory of the user's own: the directory itself, which every writer of it may open.
    locked = parentOf(target_);
    fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) raise(errno, target_);
    t = waitFor(tryFlock, fd, deadline, error);
  }
  if (t == Try::kFailed && error == ENOLCK && withoutLocks_ == WithoutLocks::kAllowed) t = Try::kHeld;
  if (t != Try::kHeld) {
    ::close(fd);
    lockFailed(t, error, target_, locked, waited);
  }
  held_.push_back(fd);
  missingHeld_ = true;
}

bool CommitLock::runtimeLocks() const {
  return runtimeDirectory_ && privateDirectory(*runtimeDirectory_, false) &&
         privateDirectory(*runtimeDirectory_ + "/zed", true);
}

std::vector<std::string> lockHoldersOf(const std::string& path) {
  std::vector<std::string> holders;
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return holders;
  DIR* proc = ::opendir("/proc");
  if (!proc) return holders;
  while (dirent* p = ::readdir(proc)) {
    const std::string pid = p->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string base = "/proc/" + pid;
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds) continue;
    bool holds = false;
    while (dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat open;
      if (::stat((base + "/fd/" + f->d_name).c_str(), &open) != 0 || !sameFile(open, file)) continue;
      std::ifstream info(base + "/fdinfo/" + f->d_name);
      for (std::string line; !holds && std::getline(info, line);)
        holds = line.rfind("lock:", 0) == 0 && line.find("WRITE") != std::string::npos;
      if (holds) break;
    }
    ::closedir(fds);
    if (!holds) continue;
    std::string name;
    std::getline(std::ifstream(base + "/comm"), name);
    struct stat owner;
    const std::string uid = ::stat(base.c_str(), &owner) == 0 ? " of uid " + std::to_string(owner.st_uid) : "";
    holders.push_back("process " + pid + " (" + name + ")" + uid);
  }
  ::closedir(proc);
  return holders;
}

}  // namespace zed
