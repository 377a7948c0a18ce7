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

#include "console/dos_text.h"
#include "console/errors.h"

namespace zed {

namespace {

constexpr int kFileNumbers = 15;

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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

namespace {

[[noreturn]] void raise(int error, const std::string& path) {
  throw RuntimeError{dosErrorNumber(error, path), error, path};
}

// Writes all of `bytes` at `offset`; returns 0 or the errno of the failure.
int writeAll(int fd, long offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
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

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `target`, made with the default permissions; -1 with errno on failure.
int createBeside(const std::string& target, std::string& created) {
  static unsigned counter = 0;
  std::string dir = parentOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = dir + "/." + baseName(target) + ".new-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++counter);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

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

namespace {

// The host path of a DOS file name, or a run-time error for a name no file can have.
std::string hostFileOf(const HostDosView& view, const std::string& dosPath) {
  if (dosPath.empty() || dosPath.find('\0') != std::string::npos) throw RuntimeError{err::kBadFileName};
  std::string host = view.hostPath(dosPath);
  if (host.empty()) throw RuntimeError{err::kPathNotFound};  // no such drive
  return host;
}

}  // namespace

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

std::string Dos::readAt(int handle, long offset, int count) {
  auto it = files_.find(handle);
  if (it == files_.end()) throw RuntimeError{err::kBadFileNumber};
  if (offset < 0 || count < 0) throw RuntimeError{err::kIllegalFunctionCall};
  fault("read", paths_[handle]);
  std::string bytes(static_cast<size_t>(count), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(it->second, bytes.data() + done, bytes.size() - done, offset + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      raise(errno, paths_[handle]);
    }
    if (n == 0) break;  // past the end: the rest stays NUL
    done += static_cast<size_t>(n);
  }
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
  char buffer[65536];
  while (true) {
    try {
      fault("read", host);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      raise(e, host);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void Dos::replaceFiles(const std::vector<FileImage>& images) {
  struct Job {
    const FileImage* image;
    std::string target;    // the file replaced (a symbolic link's final target)
    bool existed = false;
    bool inPlace = false;  // the directory refuses new files: written over the old one
    std::string fresh;     // the new file beside it
    std::string backup;    // a second name of the old file while the renames run
    std::string oldBytes;  // in place: the old contents, to put back if a later step fails
    bool renamed = false, rewritten = false;
  };
  std::vector<Job> jobs;
  for (const FileImage& image : images) {
    Job job;
    job.image = &image;
    job.target = followLinks(hostFileOf(view_, image.dosPath));
    jobs.push_back(std::move(job));
  }

  int openFd = -1;
  auto undo = [&] {
    if (openFd >= 0) ::close(openFd);
    for (Job& job : jobs) {
      if (job.renamed) {
        if (!job.backup.empty()) ::rename(job.backup.c_str(), job.target.c_str());
        else if (!job.existed) ::unlink(job.target.c_str());
      }
      if (job.rewritten) {
        int fd = ::open(job.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
          writeAll(fd, 0, job.oldBytes);
          if (::ftruncate(fd, static_cast<off_t>(job.oldBytes.size())) != 0) {
            // nothing more can be done for this file
          }
          ::close(fd);
        }
      }
      if (!job.fresh.empty() && !job.renamed) ::unlink(job.fresh.c_str());
      if (!job.backup.empty() && !job.renamed) ::unlink(job.backup.c_str());
    }
  };

  try {
    // 1. Each new file in full beside the old one, flushed to the disk.
    for (Job& job : jobs) {
      struct stat old;
      job.existed = ::stat(job.target.c_str(), &old) == 0;
      if (job.existed && !S_ISREG(old.st_mode)) throw RuntimeError{err::kPathFileAccessError};
      fault("create", job.target);
      openFd = createBeside(job.target, job.fresh);
      if (openFd < 0) {
        int e = errno;
        if ((e == EACCES || e == EPERM) && job.existed && ::access(job.target.c_str(), W_OK) == 0) {
          job.inPlace = true;
          continue;
        }
        if (e == ENOENT) throw RuntimeError{err::kPathNotFound};
        raise(e, job.target);
      }
      if (job.existed) {
        if (::fchmod(openFd, old.st_mode & 07777) != 0) {
          // permissions we may not set stay at the default
        }
        if (::fchown(openFd, old.st_uid, old.st_gid) != 0) {
          // only the owner's own group is open to us
        }
      }
      fault("write", job.target);
      if (int e = writeAll(openFd, 0, job.image->bytes)) raise(e, job.target);
      fault("flush", job.target);
      if (::fsync(openFd) != 0) raise(errno, job.target);
      fault("close", job.target);
      int fd = std::exchange(openFd, -1);
      if (::close(fd) != 0) raise(errno, job.target);
    }

    // 2. Files whose directory takes no new file are written over the old bytes.
    for (Job& job : jobs) {
      if (!job.inPlace) continue;
      fault("open", job.target);
      openFd = ::open(job.target.c_str(), O_RDWR | O_CLOEXEC);
      if (openFd < 0) raise(errno, job.target);
      struct stat st;
      if (::fstat(openFd, &st) != 0) raise(errno, job.target);
      job.oldBytes.resize(static_cast<size_t>(st.st_size));
      if (::pread(openFd, job.oldBytes.data(), job.oldBytes.size(), 0) != static_cast<ssize_t>(st.st_size))
        raise(EIO, job.target);
      fault("write", job.target);
      job.rewritten = true;
      noteWritten(job.target);
      if (int e = writeAll(openFd, 0, job.image->bytes)) raise(e, job.target);
      if (job.image->bytes.size() < job.oldBytes.size() &&
          ::ftruncate(openFd, static_cast<off_t>(job.image->bytes.size())) != 0)
        raise(errno, job.target);
      fault("flush", job.target);
      if (::fsync(openFd) != 0) raise(errno, job.target);
      int fd = std::exchange(openFd, -1);
      if (::close(fd) != 0) raise(errno, job.target);
    }

    // 3. Every new file over its old one. The old file keeps a second name until all are done, so
    // a failing rename can put back the files already replaced.
    for (Job& job : jobs) {
      if (job.inPlace || !job.existed) continue;
      std::string backup = job.fresh + ".old";
      if (::link(job.target.c_str(), backup.c_str()) == 0) job.backup = backup;
    }
    for (Job& job : jobs) {
      if (job.inPlace) continue;
      fault("rename", job.target);
      if (::rename(job.fresh.c_str(), job.target.c_str()) != 0) raise(errno, job.target);
      job.renamed = true;
      noteWritten(job.target);
    }
  } catch (...) {
    undo();
    throw;
  }
  for (Job& job : jobs) {
    if (!job.backup.empty()) ::unlink(job.backup.c_str());
    if (job.renamed) {
      int dir = ::open(parentOf(job.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
  }
}

}  // namespace zed
