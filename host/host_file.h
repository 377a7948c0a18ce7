// Small host file operations shared by the DOS layer, the file commit and the launcher.
#pragma once

#include <sys/stat.h>
#include <cstddef>

#include <string>

#include "host/descriptor_io.h"

namespace zed {

// Throws the run-time error for the host's `error` on `path`: its DOS error number, the errno and the path.
[[noreturn]] void raise(int error, const std::string& path);

bool isDirectory(const std::string& path);
// Whether something is there under `path`, a link followed to what it names.
bool exists(const std::string& path);
// The process's current directory, or "" when it cannot be named.
std::string currentDirectory();

// Makes the directory `dir` and each missing parent with mode 0700 (private to the user, as the base
// directory rules ask). Returns 0, or the errno of the first that is no directory and cannot be made, with
// its path in `failed`.
int makeDirectories(const std::string& dir, std::string& failed);

// Why someone other than root and `trusted` could change the file or directory `st`, or "" when no one else
// can: another owner, or a group or world write bit. In a sticky directory (`stickyProtects`) others may add
// entries but not change this user's, so its write bits do not count there.
std::string changeableByOthers(const struct stat& st, uid_t trusted, bool stickyProtects);

// The DOS run-time error number for a failed host operation on `hostPath` (errno `hostErrno`): a missing
// file is 53 when its directory exists, else 76.
int dosErrorNumber(int hostErrno, const std::string& hostPath);

}  // namespace zed
