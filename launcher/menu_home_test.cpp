#include "launcher/menu_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

TEST(MenuHome, ComesFromZedMenusThenXdgDataHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string dir;
  };
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/zed"},
      {{{"HOME", "/home/ann/"}, {"XDG_DATA_HOME", ""}}, "/home/ann/.local/share/zed"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann/"}}, "/data/ann/zed"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "relative"}}, "/home/ann/.local/share/zed"},  // not absolute
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/d"}, {"ZED_MENUS", "/srv/menus/"}}, "/srv/menus"},
      {{{"HOME", "/home/ann"}, {"ZED_MENUS", "menus/../m"}}, "/work/m"},  // relative to the directory zed is in
      {{{"HOME", "/"}}, "/.local/share/zed"},
  };
  for (const Case& c : cases) EXPECT_EQ(menuHomeDirectory(c.env, "/work"), c.dir) << c.dir;
  // Without a home there is no menu directory: menus are looked for along PATH only.
  EXPECT_EQ(menuHomeDirectory({}, "/work"), std::nullopt);
  EXPECT_EQ(menuHomeDirectory({{"HOME", "relative"}}, "/work"), std::nullopt);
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

TEST(MenuHome, GoesFirstOnThePathWhenTheDrivesReachIt) {
  ScratchDir s;
  s.mkdir("ann/zed");
  s.mkdir("\xe6\x97\xa5/zed");  // a name code page 437 lacks
  const std::string dir = s.str() + "/ann/zed";
  HostDosView plain({}, "/");
  EXPECT_EQ(pathWithMenuHome(dir, "/usr/bin:/bin", plain), dir + ":/usr/bin:/bin");
  EXPECT_EQ(pathWithMenuHome(dir, "", plain), dir);
  EXPECT_EQ(pathWithMenuHome(dir, "C:\\BIN;D:\\", plain), plain.dosNameOf(dir) + ";C:\\BIN;D:\\");
  HostDosView elsewhere({{'C', s.str() + "/ann"}}, "/");
  EXPECT_EQ(pathWithMenuHome(dir, "/bin", elsewhere), dir + ":/bin");  // C:\zed
  HostDosView narrow({{'C', s.str() + "/ann/zed/sub"}}, "/");
  EXPECT_EQ(pathWithMenuHome(dir, "/bin", narrow), std::nullopt);  // under no drive
  EXPECT_EQ(pathWithMenuHome(s.str() + "/\xe6\x97\xa5/zed", "/bin", plain), std::nullopt);
  s.mkdir("My Data/zed");
  EXPECT_EQ(pathWithMenuHome(s.str() + "/My Data/zed", "/bin", plain), std::nullopt);  // a blank ends the name
}

TEST(MenuHome, TheMenuProgramsEnvironmentOrAWarning) {
  ScratchDir s;
  auto program = s.write("bin/zd-menu", "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  const std::vector<std::string> entries{"HOME=" + s.str() + "/ann", "PATH=/usr/bin:/bin", "TERM=xterm"};
  std::ostringstream warnings;
  EXPECT_EQ(withMenuHome(entries, "/", {}, program.string(), warnings),
            (std::vector<std::string>{"HOME=" + s.str() + "/ann", "TERM=xterm",
                                      "PATH=" + s.str() + "/ann/.local/share/zed:/usr/bin:/bin"}));
  EXPECT_EQ(warnings.str(), "");
  EXPECT_TRUE(fs::is_symlink(s.path() / "ann/.local/share/zed/zed_exe"));

  // Under no drive: the environment as it was, and why.
  EXPECT_EQ(withMenuHome(entries, "/", {{'C', s.str() + "/bin"}}, program.string(), warnings), entries);
  EXPECT_NE(warnings.str().find("has no DOS name"), std::string::npos) << warnings.str();
  warnings.str("");
  EXPECT_EQ(withMenuHome({"PATH=/bin"}, "/", {}, program.string(), warnings), (std::vector<std::string>{"PATH=/bin"}));
  EXPECT_EQ(warnings.str(), "");  // no home at all: nothing to say
}

}  // namespace
}  // namespace zed
