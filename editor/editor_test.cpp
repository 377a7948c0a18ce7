// The editor inside the whole program: reached by Alt-E from the menu screen or by /N, left by quitting or
// saving, and its saves read back by the next start.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "frame/launcher.h"
#include "menudata/menu.h"
#include "testsupport/editor_test_rig.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// One start of the program on a scratch drive C: holding C:\MENUS.
struct ProgramRun {
  // Stays -1 when the run ends by MachineStopped instead of by runMenuProgram returning.
  int exitCode = -1;
  std::unique_ptr<VirtualPc> pc;
};

// Starts the program on a new virtual PC whose drive C: is the scratch directory, so files saved
// by one run are there for the next run on the same `drive`. When MachineStopped ends the run, the
// returned pc still holds the screen as it stood, which is what the tests that leave the editor
// open look at.
ProgramRun runOnce(const ScratchDir& drive, const std::string& commandTail, const std::string& keys) {
  VirtualPcSetup setup;
  setup.drives = {{'C', drive.str()}};
  setup.currentDirectory = "C:\\MENUS";
  setup.environment = {{"ZDCT", kLauncherMarker}, {"PATH", "C:\\NOWHERE"}};
  setup.commandTail = commandTail;
  setup.keyScript = "Start\n" + keys;
  ProgramRun run;
  run.pc = makeVirtualPc(setup);
  try {
    run.exitCode = runMenuProgram(*run.pc);
  } catch (const MachineStopped&) {
  }
  return run;
}

// Names the menu that SetUp writes, so runs with this tail edit a loaded menu.
const std::string kTail = "/S TESTMENU /E C /Y \\MENUS";

// Each test gets its own drive holding the menu file alone; a batch file appears there only
// through a save.
struct ProgramFixture : ::testing::Test {
  ScratchDir drive;
  void SetUp() override {
    drive.mkdir("MENUS");
    drive.write("MENUS/TESTMENU.ZDL", encodeMenuFile(test::numberedMenu()));
  }
};

TEST_F(ProgramFixture, QuitEndsWithThreeAndANewMenuWithOne) {
  struct Case {
    std::string tail, keys;
    int exitCode;
  };
  // The second case changes a title first, so it shows that quitting drops an edit too. The cases
  // share one drive, so the comparison after the loop covers all three.
  const Case cases[] = {
      {kTail, "Alt-E\nAlt-Q\nEnter\n", exitcode::kStartAgain},
      {kTail, "Alt-E\nEnter\n\"XX\"\nEnter\nAlt-Q\nEnter\n", exitcode::kStartAgain},
      {"/N", "Alt-Q\nEnter\n", exitcode::kQuit},
  };
  const std::string before = drive.read("MENUS/TESTMENU.ZDL");
  for (const Case& c : cases) {
    ProgramRun run = runOnce(drive, c.tail, c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.tail << " " << c.keys;
    EXPECT_TRUE(run.pc->dos().writtenHostPaths().empty()) << c.keys;
  }
  EXPECT_EQ(drive.read("MENUS/TESTMENU.ZDL"), before);
}

TEST_F(ProgramFixture, AltEOpensTheEditorOnTheLoadedMenu) {
  ProgramRun run = runOnce(drive, kTail, "Alt-E\n");
  EXPECT_EQ(run.pc->rowText(1).substr(0, 13), "Title     :T1");
  // The substr offset counts from 0 and screen columns from 1: offset 39 is column 40, where the
  // label of the right item starts.
  EXPECT_EQ(run.pc->rowText(1).substr(39, 13), "Title     :T2");
  // The item area is drawn black on light grey, so a 3 here is the mark on the label of the
  // current field.
  EXPECT_EQ(run.pc->attrAt(1, 1), 3);
  EXPECT_EQ(run.pc->rowText(21).substr(0, 37), "Use Pg Up, and Pg Dn to scroll pages.");
}

TEST_F(ProgramFixture, ANewMenuOpensEmptyAndIsSavedOnlyUnderANewName) {
  ProgramRun shown = runOnce(drive, "/N", "Alt-Q\nDown\nDown\n");
  EXPECT_EQ(shown.pc->rowText(1).substr(0, 12), "Title     : ");
  EXPECT_EQ(shown.pc->rowText(23).substr(0, 43), "Save        keep changes, save as: DEFLTMNU");
  EXPECT_EQ(shown.pc->attrAt(23, 1), 0x08);
  EXPECT_EQ(shown.pc->attrAt(24, 1), 0x1E);  // Down twice skips Save

  // The name is typed in lower case and the file is looked up as FRESH.ZDL. The default name
  // DEFLTMNU must stay unused.
  ProgramRun saved = runOnce(drive, "/N", "Enter\n\"GAMES\"\nEnter\nAlt-Q\nDown\nDown\nEnter\n\"fresh\"\nEnter\n");
  EXPECT_EQ(saved.exitCode, exitcode::kQuit);
  auto menu = decodeMenuFile(drive.read("MENUS/FRESH.ZDL"));
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->item(1, 1).title, "GAMES");
  EXPECT_EQ(menu->borderColor, 7);
  EXPECT_EQ(menu->normalColor, 3);
  EXPECT_EQ(menu->highlightSet, 14);
  EXPECT_FALSE(drive.exists("MENUS/DEFLTMNU.ZDL"));
}

