#include "launcher/menu_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "host/host_dos_view.h"
#include "launcher/launch_loop.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

TEST(MenuHome, ComesFromZedMenusThenXdgDataHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string dir;
    std::string warning;
  };
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/zed", ""},
      {{{"HOME", "/home/ann/"}, {"XDG_DATA_HOME", ""}}, "/home/ann/.local/share/zed", ""},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann/"}}, "/data/ann/zed", ""},
      {{{"HOME", "/"}}, "/.local/share/zed", ""},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"ZED_MENUS", "/srv/menus/"}}, "/srv/menus", ""},
      // A relative base is passed over, and said so: it would name another directory wherever zed starts.
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative"}},
       "/home/ann/.local/share/zed",
       "zed: XDG_DATA_HOME is not an absolute path (relative); it is not used\n"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"ZED_MENUS", "menus/../m"}},
       "/d/zed",
       "zed: ZED_MENUS is not an absolute path (menus/../m); it is not used\n"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "./d"}, {"ZED_MENUS", "m"}},
       "/home/ann/.local/share/zed",
       "zed: ZED_MENUS is not an absolute path (m); it is not used\n"
       "zed: XDG_DATA_HOME is not an absolute path (./d); it is not used\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream warnings;
    EXPECT_EQ(menuHomeDirectory(c.env, warnings), c.dir) << c.dir;
    EXPECT_EQ(warnings.str(), c.warning) << c.dir;
  }
  // Without a home there is no menu directory: menus are looked for along PATH only.
  std::ostringstream warnings;
  EXPECT_EQ(menuHomeDirectory({}, warnings), std::nullopt);
  EXPECT_EQ(menuHomeDirectory({{"HOME", "relative"}}, warnings), std::nullopt);
}

