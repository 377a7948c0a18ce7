/*
 * Compares the main screen in video memory with expected text, colours and cursor state. Each test
 * fills in rig.menu first, because build() and run() both write it out as the menu file before
 * starting the program. build() stops as soon as the screen is drawn, while run() plays a key
 * script against the whole program. pc.text converts the cells to Unicode, so its arguments count
 * columns while the expected strings may hold several bytes per column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

// Repeats a string rather than a char because a frame character such as ═ takes several bytes in
// UTF-8.
std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The longest title itemLineText accepts; adding one character makes it throw. The 39 in the
// assertion includes the terminating null.
const std::string kTitle38 = "Thirty-eight characters of title text!";
static_assert(sizeof("Thirty-eight characters of title text!") == 39);

TEST(MainScreen, FinishedScreenCellByCell) {
  MenuRig rig;
  rig.menu.item(1, 1).title = "Word processor";
  rig.menu.item(1, 2).title = "Games";
  rig.menu.item(2, 1).title = kTitle38;
  rig.menu.item(4, 2).title = "\xCD\xBA box \xC9";  // box-drawing characters are written unchanged
  rig.menu.item(10, 2).title = "Last";
  BuiltScreen b = rig.build();
  const WatchPc& pc = *b.run.pc;

  const std::string bars = times(38, "═");
  EXPECT_EQ(pc.text(1, 1, 79), "╔" + bars + "╦" + bars + "╗");
  EXPECT_EQ(pc.text(21, 1, 79), "╚" + bars + "╩" + bars + "╝");
  // Item row n is on screen row 2n, with its separator on 2n + 1, so item rows 1 to 9 give
  // separators on rows 3 to 19. Row 21, below item row 10, is the bottom frame line.
  for (int row = 3; row <= 19; row += 2) EXPECT_EQ(pc.text(row, 1, 79), "╠" + bars + "╬" + bars + "╣") << row;
  for (int row = 1; row <= 21; row += 2) EXPECT_TRUE(pc.attrsAre(row, 1, 79, kBorderAttr)) << row;
  // On item rows only these three columns belong to the frame; the cells between them have the
  // colours of the titles or the highlight.
  for (int row = 2; row <= 20; row += 2) {
    for (int column : {1, 40, 79}) {
      EXPECT_EQ(pc.text(row, column, column), "║") << row << "," << column;
      EXPECT_EQ(pc.attrAt(row, column), kBorderAttr) << row << "," << column;
    }
  }
  // Frame lines are 79 characters wide, which leaves the last column blank.
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(pc.charAt(row, 80), ' ') << row;

  // The highlight bar covers columns 2-39; other titles are drawn without trailing blanks.
  EXPECT_EQ(pc.text(2, 2, 39), "Word processor" + std::string(24, ' '));
  // The colour must cover the padding as well as the 14 letters of the title.
  EXPECT_TRUE(pc.attrsAre(2, 2, 39, kHighlightAttr));
  EXPECT_EQ(pc.text(2, 41, 45), "Games");
  EXPECT_TRUE(pc.attrsAre(2, 41, 45, kNormalAttr));
  // Games fills columns 41-45. Column 46 would have the normal attribute if the title had been
  // padded when it was drawn.
  EXPECT_NE(pc.attrAt(2, 46), kNormalAttr);
  // A full-width title fills columns 2-39 and must leave the frame character in column 40 intact.
  EXPECT_EQ(pc.text(4, 2, 40), kTitle38 + "║");
  EXPECT_TRUE(pc.attrsAre(4, 2, 39, kNormalAttr));
  EXPECT_EQ(pc.text(8, 41, 48), "═║ box ╔");
  EXPECT_EQ(pc.text(20, 41, 45), "Last ");

  // 49 characters of text and 31 blanks account for all 80 columns, so leftovers behind the text
  // would fail the test.
  EXPECT_EQ(pc.text(22), "Press the \"H\" key for help.           Version 1.0" + std::string(31, ' '));
  EXPECT_TRUE(pc.attrsAre(22, 1, 49, 0x07));
  const std::string notice = kMainScreenNotice;
  // The 26 characters of text and 12 blanks fill columns 1-38, so the notice ends at column 38
  // plus its length.
  EXPECT_EQ(pc.text(23, 1, 38 + static_cast<int>(notice.size())),
            "Press the ESC key to exit." + std::string(12, ' ') + notice);
  EXPECT_TRUE(pc.attrsAre(23, 1, 38 + static_cast<int>(notice.size()), 0x07));
  EXPECT_EQ(pc.text(24, 1, 59), "Time       Weekday   Date       Month     Mouse   Keys     ");
  EXPECT_TRUE(pc.attrsAre(24, 1, 59, 0x0B));
  // Still blank because build() returns before the selection loop starts; the picture test below
  // sees this row filled in.
  EXPECT_EQ(pc.text(25), std::string(80, ' '));
  EXPECT_TRUE(pc.attrsAre(25, 1, 80, 0x70));

  EXPECT_EQ(b.cursorRow, 3);
  EXPECT_EQ(b.cursorColumn, 1);
  EXPECT_EQ(b.currentRow, 1);
  EXPECT_EQ(b.currentColumn, 1);
  EXPECT_EQ(b.highlightScreenRow, 2);
  EXPECT_EQ(b.highlightScreenColumn, 2);
  EXPECT_EQ(b.pointerLevel, 0);  // shown
}

TEST(MainScreen, TheWholeScreenAsAPicture) {
  MenuRig rig;
  rig.menu.item(1, 1).title = "Word processor";
  rig.menu.item(1, 2).title = "Games";
  rig.menu.item(3, 1).title = "Spreadsheet";
  rig.menu.item(10, 2).title = "Last";
  // The second wait gives the program time to redraw the status line after the key, which is where
  // CL comes from.
  MenuRun r = rig.run("Wait 0.1\nCapsLock\nWait 0.1");
  // Confirms that the script ran out with the program still running, so the picture is not of a
  // screen left by an early exit.
  ASSERT_TRUE(r.stopped);
  // The status line shows the virtual PC's clock, the pointer where the driver's reset put it, and Caps Lock.
  EXPECT_EQ(screenPicture(*r.pc), picture(R"(
╔══════════════════════════════════════╦══════════════════════════════════════╗
║Word processor                        ║Games                                 ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║Spreadsheet                           ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║Last                                  ║
╚══════════════════════════════════════╩══════════════════════════════════════╝
Press the "H" key for help.           Version 1.0
Press the ESC key to exit.            zed program menu 1.0 - see READ-ZED.TXT
Time       Weekday   Date       Month     Mouse   Keys
12:00:00AM Saturday  01-01-2000 January   0 41 13 CL
)"));
}

// A menu another menu opened says so on its quit line: its own name and the one that opened it where the
// notice is, and that ESC goes back; every other cell is the first menu's.
TEST(MainScreen, ASubmenuNamesItselfAndSaysEscGoesBack) {
  // Each call has its own rig, so the variable set for one run cannot reach another. A null
  // pointer leaves it unset.
  auto screen = [](const char* openedFrom) {
    MenuRig rig;
    rig.menu.item(1, 1).title = "Word processor";
    if (openedFrom) rig.setup.environment["ZED_SUBMENU"] = openedFrom;
    // The same wait in each run keeps the clock on row 25 equal, which the row-by-row comparison
    // below relies on.
    MenuRun r = rig.run("Wait 0.1");
    EXPECT_TRUE(r.stopped);
    std::vector<std::string> rows;
    // Screen rows count from 1 but the vector from 0, so the quit line on row 23 is element 22.
    for (int row = 1; row <= kScreenRows; ++row) rows.push_back(r.pc->text(row));
    return rows;
  };
  const std::vector<std::string> first = screen(nullptr), sub = screen("WORK"),
                                 longName = screen("A-MUCH-LONGER-NAME-OF-A-MENU");
  EXPECT_EQ(first[22], "Press the ESC key to exit.            zed program menu 1.0 - see READ-ZED.TXT   ");
  // 38 characters of ESC text with its blanks, 24 of submenu text and 18 blanks make 80.
  EXPECT_EQ(sub[22], "Press the ESC key to go back.         Submenu DEFLTMNU of WORK" + std::string(18, ' '));
  // The notice's 41 columns at most: the line ends before the last column.
  EXPECT_EQ(longName[22], "Press the ESC key to go back.         Submenu DEFLTMNU of A-MUCH-LONGER-NAME-OF ");
  for (size_t row = 0; row < first.size(); ++row) {
    if (row != 22) {
      EXPECT_EQ(sub[row], first[row]) << "row " << row + 1;
    }
  }
}

TEST(MainScreen, EmptyMenuShowsABlankHighlightBar) {
  MenuRig rig;
  BuiltScreen b = rig.build();
  const WatchPc& pc = *b.run.pc;
  // An empty title is padded to 38 blanks, so the bar shows by its attribute alone.
  EXPECT_EQ(pc.text(2, 2, 39), std::string(38, ' '));
  EXPECT_TRUE(pc.attrsAre(2, 2, 39, kHighlightAttr));
  EXPECT_EQ(pc.text(2, 40, 40), "║");
  for (int row = 4; row <= 20; row += 2) EXPECT_EQ(pc.text(row, 2, 39), std::string(38, ' ')) << row;
  EXPECT_EQ(pc.text(24, 1, 4), "Time");
}

TEST(MainScreen, TitleThatCannotBePaddedOrBadBorderEndsOnMenuFileError) {
  struct Case {
    const char* why;
    int row;
    std::string title;
    int border;
    std::string script;
  };
  // The border cases fail when showMainScreen sets the frame colour. The last case needs Down so
  // that the second item's title is the one to be padded for the highlight.
  const std::vector<Case> cases = {
      {"first title of 39 characters", 1, kTitle38 + "x", kBorder, "Space\nEnter\nEsc"},
      {"border colour -1 (byte 49)", 1, "ok", -1, "Esc"},
      {"border colour 32 (byte 82)", 1, "ok", 32, "Esc"},
      {"a 39-character title reached with Down", 2, kTitle38 + "x", kBorder, "Down\nEsc"},
  };
  // A new rig for each case keeps one case's bad colour or title out of the next.
  for (const Case& c : cases) {
    MenuRig rig;
    rig.menu.borderColor = c.border;
    rig.menu.item(c.row, 1).title = c.title;
    MenuRun r = rig.run(c.script);
    // If the script ran out before the program ended, exitCode would still be -1 and this would
    // fail.
    EXPECT_EQ(r.exitCode, exitcode::kQuit) << c.why;
    // The screen can be read after the program has ended because the rig's PC object owns the
    // video buffer and is returned with the run.
    EXPECT_EQ(r.pc->text(1, 1, 16), "Menu file error.") << c.why;
  }
}

}  // namespace
}  // namespace zed::test
