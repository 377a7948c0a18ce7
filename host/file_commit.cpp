#include "host/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <utility>

#include "basis/errors.h"
#include "host/commit_journal.h"
#include "host/commit_lock.h"
#include "host/host_file.h"

namespace zed {

namespace {

// The largest file a commit replaces: its journal holds it twice, before and after.
constexpr size_t kFileLimit = kJournalLimit / 4 - 4096;

bool refusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::chrono::steady_clock::time_point deadlineOf(const CommitSetting& setting) {
  return std::chrono::steady_clock::now() + setting.lockWait;
}

// The file a path finally names, following symbolic links (a dangling link names its target); nullopt
// where a link on the way belongs to another user than this one or root: one that user could point at
// any file of ours.
std::optional<std::string> followTrustedLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<size_t>(n));
    path = target[0] == '/' ? target : parentOf(path) + "/" + target;
  }
  return path;
}

// A directory only this user may change.
bool isPrivateDirectory(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Makes the directory and any missing parent with mode 0700; false when it is not there after, or is not
// the user's own.
bool makePrivateDirectory(const std::string& dir) {
  std::string failed;
  return makeDirectories(dir, failed) == 0 && isPrivateDirectory(dir);
}

// The names in each directory asked for, each directory read once: the menu file and its launch batch
// share theirs.
class Listing {
 public:
  const std::vector<std::string>& namesIn(const std::string& dir) {
    auto [it, added] = names_.try_emplace(dir);
    if (!added) return it->second;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* entry = ::readdir(d)) it->second.emplace_back(entry->d_name);
      ::closedir(d);
    }
    return it->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> names_;
};

// The whole of a regular file, not through a link and no longer than kJournalLimit; 0, ENOENT when there is
// none, or the errno of the failure.
int readAll(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOTDIR ? ENOENT : errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EINVAL;
  }
  int e = readToEndAndClose(fd, bytes, {}, kJournalLimit + 1);
  return e ? e : bytes.size() > kJournalLimit ? EFBIG : 0;
}

// Whether the file holds exactly `bytes`; false when there is none.
bool holds(const std::string& path, const std::string& bytes) {
  std::string now;
  int e = readAll(path, now);
  if (e == ENOENT) return false;
  if (e) raise(e, path);
  return now == bytes;
}

bool holdsOld(const JournalEntry& e) { return e.old ? holds(e.target, *e.old) : !present(e.target); }

// Whether a file written in place over `old` holds what writing `fresh` over it may leave at any point: the
// first bytes of `fresh` over the rest of `old`.
bool holdsPartOf(const std::string& path, const std::string& old, const std::string& fresh) {
  std::string now;
  if (readAll(path, now) != 0) return false;
  size_t same = 0;  // how far it holds `fresh`
  while (same < now.size() && same < fresh.size() && now[same] == fresh[same]) ++same;
  if (same == now.size() && now.size() >= old.size()) return true;
  if (now.size() != old.size()) return false;
  for (size_t i = same; i < now.size(); ++i)
    if (now[i] != old[i]) return false;
  return true;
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

// Gives a new file the old one's owner and group where it may, and its permissions, without group
// permissions where the group could not be kept.
void takeOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // only the owner's own group is open to us
  }
  mode_t mode = old.st_mode & 07777;
  struct stat now;
  if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(070);
  if (::fchmod(fd, mode) != 0) {
    // it stays private to the user
  }
}

// Writes `bytes` to a new file beside `target` with its owner and mode, and renames it over `target`,
// holding it under `lock` first.
void replaceWhole(const std::string& target, const std::string& bytes, CommitLock& lock) {
  const std::string fresh = freshNameFor(target, randomPart());
  int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) raise(errno, target);
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) takeOwnerAndMode(fd, st);
  int e = writeAll(fd, 0, bytes);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (!e) lock.holdReplacement(fd);
  if (::close(fd) != 0 && !e) e = errno;
  if (!e && ::rename(fresh.c_str(), target.c_str()) != 0) e = errno;
  if (e) {
    ::unlink(fresh.c_str());
    raise(e, target);
  }
}

void rewriteInPlace(const std::string& target, const std::string& bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) raise(errno, target);
  int e = writeAll(fd, 0, bytes);
  if (!e && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) e = errno;
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (e) raise(e, target);
}

// Settling a journal ------------------------------------------------------------------------------------

