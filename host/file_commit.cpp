#include "host/file_commit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "console/errors.h"
#include "host/host_file.h"

namespace zed {

namespace {

// The names a commit uses beside a file: hidden, and the same for every process, so a killed commit's files
// are found again and never pile up.
constexpr char kLockSuffix[] = ".zed-lock";
constexpr char kJournalSuffix[] = ".zed-journal";
constexpr char kFreshSuffix[] = ".zed-new";

bool refusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The file a path finally names, following symbolic links (a dangling link names its target).
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<size_t>(n));
    path = target[0] == '/' ? target : parentOf(path) + "/" + target;
  }
  return path;
}

std::string beside(const std::string& path, const char* suffix) {
  return parentOf(path) + "/." + baseName(path) + suffix;
}

uint64_t hashOf(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex(uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 15];
  return text;
}

// The state directory's name for a file of `named`: its name and the hash of its whole path.
std::string inState(const std::string& stateDirectory, const std::string& named, const char* suffix) {
  return stateDirectory + "/" + baseName(named) + "-" + hex(hashOf(named)) + suffix;
}

// Makes the state directory and any missing parent with mode 0700; false when it is not there after.
bool makeStateDirectory(const std::string& dir) {
  std::string failed;
  return makeDirectories(dir, failed) == 0;
}

// The whole of a regular file; 0, ENOENT when there is none, or the errno of the failure.
int readAll(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOTDIR ? ENOENT : errno;
  return readToEndAndClose(fd, bytes);
}

void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot sync a directory; the renames stand all the same
  ::close(fd);
}

void removeIfThere(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) raise(errno, path);
}

