/*
 * Opens the help screen from the running menu program and checks its text, colours, keys and Num
 * Lock handling. A script that runs out while the program still waits sets stopped and leaves
 * exitCode at -1, which is how the tests look at a screen that is still open. The rig writes the
 * menu file when run is called, so menu and setup are changed before that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

// Two press and release pairs without a pause, on row 22 where the main screen writes its help
// line.
const char kDoubleClickHelpLine[] = "Mouse 5 22 down\nMouse 5 22 up\nMouse 5 22 down\nMouse 5 22 up\n";

TEST(HelpScreen, Layout) {
  MenuRig rig;
  rig.menu.item(1, 1).title = "Editor";
  MenuRun r = rig.run("\"H\"");
  ASSERT_TRUE(r.stopped);
  const WatchPc& pc = *r.pc;

  // The two 80-character bars; row 1 still holding its bar shows that nothing scrolled.
  EXPECT_EQ(pc.text(1), "Help" + std::string(65, ' ') + "Version 1.0");
  // Colours 15 on 13 give 0x5F: the foreground fills the low four bits, and of the 13 only its low
  // three bits, 5, remain as background.
  EXPECT_TRUE(pc.attrsAre(1, 1, 80, 0x5F));
  std::string notice = kHelpBarNotice;
  // The expected bar needs the full length: 34 + 10 + 36 = 80. A shorter notice would be padded on
  // the screen but not in the string compared.
  ASSERT_EQ(notice.size(), 36u);
  EXPECT_EQ(pc.text(25), "Press space bar to return to menu." + std::string(10, ' ') + notice);
  EXPECT_TRUE(pc.attrsAre(25, 1, 80, 0x5F));

  const std::vector<std::string> body = {
      "",
      "Instructions",
      "Use the arrow keys or single clicks of the mouse to highlight the program",
      "you wish to use. Press enter or double-click with the mouse to run the",
      "highlighted menu item. Press ESC to exit the program. For more detailed",
      "help and information, read the info file, READ-ZED.TXT.",
      "",
      kPublisherLines[0],
      kPublisherLines[1],
      kPublisherLines[2],
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    EXPECT_EQ(pc.text(row), body[i] + std::string(80 - body[i].size(), ' ')) << row;
    // Only the written characters are grey; for an empty line the range ends at column 0, so no
    // attribute is compared.
    EXPECT_TRUE(pc.attrsAre(row, 1, static_cast<int>(body[i].size()), 0x07)) << row;
  }
  // The ten body lines end at row 11; below them the black on black of the clear remains.
  for (int row = 12; row <= 24; ++row) {
    EXPECT_EQ(pc.text(row), std::string(80, ' ')) << row;
    EXPECT_TRUE(pc.attrsAre(row, 1, 80, 0x00)) << row;
  }
  EXPECT_TRUE(pc.attrsAre(2, 1, 80, 0x00));
  EXPECT_EQ(r.pc->inner().pointerLevel(), -1);
}

TEST(HelpScreen, TheWholeScreenAsAPicture) {
  MenuRig rig;
  rig.menu.item(1, 1).title = "Editor";
  MenuRun r = rig.run("\"h\"");
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(screenPicture(*r.pc), picture(R"(
Help                                                                 Version 1.0

Instructions
Use the arrow keys or single clicks of the mouse to highlight the program
you wish to use. Press enter or double-click with the mouse to run the
highlighted menu item. Press ESC to exit the program. For more detailed
help and information, read the info file, READ-ZED.TXT.

zed program menu, version 1.0.
Documentation: the information file READ-ZED.TXT
and the manual pages zed(1) and zd-menu(1).













Press space bar to return to menu.           zed program menu 1.0 - READ-ZED.TXT
)"));
}

TEST(HelpScreen, OpenedByEitherLetterOrADoubleClickAndLeftOnlyByTheSpaceBar) {
  // The list includes H, which opened the screen, and Esc, which would leave the main screen.
  const std::string ignored = "Esc\nEnter\n\"x\"\n\"H\"\nUp\nDown\nPgDn\nCtrl-Space\nMouse 5 22 down\nMouse 5 22 up\n";
  struct Case {
    const char* why;
    std::string script;
    int exitCode;  // -1: still waiting
  };
  const std::vector<Case> cases = {
      {"H", "\"H\"", -1},
      {"h", "\"h\"", -1},
      {"a double click on the help line", kDoubleClickHelpLine, -1},
      {"no other key leaves, Ctrl and space included", "\"h\"\n" + ignored, -1},
      {"the space bar leaves with 3", "\"h\"\n" + ignored + "Space", 3},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    MenuRun r = rig.run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.why;
    EXPECT_EQ(r.stopped, c.exitCode == -1) << c.why;
    // The help text stays on the display, also after the space bar.
    EXPECT_EQ(r.pc->text(1, 1, 4), "Help") << c.why;
    EXPECT_EQ(r.pc->text(3, 1, 12), "Instructions") << c.why;
    EXPECT_EQ(r.pc->text(25, 1, 34), "Press space bar to return to menu.") << c.why;
    EXPECT_EQ(r.pc->inner().pointerLevel(), -1) << c.why;
  }
}

// A Num Lock press in help flips the remembered state and the next key is lost, so leaving takes
// two spaces: from off, the memory turns on and the flag is set on the way out. After one space
// the program still waits and the flag is still off.
TEST(HelpScreen, NumLockRules) {
  struct Case {
    const char* why;
    uint8_t flags;
    std::string script;
    int exitCode;
    bool biosNumLockAfter;
  };
  // The Wait takes the extra key that the main screen reads when it first finds Num Lock on.
  const std::vector<Case> cases = {
      {"on at start: set again when help is left", keyflag::kNumLock, "Wait 0.1\n\"H\"\nSpace", 3, true},
      {"off at start: stays off", 0, "\"H\"\nSpace", 3, false},
      {"pressed in help: the space after it is thrown away", 0, "\"H\"\nNumLock\nSpace", -1, false},
      {"pressed in help: memory on, set on leaving", 0, "\"H\"\nNumLock\nSpace\nSpace", 3, true},
      {"on, pressed in help: memory off", keyflag::kNumLock, "Wait 0.1\n\"H\"\nNumLock\nSpace\nSpace", 3, false},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    rig.setup.flags = c.flags;
    MenuRun r = rig.run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.why;
    EXPECT_EQ((r.pc->keyFlags() & keyflag::kNumLock) != 0, c.biosNumLockAfter) << c.why;
  }
}

}  // namespace
}  // namespace zed::test
