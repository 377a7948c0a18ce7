/*
 * Drives the leave dialog from the item screen with scripted keys and checks its drawing, its
 * choices and how the program ends. Alt-Q opens the dialog; Quit and a completed save set
 * exitCode, while Continue, or a dialog still open, leaves it empty. Save As adds a second key
 * loop, whose ESC leads back to a newly opened dialog. Menu mode, name and directory are set on
 * the rig before run, because the rows drawn and the exit code depend on them.
 */
#include "editor/leave_dialog.h"

#include <gtest/gtest.h>

#include "menudata/menu.h"
#include "testsupport/editor_test_rig.h"

namespace zed {
namespace {

using test::EditorRig;
using test::times;

// The same keys also serve for a new menu: Save is skipped there, so the second Down is already on
// Save As and the third has no effect.
const std::string kToSaveAs = "Alt-Q\nDown\nDown\nDown\nEnter\n";  // an existing menu: Save As is three down

TEST(LeaveDialog, DrawsItsRowsOverThePage) {
  struct Case {
    int newMenuMode;
    std::string menuName;
    int saveAttr;
  };
  // For a new menu the Save row is drawn in colour 8 instead of 6, since that choice cannot be
  // reached.
  for (const Case& c : {Case{0, "TESTMENU", 0x06}, Case{1, "DEFLTMNU", 0x08}}) {
    EditorRig rig;
    rig.newMenuMode = c.newMenuMode;
    rig.menuName = c.menuName;
    // Moves the mark away from its starting place first, so the test shows that the dialog unmarks
    // the current field and not a fixed one.
    rig.run("Right\nDown\nAlt-Q\n");
    ASSERT_FALSE(rig.exitCode);
    // The page stays in rows 1-20, with the current field unmarked.
    EXPECT_EQ(rig.cells(2, 40, 52), "Path      :P2");
    EXPECT_EQ(rig.markedCells(), "");

    EXPECT_EQ(rig.cells(21, 1, 27), "Quit        discard changes");
    // The selection is drawn by writing the 11-character label again over the row, so the
    // description behind it keeps its own colour.
    EXPECT_TRUE(rig.allAttr(21, 1, 11, 0x1E));  // the selected label, yellow on blue
    EXPECT_TRUE(rig.allAttr(21, 12, 27, 0x06));
    EXPECT_EQ(rig.cells(22, 1, 26), "Continue    return to edit");
    EXPECT_TRUE(rig.allAttr(22, 1, 26, 0x06));
    // The path shares row 22 with Continue, whose text ends in column 26, so the two do not
    // overlap.
    EXPECT_EQ(rig.cells(22, 29, 45), "MenuPath=C:\\MENUS");
    EXPECT_TRUE(rig.allAttr(22, 29, 45, 0x0C));
    std::string save = "Save        keep changes, save as: " + c.menuName;
    EXPECT_EQ(rig.cells(23, 1, 43), save);
    EXPECT_TRUE(rig.allAttr(23, 1, 43, c.saveAttr));
    EXPECT_EQ(rig.cells(24, 1, 32), "Save As...  enter a new filename");
    EXPECT_TRUE(rig.allAttr(24, 1, 32, 0x06));
    EXPECT_EQ(rig.cells(25, 1, 58), "Use the arrow keys to move, and enter to make a selection.");
    EXPECT_TRUE(rig.allAttr(25, 1, 58, 0x4A));
    // Everything else in rows 21-25 is black.
    EXPECT_EQ(rig.cells(21, 28, 80), std::string(53, ' '));
    // Opening the dialog blanks rows 21-25 with black on black. Attribute 0x00 therefore shows
    // that nothing was written to these cells afterwards.
    EXPECT_TRUE(rig.allAttr(21, 28, 80, 0x00));
    EXPECT_TRUE(rig.allAttr(22, 27, 28, 0x00));
    EXPECT_TRUE(rig.allAttr(22, 46, 80, 0x00));
    EXPECT_TRUE(rig.allAttr(23, 44, 80, 0x00));
    EXPECT_TRUE(rig.allAttr(24, 33, 80, 0x00));
    EXPECT_TRUE(rig.allAttr(25, 59, 80, 0x00));
  }
}

TEST(LeaveDialog, ArrowsMoveTheChoiceAndANewMenuSkipsSave) {
  struct Case {
    int newMenuMode;
    std::string keys;
    int choice;
  };
  // For a new menu a step that lands on 3 is taken once more in the same direction: Down goes from
  // 2 to 4 and Up from 4 to 2. At either end the choice stays put instead of wrapping round.
  const Case cases[] = {
      {0, "", 1},
      {0, "Up\n", 1},
      {0, "Down\n", 2},
      {0, "Down\nDown\n", 3},
      {0, times(5, "Down"), 4},
      {0, times(3, "Down") + "Up\n", 3},
      {0, "Down\nEsc\nHome\n\"x\"\n", 2},  // ESC and other keys do not close the dialog
      {1, "Down\n", 2},
      {1, "Down\nDown\n", 4},
      {1, "Down\nDown\nUp\n", 2},
      {1, times(5, "Down") + times(5, "Up"), 1},
      {0, "Ctrl-Down\n", 1},
  };
  const char* labels[] = {"Quit       ", "Continue   ", "Save       ", "Save As... "};
  for (const Case& c : cases) {
    EditorRig rig;
    rig.newMenuMode = c.newMenuMode;
    rig.run("Alt-Q\n" + c.keys);
    ASSERT_FALSE(rig.exitCode) << c.keys;
    EXPECT_EQ(rig.p->dialogChoice, c.choice) << c.keys;
    // Checks all four rows, since a row that lost the selection must have been drawn again in its
    // plain colour.
    for (int choice = 1; choice <= 4; ++choice) {
      int row = 20 + choice;
      EXPECT_EQ(rig.cells(row, 1, 11), labels[choice - 1]) << c.keys;
      int unselected = choice == 3 && c.newMenuMode == 1 ? 0x08 : 0x06;
      EXPECT_EQ(rig.pc->attrAt(row, 1), choice == c.choice ? 0x1E : unselected) << c.keys << " row " << row;
    }
  }
}

TEST(LeaveDialog, QuitRestoresNumLockAndEndsWithoutWritingAFile) {
  struct Case {
    int newMenuMode;
    std::string keys;
    int exitCode;
  };
  // An existing menu ends with 3 and a new one with 1. The third case changes a title and a pause
  // and also moves the choice away and back before Quit.
  const Case cases[] = {
      {0, "Alt-Q\nEnter\n", 3},
      {1, "Alt-Q\nEnter\n", 1},
      {0, "Enter\n\"XY\"\nEnter\nAlt-P\nAlt-Q\nDown\nUp\nEnter\n", 3},  // edits are discarded
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.newMenuMode = c.newMenuMode;
    // The memory is set to 2, for which Quit has to leave Num Lock switched on.
    rig.numLockMemory = 2;
    rig.run(c.keys);
    EXPECT_EQ(rig.exitCode, c.exitCode) << c.keys;
    EXPECT_EQ(rig.pc->keyFlags() & keyflag::kNumLock, keyflag::kNumLock) << c.keys;
    EXPECT_TRUE(rig.pc->dos().writtenHostPaths().empty()) << c.keys;
    EXPECT_FALSE(rig.dir.exists("MENUS/TESTMENU.ZDL"));
  }
}

TEST(LeaveDialog, ContinueStartsOnPageOneInTheColumnLastUsedWithTheEditsKept) {
  EditorRig rig;
  // Page 2, right column, path of item row 6: overwrite its first character, then Continue.
  rig.run("PgDn\nRight\nDown\nEnter\n\"X\"\nEnter\nAlt-Q\nDown\nEnter\n");
  ASSERT_FALSE(rig.exitCode);
  EXPECT_EQ(rig.p->menu.item(6, 2).path, "X12");
  // Continue goes through the editor's entry again, which resets page and field row but not the
  // column, so the mark lands on T2 and not on T1.
  EXPECT_EQ(rig.p->editPage, 1);
  EXPECT_EQ(rig.p->fieldRow, 0);
  EXPECT_EQ(rig.p->editColumn, 2);
  EXPECT_EQ(rig.markedCells(), "1:40-48");
  EXPECT_EQ(rig.cells(1, 40, 52), "Title     :T2");
  EXPECT_EQ(rig.pc->rowText(21), "Use Pg Up, and Pg Dn to scroll pages. Press Alt-C for menu colors. Page # 1     ");
  EXPECT_EQ(rig.cells(24, 1, 2), "T2");
}

TEST(LeaveDialog, AnEmptyMenuDirIsFilledFromTheCurrentDirectory) {
  struct Case {
    std::string directory;  // below C:\, made in the scratch drive
    bool fits;
  };
  const std::string name37(37, 'D');  // "C:\" + 37 = 40 characters: a blank in column 41
  // The directory is read back from the screen within 41 columns. 40 characters leave a blank that
  // shows where the text ends; 41 fill the width, and menuDir then stays empty.
  const Case cases[] = {{"MENUS", true}, {name37, true}, {name37 + "E", false}};
  for (const Case& c : cases) {
    EditorRig rig;
    rig.dir.mkdir(c.directory);
    rig.setup.currentDirectory = "C:\\" + c.directory;
    // An empty menuDir is what makes the dialog ask for the current directory; a filled one is
    // kept as it is.
    rig.menuDir = "";
    rig.run("Alt-Q\n");
    std::string expected = c.fits ? "C:\\" + c.directory : "";
    EXPECT_EQ(rig.p->menuDir, expected) << c.directory;
    // "MenuPath=" takes columns 29-37, so the path ends in column 37 + its length. The extra cell
    // must be blank, or text from the directory output would show behind it.
    EXPECT_EQ(rig.cells(22, 29, 37 + static_cast<int>(expected.size()) + 1), "MenuPath=" + expected + " ");
    EXPECT_EQ(rig.cells(22, 1, 26), "Continue    return to edit");
  }
}

TEST(SaveAsNameEntry, TakesUpToEightLettersAndDigitsInCapitals) {
  struct Case {
    std::string keys;
    std::string shown;  // columns 35-42 while the entry is open
  };
  // Characters other than letters and digits are skipped without ending the entry, so "A.B-C_D
  // E\F" gives ABCDEF. The ninth letter is dropped because the entry column has reached 43.
  const Case cases[] = {
      {"\"abc1\"\n", "ABC1____"},
      {"\"ABCDEFGHI\"\n", "ABCDEFGH"},
      {"\"ABC\"\nBackspace\n", "AB______"},
      {"\"ABC\"\nBackspace\n\"D\"\n", "ABD_____"},
      {"\"A.B-C_D E\\F\"\nTab\nHome\n", "ABCDEF__"},
      {"Backspace\nEnter\n", "________"},  // nothing typed: Enter is refused
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.run(kToSaveAs + c.keys);
    ASSERT_FALSE(rig.exitCode) << c.keys;
    EXPECT_EQ(rig.cells(24, 35, 42), c.shown) << c.keys;
    EXPECT_EQ(rig.pc->charAt(24, 43), ' ') << c.keys;
    EXPECT_EQ(rig.cells(25, 1, 55), "Press enter after typeing filename. Press ESC to abort.") << c.keys;
    EXPECT_TRUE(rig.allAttr(25, 1, 55, 0x4A)) << c.keys;
    // Row 25 is cleared in colour 7 before the shorter prompt is written, which removes the end of
    // the dialog's longer prompt.
    EXPECT_TRUE(rig.allAttr(25, 56, 80, 0x07)) << c.keys;
    // The typed name is held apart until Enter, so leaving the entry open or aborting it does not
    // rename the menu.
    EXPECT_EQ(rig.p->menuName, "TESTMENU");
    EXPECT_TRUE(rig.pc->dos().writtenHostPaths().empty());
  }
  // A full name shows no cursor.
  EditorRig full;
  // The wait gives the loop time to pass its blinking step, which must then leave both the last
  // letter and column 43 alone.
  full.run(kToSaveAs + "\"ABCDEFGHI\"\nWait 2\n");
  EXPECT_TRUE(full.allAttr(24, 35, 42, 0x07));
  EXPECT_EQ(full.pc->attrAt(24, 43), 0x00);
}

TEST(SaveAsNameEntry, EscReturnsToAFreshDialog) {
  EditorRig rig;
  rig.run(kToSaveAs + "\"XY\"\nEsc\n");
  ASSERT_FALSE(rig.exitCode);
  // The choice goes back to Quit, although Save As was selected when the entry began.
  EXPECT_EQ(rig.p->dialogChoice, 1);
  EXPECT_EQ(rig.pc->attrAt(21, 1), 0x1E);
  EXPECT_EQ(rig.cells(23, 1, 43), "Save        keep changes, save as: TESTMENU");
  EXPECT_EQ(rig.cells(24, 1, 80), "Save As...  enter a new filename" + std::string(48, ' '));
  EXPECT_EQ(rig.cells(25, 1, 58), "Use the arrow keys to move, and enter to make a selection.");
  // The dialog acts on keys again: a second Save As starts with an empty name.
  EditorRig again;
  // ESC put the choice back on the first row, so three Downs are needed again to reach Save As.
  again.run(kToSaveAs + "\"XY\"\nEsc\n" + times(3, "Down") + "Enter\n\"Z\"\n");
  EXPECT_EQ(again.cells(24, 35, 42), "Z_______");
}

// Save and Save As hand the menu to the save, which writes both files into menuDir and ends the run.
TEST(SaveChoices, WriteTheMenuUnderTheCurrentOrTheNewName) {
  struct Case {
    const char* name;
    int newMenuMode;
    std::string keys;
    std::string savedAs;
    int exitCode;
  };
  // The savedAs value is what the entry makes of the keys: capitals, no more than eight
  // characters, and backspaces applied. Enter on an empty name is refused, and the entry goes on
  // until Q is typed.
  const Case cases[] = {
      {"save", 0, "Alt-Q\nDown\nDown\nEnter\n", "TESTMENU", 3},
      {"save as", 0, kToSaveAs + "\"new1\"\nEnter\n", "NEW1", 3},
      {"save as after a refused enter", 0, kToSaveAs + "Enter\n\"Q\"\nEnter\n", "Q", 3},
      {"save as, two backspaces", 0, kToSaveAs + "\"ABC\"\nBackspace\nBackspace\nEnter\n", "A", 3},
      {"save as, nine letters", 0, kToSaveAs + "\"abcdefghi\"\nEnter\n", "ABCDEFGH", 3},
      {"new menu: save as", 1, "Alt-Q\nDown\nDown\nEnter\n\"mine\"\nEnter\n", "MINE", 1},
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.newMenuMode = c.newMenuMode;
    rig.menuName = c.newMenuMode == 1 ? "DEFLTMNU" : "TESTMENU";
    // The added tail makes the old file differ from a plain encoding of the menu, so a rewrite
    // under the old name would be noticed.
    const std::string oldBytes = encodeMenuFile(rig.menu) + "old tail";
    if (c.newMenuMode == 0) rig.dir.write("MENUS/TESTMENU.ZDL", oldBytes);
    // Change the title of item row 1 first: "T1" becomes "S1".
    rig.run("Enter\n\"S\"\nEnter\n" + c.keys);
    EXPECT_EQ(rig.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(rig.p->menuName, c.savedAs) << c.name;
    auto saved = decodeMenuFile(rig.dir.read("MENUS/" + c.savedAs + ".ZDL"));
    ASSERT_TRUE(saved) << c.name;
    EXPECT_EQ(saved->item(1, 1).title, "S1") << c.name;
    EXPECT_TRUE(rig.dir.exists("MENUS/" + c.savedAs + ".BAT")) << c.name;
    // Saving under another name leaves the old menu file byte for byte as it was and makes no
    // batch file for it.
    if (c.newMenuMode == 0 && c.savedAs != "TESTMENU") {
      EXPECT_EQ(rig.dir.read("MENUS/TESTMENU.ZDL"), oldBytes) << c.name;
      EXPECT_FALSE(rig.dir.exists("MENUS/TESTMENU.BAT")) << c.name;
    }
  }
}

}  // namespace
}  // namespace zed
