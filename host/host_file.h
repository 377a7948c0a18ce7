// Small host file operations shared by the DOS layer, the file commit and the launcher.
#pragma once

#include <sys/stat.h>
#include <cstddef>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/descriptor_io.h"

namespace zed {

// Throws the run-time error for the host's `error` on `path`: its DOS error number, the errno and the path.
[[noreturn]] void raise(int error, const std::string& path);

bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
// Whether this process may run the file `path`, as the kernel decides it for the effective ids.
bool mayExecute(const std::string& path);
// Keeps `link` a symbolic link to a program that runs: made to name `program` when nothing is there, and
// replaced in one step (rename) when it is a link whose program went away; anything else there (a file, a
// link that runs) is left as it is. "" when done, else the link's path and the system's reason.
std::string keepLinkToProgram(const std::string& link, const std::string& program);
// Why the directory `path` cannot be made the current one, in words that follow its name ("which does not
// exist", "which is not a directory", "which cannot be entered", "which cannot be reached: <reason>").
std::string whyNotEntered(const std::string& path);
// Whether something is there under `path`, a link followed to what it names.
bool exists(const std::string& path);
// The process's current directory, or "" when it cannot be named.
std::string currentDirectory();
// The names of the entries of the directory `dir`, "." and ".." left out, in the order the directory gives
// them; none when it cannot be read.
std::vector<std::string> namesInDirectory(const std::string& dir);
// Removes the file or link `path` (never a directory); whether it went.
bool removeFile(const std::string& path);
// The regular file `path` whole when it is one of at most `limit` bytes and no link; nullopt for anything
// else (missing, a link, a pipe, a directory, too long, unreadable). For files of the user's own, such as
// notes left for the next start, where a bad one is only passed over.
std::optional<std::string> readSmallRegularFile(const std::string& path, size_t limit);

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

// Opens the regular file `path` without waiting (a named pipe or device can never hang the open), for reading
// or, with `readWrite`, for reading and writing, made with mode 0666 less the umask when missing (`created`
// says so; it is never truncated). Anything but a regular file is the run-time error 75; a failed open
// raises the host's error. Returns the descriptor.
int openRegularFile(const std::string& path, bool readWrite, bool* created = nullptr);
// Reads up to `size` bytes at `offset` of the open file `fd` into `out`: fewer only at its end or, with
// `once`, where one read gave fewer. A failed read raises the host's error on `path`. Returns the count.
size_t readFileAt(int fd, const std::string& path, long offset, char* out, size_t size, bool once);
// The size of the open regular file `fd`, or -1 when it has none.
long regularFileSize(int fd);
// Closes `fd`; a failure raises the host's error on `path`.
void closeFile(int fd, const std::string& path);
void closeQuietly(int fd);
// A command's redirections: `path` opened as its standard input, or as its standard output (made with mode
// 0666 less the umask, emptied or, with `append`, added to); never taken as the controlling terminal. The
// descriptor (close-on-exec), or -1 with errno set.
int openRedirectionInput(const std::string& path);
int openRedirectionOutput(const std::string& path, bool append);
// The whole regular file `path`, or nullopt when there is none; `beforeRead` as for readToEndAndClose.
// Anything but a regular file is the run-time error 75; a file of more than `limit` bytes raises the host's
// EFBIG, and no more of it than that is ever read; other failures raise the host's error. `take`, when
// given, is shown the status of the file as opened first: when it says false, nothing is read (nullopt).
std::optional<std::string> readWholeRegularFile(const std::string& path, const std::function<void()>& beforeRead,
                                                size_t limit = static_cast<size_t>(-1) - 1,
                                                const std::function<bool(const struct stat&)>& take = {});
// Writes `bytes` (at most PIPE_BUF of them) in one piece to `fd` when it is a pipe open for writing, never
// waiting and never ended by SIGPIPE; anything else, or a pipe that takes nothing now, gets nothing.
void writeToPipeWithoutWaiting(int fd, const std::string& bytes);

}  // namespace zed
