/*
 * Checks which files a locked menu accepts, how the options and the system setting combine, and
 * which options are refused. The first test gives real files other owners and modes and so needs
 * root; the other two work on values in memory. Messages are compared whole, so a change of
 * wording in the code under test has to be made here as well.
 */
#include "launcher/locked_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// The locked menu of uid 4242 uses a menu file that only 4242 or root can change.
TEST(LockedMode, AMenuFileIsUsedOnlyWhenNoOneElseCanChangeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the files are to be owned by other users";
  ScratchDir scratch;
  const std::string s = scratch.str();
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    mode_t dirMode;
    std::string why;  // after the path; "" when it is used
  };
  // The uids are bare numbers and need no accounts. The last two cases differ only in the sticky
  // bit: in a 01777 directory other users may add files but not rename or delete this one, so it
  // is accepted where 0777 is refused.
  const Case cases[] = {
      {"the user's own", 4242, 0644, 0755, ""},
      {"root's", 0, 0644, 0755, ""},
      {"the user's, writable only by the user", 4242, 0600, 0700, ""},
      {"group-writable", 4242, 0664, 0755, " can be written by its group"},
      {"writable by everyone", 0, 0666, 0755, " can be written by every user"},
      {"someone else's", 4243, 0644, 0755, " is owned by uid 4243, neither by you nor by root"},
      {"in a directory others may write", 4242, 0644, 0777, " is in " + s + "/m, which can be written by every user"},
      {"in a directory others may write but not take files from (sticky)", 4242, 0644, 01777, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a new directory, so no owner or mode carries over. The modes are set
    // explicitly after the file is written, which keeps the umask out of the result.
    std::filesystem::remove_all(scratch.path() / "m");
    auto file = scratch.write("m/MENU.ZDL", "menu");
    ASSERT_EQ(::chown(file.c_str(), c.owner, 0), 0);
    ::chmod(file.c_str(), c.mode);
    ::chmod((s + "/m").c_str(), c.dirMode);
    std::optional<std::string> why = untrustedMenuFile(file.string(), 4242);
    if (c.why.empty())
      EXPECT_EQ(why, std::nullopt);
    else
      EXPECT_EQ(why, file.string() + c.why);
  }

  // A link is judged by the file it leads to and by both directories.
  std::filesystem::remove_all(scratch.path() / "m");
  auto foreign = scratch.write("other/MENU.ZDL", "menu");
  ASSERT_EQ(::chown(foreign.c_str(), 4243, 0), 0);
  scratch.mkdir("m");
  // The link and its directory belong to root, so the refusal can only come from the target's
  // owner, 4243. The message still names the path that was asked for, not the target.
  ASSERT_EQ(::symlink(foreign.c_str(), (s + "/m/LINK.ZDL").c_str()), 0);
  EXPECT_EQ(untrustedMenuFile(s + "/m/LINK.ZDL", 4242),
            s + "/m/LINK.ZDL is owned by uid 4243, neither by you nor by root");
  // Here the path cannot be resolved at all, and the system's own error text becomes the reason.
  EXPECT_EQ(untrustedMenuFile(s + "/m/NONE.ZDL", 4242), s + "/m/NONE.ZDL cannot be read: No such file or directory");
}

TEST(LockedMode, TheOptionsAndTheSystemSettingDecide) {
  Identity op;
  op.uid = 1001;
  op.user = "op";
  ZedOptions plain, locked, log;
  locked.locked = true;
  log.log = true;
  SystemSetting lockOp;
  lockOp.lockedUsers = {"op"};
  SystemSetting logAll;
  logAll.logEveryone = true;
  struct Case {
    const char* name;
    // Refers to the options declared above, which outlive the table.
    const ZedOptions& options;
    std::optional<SystemSetting> setting;
    bool locked, log;
  };
  // Locking brings logging with it, whether it comes from --locked or from the setting, but
  // logging alone never locks. The last setting names another user and a group, and leaves op
  // unrestricted.
  const Case cases[] = {
      {"nothing", plain, std::nullopt, false, false},
      {"--locked, which logs too", locked, std::nullopt, true, true},
      {"--log", log, std::nullopt, false, true},
      {"the setting locks the user", plain, lockOp, true, true},
      {"the setting logs everyone", plain, logAll, false, true},
      {"a setting for others", plain, SystemSetting{false, {"other"}, {"wheel"}, false}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restrictions r = restrictionsFor(c.options, c.setting, op);
    EXPECT_EQ(r.locked, c.locked);
    EXPECT_EQ(r.log, c.log);
  }
}

TEST(LockedMode, ANewMenuAnImportAndACommandLineAreRefused) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> refusal;
  };
  // /N is refused in either case of the letter, but only as the first switch, so {"/S", "X", "/N"}
  // gets no refusal. Exporting stays allowed.
  const Case cases[] = {
      {{"/N"}, "this menu is locked: /N (a new menu) is refused"},
      {{"/n", "/S", "X"}, "this menu is locked: /N (a new menu) is refused"},
      {{"--import", "a.toml", "X.ZDL"}, "this menu is locked: --import is refused"},
      {{"-c", "ls"}, "this menu is locked: it runs no command line (-c)"},
      {{"/S", "X", "/N"}, std::nullopt},
      {{"--export", "X.ZDL"}, std::nullopt},
      {{"/S", "WORK", "/Z"}, std::nullopt},
  };
  // The words go through parseZedOptions first, so these cases also depend on how it sorts them
  // into switches, command and import.
  for (const Case& c : cases) EXPECT_EQ(lockedRefusal(parseZedOptions(c.words)), c.refusal) << c.words[0];
}

}  // namespace
}  // namespace zed
