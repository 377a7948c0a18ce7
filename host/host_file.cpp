/*
 * Wraps POSIX file calls in two styles. Functions that open, read or close for a caller expecting
 * success throw through raise, which maps errno to a DOS number; the others answer with a bool, an
 * empty value, an errno or a sentence and leave the choice to the caller. Where a regular file is
 * required, the open does not wait on a named pipe, and fstat then checks the descriptor itself,
 * so the file checked is the file read. A returned descriptor is the caller's to close.
 */
#include "host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "basis/errors.h"

namespace zed {

// The errno arrives by value, so the stat that dosErrorNumber makes for ENOENT cannot change the
// number stored.
void raise(int error, const std::string& path) { throw RuntimeError{dosErrorNumber(error, path), error, path}; }

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool mayExecute(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0; }

std::string keepLinkToProgram(const std::string& link, const std::string& program) {
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode) || (isRegularFile(link) && mayExecute(link))) return "";
    // The new link is made in the same directory, so that rename can replace the old one in one
    // step; the process id keeps two running copies apart.
    const std::string fresh = parentOf(link) + "/." + fileNameOf(link) + ".new-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(program.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
      // The reason is taken before the clean-up unlink, which may overwrite errno.
      const std::string why = link + ": " + std::strerror(errno);
      ::unlink(fresh.c_str());
      return why;
    }
    return "";
  }
  // EEXIST counts as done: something appeared here after lstat looked, and it is left alone.
  if (::symlink(program.c_str(), link.c_str()) != 0 && errno != EEXIST) return link + ": " + std::strerror(errno);
  return "";
}

std::string whyNotEntered(const std::string& path) {
  struct stat st;
  // A directory that stat can find is assumed to have refused entry already; nothing here tries to
  // enter it.
  if (::stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? "which cannot be entered" : "which is not a directory";
  if (errno == ENOENT) return "which does not exist";
  if (errno == ENOTDIR) return "which is not a directory";
  return std::string("which cannot be reached: ") + std::strerror(errno);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string currentDirectory() {
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  return error ? "" : dir;
}

std::vector<std::string> namesInDirectory(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<std::string> readSmallRegularFile(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  // The file may have grown since fstat, so one byte beyond the limit is asked for: with limit 6,
  // a seventh byte makes the size 7 and the file is refused.
  if (readToEndAndClose(fd, text, {}, limit + 1) != 0 || text.size() > limit) return std::nullopt;
  return text;
}

int makeDirectories(const std::string& dir, std::string& failed) {
  // Searching from index 1 skips the root slash: "/a/b/c" is taken as "/a", "/a/b", "/a/b/c". At
  // the last part slash is npos, so substr gives the whole path and the loop returns.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    struct stat st;
    int error = 0;
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
    } else if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errno;
    }
    if (error) {
      failed = part;
      return error;
    }
    if (slash == std::string::npos) return 0;
  }
}

std::string changeableByOthers(const struct stat& st, uid_t trusted, bool stickyProtects) {
  // The owner comes first because an owner can change the mode, so neither clear write bits nor
  // the sticky bit help against a foreign one.
  if (st.st_uid != 0 && st.st_uid != trusted)
    return "is owned by uid " + std::to_string(st.st_uid) +
           (trusted == 0 ? ", not by root" : ", neither by you nor by root");
  if (stickyProtects && (st.st_mode & S_ISVTX)) return "";
  if (st.st_mode & S_IWOTH) return "can be written by every user";
  if (st.st_mode & S_IWGRP) return "can be written by its group";
  return "";
}

int dosErrorNumber(int error, const std::string& path) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return err::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case ENOENT:
      return isDirectory(parentOf(path)) ? err::kFileNotFound : err::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return err::kPathNotFound;
    case EISDIR:
      return err::kPathFileAccessError;
    case EIO:
      return err::kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileName;
    case EMFILE:
    case ENFILE:
      return err::kIllegalFunctionCall;
    default:
      return err::kPathFileAccessError;
  }
}

int openRegularFile(const std::string& path, bool readWrite, bool* created) {
  struct stat before;
  // Looked up before the open because O_CREAT does not tell whether it made the file; for writing,
  // this also refuses a device or pipe before it is opened.
  const bool existed = ::stat(path.c_str(), &before) == 0;
  if (readWrite && existed && !S_ISREG(before.st_mode)) throw RuntimeError{err::kPathFileAccessError};
  int fd = ::open(path.c_str(), (readWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) raise(errno, path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  if (created) *created = readWrite && !existed;
  return fd;
}

size_t readFileAt(int fd, const std::string& path, long offset, char* out, size_t size, bool once) {
  size_t done = 0;
  while (done < size && !(once && done > 0)) {
    ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(errno, path);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

long regularFileSize(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 ? static_cast<long>(st.st_size) : -1;
}

void closeFile(int fd, const std::string& path) {
  // After EINTR Linux has already released the descriptor, so this is neither an error nor a
  // reason to close again.
  if (::close(fd) != 0 && errno != EINTR) raise(errno, path);
}

void closeQuietly(int fd) { ::close(fd); }

// No O_NONBLOCK here, unlike the regular-file opens: a named pipe is allowed, and the open waits
// for its other end.
int openRedirectionInput(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }

int openRedirectionOutput(const std::string& path, bool append) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : O_TRUNC), 0666);
}

std::optional<std::string> readWholeRegularFile(const std::string& path, const std::function<void()>& beforeRead,
                                                size_t limit, const std::function<bool(const struct stat&)>& take) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raise(errno, path);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  // Asked before the size check, so a file that take refuses gives nullopt even when it is over
  // the limit.
  if (take && !take(st)) {
    ::close(fd);
    return std::nullopt;
  }
  if (st.st_size >= 0 && static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    raise(EFBIG, path);
  }
  std::string bytes;
  // The limit must stay below the largest size_t, or limit + 1 wraps to 0; the default leaves that
  // room.
  if (int e = readToEndAndClose(fd, bytes, beforeRead, limit + 1)) raise(e, path);
  if (bytes.size() > limit) raise(EFBIG, path);
  return bytes;
}

void writeToPipeWithoutWaiting(int fd, const std::string& bytes) {
  struct stat st;
  // O_NONBLOCK, set below, stays on after the return for everyone sharing the pipe's open
  // description; descriptors 0 to 2 are left out.
  if (fd <= STDERR_FILENO || bytes.size() > PIPE_BUF || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return;
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // A reader that went away must not end the program with SIGPIPE: the signal is held and taken back.
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());  // at most PIPE_BUF bytes: all or nothing
  } while (n < 0 && errno == EINTR);
  // The blocked SIGPIPE is now pending and must be consumed before the old mask returns, or it
  // would be delivered then. The zero timeout keeps sigtimedwait from waiting.
  if (n < 0 && errno == EPIPE) {
    const timespec none{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace zed
