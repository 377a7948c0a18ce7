/*
 * Opens a file only after checking each directory from / down to it, and then the file itself, for
 * being root's alone. openRootPlaced walks the path one name at a time with openat, relative to
 * the descriptor of the directory that has just passed. Symbolic links are not left to the kernel:
 * their targets go in front of the names still to be walked. notRootPlaced and readRootPlaced both
 * rest on this walk, and the second reads from the very descriptor it returned.
 */
#include "host/root_placed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

#include "host/host_file.h"

namespace zed {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit for one lookup

// Why `st` is not root's alone, or "" when it is: a sticky directory is no exception.
std::string notRootsAlone(const struct stat& st) { return changeableByOthers(st, 0, false); }

// Puts the parts of `path` in front of `rest` in their own order, so a link's target is walked
// before what followed the link: "/mnt/sticky" before {"A.ZDL"} gives mnt, sticky, A.ZDL. Empty
// parts and "." are dropped; ".." stays, for the walk to take.
void pushComponents(std::deque<std::string>& rest, const std::string& path) {
  std::deque<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = slash + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

// Cutting the last name off for ".." is right only because `dir` never holds a link's name: the
// walk replaces links by their targets first. Above / there is only / again.
std::string joined(const std::string& dir, const std::string& name) {
  if (name == "..") return dir == "/" ? "/" : parentOf(dir);
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

int openRootPlaced(const std::string& path, std::string& why, bool* missing, NotRootsAlone* offender) {
  if (missing) *missing = false;
  auto blame = [&](const std::string& who, const struct stat& st) {
    if (offender)
      *offender = NotRootsAlone{who, static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777)};
  };
  if (path.empty() || path[0] != '/') {
    why = path + " is not an absolute path";
    return -1;
  }
  std::string dirName = "/";
  int dir = -1;
  // The directory `name` at the start of a walk (the root) or below `dir`: checked before anything in it is
  // looked up.
  auto enter = [&](int fd, const std::string& name) -> bool {
    // Takes `fd` over: it becomes `dir` when it passes and is closed when it does not. The message
    // is built before the close, which could change errno.
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (missing && (errno == ENOENT || errno == ENOTDIR)) *missing = true;
      why = path + " cannot be read: " + name + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      why = path + " cannot be read: " + name + " is not a directory";
      if (missing) *missing = true;
      ::close(fd);
      return false;
    }
    if (std::string what = notRootsAlone(st); !what.empty()) {
      why = path + " is in " + name + ", which " + what;
      blame(name, st);
      ::close(fd);
      return false;
    }
    if (dir >= 0) ::close(dir);
    dir = fd;
    dirName = name;
    return true;
  };
  if (!enter(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/")) return -1;
  std::deque<std::string> rest;
  pushComponents(rest, path);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    const std::string here = joined(dirName, name);
    const bool last = rest.empty() && name != "..";
    // O_NOFOLLOW makes a link in last place fail with ELOOP, while O_PATH opens the link itself
    // for fstat to recognise. O_NONBLOCK keeps a FIFO without a writer from holding up the open,
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = last ? ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                  : ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    const int openError = fd < 0 ? errno : 0;
    const bool isLink = (fd < 0 && openError == ELOOP) || (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode));
    if (isLink) {
      // A link in a directory root alone may write was placed by root: what it names is walked in turn.
      if (fd >= 0) ::close(fd);
      char target[PATH_MAX];
      const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target - 1);
      // The count runs over the whole walk, so two links naming each other end at the 41st.
      if (n <= 0 || ++links > kMostLinks) {
        why = path + " cannot be read: " + (n <= 0 ? here + ": " + std::strerror(errno) : "too many symbolic links");
        ::close(dir);
        return -1;
      }
      const std::string to(target, static_cast<size_t>(n));
      pushComponents(rest, to);
      // An absolute target starts again from /, with every directory on its way checked; a
      // relative one goes on from `dir`, where the link lies.
      if (to[0] == '/' && !enter(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/")) return -1;
      if (rest.empty()) rest.push_back(".");  // a link to the root itself
      continue;
    }
    if (fd < 0) {
      if (missing && (openError == ENOENT || openError == ENOTDIR)) *missing = true;
      why = path + " cannot be read: " + (here == path ? "" : here + ": ") + std::strerror(openError);
      ::close(dir);
      return -1;
    }
    if (!last) {
      if (!enter(fd, here)) return -1;
      continue;
    }
    ::close(dir);
    std::string what;
    if (::fstat(fd, &st) != 0)
      what = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
      what = "is not a regular file";
    else if (!(what = notRootsAlone(st)).empty())
      blame(path, st);
    if (!what.empty()) {
      why = path + " " + what;
      ::close(fd);
      return -1;
    }
    return fd;
  }
  ::close(dir);
  // Reached when no name was left to open as a file: the path is / itself or ends in "..".
  why = path + " is not a regular file";
  return -1;
}

std::optional<std::string> notRootPlaced(const std::string& path, NotRootsAlone* offender) {
  std::string why;
  int fd = openRootPlaced(path, why, nullptr, offender);
  if (fd < 0) return why;
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> readRootPlaced(const std::string& path, std::string& why, bool* missing, size_t limit,
                                          struct stat* status) {
  int fd = openRootPlaced(path, why, missing);
  if (fd < 0) return std::nullopt;
  if (status && ::fstat(fd, status) != 0) {
    why = path + " cannot be read: " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // One byte more than allowed is asked for, so that a file of exactly `limit` bytes can be told
  // from a longer one, which is refused and not cut short.
  if (int error = readToEndAndClose(fd, bytes, {}, limit + 1)) {
    why = path + " cannot be read: " + std::strerror(error);
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    why = path + " is larger than " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace zed