// SIGHUP, SIGINT, SIGTERM and SIGQUIT wait while files are committed; one that came is acted on when the
// hold ends.
class SignalHold {
 public:
  SignalHold() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

// An advisory lock on a lock file. The holder removes the file when it lets go; whoever waited on the
// removed file then locks the one the name gives now, so two never hold the lock at once.
class Lock {
 public:
  Lock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~Lock() {
    ::unlink(path_.c_str());  // in a directory that takes no change it stays, empty
    ::close(fd_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_;
  std::string path_;
};

constexpr int kWaitedTooLong = -2;

// Opens and locks `path`: its descriptor, -1 with errno when it cannot be opened, or kWaitedTooLong.
int lockFile(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      int e = errno;
      if (!refusesNewFiles(e)) return -1;
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);  // a lock file that is there already
      if (fd < 0) {
        if (errno == ENOENT) errno = e;
        return -1;
      }
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return kWaitedTooLong;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
  }
}

// The lock of the files named first by `named`: beside it, or in the state directory where its directory
// takes no new file.
std::unique_ptr<Lock> takeLock(const CommitSetting& setting, const std::string& named) {
  const auto deadline = std::chrono::steady_clock::now() + setting.lockWait;
  std::string path = beside(named, kLockSuffix);
  if (setting.fault) setting.fault("lock", path);
  int fd = lockFile(path, deadline);
  if (fd == -1 && refusesNewFiles(errno)) {
    if (!setting.stateDirectory || !makeStateDirectory(*setting.stateDirectory)) raise(EACCES, named);
    path = inState(*setting.stateDirectory, named, kLockSuffix);
    fd = lockFile(path, deadline);
  }
  if (fd == kWaitedTooLong) throw RuntimeError{err::kPermissionDenied};  // another writer keeps the files
  if (fd < 0) raise(errno, path);
  return std::make_unique<Lock>(fd, path);
}

// A lock file nobody holds, left by a killed process.
void removeUnheldLock(const std::string& path) {
  if (!present(path)) return;
  int fd = lockFile(path, std::chrono::steady_clock::now());
  if (fd >= 0) Lock stale(fd, path);
}

// The journal --------------------------------------------------------------------------------------------

struct Entry {
  std::string target;              // the file replaced
  std::string fresh;               // its new file beside it; empty where it is written in place
  std::optional<std::string> old;  // its bytes before, or nullopt where there was none
  uint64_t newSize = 0;
  uint64_t newHash = 0;
};

constexpr char kJournalHead[] = "zed journal 1\n";

void putField(std::string& out, const std::string& bytes) { out += std::to_string(bytes.size()) + ":" + bytes + "\n"; }

std::string encodeJournal(const std::vector<Entry>& entries) {
  std::string out = kJournalHead;
  out += std::to_string(entries.size()) + "\n";
  for (const Entry& e : entries) {
    putField(out, e.target);
    putField(out, e.fresh);
    out += e.old ? "1\n" : "0\n";
    putField(out, e.old.value_or(""));
    out += std::to_string(e.newSize) + " " + hex(e.newHash) + "\n";
  }
  out += "end " + hex(hashOf(out)) + "\n";
  return out;
}

class JournalReader {
 public:
  explicit JournalReader(const std::string& text) : text_(text) {}
  bool literal(const std::string& s) {
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  bool number(uint64_t& value, char end) {
    size_t stop = text_.find(end, at_);
    if (stop == std::string::npos || stop == at_ || stop - at_ > 20) return false;
    value = 0;
    for (size_t i = at_; i < stop; ++i) {
      if (text_[i] < '0' || text_[i] > '9') return false;
      value = value * 10 + static_cast<uint64_t>(text_[i] - '0');
    }
    at_ = stop + 1;
    return true;
  }
  bool hexNumber(uint64_t& value) {
    if (at_ + 17 > text_.size() || text_[at_ + 16] != '\n') return false;
    value = 0;
    for (size_t i = at_; i < at_ + 16; ++i) {
      char c = text_[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<uint64_t>(digit);
    }
    at_ += 17;
    return true;
  }
  bool field(std::string& out) {
    uint64_t size = 0;
    if (!number(size, ':') || size > text_.size() - at_) return false;
    out = text_.substr(at_, size);
    at_ += size;
    return literal("\n");
  }
  size_t at() const { return at_; }
  bool atEnd() const { return at_ == text_.size(); }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

// The entries of a complete journal; nullopt for one that was never finished (the commit did not happen).
std::optional<std::vector<Entry>> decodeJournal(const std::string& text) {
  JournalReader in(text);
  uint64_t count = 0;
  if (!in.literal(kJournalHead) || !in.number(count, '\n') || count > 64) return std::nullopt;
  std::vector<Entry> entries(count);
  for (Entry& e : entries) {
    std::string oldBytes;
    uint64_t hasOld = 0;
    if (!in.field(e.target) || !in.field(e.fresh) || !in.number(hasOld, '\n') || !in.field(oldBytes) ||
        !in.number(e.newSize, ' ') || !in.hexNumber(e.newHash))
      return std::nullopt;
    if (hasOld) e.old = std::move(oldBytes);
  }
  const size_t body = in.at();
  uint64_t sum = 0;
  if (!in.literal("end ") || !in.hexNumber(sum) || !in.atEnd() || sum != hashOf(text.substr(0, body)))
    return std::nullopt;
  return entries;
}

// Settling a journal ------------------------------------------------------------------------------------

bool holds(const std::string& path, uint64_t size, uint64_t hash) {
  std::string bytes;
  int e = readAll(path, bytes);
  if (e == ENOENT) return false;
  if (e) raise(e, path);
  return bytes.size() == size && hashOf(bytes) == hash;
}

bool holdsOld(const Entry& e) {
  if (!e.old) return !present(e.target);
  return holds(e.target, e.old->size(), hashOf(*e.old));
}

// Writes `bytes` to a new file beside `target` with its mode and owner, and renames it over `target`.
void replaceWhole(const std::string& target, const std::string& fresh, const std::string& bytes) {
  removeIfThere(fresh);
  int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) raise(errno, target);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
      // the default permissions stay
    }
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // only the owner's own group is open to us
    }
  }
  int e = writeAll(fd, 0, bytes);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (!e && ::rename(fresh.c_str(), target.c_str()) != 0) e = errno;
  if (e) {
    ::unlink(fresh.c_str());
    raise(e, target);
  }
}

void rewriteInPlace(const std::string& target, const std::string& bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) raise(errno, target);
  int e = writeAll(fd, 0, bytes);
  if (!e && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) e = errno;
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (e) raise(e, target);
}

