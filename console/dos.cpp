#include "console/dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "basis/dos_text.h"
#include "basis/errors.h"
#include "host/host_file.h"

namespace zed {

namespace {

constexpr int kFileNumbers = 15;
constexpr size_t kReadBufferSize = 65536;  // more than any menu file

}  // namespace

Dos::Dos(HostDosView view, std::map<std::string, std::string> environment, std::string commandTail)
    : view_(std::move(view)), environment_(std::move(environment)), commandTail_(std::move(commandTail)) {}

Dos::Dos(Dos&& o) noexcept
    : faultHook(std::move(o.faultHook)),
      view_(std::move(o.view_)),
      environment_(std::move(o.environment_)),
      commandTail_(std::move(o.commandTail_)),
      files_(std::exchange(o.files_, {})),
      paths_(std::exchange(o.paths_, {})),
      readOnly_(std::exchange(o.readOnly_, {})),
      buffers_(std::exchange(o.buffers_, {})),
      written_(std::move(o.written_)) {}

Dos& Dos::operator=(Dos&& o) noexcept {
  if (this != &o) {
    closeAll();
    faultHook = std::move(o.faultHook);
    view_ = std::move(o.view_);
    environment_ = std::move(o.environment_);
    commandTail_ = std::move(o.commandTail_);
    files_ = std::exchange(o.files_, {});
    paths_ = std::exchange(o.paths_, {});
    readOnly_ = std::exchange(o.readOnly_, {});
    buffers_ = std::exchange(o.buffers_, {});
    written_ = std::move(o.written_);
  }
  return *this;
}

Dos::~Dos() { closeAll(); }

std::optional<std::string> Dos::getEnv(const std::string& name) const {
  auto it = environment_.find(name);
  if (it == environment_.end()) {
    // DOS keeps variable names in upper case, so any spelling of a name finds it.
    for (auto i = environment_.begin(); i != environment_.end(); ++i) {
      if (dostext::sameIgnoringCase(i->first, name)) {
        it = i;
        break;
      }
    }
  }
  if (it == environment_.end()) return std::nullopt;
  if (dostext::sameIgnoringCase(it->first, "PATH")) return view_.dosPathList(it->second);
  return it->second;
}

void Dos::fault(const std::string& operation, const std::string& hostPath) {
  if (faultHook) faultHook(operation, hostPath);
}

std::string hostFileOf(const HostDosView& view, const std::string& dosPath) {
  if (dosPath.empty() || dosPath.find('\0') != std::string::npos) throw RuntimeError{err::kBadFileName};
  std::string host = view.hostPath(dosPath);
  if (host.empty()) throw RuntimeError{err::kPathNotFound};  // no such drive
  return host;
}

int Dos::openForReading(const std::string& dosPath) {
  std::string host = hostFileOf(view_, dosPath);
  int number = 1;
  while (number <= kFileNumbers && files_.count(number)) ++number;
  if (number > kFileNumbers) throw RuntimeError{err::kIllegalFunctionCall};
  fault("open", host);
  // Non-blocking, so that a named pipe or device can never hang the open.
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) raise(errno, host);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  files_[number] = fd;
  paths_[number] = host;
  readOnly_[number] = true;
  return number;
}

int Dos::openForReadWrite(const std::string& dosPath) {
  std::string host = hostFileOf(view_, dosPath);
  int number = 1;
  while (number <= kFileNumbers && files_.count(number)) ++number;
  if (number > kFileNumbers) throw RuntimeError{err::kIllegalFunctionCall};
  struct stat before;
  bool existed = ::stat(host.c_str(), &before) == 0;
  if (existed && !S_ISREG(before.st_mode)) throw RuntimeError{err::kPathFileAccessError};
  fault("open", host);
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) raise(errno, host);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  if (!existed) noteWritten(host);
  files_[number] = fd;
  paths_[number] = host;
  readOnly_[number] = false;
  return number;
}

