/*
 * Judges files in shared directories by owners and mode bits, against the effective uid and groups
 * of the process at the time of the call. `sharingOf` reduces a directory to one of three values,
 * which `plantedEntry` and `chooseSpelling` weigh together with an entry's owner.
 * `launchBatchWriters` and `plantedProgram` read the bits themselves, because there even the
 * user's own team counts as others. An objection is returned as text for the user, and "" means
 * there is none.
 */
#include "host/shared_directory_trust.h"

#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "host/descriptor_io.h"

namespace zed {

namespace {

bool amongMyGroups(gid_t group) {
  if (group == ::getegid()) return true;
  gid_t groups[256];
  int n = ::getgroups(256, groups);
  // With more than 256 supplementary groups `getgroups` fails with -1; the group then counts as
  // foreign and its directory as kOthers.
  return n > 0 && std::find(groups, groups + n, group) != groups + n;
}

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

}  // namespace

Sharing sharingOf(const struct stat& directory) {
  // Tested before the group, so a 0777 directory of the team's group is kOthers and not kTeam.
  if (directory.st_mode & S_IWOTH) return Sharing::kOthers;
  if (!(directory.st_mode & S_IWGRP)) return Sharing::kPrivate;
  return amongMyGroups(directory.st_gid) ? Sharing::kTeam : Sharing::kOthers;
}

Sharing sharingOfDirectoryOf(const std::string& hostPath) {
  struct stat dir;
  if (::stat(parentOf(hostPath).c_str(), &dir) != 0) return Sharing::kOthers;
  return sharingOf(dir);
}

std::string plantedEntry(const struct stat& entry, Sharing sharing) {
  if (sharing != Sharing::kOthers || trustedOwner(entry.st_uid)) return "";
  return "it belongs to uid " + std::to_string(entry.st_uid) +
         ", neither to you nor to root, in a directory users outside your groups may write";
}

std::string plantedFileAt(const std::string& hostPath) {
  struct stat entry;
  // `lstat` keeps the owner of a link itself; `stat` would report the target's owner and hide who
  // placed the link.
  if (::lstat(hostPath.c_str(), &entry) != 0) return "";
  return plantedEntry(entry, sharingOfDirectoryOf(hostPath));
}

std::string plantedOpenFile(int fd, const std::string& hostPath) {
  struct stat entry;
  // Unlike a missing name, a descriptor without a status is an objection, since its owner stays
  // unknown.
  if (::fstat(fd, &entry) != 0) return "it cannot be looked up";
  return plantedEntry(entry, sharingOfDirectoryOf(hostPath));
}

std::string chooseSpelling(const std::string& dir, const std::string& wanted, std::vector<std::string> spellings) {
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  if (spellings.size() <= 1) return spellings.empty() ? "" : spellings.front();
  struct stat st;
  // A directory that cannot be looked up is ranked like one everybody may write, so ownership
  // still decides.
  const Sharing sharing = ::stat(dir.c_str(), &st) == 0 ? sharingOf(st) : Sharing::kOthers;
  // 0 the user's own, 1 root's, 2 the team's, 3 another user's: only where others may write does it count.
  auto rank = [&](const std::string& name) {
    if (sharing == Sharing::kPrivate) return 0;
    struct stat entry;
    if (::lstat((dir == "/" ? "/" + name : dir + "/" + name).c_str(), &entry) != 0) return 3;
    if (entry.st_uid == ::geteuid()) return 0;
    if (entry.st_uid == 0) return 1;
    return sharing == Sharing::kTeam ? 2 : 3;
  };
  // Compared left to right: owner rank, then exact spelling (false sorts before true), then byte
  // order. In everyone's directory the user's TEAM.ZDL (0, true) beats a stranger's team.ZDL (3,
  // false) when team.ZDL is wanted.
  auto key = [&](const std::string& name) { return std::make_tuple(rank(name), name != wanted, name); };
  return *std::min_element(spellings.begin(), spellings.end(),
                           [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
}

std::string launchBatchWriters(const struct stat& batch, const std::string& dir) {
  if (!trustedOwner(batch.st_uid))
    return "it belongs to uid " + std::to_string(batch.st_uid) + ", neither to you nor to root";
  if (batch.st_mode & S_IWOTH) return "every user may write it";
  if (batch.st_mode & S_IWGRP) return "its group may write it";
  struct stat directory;
  if (::stat(dir.c_str(), &directory) != 0) return "its directory cannot be looked up";
  if (!trustedOwner(directory.st_uid))
    return "its directory belongs to uid " + std::to_string(directory.st_uid) + ", who may replace it";
  // In a sticky directory only the owner of the file, the owner of the directory or root may
  // rename or remove an entry. Both owners have passed by here, so the directory's write bits no
  // longer matter.
  if ((directory.st_mode & S_ISVTX) && trustedOwner(batch.st_uid)) return "";
  if (directory.st_mode & S_IWOTH) return "every user may replace it in its directory";
  if (directory.st_mode & S_IWGRP) return "the members of its directory's group may replace it";
  return "";
}

std::string plantedProgram(const std::string& hostFile) {
  const uid_t me = ::geteuid();
  auto foreign = [me](uid_t owner) { return owner != me && owner != 0; };
  struct stat entry, dir;
  if (::lstat(hostFile.c_str(), &entry) != 0 || !foreign(entry.st_uid)) return "";
  // Keeps the slash, so "/tool" gives "/"; without a slash npos + 1 wraps to 0 and the empty
  // result stands for the current directory.
  std::string directory = hostFile.substr(0, hostFile.find_last_of('/') + 1);
  if (::stat(directory.empty() ? "." : directory.c_str(), &dir) != 0) return "";
  // A foreign owner of the directory is enough for an objection, even at mode 0755, as that owner
  // can write there.
  if (!foreign(dir.st_uid) && !(dir.st_mode & (S_IWGRP | S_IWOTH))) return "";
  return "it belongs to another user (uid " + std::to_string(entry.st_uid) + "), in a directory others may write";
}

}  // namespace zed