// Puts every file of a journal back as it was before the commit.
void rollBack(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (!e.fresh.empty()) removeIfThere(e.fresh);
    if (holdsOld(e)) continue;
    if (e.fresh.empty()) {
      if (e.old) rewriteInPlace(e.target, *e.old);
    } else if (holds(e.target, e.newSize, e.newHash)) {  // a file someone else wrote since stays
      if (e.old)
        replaceWhole(e.target, e.fresh, *e.old);
      else
        removeIfThere(e.target);
    }
    syncDirectory(parentOf(e.target));
  }
}

// Finishes a journal's commit when every file is new or has its complete new file beside it; otherwise
// puts them all back.
void settle(const std::vector<Entry>& entries) {
  bool forward = true;
  for (const Entry& e : entries)
    if (!holds(e.target, e.newSize, e.newHash) && (e.fresh.empty() || !holds(e.fresh, e.newSize, e.newHash)))
      forward = false;
  if (!forward) {
    rollBack(entries);
    return;
  }
  for (const Entry& e : entries) {
    if (e.fresh.empty() || !present(e.fresh)) continue;
    if (::rename(e.fresh.c_str(), e.target.c_str()) != 0) raise(errno, e.target);
    syncDirectory(parentOf(e.target));
  }
}

std::vector<std::string> journalPlaces(const CommitSetting& setting, const std::string& named) {
  std::vector<std::string> places{beside(named, kJournalSuffix)};
  if (setting.stateDirectory) places.push_back(inState(*setting.stateDirectory, named, kJournalSuffix));
  return places;
}

// With the lock held: settles any journal of these files and removes every file a killed commit left.
void recoverLocked(const CommitSetting& setting, const std::vector<std::string>& named) {
  for (const std::string& journal : journalPlaces(setting, named.front())) {
    std::string text;
    int e = readAll(journal, text);
    if (e == ENOENT) continue;
    if (e) raise(e, journal);
    if (std::optional<std::vector<Entry>> entries = decodeJournal(text)) settle(*entries);
    removeIfThere(journal);
    syncDirectory(parentOf(journal));
  }
  for (const std::string& path : named) {
    const std::string target = followLinks(path);
    removeIfThere(beside(target, kFreshSuffix));
  }
  // The lock of the other place, when a killed commit left it.
  const std::string besideLock = beside(named.front(), kLockSuffix);
  if (setting.stateDirectory) {
    const std::string stateLock = inState(*setting.stateDirectory, named.front(), kLockSuffix);
    removeUnheldLock(present(besideLock) ? stateLock : besideLock);
  }
}

bool anythingLeft(const CommitSetting& setting, const std::vector<std::string>& named) {
  if (present(beside(named.front(), kLockSuffix))) return true;
  if (setting.stateDirectory && present(inState(*setting.stateDirectory, named.front(), kLockSuffix))) return true;
  for (const std::string& journal : journalPlaces(setting, named.front()))
    if (present(journal)) return true;
  for (const std::string& path : named)
    if (present(beside(followLinks(path), kFreshSuffix))) return true;
  return false;
}

// The commit ---------------------------------------------------------------------------------------------

struct Target {
  std::string named;   // as the caller names it
  std::string target;  // the file replaced: a symbolic link's final target
  std::string fresh;   // the new file beside it
  bool existed = false;
  struct stat old {};
  bool inPlace = false;  // its directory takes no new file: written over the old bytes
  bool madeFresh = false;
  int fd = -1;
};

// The old file's bytes, read with a fault point before the open and before each read.
std::string readOld(const CommitSetting& setting, const std::string& path) {
  if (setting.fault) setting.fault("open", path);
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) raise(errno, path);
  std::string bytes;
  auto beforeRead = [&] {
    if (setting.fault) setting.fault("read", path);
  };
  if (int e = readToEndAndClose(fd, bytes, beforeRead)) raise(e, path);
  return bytes;
}

// Writes, syncs and closes `bytes` to the open file `fd`, with a fault point before each step.
void writeOut(const CommitSetting& setting, int& fd, const std::string& path, const std::string& bytes, bool truncate) {
  if (setting.fault) setting.fault("write", path);
  if (int e = writeAll(fd, 0, bytes)) raise(e, path);
  if (truncate && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) raise(errno, path);
  if (setting.fault) setting.fault("flush", path);
  if (::fsync(fd) != 0) raise(errno, path);
  if (setting.fault) setting.fault("close", path);
  if (::close(std::exchange(fd, -1)) != 0) raise(errno, path);
}