// Reads `size` bytes at `offset` into `out`; fewer only at the end of the file, or, with `once`, where one
// host read gave fewer. Returns the count read.
size_t Dos::hostRead(int handle, long offset, char* out, size_t size, bool once) {
  fault("read", paths_[handle]);
  size_t done = 0;
  while (done < size && !(once && done > 0)) {
    ssize_t n = ::pread(files_[handle], out + done, size - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(errno, paths_[handle]);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::string Dos::readAt(int handle, long offset, int count) {
  auto it = files_.find(handle);
  if (it == files_.end()) throw RuntimeError{err::kBadFileNumber};
  if (offset < 0 || count < 0) throw RuntimeError{err::kIllegalFunctionCall};
  std::string bytes(static_cast<size_t>(count), '\0');  // past the end: the rest stays NUL
  if (!readOnly_[handle]) {
    hostRead(handle, offset, bytes.data(), bytes.size());
    return bytes;
  }
  // A file opened for reading is read through a buffer: a program that reads a few bytes at a time (the
  // menu file, field by field) costs one host read.
  ReadBuffer& buffer = buffers_[handle];
  const long end = offset + count;
  const long bufferEnd = buffer.start + static_cast<long>(buffer.bytes.size());
  if (!buffer.filled || offset < buffer.start || (end > bufferEnd && !buffer.toEnd)) {
    // No more than the file holds from here and one byte (a regular file's size is known): a small file
    // costs no large buffer to clear and touch; the byte over tells a file that has grown.
    size_t want = std::max(bytes.size(), kReadBufferSize);
    struct stat st;
    if (::fstat(it->second, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
      want = std::max(bytes.size(), std::min(want, static_cast<size_t>(std::max(0L, st.st_size - offset)) + 1));
    buffer.bytes.resize(want);
    buffer.filled = false;
    // A read that comes back short has met the file's end.
    size_t n = hostRead(handle, offset, buffer.bytes.data(), want, true);
    buffer.toEnd = n < want || n == 0;
    buffer.bytes.resize(n);
    buffer.start = offset;
    buffer.filled = true;
  }
  if (offset - buffer.start < static_cast<long>(buffer.bytes.size()))
    buffer.bytes.copy(bytes.data(), bytes.size(), static_cast<size_t>(offset - buffer.start));
  return bytes;
}

void Dos::writeAt(int handle, long offset, const std::string& bytes) {
  auto it = files_.find(handle);
  if (it == files_.end()) throw RuntimeError{err::kBadFileNumber};
  if (offset < 0) throw RuntimeError{err::kIllegalFunctionCall};
  if (readOnly_[handle]) throw RuntimeError{err::kPathFileAccessError};
  const std::string& host = paths_[handle];
  fault("write", host);
  noteWritten(host);
  for (const auto& [number, path] : paths_)
    if (path == host) buffers_.erase(number);  // what was read of the file through another handle
  if (int e = writeAll(it->second, offset, bytes)) raise(e, host);
}

void Dos::close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) return;  // closing a file that is not open does nothing
  std::string host = paths_[handle];
  int fd = it->second;
  files_.erase(it);
  paths_.erase(handle);
  readOnly_.erase(handle);
  buffers_.erase(handle);
  try {
    fault("close", host);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) raise(errno, host);
}

void Dos::writeToLauncher(const std::string& variable, const std::string& bytes) const {
  auto it = environment_.find(variable);
  if (it == environment_.end() || it->second.empty() || it->second.size() > 4 ||
      it->second.find_first_not_of("0123456789") != std::string::npos || bytes.size() > PIPE_BUF)
    return;
  int fd = std::stoi(it->second);
  struct stat st;
  if (fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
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
  if (n < 0 && errno == EPIPE) {
    const timespec none{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Dos::closeAll() {
  for (auto& [number, fd] : files_) ::close(fd);
  files_.clear();
  paths_.clear();
  readOnly_.clear();
  buffers_.clear();
}

void Dos::noteWritten(const std::string& hostPath) {
  if (std::find(written_.begin(), written_.end(), hostPath) == written_.end()) written_.push_back(hostPath);
}

std::optional<std::string> Dos::readWholeFile(const std::string& dosPath) {
  std::string host = hostFileOf(view_, dosPath);
  fault("open", host);
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raise(errno, host);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError{err::kPathFileAccessError};
  }
  std::string bytes;
  if (int e = readToEndAndClose(fd, bytes, [&] { fault("read", host); })) raise(e, host);
  return bytes;
}

}  // namespace zed
