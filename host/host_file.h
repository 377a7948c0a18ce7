// Small host file operations shared by the DOS layer, the file commit and the launcher.
#pragma once

#include <sys/stat.h>
#include <cstddef>

#include <functional>
#include <string>

namespace zed {

// Throws the run-time error for the host's `error` on `path`: its DOS error number, the errno and the path.
[[noreturn]] void raise(int error, const std::string& path);

// The directory a host path lies in: "." for a bare name, "/" for a name in the root.
std::string parentOf(const std::string& path);

bool isDirectory(const std::string& path);

// Makes the directory `dir` and each missing parent with mode 0700 (private to the user, as the base
// directory rules ask). Returns 0, or the errno of the first that is no directory and cannot be made, with
// its path in `failed`.
int makeDirectories(const std::string& dir, std::string& failed);

// Writes all of `bytes` at `offset`; returns 0 or the errno of the failure.
int writeAll(int fd, long offset, const std::string& bytes);

// Reads the open file `fd` to its end, or until `bytes` holds at least `limit` bytes, into `bytes` and closes
// it. `beforeRead` is called before each read and may throw (the file is closed all the same). Returns 0 or
// the errno of a failed read.
int readToEndAndClose(int fd, std::string& bytes, const std::function<void()>& beforeRead = {},
                      size_t limit = static_cast<size_t>(-1));

// Why someone other than root and `trusted` could change the file or directory `st`, or "" when no one else
// can: another owner, or a group or world write bit. In a sticky directory (`stickyProtects`) others may add
// entries but not change this user's, so its write bits do not count there.
std::string changeableByOthers(const struct stat& st, uid_t trusted, bool stickyProtects);

// The DOS run-time error number for a failed host operation on `hostPath` (errno `hostErrno`): a missing
// file is 53 when its directory exists, else 76.
int dosErrorNumber(int hostErrno, const std::string& hostPath);

}  // namespace zed