// Writes the journal beside the first file, or in the state directory where its directory takes no new
// file; `path` names it as soon as it exists.
void writeJournal(const CommitSetting& setting, const std::string& named, const std::string& text, std::string& path) {
  std::string place = beside(named, kJournalSuffix);
  if (setting.fault) setting.fault("create", place);
  int fd = ::open(place.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && refusesNewFiles(errno)) {
    // Without a journal the files could tear: no save then.
    if (!setting.stateDirectory || !makeStateDirectory(*setting.stateDirectory)) raise(EACCES, named);
    place = inState(*setting.stateDirectory, named, kJournalSuffix);
    fd = ::open(place.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) raise(errno, place);
  path = place;
  try {
    writeOut(setting, fd, place, text, false);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    throw;
  }
  if (setting.fault) setting.fault("flush", parentOf(place));
  syncDirectory(parentOf(place));
}

}  // namespace

void commitFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths, const ComposeFiles& compose) {
  if (hostPaths.empty()) return;
  SignalHold hold;
  std::vector<Target> files;
  for (const std::string& named : hostPaths) {
    Target t;
    t.named = named;
    t.target = followLinks(named);
    t.fresh = beside(t.target, kFreshSuffix);
    // Every directory is there before anything is made.
    if (!isDirectory(parentOf(t.named))) raise(ENOENT, t.named);
    if (!isDirectory(parentOf(t.target))) raise(ENOENT, t.target);
    files.push_back(std::move(t));
  }

  std::unique_ptr<Lock> lock = takeLock(setting, hostPaths.front());
  recoverLocked(setting, hostPaths);

  // The old bytes, and the files the user may not write: refused before anything is written.
  FileContents old;
  for (Target& t : files) {
    if (::stat(t.target.c_str(), &t.old) != 0) {
      if (errno != ENOENT) raise(errno, t.target);
      old.push_back(std::nullopt);
      continue;
    }
    if (!S_ISREG(t.old.st_mode)) throw RuntimeError{err::kPathFileAccessError};
    if ((t.old.st_mode & 0222) == 0 || ::access(t.target.c_str(), W_OK) != 0) raise(EACCES, t.target);
    t.existed = true;
    old.push_back(readOld(setting, t.target));
  }
  const std::vector<std::string> bytes = compose(old);
  if (bytes.size() != files.size()) throw RuntimeError{err::kIllegalFunctionCall};

  std::vector<Entry> entries;
  std::string journal;
  bool committed = false;
  try {
    // 1. Each new file in full beside the old one, synced; where the directory takes no new file, the old
    // file is opened to be written over.
    for (size_t i = 0; i < files.size(); ++i) {
      Target& t = files[i];
      if (setting.fault) setting.fault("create", t.target);
      t.fd = ::open(t.fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (t.fd < 0) {
        int e = errno;
        if (!(e == EACCES || e == EPERM) || !t.existed) raise(e, t.target);
        if (setting.fault) setting.fault("open", t.target);
        t.fd = ::open(t.target.c_str(), O_RDWR | O_CLOEXEC);
        if (t.fd < 0) raise(errno, t.target);
        t.inPlace = true;
        continue;
      }
      t.madeFresh = true;
      if (t.existed) {
        if (::fchmod(t.fd, t.old.st_mode & 07777) != 0) {
          // permissions we may not set stay at the default
        }
        if (::fchown(t.fd, t.old.st_uid, t.old.st_gid) != 0) {
          // only the owner's own group is open to us
        }
      }
      writeOut(setting, t.fd, t.target, bytes[i], false);
    }
    for (size_t i = 0; i < files.size(); ++i)
      entries.push_back(
          {files[i].target, files[i].inPlace ? "" : files[i].fresh, old[i], bytes[i].size(), hashOf(bytes[i])});

    // 2. The journal, synced: from here on whoever comes next finishes the commit.
    writeJournal(setting, hostPaths.front(), encodeJournal(entries), journal);
    for (const Target& t : files)
      if (t.madeFresh && parentOf(t.fresh) != parentOf(journal)) syncDirectory(parentOf(t.fresh));
    committed = true;

    // 3. Every new file over its old one, then the in-place files.
    for (Target& t : files) {
      if (t.inPlace) continue;
      if (setting.fault) setting.fault("rename", t.target);
      if (::rename(t.fresh.c_str(), t.target.c_str()) != 0) raise(errno, t.target);
      if (setting.written) setting.written(t.target);
    }
    for (size_t i = 0; i < files.size(); ++i) {
      if (!files[i].inPlace) continue;
      if (setting.written) setting.written(files[i].target);
      writeOut(setting, files[i].fd, files[i].target, bytes[i], true);
    }
    for (const Target& t : files) {
      if (t.inPlace) continue;
      if (setting.fault) setting.fault("flush", parentOf(t.target));
      syncDirectory(parentOf(t.target));
    }

    // 4. The commit is done when its journal is gone.
    if (setting.fault) setting.fault("remove", journal);
    if (::unlink(journal.c_str()) != 0) raise(errno, journal);
  } catch (...) {
    for (Target& t : files)
      if (t.fd >= 0) ::close(std::exchange(t.fd, -1));
    try {
      if (committed) {
        rollBack(entries);
      } else {
        for (const Target& t : files)
          if (t.madeFresh) ::unlink(t.fresh.c_str());
      }
      if (!journal.empty()) removeIfThere(journal);
    } catch (const RuntimeError&) {
      // the journal stays: the next load or save puts the files back
    }
    throw;
  }
  syncDirectory(parentOf(journal));
}

std::vector<std::string> recoverFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths) {
  if (hostPaths.empty() || !anythingLeft(setting, hostPaths)) return {};
  SignalHold hold;
  CommitSetting quiet = setting;
  quiet.fault = nullptr;
  std::unique_ptr<Lock> lock = takeLock(quiet, hostPaths.front());
  recoverLocked(quiet, hostPaths);
  return {};
}

