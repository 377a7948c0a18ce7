/*
 * Tests the walk against real files, owners and modes under a private /mnt. The helpers put, dir
 * and link build the trees and give back "" or what went wrong, so that their results can simply
 * be added up. The first test compares the exact refusal of each path and the owner and mode
 * blamed for it; the second reads while another user keeps renaming directories above the file.
 * Both are skipped when the child ends with code 77.
 */
#include "host/root_placed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "testsupport/mount_namespace.h"

namespace zed {
namespace {

// chown takes a bare number, so no such account need exist. The expected messages spell out 4242
// and must change with it.
constexpr uid_t kUser = 4242;

// A file that could not be created shows up as a failed chown. The mode is set by chmod because
// the umask would take bits from a new file.
std::string put(const std::string& path, const std::string& text, uid_t owner = 0, mode_t mode = 0644) {
  std::ofstream(path) << text;
  if (::chown(path.c_str(), owner, owner) != 0 || ::chmod(path.c_str(), mode) != 0) return "cannot make " + path;
  return "";
}

// mkdir's mode is cut by the umask too; without the chmod, 0775 and 01777 might lose the very
// write bits the tests are about.
std::string dir(const std::string& path, uid_t owner = 0, mode_t mode = 0755) {
  if (::mkdir(path.c_str(), mode) != 0 || ::chown(path.c_str(), owner, owner) != 0 || ::chmod(path.c_str(), mode) != 0)
    return "cannot make " + path;
  return "";
}

// symlink stores the target as text without looking it up, which lets LOOP name LOOP2 before that
// exists.
std::string link(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str()) == 0 ? "" : "cannot link " + path;
}

// Under /mnt, which only root may write: root's menus beside directories others may write, files of
// another user, links that stay in root's directories and links that lead out of them.
std::string makeTree() {
  std::string e;
  e += dir("/mnt/menus");
  e += put("/mnt/menus/A.ZDL", "root's menu");
  e += put("/mnt/menus/GW.ZDL", "x", 0, 0664);
  // 0646 lets others write but not the group, so this case cannot pass by way of the group check.
  e += put("/mnt/menus/OW.ZDL", "x", 0, 0646);
  e += put("/mnt/menus/OWN.ZDL", "x", kUser);
  e += dir("/mnt/gw", 0, 0775);
  e += put("/mnt/gw/A.ZDL", "x");
  e += dir("/mnt/sticky", 0, 01777);
  e += put("/mnt/sticky/A.ZDL", "x");
  e += dir("/mnt/user", kUser);
  // The directory and the file in it are root's; only /mnt/user above them is not, so a check of
  // the nearest directory alone would miss it.
  e += dir("/mnt/user/menus");
  e += put("/mnt/user/menus/A.ZDL", "x");
  e += link("A.ZDL", "/mnt/menus/LINK.ZDL");
  e += link("/mnt/menus/A.ZDL", "/mnt/menus/ABS.ZDL");
  e += link("/mnt/sticky/A.ZDL", "/mnt/menus/OUT.ZDL");
  // Walked from /mnt/menus: ".." leads back to /mnt, then /mnt/user is refused before its menus
  // directory is looked up.
  e += link("../user/menus/A.ZDL", "/mnt/menus/UP.ZDL");
  e += link("/mnt/sticky", "/mnt/menus/DIRLINK");
  e += link("LOOP2", "/mnt/menus/LOOP");
  e += link("LOOP", "/mnt/menus/LOOP2");
  // Nothing ever opens this FIFO for writing, so an open that waited for a writer would hang the
  // test.
  e += ::mkfifo("/mnt/menus/FIFO", 0644) == 0 ? "" : "no fifo";
  e += dir("/mnt/menus/SUBDIR");
  return e;
}

TEST(RootPlaced, OnlyAFileRootPlacedWhereOnlyRootMayWriteIsOpened) {
  const ChildReport end = inPrivateMount("/mnt", [] {
    if (std::string e = makeTree(); !e.empty()) return e;
    struct Case {
      std::string path;
      std::string why;  // "" when it is opened (and then reads root's menu)
      bool missing = false;
    };
    const Case cases[] = {
        {"/mnt/menus/A.ZDL", ""},
        {"/mnt/menus/../menus/./A.ZDL", ""},
        {"/mnt/menus/LINK.ZDL", ""},
        {"/mnt/menus/ABS.ZDL", ""},
        {"/mnt/menus/GW.ZDL", "/mnt/menus/GW.ZDL can be written by its group"},
        {"/mnt/menus/OW.ZDL", "/mnt/menus/OW.ZDL can be written by every user"},
        {"/mnt/menus/OWN.ZDL", "/mnt/menus/OWN.ZDL is owned by uid 4242, not by root"},
        {"/mnt/gw/A.ZDL", "/mnt/gw/A.ZDL is in /mnt/gw, which can be written by its group"},
        {"/mnt/sticky/A.ZDL", "/mnt/sticky/A.ZDL is in /mnt/sticky, which can be written by every user"},
        {"/mnt/user/menus/A.ZDL", "/mnt/user/menus/A.ZDL is in /mnt/user, which is owned by uid 4242, not by root"},
        {"/mnt/menus/OUT.ZDL", "/mnt/menus/OUT.ZDL is in /mnt/sticky, which can be written by every user"},
        {"/mnt/menus/UP.ZDL", "/mnt/menus/UP.ZDL is in /mnt/user, which is owned by uid 4242, not by root"},
        {"/mnt/menus/DIRLINK/A.ZDL", "/mnt/menus/DIRLINK/A.ZDL is in /mnt/sticky, which can be written by every user"},
        {"/mnt/menus/LOOP", "/mnt/menus/LOOP cannot be read: too many symbolic links"},
        {"/mnt/menus/FIFO", "/mnt/menus/FIFO is not a regular file"},
        {"/mnt/menus/SUBDIR", "/mnt/menus/SUBDIR is not a regular file"},
        {"/mnt/menus/NONE.ZDL", "/mnt/menus/NONE.ZDL cannot be read: No such file or directory", true},
        {"/mnt/none/A.ZDL", "/mnt/none/A.ZDL cannot be read: /mnt/none: No such file or directory", true},
        {"mnt/menus/A.ZDL", "mnt/menus/A.ZDL is not an absolute path"},
    };
    // Failures are gathered and not returned at the first, so that one run shows all the paths
    // that went wrong.
    std::string failed;
    // What the record of a refusal names: the file or directory that is not root's alone, its owner and mode.
    struct Offender {
      std::string path, who;
      unsigned owner, mode;
    };
    // The one blamed is the place the walk had reached, not the path asked for: UP.ZDL blames
    // /mnt/user. A missing file blames nobody, so `got` keeps its empty defaults.
    const Offender offenders[] = {
        {"/mnt/menus/GW.ZDL", "/mnt/menus/GW.ZDL", 0, 0664},
        {"/mnt/menus/OWN.ZDL", "/mnt/menus/OWN.ZDL", kUser, 0644},
        {"/mnt/gw/A.ZDL", "/mnt/gw", 0, 0775},
        {"/mnt/sticky/A.ZDL", "/mnt/sticky", 0, 01777},
        {"/mnt/menus/UP.ZDL", "/mnt/user", kUser, 0755},
        {"/mnt/menus/NONE.ZDL", "", 0, 0},
    };
    for (const Offender& o : offenders) {
      NotRootsAlone got;
      std::optional<std::string> why = notRootPlaced(o.path, &got);
      if (!why || got.path != o.who || got.owner != o.owner || got.mode != o.mode)
        failed +=
            o.path + ": blamed " + got.path + " " + std::to_string(got.owner) + " " + std::to_string(got.mode) + "\n";
    }
    for (const Case& c : cases) {
      std::string why;
      bool missing = false;
      std::optional<std::string> bytes = readRootPlaced(c.path, why, &missing);
      if (c.why.empty() && bytes != std::optional<std::string>("root's menu"))
        failed += c.path + ": not read: " + why + "\n";
      if (!c.why.empty() && (bytes || why != c.why || missing != c.missing))
        failed +=
            c.path + ": " + (bytes ? "read" : "refused as \"" + why + "\"") + (missing ? " (missing)" : "") + "\n";
    }
    return failed;
  });
  if (end.exitCode == 77) GTEST_SKIP() << end.text;
  EXPECT_EQ(end.exitCode, 0) << end.text;
}

// Another user who may rename entries of a directory on the way swaps a planted tree with root's, again
// and again, while the file is read: it is never read, root's or planted.
TEST(RootPlaced, ARenameLoopAboveTheFileNeverGetsThePlantedOneRead) {
  const ChildReport end = inPrivateMount("/mnt", [] {
    std::string e;
    e += dir("/mnt/user", kUser);
    e += dir("/mnt/user/menus");
    e += put("/mnt/user/menus/SUB.BAT", "root's");
    e += dir("/mnt/user/planted", kUser);
    e += put("/mnt/user/planted/SUB.BAT", "planted", kUser);
    e += dir("/mnt/root");
    e += put("/mnt/root/SUB.BAT", "root's");
    if (!e.empty()) return e;
    // Owning /mnt/user is enough to rename root's directory in it. The planted tree stands at the
    // path between the second and the third rename; the fourth puts root's back for the next turn.
    pid_t swapper = startForked({false, false, kUser}, [] {
      for (;;) {
        std::rename("/mnt/user/menus", "/mnt/user/away");
        std::rename("/mnt/user/planted", "/mnt/user/menus");
        std::rename("/mnt/user/menus", "/mnt/user/planted");
        std::rename("/mnt/user/away", "/mnt/user/menus");
      }
      // Never reached; it gives the lambda its int return type.
      return 0;
    });
    std::string failed;
    int refused = 0;
    // /mnt/user itself is never renamed and is refused before anything in it is looked up, so the
    // reason must be the same in all rounds, even while menus is away.
    for (int round = 0; round < 5000; ++round) {
      std::string why;
      if (std::optional<std::string> bytes = readRootPlaced("/mnt/user/menus/SUB.BAT", why))
        failed = "round " + std::to_string(round) + " read \"" + *bytes + "\"";
      else if (why.find(" is in /mnt/user, which is owned by uid 4242") != std::string::npos)
        ++refused;
      // Root's own file beside it reads the same every time.
      if (readRootPlaced("/mnt/root/SUB.BAT", why) != std::optional<std::string>("root's")) failed = "root's: " + why;
      // Leaves the loop, not the function, so that the swapper is still killed and waited for.
      if (!failed.empty()) break;
    }
    ::kill(swapper, SIGKILL);
    waitForked(swapper);
    // With nothing read, a lower count means that some rounds got past /mnt/user or failed before
    // it: 4990 refusals are reported as 10 for another reason.
    if (failed.empty() && refused != 5000) failed = "refused for another reason: " + std::to_string(5000 - refused);
    return failed;
  });
  if (end.exitCode == 77) GTEST_SKIP() << end.text;
  EXPECT_EQ(end.exitCode, 0) << end.text;
}

}  // namespace
}  // namespace zed
