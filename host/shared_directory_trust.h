// The rules for files in directories other users may write: which of them zed takes for a menu, a launch
// batch or a submenu, which of several spellings of one name it takes, and when a launch batch that is not
// the one its menu's save writes may still run. One function per rule; load, save, launch, export and import
// all ask them.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace zed {

// Who besides the user (and root) may add or replace files in a directory.
enum class Sharing {
  kPrivate,  // no one: only its owner may write it (the user, root, or the one user whose directory it is)
  kTeam,     // the members of its group, which is one of the user's, and no one else
  kOthers,   // every user, or a group the user is not in
};
Sharing sharingOf(const struct stat& directory);
// The sharing of the directory a host path lies in; kOthers when it cannot be looked up.
Sharing sharingOfDirectoryOf(const std::string& hostPath);

// Why a file with the status `entry`, in a directory shared as `sharing`, is never taken for a menu, a launch
// batch or a submenu, whatever its spelling: it belongs to neither the user nor root, in a directory anyone
// outside the user's groups may write. "" when it may be taken.
std::string plantedEntry(const struct stat& entry, Sharing sharing);
// The same for the file `hostPath` names (the entry itself, not a link's target); "" also when there is none.
std::string plantedFileAt(const std::string& hostPath);
// The same for the open file `fd`, opened as `hostPath`: the file as opened, whatever has the name by now.
std::string plantedOpenFile(int fd, const std::string& hostPath);

// Why the program `hostFile`, found on PATH, may have been put there by someone else than this user: it
// (the entry itself, a link or not) belongs to another user than this one or root, in a directory that
// others may write, the team's included (a program runs with all the user's rights). "" when only this
// user or root can have put it there.
std::string plantedProgram(const std::string& hostFile);

// Of the names `spellings` in the directory `dir`, all `wanted` without regard to case, the one a look-up
// takes: in a directory only its owner may write, the exact spelling, then the first in byte order; in a
// shared one, the user's own first, then root's, then the team's, then other users' (each of those by
// the same order). Empty when `spellings` is.
std::string chooseSpelling(const std::string& dir, const std::string& wanted, std::vector<std::string> spellings);

// Why a launch batch with the status `batch`, in the host directory `directory`, may have been written by
// someone else than the user or root: another owner, write bits for others on the file, or a directory
// others may write (a sticky one protects the user's own file). "" when only they can have.
std::string launchBatchWriters(const struct stat& batch, const std::string& directory);

}  // namespace zed