// Typing overwrites from the first column and keeps whatever lies beyond, so NEW and XYZ have to
// cover the old texts completely. The 14 Downs skip the separator rows and take fieldRow from 0 to
// 18: block 4, field 2. On page 2 that is item row 5 + 4 + 1 = 10, shown on screen row 19.
TEST_F(ProgramFixture, AnEditedMenuIsSavedAndLoadedAgainByTheNextStart) {
  // Title of item 1, the pause of item 12 (page 2, right column), the path of item 20, the frame colour.
  const std::string edits = "Alt-E\nEnter\n\"NEW\"\nEnter\nPgDn\nRight\nAlt-P\n" + test::times(14, "Down") +
                            "Enter\n\"XYZ\"\nEnter\nAlt-C\nRight\nDown\nDown\nDown\nEnter\n";
  ProgramRun first = runOnce(drive, kTail, edits + "Alt-Q\nDown\nDown\nEnter\n");
  EXPECT_EQ(first.exitCode, exitcode::kStartAgain);

  ProgramRun again = runOnce(drive, kTail, "Alt-E\n");
  EXPECT_EQ(again.pc->rowText(1).substr(0, 14), "Title     :NEW");
  again = runOnce(drive, kTail, "Alt-E\nPgDn\nRight\n");
  EXPECT_EQ(again.pc->rowText(19).substr(39, 14), "Filename  :XYZ");
  // The current item of this run is row 6, right column, so the end of row 25 shows the pause of
  // item 12.
  EXPECT_EQ(again.pc->rowText(25).substr(76), "Yes ");
  auto menu = decodeMenuFile(drive.read("MENUS/TESTMENU.ZDL"));
  ASSERT_TRUE(menu);
  Menu expected = test::numberedMenu();
  expected.item(1, 1).title = "NEW";
  expected.item(6, 2).pauseAfter = 1;
  expected.item(10, 2).filename = "XYZ";
  expected.borderColor = 8;
  EXPECT_EQ(*menu, expected);
}

TEST_F(ProgramFixture, SaveAsLeavesTheOldFilesUntouched) {
  // A plain save creates the batch file that SetUp does not write; the ASSERT below keeps the
  // later comparison from passing on two empty texts.
  ProgramRun first = runOnce(drive, kTail, "Alt-E\nAlt-Q\nDown\nDown\nEnter\n");
  ASSERT_EQ(first.exitCode, exitcode::kStartAgain);
  const std::string oldMenu = drive.read("MENUS/TESTMENU.ZDL");
  const std::string oldBatch = drive.read("MENUS/TESTMENU.BAT");
  ASSERT_FALSE(oldBatch.empty());

  // The star blanks the title of item 1 first, so the new file differs from TESTMENU.ZDL and an
  // overwrite of the old one would show.
  ProgramRun saveAs = runOnce(drive, kTail, "Alt-E\n\"*\"\nAlt-Q\nDown\nDown\nDown\nEnter\n\"other\"\nEnter\n");
  EXPECT_EQ(saveAs.exitCode, exitcode::kStartAgain);
  EXPECT_EQ(drive.read("MENUS/TESTMENU.ZDL"), oldMenu);
  EXPECT_EQ(drive.read("MENUS/TESTMENU.BAT"), oldBatch);
  auto other = decodeMenuFile(drive.read("MENUS/OTHER.ZDL"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->item(1, 1).title, "");
  EXPECT_EQ(other->item(1, 2).title, "T2");
  EXPECT_TRUE(drive.exists("MENUS/OTHER.BAT"));
}

}  // namespace
}  // namespace zed