// Puts every file of a journal back as it was before its commit.
void rollBack(const std::vector<JournalEntry>& entries, CommitLock& lock, const CommitSetting& setting) {
  for (const JournalEntry& e : entries) {
    if (!e.fresh.empty()) removeIfThere(e.fresh);
    if (holdsOld(e)) continue;
    if (e.fresh.empty()) {
      if (e.old) rewriteInPlace(e.target, *e.old);
    } else if (e.old) {
      replaceWhole(e.target, *e.old, lock);
    } else {
      if (e.target == lock.target()) lock.holdMissing(deadlineOf(setting));
      removeIfThere(e.target);
    }
    syncDirectory(parentOf(e.target));
  }
}

// Whether a file holds what the journal's commit may have left in it: its old bytes, its new ones, or, where
// it was written in place, part of the new ones over the old.
bool holdsWhatTheCommitLeft(const JournalEntry& e) {
  if (holdsOld(e) || holds(e.target, e.bytes)) return true;
  return e.fresh.empty() && e.old && holdsPartOf(e.target, *e.old, e.bytes);
}

// Finishes a journal's commit when every file holds its new bytes or its old ones with the complete new
// file beside it; otherwise puts them all back, as long as each still holds what that commit left. Files
// written since by a commit of their own stay as they are.
void settle(const std::vector<JournalEntry>& entries, CommitLock& lock, const CommitSetting& setting) {
  const bool forward = std::all_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
    return holds(e.target, e.bytes) || (!e.fresh.empty() && holds(e.fresh, e.bytes) && holdsOld(e));
  });
  if (!forward) {
    if (std::all_of(entries.begin(), entries.end(), holdsWhatTheCommitLeft)) rollBack(entries, lock, setting);
    return;
  }
  for (const JournalEntry& e : entries) {
    if (e.fresh.empty() || !present(e.fresh)) continue;
    if (holds(e.target, e.bytes)) {
      removeIfThere(e.fresh);
      continue;
    }
    // Locked before it has the target's name, as the commit would have; another writer's new file this
    // user may not open for writing is renamed all the same: the journal's commit is finished either way.
    int fd = ::open(e.fresh.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != EACCES) raise(errno, e.fresh);
    if (fd >= 0) {
      lock.holdReplacement(fd);
      ::close(fd);
    }
    if (::rename(e.fresh.c_str(), e.target.c_str()) != 0) raise(errno, e.target);
    syncDirectory(parentOf(e.target));
  }
}

// Finding journals ---------------------------------------------------------------------------------------

// Every journal of the files whose first is `first`: beside it, and in the state directory when that is the
// user's own.
std::vector<std::string> journalsOf(const CommitSetting& setting, const std::string& first, Listing& listing) {
  std::vector<std::string> found;
  for (const std::string& name : listing.namesIn(parentOf(first)))
    if (isJournalNameOf(name, first, false)) found.push_back(parentOf(first) + "/" + name);
  if (setting.stateDirectory && isPrivateDirectory(*setting.stateDirectory))
    for (const std::string& name : listing.namesIn(*setting.stateDirectory))
      if (isJournalNameOf(name, first, true)) found.push_back(*setting.stateDirectory + "/" + name);
  return found;
}

// New files of commits of this user beside `target`.
std::vector<std::string> ownFreshFilesOf(const std::string& target, Listing& listing) {
  std::vector<std::string> found;
  for (const std::string& name : listing.namesIn(parentOf(target))) {
    const std::string path = parentOf(target) + "/" + name;
    struct stat st;
    if (isFreshNameOf(path, target) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      found.push_back(path);
  }
  return found;
}

// Whether the user `uid` of group `gid` may write the file `st` describes.
bool mayWrite(uid_t uid, gid_t gid, const struct stat& st) {
  if (uid == 0) return true;
  if (uid == st.st_uid) return (st.st_mode & 0200) != 0;
  if (gid == st.st_gid) return (st.st_mode & 020) != 0;
  return (st.st_mode & 02) != 0;
}

// Whether another user's journal could only have come from someone who may write its files anyway: the
// journal's owner may write each file (or, for one not there, its directory), and owns the new files it
// names.
bool writtenByAWriter(const FoundJournal& journal) {
  for (const JournalEntry& e : journal.entries) {
    struct stat st;
    const std::string judged = present(e.target) ? e.target : parentOf(e.target);
    if (::lstat(judged.c_str(), &st) != 0 || !mayWrite(journal.owner, journal.group, st)) return false;
    if (!e.fresh.empty() && ::lstat(e.fresh.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != journal.owner))
      return false;
  }
  return true;
}

// Why a journal is left alone, or "" for one to act on.
std::string whyLeftAlone(const FoundJournal& journal, const std::vector<std::string>& targets) {
  switch (journal.kind) {
    case FoundJournal::Kind::kRefused:
      return "a link, a pipe or another file that is no journal, or one too large";
    case FoundJournal::Kind::kUnfinished:
      return journal.owner == ::geteuid() ? "" : "another user's unfinished journal";
    case FoundJournal::Kind::kEntries:
      break;
  }
  if (!namesOnly(journal.entries, targets)) return "it names other files than this menu's";
  if (journal.owner != ::geteuid() && !writtenByAWriter(journal)) return "another user's, who may not write this menu";
  return "";
}

// Removes a settled journal's files; another user's that may not be removed stay.
void clearJournal(const std::string& path, const FoundJournal& journal) {
  const bool own = journal.owner == ::geteuid();
  for (const JournalEntry& e : journal.entries)
    if (!e.fresh.empty() && ::unlink(e.fresh.c_str()) != 0 && errno != ENOENT && own) raise(errno, e.fresh);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && own) raise(errno, path);
  syncDirectory(parentOf(path));
}

