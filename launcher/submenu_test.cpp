/*
 * Exercises MenuStack without a terminal, on small files in a scratch directory. The files have to
 * exist because open() looks at them with stat, but their content plays no part here. The cases
 * cover going in and back out, the loop, depth and blank refusals with their wording, and the line
 * a dry run prints. After a refusal they also look at the depth, the switches or the output, to
 * show that nothing changed.
 */
#include "launcher/submenu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

class MenuStackTest : public ::testing::Test {
 protected:
  // The DOS directory goes into the request as text alone; the host file lies in the scratch
  // directory whatever `dir` says. A file that exists is not written again.
  MenuRequest request(const std::string& name, const std::string& dir = "C:\\M") {
    std::string host = scratch.str() + "/" + name + ".ZDL";
    if (!scratch.exists(name + ".ZDL")) scratch.write(name + ".ZDL", "menu");
    return {name, dir, host};
  }
  ScratchDir scratch;
};

TEST_F(MenuStackTest, ASubmenuIsShownWithItsOwnSwitchesAndLeavingGoesBackToTheMenuBefore) {
  MenuStack stack({"/S", "TOP"});
  EXPECT_FALSE(stack.takeOpened());
  EXPECT_EQ(stack.open(request("TOOLS", "C:\\MENUS\\A")), std::nullopt);
  EXPECT_TRUE(stack.takeOpened());
  // The first call took the mark away, so a second one without an open in between says false.
  EXPECT_FALSE(stack.takeOpened());
  EXPECT_EQ(stack.switches(), (std::vector<std::string>{"/S", "TOOLS", "/Y", "C:\\MENUS\\A"}));
  EXPECT_EQ(stack.open(request("NET")), std::nullopt);
  EXPECT_EQ(stack.depth(), 3u);
  EXPECT_TRUE(stack.leave());
  EXPECT_EQ(stack.switches()[1], "TOOLS");
  EXPECT_TRUE(stack.leave());
  EXPECT_EQ(stack.switches(), (std::vector<std::string>{"/S", "TOP"}));
  EXPECT_FALSE(stack.leave());
  EXPECT_EQ(stack.depth(), 1u);
}

// The same file under another name (a link) is the same menu: opening it again would never end.
TEST_F(MenuStackTest, AMenuAlreadyOpenIsALoopAndIsRefused) {
  MenuStack stack({});
  // Without this the first menu has no device and inode to compare, and the request for DEFLTMNU
  // below would be opened as a new menu.
  stack.identify(request("DEFLTMNU").hostFile);
  ASSERT_EQ(::symlink((scratch.str() + "/DEFLTMNU.ZDL").c_str(), (scratch.str() + "/AGAIN.ZDL").c_str()), 0);
  EXPECT_EQ(stack.open(request("TOOLS")), std::nullopt);
  // Takes the mark left by TOOLS, so that the last check speaks for the refused requests alone.
  EXPECT_TRUE(stack.takeOpened());
  for (const char* name : {"DEFLTMNU", "AGAIN", "TOOLS"}) {
    SCOPED_TRACE(name);
    std::optional<std::string> refused = stack.open({name, "C:\\M", scratch.str() + "/" + name + ".ZDL"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, std::string("The menu C:\\M\\") + name +
                            ".ZDL is already open (DEFLTMNU > TOOLS): a menu that opens itself again is a loop; it "
                            "was not opened.");
    EXPECT_EQ(stack.depth(), 2u);
  }
  EXPECT_FALSE(stack.takeOpened());
}

TEST_F(MenuStackTest, EightMenusAreOpenAtMost) {
  MenuStack stack({});
  // The first menu is number 1, so M2 to M8 are seven opens and bring the depth to 8.
  for (int i = 2; i <= 8; ++i) EXPECT_EQ(stack.open(request("M" + std::to_string(i))), std::nullopt) << i;
  EXPECT_EQ(stack.depth(), 8u);
  std::optional<std::string> refused = stack.open(request("M9"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused,
            "The menu C:\\M\\M9.ZDL would be menu 9 open at once (the first menu > M2 > M3 > M4 > M5 > M6 > M7 > M8); "
            "menus open at most 8 deep, so it was not opened.");
  EXPECT_EQ(stack.switches()[1], "M8");
  // Going back makes room again.
  EXPECT_TRUE(stack.leave());
  EXPECT_EQ(stack.open(request("M9")), std::nullopt);
}

TEST_F(MenuStackTest, ANameOrDirectoryTheMenuProgramCannotBeGivenIsRefused) {
  MenuStack stack({});
  // The file itself exists, so the blank in the directory is the one thing to refuse.
  std::optional<std::string> refused = stack.open(request("TOOLS", "C:\\MY MENUS"));
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("C:\\MY MENUS\\TOOLS.ZDL has a blank"), std::string::npos) << *refused;
  EXPECT_EQ(stack.depth(), 1u);
}

TEST_F(MenuStackTest, ADryRunSaysWhichMenuOpens) {
  MenuStack stack({});
  std::ostringstream out;
  auto opener = menuOpener(stack, &out);
  EXPECT_EQ(opener(request("TOOLS", "C:\\MENUS")), std::nullopt);
  EXPECT_EQ(out.str(), "Opens the menu C:\\MENUS\\TOOLS.ZDL (the menu program with /S TOOLS /Y C:\\MENUS)\n");
  // TOOLS is now open, so the same request is a loop: the callback returns the reason and the
  // output stays at one line.
  EXPECT_TRUE(opener(request("TOOLS", "C:\\MENUS")));
  EXPECT_EQ(out.str(), "Opens the menu C:\\MENUS\\TOOLS.ZDL (the menu program with /S TOOLS /Y C:\\MENUS)\n");
}

}  // namespace
}  // namespace zed
