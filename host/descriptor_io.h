// Reading and writing open descriptors to the end (also a terminal that takes bytes slowly or will not
// block, waited for with poll), and the small path rules every file operation shares:
// whether two names are one file, the directory a path lies in, its file name.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zed {

// Writes all of `bytes` at `offset`; returns 0 or the errno of the failure.
int writeAll(int fd, long offset, const std::string& bytes);

// Writes all of `bytes` to `fd` where it stands (a terminal, a pipe). A short write or EAGAIN waits for
// the descriptor to take more (poll), a signal restarts the write; the wait ends `patience` after the last
// byte the descriptor took. The number of bytes written: less than all only when the descriptor failed or
// took nothing for that long.
size_t writeAllWaiting(int fd, std::string_view bytes, std::chrono::milliseconds patience);

// Makes a pipe, both ends close-on-exec: 0, or the errno of the failure.
int makePipe(int ends[2]);

// Reads the open file `fd` to its end, or until `bytes` holds at least `limit` bytes, into `bytes` and closes
// it. `beforeRead` is called before each read and may throw (the file is closed all the same). Returns 0 or
// the errno of a failed read.
int readToEndAndClose(int fd, std::string& bytes, const std::function<void()>& beforeRead = {},
                      size_t limit = static_cast<size_t>(-1));

// Whether two status records are of one file (device and inode).
bool sameFile(const struct stat& a, const struct stat& b);
// Whether two host paths name one existing file; false when either cannot be looked up.
bool sameFile(const std::string& a, const std::string& b);
// Which file a path names now (device and inode, a link followed), to know it again later under any name;
// nullopt when it cannot be looked up.
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::string& path);

// The directory a host path lies in: "." for a bare name, "/" for a name in the root.
std::string parentOf(const std::string& path);
// The last component of a host path: the whole of a bare name.
std::string fileNameOf(const std::string& path);
// A directory as one spelling: without "." or ".." components, doubled slashes or a slash at its end.
std::string normalDirectory(const std::string& path);
// `path` made absolute from the directory `from` when it is relative, and normal (no "." or ".." components,
// no doubled slashes).
std::string absolutePath(const std::string& path, const std::string& from);

}  // namespace zed
