#include "console/dos.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "basis/dos_text.h"
#include "basis/errors.h"
#include "host/host_file.h"
#include "host/root_placed.h"
#include "host/shared_directory_trust.h"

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
      written_(std::move(o.written_)) {
  rootPlacedOnly_ = o.rootPlacedOnly_;
}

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
    rootPlacedOnly_ = o.rootPlacedOnly_;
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
  if (rootPlacedOnly_) {
    std::string why;
    bool missing = false;
    const int fd = openRootPlaced(host, why, &missing);
    if (fd < 0) raise(missing ? ENOENT : EACCES, host);
    files_[number] = fd;
    paths_[number] = host;
    readOnly_[number] = true;
    return number;
  }
  const int fd = openRegularFile(host, false);
  // Files opened for reading are menu files: one another user may have planted is as if there were none.
  if (std::string why = plantedOpenFile(fd, host); !why.empty()) {
    closeQuietly(fd);
    view_.notePassedOver(host + " was passed over: " + why);
    raise(ENOENT, host);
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
  fault("open", host);
  bool created = false;
  int fd = openRegularFile(host, true, &created);
  if (created) noteWritten(host);
  files_[number] = fd;
  paths_[number] = host;
  readOnly_[number] = false;
  return number;
}

// Reads `size` bytes at `offset` into `out`; fewer only at the end of the file, or, with `once`, where one
// host read gave fewer. Returns the count read.
size_t Dos::hostRead(int handle, long offset, char* out, size_t size, bool once) {
  fault("read", paths_[handle]);
  return readFileAt(files_[handle], paths_[handle], offset, out, size, once);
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
    if (long size = regularFileSize(it->second); size >= 0)
      want = std::max(bytes.size(), std::min(want, static_cast<size_t>(std::max(0L, size - offset)) + 1));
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
    closeQuietly(fd);
    throw;
  }
  closeFile(fd, host);
}

void Dos::writeToLauncher(const std::string& variable, const std::string& bytes) const {
  auto it = environment_.find(variable);
  if (it == environment_.end() || it->second.empty() || it->second.size() > 4 ||
      it->second.find_first_not_of("0123456789") != std::string::npos)
    return;
  writeToPipeWithoutWaiting(std::stoi(it->second), bytes);
}

void Dos::closeAll() {
  for (auto& [number, fd] : files_) closeQuietly(fd);
  files_.clear();
  paths_.clear();
  readOnly_.clear();
  buffers_.clear();
}

void Dos::noteWritten(const std::string& hostPath) {
  if (std::find(written_.begin(), written_.end(), hostPath) == written_.end()) written_.push_back(hostPath);
}

std::optional<std::string> Dos::readWholeFile(const std::string& dosPath, size_t limit) {
  std::optional<WholeFile> file = readWhole(dosPath, limit, false);
  if (!file) return std::nullopt;
  return std::move(file->bytes);
}

std::optional<WholeFile> Dos::readTrustedFile(const std::string& dosPath, size_t limit) {
  return readWhole(dosPath, limit, true);
}

std::optional<WholeFile> Dos::readWhole(const std::string& dosPath, size_t limit, bool trusted) {
  WholeFile file;
  file.hostPath = hostFileOf(view_, dosPath);
  const std::string& host = file.hostPath;
  fault("open", host);
  std::string why;
  if (rootPlacedOnly_) {
    bool missing = false;
    std::optional<std::string> bytes = readRootPlaced(host, why, &missing, limit, &file.status);
    if (!bytes && missing) return std::nullopt;
    if (!bytes) raise(EACCES, host);
    file.bytes = std::move(*bytes);
    return file;
  }
  auto take = [&](const struct stat& st) {
    file.status = st;
    if (trusted) why = plantedEntry(st, sharingOfDirectoryOf(host));
    return why.empty();
  };
  std::optional<std::string> bytes = readWholeRegularFile(
      host, [&] { fault("read", host); }, limit, take);
  if (!why.empty()) view_.notePassedOver(host + " was passed over: " + why);
  if (!bytes) return std::nullopt;
  file.bytes = std::move(*bytes);
  return file;
}

}  // namespace zed
