// Submenus in a real terminal: zed in tmux, an item that opens another menu, a canary item in it, ESC
// back, and a loop refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/tmux_session.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

// The first menu's quit line, or a submenu's.
bool framed(const std::string& screen) {
  return screen.rfind("╔", 0) == 0 && (screen.find("Press the ESC key to exit.") != std::string::npos ||
                                       screen.find("Press the ESC key to go back.") != std::string::npos);
}

// The title has to follow a ║ directly, on the same screen that passes framed().
bool showsTitle(TmuxSession& t, const std::string& title) {
  return t.waitFor([&](const std::string& s) { return framed(s) && s.find("║" + title) != std::string::npos; });
}

TEST(SubmenuSession, AnItemOpensASubmenuEscGoesBackAndALoopIsRefused) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::string bin = std::string(ZED_BINARY_DIR) + "/bin";
  ScratchDir scratch;
  auto canary = scratch.write("bin/canary", "#!/bin/sh\necho \"sang in $(pwd)\" > sang.txt\n");
  ::chmod(canary.c_str(), 0755);
  scratch.mkdir("cage");
  Menu top = menuOf({{1, 1, {"Top item", "M:\\", "true", 0}}, {2, 1, {"Tools submenu", "M:\\menus", "TOOLS.ZDL", 0}}});
  Menu tools =
      menuOf({{1, 1, {"Canary", "M:\\cage", "canary", 0}}, {1, 2, {"Back to top", "M:\\menus", "defltmnu.zdl", 0}}});
  scratch.write("menus/DEFLTMNU.ZDL", encodeMenuFile(top));
  scratch.write("menus/DEFLTMNU.BAT", launchBatchText(top));
  scratch.write("menus/TOOLS.ZDL", encodeMenuFile(tools));
  scratch.write("menus/TOOLS.BAT", launchBatchText(tools));
  const std::string dir = scratch.str();
  TmuxSession t(80, 25,
                "cd " + dir + " && HOME=" + dir + " ZED_DRIVE_M=" + dir + " PATH=" + dir + "/menus:" + dir +
                    "/bin:" + bin + ":/usr/bin:/bin " + bin + "/zed; echo ZED-EXIT $?; sleep 600",
                {});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(showsTitle(t, "Top item")) << t.screen();
  const std::string firstQuitLine = t.rows()[22];
  EXPECT_EQ(firstQuitLine, "Press the ESC key to exit.            zed program menu 1.0 - see READ-ZED.TXT");
  t.keys({"Down", "Enter"});
  ASSERT_TRUE(showsTitle(t, "Canary")) << t.screen();
  EXPECT_EQ(t.screen().find("Top item"), std::string::npos);
  // The submenu says which it is and that ESC goes back; the first menu said neither.
  EXPECT_EQ(t.rows()[22], "Press the ESC key to go back.         Submenu TOOLS of DEFLTMNU") << t.screen();

  // The canary runs in its own directory, and the submenu comes back after it.
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitFor([&](const std::string&) { return !scratch.read("cage/sang.txt").empty(); })) << t.screen();
  EXPECT_EQ(scratch.read("cage/sang.txt"), "sang in " + fs::canonical(scratch.path() / "cage").string() + "\n");
  ASSERT_TRUE(showsTitle(t, "Canary")) << t.screen();

  // The first menu again from the submenu would be a loop.
  t.keys({"Right", "Enter"});
  ASSERT_TRUE(t.waitForText("is already open (DEFLTMNU > TOOLS)")) << t.screen();
  ASSERT_TRUE(t.waitForText("Press any key to return to the menu.")) << t.screen();
  t.keys({"x"});
  ASSERT_TRUE(showsTitle(t, "Canary")) << t.screen();

  t.keys({"Escape"});
  ASSERT_TRUE(showsTitle(t, "Top item")) << t.screen();
  EXPECT_EQ(t.rows()[22], firstQuitLine);
  EXPECT_EQ(t.screen().find("ZED-EXIT"), std::string::npos);
  t.keys({"Escape"});
  EXPECT_TRUE(t.waitForText("ZED-EXIT 0")) << t.screen();
}

}  // namespace
}  // namespace zed
