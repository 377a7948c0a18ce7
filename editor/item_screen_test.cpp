/*
 * Plays scripted keys through the editor and checks what they leave in the text buffer, the key
 * flags and the Program state. A test builds an EditorRig, if need be from a changed numbered
 * menu, sets its fields and then calls run; text, attributes and state are read from the rig
 * afterwards. An empty exitCode means the editor was still waiting for keys. Screen rows and
 * columns count from 1 but fieldRow from 0, so field row 9 is screen row 10. The last test plays
 * random keys and checks ranges instead of exact screens.
 */
#include "editor/item_screen.h"

#include <filesystem>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "testsupport/editor_test_rig.h"
#include "testsupport/screen_text.h"

namespace zed {
namespace {

using test::EditorRig;
using test::times;

// Both codes lie above 127, so the casts make them plain char values that compare equal to the
// characters in the strings the rig returns.
constexpr char kSep = static_cast<char>(196);
constexpr char kBar = static_cast<char>(219);

// The three help texts are 76 characters long, trailing blank included, so that adding "Yes " or
// "No  " gives exactly one 80-column row.
const std::string kTitleHelp = "Title is the selection which will appear on menu screen.       Pause after: ";
const std::string kPathHelp = "Path line consists of drive and directory. Example: E:\\MYDIR   Pause after: ";
const std::string kFilenameHelp = "Executable filename: .BAT .COM or .EXE Example: GO.BAT         Pause after: ";

// Needs s.size() <= width: the subtraction is unsigned, so a longer text would ask for a huge run
// of blanks.
std::string padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

TEST(ItemScreen, FirstEntryDrawsPageOneWithTheLeftTitleMarked) {
  EditorRig rig;
  rig.run("");
  ASSERT_FALSE(rig.exitCode);

  // Item blocks: three field rows per item row and a separator.
  EXPECT_EQ(rig.pc->rowText(1), padded("Title     :T1", 39) + padded("Title     :T2", 41));
  // The left item takes columns 1-39 and the right one columns 40-80, hence the widths 39 and 41.
  // The items are numbered across the rows: item row r, column c holds number 2 * (r - 1) + c, so
  // item row 5 shows F9 and F10.
  EXPECT_EQ(rig.pc->rowText(2), padded("Path      :P1", 39) + padded("Path      :P2", 41));
  EXPECT_EQ(rig.pc->rowText(19), padded("Filename  :F9", 39) + padded("Filename  :F10", 41));
  // A block is four screen rows high, which puts the separators on the multiples of 4. 0x70 is
  // kItemAreaAttribute, 112.
  for (int row : {4, 8, 12, 16, 20}) {
    EXPECT_EQ(rig.cells(row, 1, 80), std::string(80, kSep)) << row;
    EXPECT_TRUE(rig.allAttr(row, 1, 80, 0x70)) << row;
  }
  // The marking is reported as "row:first-last". It covers the nine label cells, and the next
  // check shows that the value and the right half keep the item area colours.
  EXPECT_EQ(rig.markedCells(), "1:1-9");
  EXPECT_TRUE(rig.allAttr(1, 10, 80, 0x70));

  // Help rows, white on black, each a full row.
  EXPECT_EQ(rig.pc->rowText(21), "Use Pg Up, and Pg Dn to scroll pages. Press Alt-C for menu colors. Page # 1     ");
  EXPECT_EQ(rig.pc->rowText(22), "Mouse is not active at this time. Press the asterik (*) key to Blank an entry.  ");
  EXPECT_EQ(rig.pc->rowText(23), "Press Alt-Q to quit. Press Alt-P to toggle a pause after running the item.      ");
  EXPECT_EQ(rig.pc->rowText(25), kTitleHelp + "No  ");
  for (int row : {21, 22, 23, 25}) EXPECT_TRUE(rig.allAttr(row, 1, 80, 0x0F)) << row;

  // Row 24: the current field's text in white over a light grey bar.
  EXPECT_EQ(rig.cells(24, 1, 2), "T1");
  EXPECT_TRUE(rig.allAttr(24, 1, 2, 0x0F));
  // The bar starts right behind the text, so its first column depends on the text length: two
  // characters leave 78 cells.
  EXPECT_EQ(rig.cells(24, 3, 80), std::string(78, kBar));
  EXPECT_TRUE(rig.allAttr(24, 3, 80, 0x07));
  EXPECT_EQ(rig.p->editPage, 1);
  EXPECT_EQ(rig.p->editMode, 0);
}

// Compares the complete screen text, which also catches stray characters that checks of single
// rows would miss. Attributes are not part of the picture.
TEST(ItemScreen, PageTwoAsAPicture) {
  Menu menu = test::numberedMenu();
  // Item (6, 2) is the one the keys end on, so its pause appears as Yes on row 25. Item (8, 1) is
  // the third block of page 2, and its title replaces T15 on screen row 9.
  menu.item(6, 2).pauseAfter = 1;
  menu.item(8, 1).title = "A title of more than twenty-seven characters";
  EditorRig rig(menu);
  // Two Downs lead to field row 2 and Right to column 2: item row 5 * (2 - 1) + 2 div 4 + 1 = 6,
  // file name F12.
  rig.run("PgDn\nDown\nDown\nRight\n");
  ASSERT_FALSE(rig.exitCode);
  // Page 2 on the right column's file name field: its text on row 24, its pause on row 25, a long title cut
  // with its overflow mark.
  EXPECT_EQ(test::screenPicture(*rig.pc), test::picture(R"(
Title     :T11                         Title     :T12
Path      :P11                         Path      :P12
Filename  :F11                         Filename  :F12
────────────────────────────────────────────────────────────────────────────────
Title     :T13                         Title     :T14
Path      :P13                         Path      :P14
Filename  :F13                         Filename  :F14
────────────────────────────────────────────────────────────────────────────────
Title     :A title of more than twenty»Title     :T16
Path      :P15                         Path      :P16
Filename  :F15                         Filename  :F16
────────────────────────────────────────────────────────────────────────────────
Title     :T17                         Title     :T18
Path      :P17                         Path      :P18
Filename  :F17                         Filename  :F18
────────────────────────────────────────────────────────────────────────────────
Title     :T19                         Title     :T20
Path      :P19                         Path      :P20
Filename  :F19                         Filename  :F20
────────────────────────────────────────────────────────────────────────────────
Use Pg Up, and Pg Dn to scroll pages. Press Alt-C for menu colors. Page # 2
Mouse is not active at this time. Press the asterik (*) key to Blank an entry.
Press Alt-Q to quit. Press Alt-P to toggle a pause after running the item.
F12█████████████████████████████████████████████████████████████████████████████
Executable filename: .BAT .COM or .EXE Example: GO.BAT         Pause after: Yes
)"));
}

TEST(ItemScreen, EntryTakesTheHighlightSetUnlessTheColourEditorHasBeenOpened) {
  struct Case {
    int colorEditorOpened;
    int highlightFgBefore;
    int expected;
  };
  // The starting value 9 differs from 14, so the two outcomes can be told apart: with the flag at
  // 0 the entry replaces it, with the flag at 1 it survives.
  for (const Case& c : {Case{0, 9, 14}, Case{1, 9, 9}}) {
    EditorRig rig;
    // The hook sets the state before the editor starts. Setting it after run would be too late, as
    // the entry has made its choice by then.
    rig.beforeRun = [&](Program& p) {
      p.colorEditorOpened = c.colorEditorOpened;
      p.highlightFg = c.highlightFgBefore;
    };
    rig.run("");
    EXPECT_EQ(rig.p->highlightFg, c.expected) << c.colorEditorOpened;
  }
}

TEST(ItemScreen, LongTextsShowTwentySevenCharactersAndARedOverflowMark) {
  Menu menu = test::numberedMenu();
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  menu.item(1, 1).title = thirty;
  // 28 characters is the shortest text that overflows and 27 the longest that fits, so the limit
  // is tested from both sides.
  menu.item(1, 2).title = thirty.substr(0, 28);
  menu.item(2, 1).title = thirty.substr(0, 27);  // fits: no mark
  EditorRig rig(menu);
  rig.run("");

  // The label with its colon takes 11 cells, so the value starts in column 12 on the left and in
  // column 51 on the right. After 27 characters the mark follows in column 39 or 78.
  EXPECT_EQ(rig.cells(1, 12, 38), thirty.substr(0, 27));
  EXPECT_EQ(rig.pc->charAt(1, 39), 175);
  EXPECT_EQ(rig.pc->attrAt(1, 39), 0x74);  // red on light grey
  EXPECT_EQ(rig.cells(1, 51, 77), thirty.substr(0, 27));
  EXPECT_EQ(rig.pc->charAt(1, 78), 175);
  EXPECT_EQ(rig.pc->attrAt(1, 78), 0x74);
  // Item row 2 starts on screen row 5; its title ends in column 38 and leaves the mark cell blank.
  EXPECT_EQ(rig.pc->charAt(5, 39), ' ');
  EXPECT_TRUE(rig.allAttr(1, 40, 48, 0x70));  // the text after the mark is black again
  // Row 24 shows the whole text of the current field.
  EXPECT_EQ(rig.cells(24, 1, 30), thirty);
  EXPECT_EQ(rig.pc->charAt(24, 31), 219);
}

TEST(ItemScreen, MovesSkipSeparatorRowsAndPagesKeepTheFieldPosition) {
  // The member help is a reference: it binds to the help strings at file level, which outlive the
  // table, so no case may pass a temporary there.
  struct Case {
    const char* name;
    std::string keys;
    int fieldRow, editColumn, editPage;
    std::string marked, fieldText;
    const std::string& help;
  };
  // Seven Downs pass the field rows 1, 2, 4, 5, 6, 8 and 9. Row 9 is 9 div 4 + 1 = item row 3, and
  // 9 mod 4 = 1 is its path, so the right column shows P6; one page on, item row 8 shows P16.
  const std::string toPath3Right = "Right\n" + times(7, "Down");  // path of item row 3, right column
  // A page has 15 field rows, so 14 Downs reach the bottom and the other six of "down past bottom"
  // must do nothing. The second PgDn and the second Right likewise stay where they are.
  const Case cases[] = {
      {"down twice", times(2, "Down"), 2, 1, 1, "3:1-9", "F1", kFilenameHelp},
      {"down over separator", times(3, "Down"), 4, 1, 1, "5:1-9", "T3", kTitleHelp},
      {"up over separator", times(3, "Down") + "Up\n", 2, 1, 1, "3:1-9", "F1", kFilenameHelp},
      {"up at top", "Up\n", 0, 1, 1, "1:1-9", "T1", kTitleHelp},
      {"right", "Right\n", 0, 2, 1, "1:40-48", "T2", kTitleHelp},
      {"right twice", "Right\nRight\n", 0, 2, 1, "1:40-48", "T2", kTitleHelp},
      {"right, left, left", "Right\nLeft\nLeft\n", 0, 1, 1, "1:1-9", "T1", kTitleHelp},
      {"down past bottom", times(20, "Down"), 18, 1, 1, "19:1-9", "F9", kFilenameHelp},
      {"path of row 3, right", toPath3Right, 9, 2, 1, "10:40-48", "P6", kPathHelp},
      {"pgdn keeps position", toPath3Right + "PgDn\n", 9, 2, 2, "10:40-48", "P16", kPathHelp},
      {"pgdn twice", toPath3Right + "PgDn\nPgDn\n", 9, 2, 2, "10:40-48", "P16", kPathHelp},
      {"pgdn then pgup", toPath3Right + "PgDn\nPgUp\n", 9, 2, 1, "10:40-48", "P6", kPathHelp},
      {"move on page 2", "PgDn\nDown\nDown\nDown\n", 4, 1, 2, "5:1-9", "T13", kTitleHelp},
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.run(c.keys);
    ASSERT_FALSE(rig.exitCode) << c.name;
    EXPECT_EQ(rig.p->fieldRow, c.fieldRow) << c.name;
    EXPECT_EQ(rig.p->editColumn, c.editColumn) << c.name;
    EXPECT_EQ(rig.p->editPage, c.editPage) << c.name;
    EXPECT_EQ(rig.markedCells(), c.marked) << c.name;
    EXPECT_EQ(rig.cells(24, 1, static_cast<int>(c.fieldText.size())), c.fieldText) << c.name;
    // The bar must begin in the very next cell, or the end of a longer text from an earlier field
    // would remain on row 24.
    EXPECT_EQ(rig.pc->charAt(24, static_cast<int>(c.fieldText.size()) + 1), 219) << c.name;
    EXPECT_EQ(rig.pc->rowText(25), c.help + "No  ") << c.name;
    // Offset 72 of the string is screen column 73, where the page number text begins.
    EXPECT_EQ(rig.pc->rowText(21).substr(72, 3), "# " + std::to_string(c.editPage)) << c.name;
    // The third cell tells the pages apart: "T1 " needs its blank, as T11 starts with the same two
    // characters.
    EXPECT_EQ(rig.cells(1, 12, 14), c.editPage == 1 ? "T1 " : "T11") << c.name;
  }
}

TEST(ItemScreen, KeysThatCannotActLeaveTheScreenAndTheMenuAsTheyWere) {
  struct Case {
    const char* name;
    std::string before, keys;
  };
  const Case cases[] = {
      {"up at the top", "", "Up\n"},
      {"left in column 1", "", "Left\n"},
      {"right in column 2", "Right\n", "Right\n"},
      {"down at the bottom", times(14, "Down"), "Down\n"},
      {"keys not in the table", "Down\n",
       "Home\nEnd\nF1\nAlt-V\nAlt-E\nEsc\nBackspace\nTab\nSpace\n\"a\"\nIns\nDel\nChar 0\nChar 255\n"},
  };
  // Two rigs are compared: one plays the leading keys, the other the same keys and then those that
  // must do nothing. The whole video memory has to match, so a changed attribute fails as well as
  // a changed character.
  for (const Case& c : cases) {
    EditorRig base, more;
    base.run(c.before);
    more.run(c.before + c.keys);
    ASSERT_FALSE(more.exitCode) << c.name;
    EXPECT_EQ(base.pc->video, more.pc->video) << c.name;
    EXPECT_EQ(more.p->menu, base.p->menu) << c.name;
    EXPECT_EQ(more.p->fieldRow, base.p->fieldRow) << c.name;
  }
}

TEST(ItemScreen, AltPTogglesThePauseOfTheCurrentItemOnly) {
  // Three Downs cross the first separator to field row 4, which on page 2 is item row 5 + 1 + 1 =
  // 7 and screen row 5. Its right item is number 14.
  const std::string toRow7Right = "PgDn\nRight\n" + times(3, "Down");  // title of item row 7, right
  struct Case {
    int presses;
    int expected;
    const char* shown;
  };
  // The second press has to bring back 0, and "No  " has to cover the last letter of "Yes ".
  for (const Case& c : {Case{1, 1, "Yes "}, Case{2, 0, "No  "}}) {
    EditorRig rig;
    rig.run(toRow7Right + times(c.presses, "Alt-P"));
    // The expected menu differs from the numbered one in a single pause, so comparing whole menus
    // shows that no other item or colour was touched.
    Menu expected = test::numberedMenu();
    expected.item(7, 2).pauseAfter = c.expected;
    EXPECT_EQ(rig.p->menu, expected) << c.presses;
    EXPECT_EQ(rig.pc->rowText(25), kTitleHelp + c.shown) << c.presses;
    EXPECT_EQ(rig.markedCells(), "5:40-48") << c.presses;
    EXPECT_EQ(rig.pc->rowText(21).substr(72, 3), "# 2") << c.presses;
    EXPECT_EQ(rig.cells(24, 1, 3), "T14") << c.presses;
  }
}

TEST(ItemScreen, AsteriskBlanksOnlyTheCurrentField) {
  struct Case {
    std::string keys;
    int row, column;
    MenuItem expected;
    int screenRow, labelColumn;
    const char* label;
  };
  // In the second case eight Downs end on field row 10: item row 5 + 2 + 1 = 8, file name, screen
  // row 11. The numbers 15 and 16 belong to that item row, so the right item keeps T16 and P16.
  const Case cases[] = {
      {"Down\n\"*\"\n", 1, 1, {"T1", "", "F1", 0}, 2, 1, "Path      :"},
      {"PgDn\nRight\n" + times(8, "Down") + "\"*\"\n", 8, 2, {"T16", "P16", "", 0}, 11, 40, "Filename  :"},
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.run(c.keys);
    Menu expected = test::numberedMenu();
    expected.item(c.row, c.column) = c.expected;
    EXPECT_EQ(rig.p->menu, expected) << c.label;
    // The 38 cells are the 11 of the label and the 27 of the value, so none of the old text may be
    // left. With the field empty, the bar on row 24 fills the row from column 1.
    EXPECT_EQ(rig.cells(c.screenRow, c.labelColumn, c.labelColumn + 37), padded(c.label, 38)) << c.label;
    EXPECT_EQ(rig.cells(24, 1, 80), std::string(80, kBar)) << c.label;
    // Blanking acts at once and leaves the mode at 0; the asterisk is not taken as typed text.
    EXPECT_EQ(rig.p->editMode, 0);
    EXPECT_EQ(rig.markedCells(), std::to_string(c.screenRow) + ":" + std::to_string(c.labelColumn) + "-" +
                                     std::to_string(c.labelColumn + 8));
  }
}

TEST(ItemScreen, CtrlAndNumLockAreClearedAndTheirKeysDropped) {
  {
    EditorRig rig;
    // The key is dropped together with the flag: Down with Ctrl does not move the field.
    rig.run("Ctrl-Down\n");
    EXPECT_EQ(rig.p->fieldRow, 0);
    EXPECT_EQ(rig.pc->keyFlags() & keyflag::kCtrl, 0);
    EXPECT_EQ(rig.markedCells(), "1:1-9");
  }
  {
    // Num Lock on at entry: the first pass switches it off, then the arrows move.
    EditorRig rig(test::numberedMenu(), keyflag::kNumLock | keyflag::kCapsLock);
    // The value 2 must outlast the switching off of Num Lock, because Quit in the leave dialog
    // passes it to restoreNumLock. Caps Lock is not the editor's business and stays on.
    rig.numLockMemory = 2;
    rig.run("Down\nDown\n");
    EXPECT_EQ(rig.pc->keyFlags(), keyflag::kCapsLock);
    EXPECT_EQ(rig.p->fieldRow, 2);
    EXPECT_EQ(rig.p->numLockMemory, 2);
  }
}

TEST(ItemScreen, ColourEditorComesBackToTheSamePageAndField) {
  EditorRig rig;
  // Page 2, right path; in the colour editor raise the frame colour, then "Return to Edit".
  rig.run("PgDn\nRight\nDown\nAlt-C\nRight\nDown\nDown\nDown\nEnter\n");
  ASSERT_FALSE(rig.exitCode);
  EXPECT_EQ(rig.p->menu.borderColor, 8);
  EXPECT_EQ(rig.p->colorEditorOpened, 1);
  EXPECT_EQ(rig.markedCells(), "2:40-48");
  EXPECT_EQ(rig.pc->rowText(21).substr(72, 3), "# 2");
  EXPECT_EQ(rig.pc->rowText(2), padded("Path      :P11", 39) + padded("Path      :P12", 41));
  EXPECT_EQ(rig.cells(24, 1, 3), "P12");
  // Keys still act after the visit.
  EditorRig after;
  // The final Down moves from the path to the file name, screen row 3, which shows that the main
  // loop is running again on the same field.
  after.run("PgDn\nRight\nDown\nAlt-C\nDown\nDown\nDown\nEnter\nDown\n");
  EXPECT_EQ(after.markedCells(), "3:40-48");
}

// Any key sequence, in every mode, ends the run cleanly or leaves it waiting for keys, keeps the editor's
// state in range and writes files only by saving.
TEST(Editor, RandomKeySequencesNeverBreakTheEditor) {
  const char* pool[] = {"Up",      "Down",  "Left",  "Right", "PgUp",  "PgDn",  "Home",      "End",
                        "Ins",     "Del",   "Enter", "Esc",   "Space", "Tab",   "Backspace", "F1",
                        "Alt-C",   "Alt-P", "Alt-Q", "Alt-V", "Alt-E", "Alt-S", "Ctrl-Down", "Ctrl-A",
                        "NumLock", "\"*\"", "\"a\"", "\"Z\"", "\"9\"", "\".\"", "Char 0",    "Char 255"};
  // The fixed seed makes a failing run repeatable. The generator's numbers are reduced with %
  // because the standard fixes its sequence, while the results of the distribution classes may
  // differ between libraries.
  std::mt19937 random(20240607);
  for (int run = 0; run < 150; ++run) {
    std::string keys;
    for (int i = 0; i < 120; ++i) keys += std::string(pool[random() % std::size(pool)]) + "\n";
    EditorRig rig;
    // Runs 0, 3, 6 and so on use a new menu, 50 of the 150, so both forms of the leave dialog are
    // covered.
    rig.newMenuMode = run % 3 == 0 ? 1 : 0;
    rig.run(keys);
    // A run may end early through the leave dialog, with 1 for a new menu or 3 for an existing
    // one; the remaining keys then go unused. The key sequence is printed on failure so that it
    // can be replayed.
    if (rig.exitCode) {
      EXPECT_TRUE(*rig.exitCode == 1 || *rig.exitCode == 3) << keys;
    }
    const Program& p = *rig.p;
    // Field rows 3, 7, 11 and 15 are separators and must not become current.
    EXPECT_TRUE(p.fieldRow >= 0 && p.fieldRow <= 18 && p.fieldRow % 4 != 3) << keys;
    EXPECT_TRUE(p.editColumn == 1 || p.editColumn == 2) << keys;
    EXPECT_TRUE(p.editPage == 1 || p.editPage == 2) << keys;
    for (int row = 1; row <= kItemRows; ++row) {
      for (int column = 1; column <= kItemColumns; ++column) {
        const MenuItem& item = p.menu.item(row, column);
        // The limits apply to the stored texts, which may be longer than the 27 characters the
        // page shows.
        EXPECT_LE(item.title.size(), 38u) << keys;
        EXPECT_LE(item.path.size(), 73u) << keys;
        EXPECT_LE(item.filename.size(), 73u) << keys;
        EXPECT_TRUE(item.pauseAfter == 0 || item.pauseAfter == 1) << keys;
      }
    }
    // The saves reached by chance may write into MENUS and nowhere else, and just the two kinds of
    // file that belong to a menu.
    for (const std::string& path : rig.pc->dos().writtenHostPaths()) {
      std::string name = std::filesystem::path(path).filename().string();
      EXPECT_EQ(std::filesystem::path(path).parent_path(), rig.dir.path() / "MENUS") << path;
      EXPECT_TRUE(name.ends_with(".ZDL") || name.ends_with(".BAT")) << path;
    }
  }
}

}  // namespace
}  // namespace zed