// With the lock held: settles the journals of these files that may be trusted, and removes the new files
// the user's own killed commits left. Returns a line for each journal left alone.
std::vector<std::string> recoverLocked(const CommitSetting& setting, const std::vector<std::string>& targets,
                                       CommitLock& lock) {
  std::vector<std::string> notices;
  Listing before;
  for (const std::string& path : journalsOf(setting, targets.front(), before)) {
    std::optional<FoundJournal> journal = readJournal(path);
    if (!journal) continue;
    if (std::string why = whyLeftAlone(*journal, targets); !why.empty()) {
      notices.push_back(path + ": left alone (" + why + ")");
      continue;
    }
    if (journal->kind == FoundJournal::Kind::kEntries) settle(journal->entries, lock, setting);
    clearJournal(path, *journal);
  }
  // Read again: settling the journals moved and removed files.
  Listing after;
  for (const std::string& target : targets)
    for (const std::string& fresh : ownFreshFilesOf(target, after)) removeIfThere(fresh);
  return notices;
}

// A look without the lock: whether any journal is to be acted on or any new file of this user's is left;
// a line for each journal that is left alone goes to `notices`. Another user's journal that is left alone
// never makes anyone wait.
bool anythingToDo(const CommitSetting& setting, const std::vector<std::string>& targets,
                  std::vector<std::string>& notices) {
  Listing listing;
  bool toDo = false;
  for (const std::string& path : journalsOf(setting, targets.front(), listing)) {
    std::optional<FoundJournal> journal = readJournal(path);
    if (!journal) continue;
    if (std::string why = whyLeftAlone(*journal, targets); !why.empty())
      notices.push_back(path + ": left alone (" + why + ")");
    else
      toDo = true;
  }
  return toDo || std::any_of(targets.begin(), targets.end(), [&listing](const std::string& target) {
           return !ownFreshFilesOf(target, listing).empty();
         });
}