std::optional<std::string> stateDirectoryOf(const std::optional<std::string>& xdgStateHome,
                                            const std::optional<std::string>& home) {
  if (xdgStateHome && !xdgStateHome->empty() && (*xdgStateHome)[0] == '/') return *xdgStateHome + "/zed";
  if (!home || home->empty() || (*home)[0] != '/') return std::nullopt;
  return *home + "/.local/state/zed";
}

namespace {

// A temporary file in `dir` holding `bytes`, synced; empty when it could not be written.
std::string writeTemporary(const std::string& dir, const std::string& bytes) {
  static unsigned counter = 0;
  const std::string path = dir + "/.copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  int e = writeAll(fd, 0, bytes);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (e) {
    ::unlink(path.c_str());
    return "";
  }
  return path;
}

// Renames `from` to `to` unless `to` exists: 0, EEXIST, or the errno of another failure.
int renameNew(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: the directory is the user's own, so a look first does.
  if (present(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::vector<std::string> keepCopies(const std::string& directory, const std::string& stem,
                                    const std::vector<std::pair<std::string, std::string>>& extensionsAndBytes) {
  std::vector<std::string> kept(extensionsAndBytes.size());
  if (!makeStateDirectory(directory)) return kept;
  std::vector<std::string> temporaries;
  for (const auto& [extension, bytes] : extensionsAndBytes) temporaries.push_back(writeTemporary(directory, bytes));
  for (int n = 1; n < 1000; ++n) {
    std::string name = directory + "/" + stem;
    if (n > 1) name.append("-").append(std::to_string(n));
    bool taken = false;
    for (const auto& [extension, bytes] : extensionsAndBytes) taken = taken || present(name + extension);
    if (taken) continue;
    bool clash = false;
    for (size_t i = 0; i < temporaries.size() && !clash; ++i) {
      if (temporaries[i].empty()) continue;
      const std::string copy = name + extensionsAndBytes[i].first;
      int e = renameNew(temporaries[i], copy);
      if (e == 0) {
        kept[i] = copy;
        temporaries[i].clear();
      } else if (e == EEXIST && i == 0) {
        clash = true;  // another copy took the name just now: the next one
      } else {
        break;
      }
    }
    if (!clash) break;
  }
  for (const std::string& t : temporaries)
    if (!t.empty()) ::unlink(t.c_str());
  syncDirectory(directory);
  return kept;
}

}  // namespace zed
