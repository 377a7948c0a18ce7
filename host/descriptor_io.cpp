/*
 * Loops over raw POSIX calls that carry on after short transfers and signals, plus file identity
 * taken from stat and path helpers. The write loops count the bytes done and resume from there;
 * the read loop owns its descriptor and closes it on every way out. The path helpers work on the
 * text alone and never look at the disk.
 */
#include "host/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zed {

int writeAll(int fd, long offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A short write moves both the pointer and the offset by `done`: 10 bytes at offset 3 with 4
    // taken go on as 6 bytes at offset 7.
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Taking nothing without an error could repeat for ever, so it ends the loop as a full disk.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

size_t writeAllWaiting(int fd, std::string_view bytes, std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  size_t done = 0;
  Clock::time_point giveUp = Clock::now() + patience;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      // Progress renews the whole patience, so a slow reader may take far longer in total.
      giveUp = Clock::now() + patience;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return done;
    // Full (non-blocking) or took nothing: wait until it takes more, or the patience runs out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
    if (left <= 0) return done;
    struct pollfd p = {fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    // After a signal `left` is counted again from the same giveUp, so signals do not lengthen the
    // wait.
    if (ready < 0 && errno != EINTR) return done;
    if (ready > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0) return done;
  }
  return done;
}

int makePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0 ? 0 : errno; }

int readToEndAndClose(int fd, std::string& bytes, const std::function<void()>& beforeRead, size_t limit) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    try {
      if (beforeRead) beforeRead();
    } catch (...) {
      ::close(fd);
      throw;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before the close, which may overwrite errno.
      int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // Checked after the append, so `bytes` can pass the limit: with a limit of 100, one full read
    // leaves 65536 bytes.
    if (bytes.size() >= limit) break;
  }
  ::close(fd);
  return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sameFile(sa, sb);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string normalDirectory(const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  // The normal form of "/a/b/" keeps its last slash and so has no file name; parent_path drops the
  // slash. "/" has none either and stays.
  p = p.has_filename() || p == p.root_path() ? p : p.parent_path();
  return p.string();
}

std::string absolutePath(const std::string& path, const std::string& from) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(from) / p;
  return p.lexically_normal().string();
}

}  // namespace zed