TEST(MenuHome, IsMadeWithAZedExeLinkThatStaysOnceThere) {
  ScratchDir s;
  auto program = s.write("bin/zd-menu", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  const std::string dir = s.str() + "/home/.local/share/zed";
  std::string error;
  ASSERT_EQ(prepareMenuHome(dir, program.string(), error), MenuHomeState::Ready) << error;
  EXPECT_EQ(fs::read_symlink(dir + "/zed_exe"), program);
  EXPECT_EQ(fs::status(s.str() + "/home/.local").permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_EQ(prepareMenuHome(dir, program.string(), error), MenuHomeState::Ready)
      << error;  // a second start changes nothing

  // A link whose program went away is pointed at this one; a file of the user's own is left alone.
  fs::remove(dir + "/zed_exe");
  fs::create_symlink(s.str() + "/gone/zd-menu", dir + "/zed_exe");
  ASSERT_EQ(prepareMenuHome(dir, program.string(), error), MenuHomeState::Ready) << error;
  EXPECT_EQ(fs::read_symlink(dir + "/zed_exe"), program);
  fs::remove(dir + "/zed_exe");
  s.write("home/.local/share/zed/zed_exe", "mine");
  ASSERT_EQ(prepareMenuHome(dir, program.string(), error), MenuHomeState::Ready) << error;
  EXPECT_EQ(s.read("home/.local/share/zed/zed_exe"), "mine");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind

  // A file where a directory should be: an error naming it.
  s.write("blocked", "x");
  EXPECT_EQ(prepareMenuHome(s.str() + "/blocked/zed", program.string(), error), MenuHomeState::Missing);
  EXPECT_NE(error.find(s.str() + "/blocked"), std::string::npos) << error;

  // A directory that is there but takes no link (a shared menu directory the user may not write) is
  // still a menu directory; the test runs where permissions hold (as an unprivileged user under root).
  s.mkdir("shared");
  fs::permissions(s.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  fs::permissions(s.path() / "shared", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto shared = [&] {
    std::string why;
    MenuHomeState state = prepareMenuHome(s.str() + "/shared", program.string(), why);
    return state == MenuHomeState::WithoutLink && why == s.str() + "/shared/zed_exe: Permission denied" ? 0 : 1;
  };
  EXPECT_EQ(withoutPrivileges(shared), 0);
  fs::permissions(s.path() / "shared", fs::perms::owner_all);
}

TEST(MenuHome, IsADriveOfItsOwnFirstOnThePath) {
  struct Case {
    std::map<char, std::string> drives;
    std::optional<char> drive;
  };
  std::map<char, std::string> full;
  for (char letter = 'D'; letter <= 'Z'; ++letter) full[letter] = std::string("/d/") + letter;
  std::map<char, std::string> fullButQ = full;
  fullButQ.erase('Q');
  const Case cases[] = {
      {{}, 'M'},
      {{{'C', "/srv"}, {'D', "/mnt"}}, 'M'},
      {{{'M', "/media"}}, 'Z'},
      {{{'M', "/media"}, {'Z', "/z"}}, 'Y'},
      {{{'H', "/home/ann/.local/share/zed/"}, {'M', "/media"}}, 'H'},  // one that maps there already
      {fullButQ, 'Q'},
      {full, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(menuHomeDrive("/home/ann/.local/share/zed", c.drives), c.drive);

  EXPECT_EQ(pathWithMenuHome('M', "/home/x y/zed", "/usr/bin:/bin"), "/home/x y/zed:/usr/bin:/bin");
  EXPECT_EQ(pathWithMenuHome('M', "/home/x y/zed", ""), "/home/x y/zed");
  EXPECT_EQ(pathWithMenuHome('Z', "/home/x y/zed", "C:\\BIN;D:\\"), "Z:\\;C:\\BIN;D:\\");
}

// The menu program sees the menu directory as M:\ whatever its host path holds: a blank, or letters code
// page 437 lacks.
TEST(MenuHome, AHomeWithABlankOrCyrillicLettersIsReachedAsItsDrive) {
  ScratchDir s;
  auto program = s.write("bin/zd-menu", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  for (const std::string home : {"x y", "\xd0\xbf\xd1\x91\xd1\x82\xd1\x80", "ann"}) {
    const std::string dir = s.str() + "/" + home + "/.local/share/zed";
    std::map<char, std::string> drives;
    std::ostringstream warnings;
    std::vector<std::string> env =
        withMenuHome({"HOME=" + s.str() + "/" + home, "PATH=/usr/bin"}, drives, program.string(), warnings);
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(drives, (std::map<char, std::string>{{'M', dir}}));
    HostDosView view(drives, "/");
    EXPECT_EQ(view.dosPathList(environmentMap(env).at("PATH")), "M:\\;C:\\usr\\bin");
    EXPECT_EQ(view.hostPath("M:\\DEFLTMNU.ZDL"), dir + "/DEFLTMNU.ZDL");
    EXPECT_EQ(view.existingFile("M:\\ZED_EXE.EXE"), dir + "/zed_exe");  // what a new menu looks for
  }
}

TEST(MenuHome, TheMenuProgramsEnvironmentOrAWarning) {
  ScratchDir s;
  auto program = s.write("bin/zd-menu", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  const std::vector<std::string> entries{"HOME=" + s.str() + "/ann", "PATH=/usr/bin:/bin", "TERM=xterm"};
  std::ostringstream warnings;
  std::map<char, std::string> drives{{'M', "/media"}};
  const std::string dir = s.str() + "/ann/.local/share/zed";
  EXPECT_EQ(withMenuHome(entries, drives, program.string(), warnings),
            (std::vector<std::string>{"HOME=" + s.str() + "/ann", "TERM=xterm", "ZED_DRIVE_Z=" + dir,
                                      "PATH=" + dir + ":/usr/bin:/bin"}));
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(drives, (std::map<char, std::string>{{'M', "/media"}, {'Z', dir}}));
  EXPECT_TRUE(fs::is_symlink(s.path() / "ann/.local/share/zed/zed_exe"));

  // No letter left: the environment as it was, and why.
  std::map<char, std::string> full;
  for (char letter = 'D'; letter <= 'Z'; ++letter) full[letter] = std::string("/d/") + letter;
  EXPECT_EQ(withMenuHome(entries, full, program.string(), warnings), entries);
  EXPECT_NE(warnings.str().find("gets no drive"), std::string::npos) << warnings.str();
  warnings.str("");
  // A directory that cannot be made.
  s.write("blocked", "x");
  EXPECT_EQ(withMenuHome({"ZED_MENUS=" + s.str() + "/blocked/m", "PATH=/bin"}, drives, program.string(), warnings),
            (std::vector<std::string>{"ZED_MENUS=" + s.str() + "/blocked/m", "PATH=/bin"}));
  EXPECT_EQ(warnings.str().rfind("zed: cannot make the menu directory " + s.str() + "/blocked/m: ", 0), 0u)
      << warnings.str();
  warnings.str("");
  EXPECT_EQ(withMenuHome({"PATH=/bin"}, drives, program.string(), warnings), (std::vector<std::string>{"PATH=/bin"}));
  EXPECT_EQ(warnings.str(), "");  // no home at all: nothing to say
  // A relative state directory base is passed over by saves, and said.
  withMenuHome({"XDG_STATE_HOME=state", "PATH=/bin"}, drives, program.string(), warnings);
  EXPECT_EQ(warnings.str(), "zed: XDG_STATE_HOME is not an absolute path (state); it is not used\n");
}

}  // namespace
}  // namespace zed
