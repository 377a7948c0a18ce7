/*
 * Checks the field line editor at two levels: committedText directly on hand-built cell buffers,
 * and the rest by sending key scripts through an EditorRig and reading the menu, the mode and the
 * screen. A script starts on the title of item row 1, left column, moves to a field, opens it with
 * Enter and then types. If it stops before a further Enter or Esc, the edit is still open and the
 * test sees the edit-mode screen; otherwise it sees the stored field and the navigation page.
 * Colours are compared as attribute bytes with the background in the high digit: 0x70 is black on
 * light grey, 0x07 the reverse.
 */
#include "editor/field_editor.h"

#include <gtest/gtest.h>

#include "testsupport/editor_test_rig.h"

namespace zed {
namespace {

using test::EditorRig;
using test::times;

// Cells from `first` on, '~' standing for an empty cell.
CellBuffer cellsOf(int first, const std::string& pattern) {
  CellBuffer cells;
  cells.fill(kEmptyCell);
  // The cast matters where char is signed: byte 254 would otherwise become -2, which is
  // kEmptyCell.
  for (size_t i = 0; i < pattern.size(); ++i)
    cells[first + i] = pattern[i] == '~' ? kEmptyCell : static_cast<unsigned char>(pattern[i]);
  return cells;
}

// The field starts at column 8 throughout. With `last` 10 only cells 8 to 10 count: ABCDE gives
// ABC, and ~~~DE gives an empty text because the search for the end runs back past the first
// column.
TEST(Commit, TakesTheCellsUpToTheRightmostCharacterWithGapsAsSpaces) {
  struct Case {
    std::string pattern;
    int last;
    std::string expected;
  };
  // The NUL case passes its length explicitly, since a string built from the bare literal would
  // stop after the A.
  const Case cases[] = {
      {"", 45, ""},        {"~~~~", 45, ""},
      {"AB", 45, "AB"},    {"A~B", 45, "A B"},
      {"AB~~~", 45, "AB"}, {" ~~", 45, " "},      // a typed space is a character
      {"~~X", 45, "  X"},  {"ABCDE", 10, "ABC"},  // cells past the last column are not taken
      {"~~~DE", 10, ""},   {std::string("A\0B", 3), 45, std::string("A\0B", 3)},  // a NUL from a file is a character
  };
  for (const Case& c : cases) EXPECT_EQ(committedText(cellsOf(8, c.pattern), 8, c.last), c.expected) << c.pattern;
}

// Keys that make the field of item row 1, left column, current.
std::string navigateTo(FieldKind kind) { return times(static_cast<int>(kind), "Down"); }

// Fixed to item row 1, left column, the item that is current when the editor opens; navigateTo
// relies on the same start.
std::string& fieldOf(Menu& m, FieldKind kind) {
  MenuItem& item = m.item(1, 1);
  return kind == FieldKind::Title ? item.title : kind == FieldKind::Path ? item.path : item.filename;
}

TEST(FieldEditor, EditModeDrawsTheOldTextThePromptAndTheEndMark) {
  struct Case {
    FieldKind kind;
    std::string keys;  // to the field and Enter
    std::string old, label, prompt;
    int first, endMark, markRow, markColumn;
  };
  // The Path case goes to the right column, so its value cells start at 51 instead of 12; each
  // mark is 27 cells wide, here 51 to 77.
  const Case cases[] = {
      {FieldKind::Title, "Enter\n", "", "Old Title", "Title >", 8, 46, 1, 12},
      {FieldKind::Path, "Right\nDown\nEnter\n", "P2", "Old Path", "Path >", 7, 80, 2, 51},
      {FieldKind::Filename, "Down\nDown\nEnter\n", "F1", "Old Filename", "Filename >", 11, 80, 3, 12},
  };
  for (const Case& c : cases) {
    Menu menu = test::numberedMenu();
    menu.item(1, 1).title = "";
    EditorRig rig(menu);
    rig.run(c.keys);
    // The script ends right after Enter, so the line editor is still waiting for a key and
    // editMode has not yet been set back.
    ASSERT_EQ(rig.p->editMode, 1) << c.label;

    EXPECT_EQ(rig.pc->rowText(21).substr(0, 79),
              "Press the Insert key to insert a space, press the delete key to delete a space.");
    EXPECT_TRUE(rig.allAttr(21, 1, 79, 0x0F));
    // The help text is 79 cells long, so column 80 keeps the black on light grey of the cleared
    // page.
    EXPECT_EQ(rig.pc->attrAt(21, 80), 0x70);
    EXPECT_EQ(rig.cells(22, 1, static_cast<int>(c.label.size())), c.label);
    EXPECT_EQ(rig.pc->attrAt(22, 1), 0x0F);
    // Column 20 lies past the longest label: row 22 is not blanked in edit mode, only written over
    // where the label goes.
    EXPECT_EQ(rig.pc->attrAt(22, 20), 0x70);
    EXPECT_EQ(rig.cells(23, 1, 3), c.old + std::string(3 - c.old.size(), ' '));

    int promptEnd = static_cast<int>(c.prompt.size());
    EXPECT_EQ(rig.cells(24, 1, promptEnd), c.prompt) << c.label;
    EXPECT_TRUE(rig.allAttr(24, 1, promptEnd, 0x0C)) << c.label;
    // Ties the table to the layout: the field begins right after its prompt, for example Filename
    // > takes 10 cells and the field starts at 11.
    EXPECT_EQ(c.first, promptEnd + 1);
    EXPECT_EQ(rig.pc->charAt(24, c.endMark), '<') << c.label;
    EXPECT_EQ(rig.pc->attrAt(24, c.endMark), 0x0C) << c.label;
    std::string field = rig.cells(24, c.first, c.endMark - 1);
    EXPECT_EQ(field, c.old + std::string(field.size() - c.old.size(), ' ')) << c.label;
    // The cursor on the first cell, reversed or normal with the seconds; the rest of the field normal.
    int cursorAttr = rig.pc->attrAt(24, c.first);
    EXPECT_TRUE(cursorAttr == 0x70 || cursorAttr == 0x07) << c.label;

    EXPECT_EQ(rig.cells(25, 62, 80), "Press ESC to abort.");
    // runLineEditor writes this hint before it sets colours itself, so the attribute comes from
    // the setColors call in editCurrentField.
    EXPECT_TRUE(rig.allAttr(25, 62, 80, 0x07));
    // The value cells of the field are marked on the page, the label cells are not.
    EXPECT_EQ(rig.markedCells(),
              std::to_string(c.markRow) + ":" + std::to_string(c.markColumn) + "-" + std::to_string(c.markColumn + 26))
        << c.label;
  }
}

TEST(FieldEditor, KeysEditTheCellsAndEnterOrEscEndsTheEdit) {
  // The lengths sit around the limits. A title has 38 cells (8 to 45), so t50 is 12 too long. A
  // filename has 69 cells (11 to 79) but may be stored up to 73, the length of f73. A path starts
  // at column 7 and the buffer ends at 100, so only 94 characters of p120 are loaded, and 73 of
  // those are committed.
  const std::string t38 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ab";
  const std::string t50 = t38 + "cdefghijklmn";
  const std::string f73 = std::string(60, 'f') + "0123456789xyz";
  const std::string p120 = std::string(110, 'p') + "0123456789";
  struct Case {
    const char* name;
    FieldKind kind;
    std::string old, keys, expected;
  };
  // Some cases depend on exact cursor columns. After 37 Rights in a title the cursor is on column
  // 45: Ins replaces the last character by a space, while Del on t50 pulls in column 46, which
  // holds t50[38]. After 38 typed characters it is on column 46, where the loop of Del has nothing
  // to move. Right stops at column 79 of a path, so X lands there behind 72 empty cells that
  // become spaces, and Y is dropped.
  const Case cases[] = {
      {"type into an empty title", FieldKind::Title, "", "\"AB\"\nEnter\n", "AB"},
      {"a title takes 38", FieldKind::Title, "", "\"" + t38 + "XYZ\"\nEnter\n", t38},
      {"a filename takes 69", FieldKind::Filename, "", "\"" + std::string(75, 'n') + "\"\nEnter\n",
       std::string(69, 'n')},
      {"a path takes 73", FieldKind::Path, "", "\"" + std::string(80, 'q') + "\"\nEnter\n", std::string(73, 'q')},
      {"insert before the G", FieldKind::Path, "C:\\GAMES", times(3, "Right") + "Ins\nEnter\n", "C:\\ GAMES"},
      {"delete the backslash", FieldKind::Path, "C:\\DOS", times(2, "Right") + "Del\nEnter\n", "C:DOS"},
      {"backspace at the end", FieldKind::Filename, "GO.BAT", times(6, "Right") + "Backspace\nEnter\n", "GO.BA"},
      {"backspace leaves a gap", FieldKind::Filename, "GO.BAT", times(3, "Right") + "Backspace\nEnter\n", "GO BAT"},
      {"typed trailing space", FieldKind::Title, "ABC", times(3, "Right") + "Space\nEnter\n", "ABC "},
      {"everything backspaced", FieldKind::Title, "ABC", times(3, "Right") + times(3, "Backspace") + "Enter\n", ""},
      {"esc keeps the old text", FieldKind::Title, "ABC", "\"XY\"\nIns\nDel\nEsc\n", "ABC"},
      {"insert on the last column", FieldKind::Title, t38, times(37, "Right") + "Ins\nEnter\n",
       t38.substr(0, 37) + " "},
      {"enter mid-line keeps all", FieldKind::Title, "HELLO", "Right\nRight\nEnter\n", "HELLO"},
      {"overwrite mid-line", FieldKind::Title, "HELLO", "Right\n\"AR\"\nEnter\n", "HARLO"},
      {"left at the first column", FieldKind::Title, "AB", "Left\n\"X\"\nEnter\n", "XB"},
      {"backspace at the first column", FieldKind::Title, "AB", "Backspace\n\"X\"\nEnter\n", "XB"},
      {"right stops on the last column", FieldKind::Path, "", times(80, "Right") + "\"XY\"\nEnter\n",
       std::string(72, ' ') + "X"},
      {"delete past the end changes nothing", FieldKind::Title, "", "\"" + t38 + "\"\nDel\nEnter\n", t38},
      {"tab is stored", FieldKind::Title, "", "Tab\n\"A\"\nEnter\n", "\tA"},
      // A path or file name drops the characters whose bytes would break its line in the launch batch (a line
      // feed, an end-of-file mark, however they are typed); a title holds them.
      {"a path drops line breaks", FieldKind::Path, "", "\"C:◙\\→X\"\nChar 10\nChar 26\n\"Y\"\nEnter\n", "C:\\XY"},
      {"a filename drops them too", FieldKind::Filename, "GO", times(2, "Right") + "\"◙.BAT→\"\nEnter\n", "GO.BAT"},
      {"a title holds them", FieldKind::Title, "", "\"A◙B→\"\nChar 10\nEnter\n", "A\nB\x1A\n"},
      {"item-screen keys do nothing", FieldKind::Title, "",
       "PgDn\nUp\nDown\nAlt-Q\nAlt-P\nAlt-C\nAlt-V\nHome\nF1\n\"*\"\nEnter\n", "*"},
      {"ctrl key dropped", FieldKind::Title, "", "Ctrl-A\n\"B\"\nEnter\n", "B"},
      {"long title cut at commit", FieldKind::Title, t50, "Enter\n", t38},
      {"long title: esc keeps it", FieldKind::Title, t50, "Esc\n", t50},
      {"delete pulls the cell past the end", FieldKind::Title, t50, times(37, "Right") + "Del\nEnter\n",
       t38.substr(0, 37) + t50[38]},
      {"long filename cut to the width", FieldKind::Filename, f73, "Enter\n", f73.substr(0, 69)},
      {"long path beyond the cell buffer", FieldKind::Path, p120, "End\nEnter\n", p120.substr(0, 73)},
  };
  for (const Case& c : cases) {
    Menu menu = test::numberedMenu();
    fieldOf(menu, c.kind) = c.old;
    EditorRig rig(menu);
    rig.run(navigateTo(c.kind) + "Enter\n" + c.keys);
    // An exit code would mean that a key typed into the field, such as Alt-Q, had reached the item
    // screen and ended the program.
    ASSERT_FALSE(rig.exitCode) << c.name;
    // The whole menu is compared, so a change to another field, item, pause flag or colour fails
    // too.
    Menu expected = menu;
    fieldOf(expected, c.kind) = c.expected;
    EXPECT_EQ(rig.p->menu, expected) << c.name;
    EXPECT_EQ(rig.p->editMode, 0) << c.name;
    // PgDn inside a field must not turn the page.
    EXPECT_EQ(rig.p->editPage, 1) << c.name;
  }
}

TEST(FieldEditor, AfterTheEditThePageShowsTheFieldInNavigationMode) {
  struct Case {
    std::string keys;
    std::string shown;
  };
  // The typed XY overwrites the first two cells of ABC; Enter stores XYC with the untouched third
  // cell, while Esc brings back ABC.
  for (const Case& c : {Case{"\"XY\"\nEnter\n", "XYC"}, Case{"\"XY\"\nEsc\n", "ABC"}}) {
    Menu menu = test::numberedMenu();
    menu.item(1, 1).path = "ABC";
    EditorRig rig(menu);
    rig.run("Down\nEnter\n" + c.keys);
    // The mark is back on the nine label cells; during the edit it was on the value cells.
    EXPECT_EQ(rig.markedCells(), "2:1-9") << c.shown;
    EXPECT_EQ(rig.cells(2, 1, 14), "Path      :" + c.shown);
    EXPECT_EQ(rig.cells(24, 1, 3), c.shown);
    // Navigation fills row 24 with the bar character 219 and writes the text over it, so the bar
    // resumes directly behind three letters.
    EXPECT_EQ(rig.pc->charAt(24, 4), 219);
    EXPECT_EQ(rig.pc->rowText(22), "Mouse is not active at this time. Press the asterik (*) key to Blank an entry.  ");
  }
}

TEST(FieldEditor, AFullTitleHidesTheCursorAndKeepsTheEndMark) {
  const std::string t38 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ab";
  Menu menu = test::numberedMenu();
  menu.item(1, 1).title = "";
  EditorRig rig(menu);
  // After 38 characters the cursor is on column 46, the cell of the end mark. Typing and blinking
  // both do nothing there, so XYZ is lost and the mark keeps its character and colour.
  rig.run("Enter\n\"" + t38 + "XYZ\"\n");
  EXPECT_EQ(rig.cells(24, 8, 46), t38 + "<");
  EXPECT_TRUE(rig.allAttr(24, 8, 45, 0x07));  // no reversed cursor cell
  EXPECT_EQ(rig.pc->attrAt(24, 46), 0x0C);
}

TEST(FieldEditor, InsertShiftsTheLineAndKeepsTheCursorOnTheNewSpace) {
  Menu menu = test::numberedMenu();
  menu.item(1, 1).path = "C:\\GAMES";
  EditorRig rig(menu);
  rig.run("Down\nEnter\n" + times(3, "Right") + "Ins\n");
  // Three Rights put the cursor on the G in column 10. Ins moves GAMES to columns 11 to 15 and
  // leaves the cursor on the new space.
  EXPECT_EQ(rig.cells(24, 7, 16), "C:\\ GAMES ");
  // Only column 10 may be reversed. The cells on both sides are checked, since the shift redraws
  // the right part and each Right has to restore the cell it leaves.
  EXPECT_TRUE(rig.allAttr(24, 7, 9, 0x07));
  EXPECT_TRUE(rig.allAttr(24, 11, 79, 0x07));
  int cursor = rig.pc->attrAt(24, 10);
  EXPECT_TRUE(cursor == 0x70 || cursor == 0x07);
}

// Rows 24 and 25 hold 160 cells and the text has 250, so without the limit in writeAt the output
// would run past the last row and push the page up.
TEST(FieldEditor, ATextLongerThanTheScreenRowsNeverScrollsThePage) {
  std::string longPath;
  // The alphabet repeats every 26 characters and a row has 80, so text displaced by one row is off
  // by two letters and does not match.
  for (int i = 0; i < 250; ++i) longPath += static_cast<char>('a' + i % 26);
  Menu menu = test::numberedMenu();
  menu.item(1, 1).path = longPath;
  // The first script stays in navigation, the second opens the field; editMode tells below which
  // rows to expect.
  for (const std::string keys : {"Down\n", "Down\nEnter\n"}) {
    EditorRig rig(menu);
    rig.run(keys);
    EXPECT_EQ(rig.cells(1, 1, 13), "Title     :T1") << keys;
    // The last cell of the separator under the bottom item block; together with row 1 it shows
    // that the page has not moved.
    EXPECT_EQ(rig.pc->charAt(20, 80), 196) << keys;
    if (rig.p->editMode == 0) {
      // Row 24 shows the whole text as far as rows 24 and 25 go.
      EXPECT_EQ(rig.cells(24, 1, 80) + rig.cells(25, 1, 80), longPath.substr(0, 160));
    } else {
      EXPECT_EQ(rig.cells(22, 1, 8), "Old Path");
      EXPECT_EQ(rig.cells(23, 1, 80), longPath.substr(0, 80));
      EXPECT_EQ(rig.cells(24, 1, 6), "Path >");
      EXPECT_EQ(rig.cells(24, 7, 79).substr(1), longPath.substr(1, 72));
      EXPECT_EQ(rig.cells(25, 62, 80), "Press ESC to abort.");
    }
  }
}

// The blinking cursors: at each key read the cursor cell shows reversed in even seconds and normally in
// odd ones (a sample taken just after the second changed may still show the previous second's look).
TEST(BlinkingCursor, FollowsTheSecondsInTheLineEditorAndTheNameEntry) {
  struct Case {
    const char* name;
    std::string keys;
    int column;
  };
  const Case cases[] = {
      {"line editor", "Enter\nWait 3\n", 8},
      {"name entry", "Alt-Q\nDown\nDown\nDown\nEnter\nWait 3\n", 35},
  };
  for (const Case& c : cases) {
    EditorRig rig;
    int checked = 0, reversed = 0, mismatches = 0, secondChanges = 0;
    int lastSecond = -1;
    bool waiting = false;
    // Samples the screen at key reads, before the line editor reacts to the result of that read,
    // so it sees the look left by the previous pass.
    rig.onKeyRead = [&](long) {
      int second = rig.pc->clock().second;
      if (second != lastSecond) ++secondChanges;
      lastSecond = second;
      // Only once the edit row is up: the prompt or the underscores are on row 24.
      waiting = waiting || (c.column == 8 ? rig.pc->charAt(24, 7) == '>' : rig.pc->charAt(24, 42) == '_');
      if (!waiting) return;
      int attr = rig.pc->attrAt(24, c.column);
      ++checked;
      if (attr == 0x70) ++reversed;
      if (attr != (second % 2 == 0 ? 0x70 : 0x07)) ++mismatches;
    };
    rig.run(c.keys);
    // Guards against an empty pass: there must be many samples, some reversed and some not, or the
    // mismatch count would prove little.
    EXPECT_GT(checked, 100) << c.name;
    EXPECT_GT(reversed, 0) << c.name;
    EXPECT_LT(reversed, checked) << c.name;
    // One stale sample is allowed for each change of second, plus one: the line editor's first
    // sample comes before any cursorStep, when the cell still has its normal look even in an even
    // second.
    EXPECT_LE(mismatches, secondChanges + 1) << c.name;
  }
}

}  // namespace
}  // namespace zed