// The final paths of the files a caller names; nullopt where another user's link is on the way.
std::optional<std::vector<std::string>> targetsOf(const std::vector<std::string>& hostPaths) {
  std::vector<std::string> targets;
  for (const std::string& named : hostPaths) {
    std::optional<std::string> target = followTrustedLinks(named);
    if (!target) return std::nullopt;
    targets.push_back(*target);
  }
  return targets;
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
std::string readOld(const CommitSetting& setting, const Target& t) {
  if (setting.fault) setting.fault("open", t.target);
  int fd = ::open(t.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) raise(errno, t.target);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !sameFile(st, t.old)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  std::string bytes;
  auto beforeRead = [&] {
    if (setting.fault) setting.fault("read", t.target);
  };
  if (int e = readToEndAndClose(fd, bytes, beforeRead, kFileLimit + 1)) raise(e, t.target);
  if (bytes.size() > kFileLimit) raise(EFBIG, t.target);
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

// One commit of a set of files, in the order its steps run.
class Commit {
 public:
  Commit(const CommitSetting& setting, std::vector<Target>& files, CommitLock& lock)
      : setting_(setting), files_(files), lock_(lock) {}
  ~Commit() {
    for (Target& t : files_)
      if (t.fd >= 0) ::close(std::exchange(t.fd, -1));
  }
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // The old bytes, and the files the user may not write: refused before anything is written.
  FileContents readOldFiles();
  // Writes `bytes` over the files as one; a failure puts back what was changed and raises RuntimeError.
  void replace(const FileContents& old, const std::vector<std::string>& bytes);

 private:
  void fault(const char* operation, const std::string& path) const {
    if (setting_.fault) setting_.fault(operation, path);
  }
  void writeNewFile(Target& t, const std::string& bytes);
  mode_t journalMode(gid_t group) const;
  void writeJournal(const std::string& text);
  void putInPlace(const std::vector<std::string>& bytes);
  void undo();

  const CommitSetting& setting_;
  std::vector<Target>& files_;
  CommitLock& lock_;
  std::vector<JournalEntry> entries_;
  std::string journal_;
  bool committed_ = false;
};

FileContents Commit::readOldFiles() {
  FileContents old;
  for (Target& t : files_) {
    if (::lstat(t.target.c_str(), &t.old) != 0) {
      if (errno != ENOENT) raise(errno, t.target);
      old.push_back(std::nullopt);
      continue;
    }
    if (!S_ISREG(t.old.st_mode)) throw RuntimeError{err::kPathFileAccessError};
    if ((t.old.st_mode & 0222) == 0 || ::access(t.target.c_str(), W_OK) != 0) raise(EACCES, t.target);
    t.existed = true;
    old.push_back(readOld(setting_, t));
  }
  return old;
}

// The new file beside the old one, under a name nobody could take first, written in full and synced;
// where the directory takes no new file, the old file opened to be written over.
void Commit::writeNewFile(Target& t, const std::string& bytes) {
  fault("create", t.target);
  t.fresh = freshNameFor(t.target, randomPart());
  t.fd = ::open(t.fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, t.existed ? 0600 : 0666);
  if (t.fd < 0) {
    int e = errno;
    if (!(e == EACCES || e == EPERM) || !t.existed) raise(e, t.target);
    fault("open", t.target);
    t.fd = ::open(t.target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (t.fd < 0) raise(errno, t.target);
    struct stat st;
    if (::fstat(t.fd, &st) != 0 || !sameFile(st, t.old)) throw RuntimeError{err::kPathFileAccessError};
    t.inPlace = true;
    return;
  }
  t.madeFresh = true;
  if (t.existed) takeOwnerAndMode(t.fd, t.old);
  lock_.holdReplacement(t.fd);
  writeOut(setting_, t.fd, t.target, bytes, false);
}

// The journal holds the old bytes: it may be read by no one who could not read every file. `group` is the
// journal's own.
mode_t Commit::journalMode(gid_t group) const {
  mode_t mode = 0666;
  bool any = false;
  for (const Target& t : files_) {
    if (!t.existed) continue;
    any = true;
    mode &= t.old.st_mode;
    if (t.old.st_gid != group) mode &= ~static_cast<mode_t>(070);
  }
  return any ? (mode | 0600) : 0600;
}

// Writes the journal beside the first file, or in the state directory where its directory takes no new
// file; `journal_` names it as soon as it exists.
void Commit::writeJournal(const std::string& text) {
  if (text.size() > kJournalLimit) raise(EFBIG, files_.front().target);
  const std::string random = randomPart();
  std::string place = journalNameBeside(files_.front().target, random);
  fault("create", place);
  int fd = ::open(place.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat made;
  if (fd >= 0 && (::fstat(fd, &made) != 0 || ::fchmod(fd, journalMode(made.st_gid)) != 0)) {
    // it stays private to the user
  }
  if (fd < 0 && refusesNewFiles(errno)) {
    // Without a journal the files could tear: no save then.
    if (!setting_.stateDirectory || !makePrivateDirectory(*setting_.stateDirectory))
      raise(EACCES, files_.front().named);
    place = journalNameInState(*setting_.stateDirectory, files_.front().target, random);
    fd = ::open(place.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) raise(errno, place);
  journal_ = place;
  try {
    writeOut(setting_, fd, place, text, false);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    throw;
  }
  fault("flush", parentOf(place));
  syncDirectory(parentOf(place));
}

// Every new file over its old one, then the in-place files.
void Commit::putInPlace(const std::vector<std::string>& bytes) {
  for (Target& t : files_) {
    if (t.inPlace) continue;
    fault("rename", t.target);
    if (::rename(t.fresh.c_str(), t.target.c_str()) != 0) raise(errno, t.target);
    if (setting_.written) setting_.written(t.target);
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i].inPlace) continue;
    if (setting_.written) setting_.written(files_[i].target);
    writeOut(setting_, files_[i].fd, files_[i].target, bytes[i], true);
  }
  for (const Target& t : files_) {
    if (t.inPlace) continue;
    fault("flush", parentOf(t.target));
    syncDirectory(parentOf(t.target));
  }
}

void Commit::undo() {
  for (Target& t : files_)
    if (t.fd >= 0) ::close(std::exchange(t.fd, -1));
  try {
    if (committed_) {
      rollBack(entries_, lock_, setting_);
    } else {
      for (const Target& t : files_)
        if (t.madeFresh) ::unlink(t.fresh.c_str());
    }
    if (!journal_.empty()) removeIfThere(journal_);
  } catch (const RuntimeError&) {
    // the journal stays: the next load or save puts the files back
  }
}

void Commit::replace(const FileContents& old, const std::vector<std::string>& bytes) {
  try {
    // 1. Each new file in full beside the old one (or the old one opened to be written over).
    for (size_t i = 0; i < files_.size(); ++i) writeNewFile(files_[i], bytes[i]);
    for (size_t i = 0; i < files_.size(); ++i)
      entries_.push_back({files_[i].target, files_[i].inPlace ? "" : files_[i].fresh, old[i], bytes[i]});

    // 2. The journal, synced: from here on whoever comes next finishes the commit.
    writeJournal(encodeJournal(entries_));
    for (const Target& t : files_)
      if (t.madeFresh && parentOf(t.fresh) != parentOf(journal_)) syncDirectory(parentOf(t.fresh));
    committed_ = true;

    // 3. The new files in place.
    putInPlace(bytes);

    // 4. The commit is done when its journal is gone.
    fault("remove", journal_);
    if (::unlink(journal_.c_str()) != 0) raise(errno, journal_);
  } catch (...) {
    undo();
    throw;
  }
  syncDirectory(parentOf(journal_));
}

// The files a caller names, each with its final path; every directory is there before anything is made.
std::vector<Target> resolve(const std::vector<std::string>& hostPaths) {
  std::vector<Target> files;
  for (const std::string& named : hostPaths) {
    Target t;
    t.named = named;
    std::optional<std::string> target = followTrustedLinks(named);
    if (!target) raise(EACCES, named);  // another user's link: it could point at any file of ours
    t.target = *target;
    if (!isDirectory(parentOf(t.named))) raise(ENOENT, t.named);
    if (!isDirectory(parentOf(t.target))) raise(ENOENT, t.target);
    files.push_back(std::move(t));
  }
  return files;
}

std::vector<std::string> targetPaths(const std::vector<Target>& files) {
  std::vector<std::string> paths;
  for (const Target& t : files) paths.push_back(t.target);
  return paths;
}

}  // namespace

void commitFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths, const ComposeFiles& compose) {
  if (hostPaths.empty()) return;
  SignalHold hold;
  std::vector<Target> files = resolve(hostPaths);
  if (setting.fault) setting.fault("lock", files.front().target);
  CommitLock lock(files.front().target, deadlineOf(setting), setting.runtimeDirectory, WithoutLocks::kRefused);
  recoverLocked(setting, targetPaths(files), lock);

  Commit commit(setting, files, lock);
  const FileContents old = commit.readOldFiles();
  const std::vector<std::string> bytes = compose(old);
  if (bytes.size() != files.size()) throw RuntimeError{err::kIllegalFunctionCall};
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i].size() > kFileLimit) raise(EFBIG, files[i].target);
  commit.replace(old, bytes);
}

std::vector<std::string> recoverFiles(const CommitSetting& setting, const std::vector<std::string>& hostPaths) {
  if (hostPaths.empty()) return {};
  std::optional<std::vector<std::string>> targets = targetsOf(hostPaths);
  std::vector<std::string> notices;
  if (!targets || !anythingToDo(setting, *targets, notices)) return notices;
  SignalHold hold;
  CommitSetting quiet = setting;
  quiet.fault = nullptr;
  CommitLock lock(targets->front(), deadlineOf(quiet), quiet.runtimeDirectory, WithoutLocks::kAllowed);
  return recoverLocked(quiet, *targets, lock);
}

bool usableStateDirectory(const std::string& dir) { return !present(dir) || isPrivateDirectory(dir); }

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
  if (!makePrivateDirectory(directory)) return kept;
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
