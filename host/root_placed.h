// The rule a locked menu trusts a file by: root placed it. The file is owned by root and writable by no one
// else, and so is every directory from / down to it: no other user could have put it there, replaced it or
// changed it. A sticky directory is no exception (others may create files in it). The rule is checked on
// the descriptor that is then read, directory by directory from /, so that nothing found by name twice can
// change between the check and the read; a symbolic link is followed only where root placed the link.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

namespace zed {

// Of a file or directory that is not root's alone: which, and its owner and mode, for the record of a refusal.
struct NotRootsAlone {
  std::string path;  // empty when the refusal was of another kind (missing, not a regular file)
  unsigned owner = 0;
  unsigned mode = 0;  // the permission bits, sticky bit among them
};

// Opens the file at the absolute `path` for reading when root placed it; its descriptor (close-on-exec), or
// -1 with `why` saying what of it, or of which directory, is not root's alone ("/srv/m/A.ZDL is owned by
// uid 1001, not by root", "/srv/m/A.ZDL is in /srv/m, which can be written by its group").
// `missing`, when given, is set when the file (or a directory on the way) does not exist.
int openRootPlaced(const std::string& path, std::string& why, bool* missing = nullptr,
                   NotRootsAlone* offender = nullptr);

// Why the file at `path` is not one root placed, or nullopt when it is (opened, checked and closed: a caller
// that then reads it checks again on what it opens).
std::optional<std::string> notRootPlaced(const std::string& path, NotRootsAlone* offender = nullptr);

// The file's bytes, up to `limit`, when root placed it; nullopt with `why` otherwise.
// `status`, when given, is set to the file's status as it was opened.
std::optional<std::string> readRootPlaced(const std::string& path, std::string& why, bool* missing = nullptr,
                                          size_t limit = 1 << 20, struct stat* status = nullptr);

}  // namespace zed
