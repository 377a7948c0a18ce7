/*
 * Checks how presses, drags and double clicks move the highlight, run an item or leave the menu.
 * The first four tests feed mouse scripts to a rig that runs the menu, then read back the
 * highlight, the screen cells and the exit code. The last two build a Program on a virtual PC and
 * call handleMouse directly, for clock times and readings set to the exact value. Those two must
 * fill in the highlight's item and its screen position themselves, because the two have to agree.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

// Gives one script line with its own line end, so steps can be joined with + in the order they
// happen.
std::string mouse(int column, int row, bool down) {
  return "Mouse " + std::to_string(column) + " " + std::to_string(row) + (down ? " down\n" : " up\n");
}
std::string click(int column, int row) { return mouse(column, row, true) + mouse(column, row, false); }
// The first release stores cell and time, the second press arms the double click, and the second
// release acts on it.
std::string doubleClick(int column, int row) { return click(column, row) + click(column, row); }

TEST(MouseSelection, PressMovesTheHighlightAtOnceAndNothingElseDoes) {
  struct Case {
    const char* why;
    std::string script;  // the last mouse change is the one watched
    std::pair<int, int> highlight;
    bool redraws;  // the two item lines, from the left item of row 1
  };
  // Item row n stands on screen row 2n, and columns from 41 belong to the right item: a press at
  // column 45, row 10 gives 10 / 2 = 5 and so {5, 2}.
  const std::vector<Case> cases = {
      {"press on the right item of row 5, before the release", mouse(45, 10, true), {5, 2}, true},
      {"press on the right item of the highlighted row", mouse(78, 2, true), {1, 2}, true},
      {"press on the last cell of a left item", mouse(39, 20, true), {10, 1}, true},
      {"press on the highlighted item itself", mouse(2, 2, true), {1, 1}, false},
      {"gap line below the highlighted item", mouse(10, 3, true), {1, 1}, false},
      {"gap line further down", mouse(10, 7, true), {1, 1}, false},
      {"gap line in the other column", mouse(45, 3, true), {1, 1}, false},
      {"top frame line", mouse(10, 1, true), {1, 1}, false},
      {"frame column 1", mouse(1, 4, true), {1, 1}, false},
      {"frame column 40", mouse(40, 4, true), {1, 1}, false},
      {"frame column 79", mouse(79, 4, true), {1, 1}, false},
      {"column 80", mouse(80, 4, true), {1, 1}, false},
      {"bottom frame line", mouse(10, 21, true), {1, 1}, false},
      {"help line, one press", mouse(5, 22, true), {1, 1}, false},
      {"status header", mouse(5, 24, true), {1, 1}, false},
      {"status line", mouse(5, 25, true), {1, 1}, false},
      {"hovering over another item", mouse(10, 6, false), {1, 1}, false},
      {"release on another item after pressing on a gap", mouse(10, 5, true) + mouse(10, 6, false), {1, 1}, false},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    MenuRun r = rig.run(c.script, true);
    ASSERT_TRUE(r.stopped) << c.why;
    // Stays empty when nothing should be redrawn, so the comparison with the written cells also
    // catches a needless rewrite of the same text.
    std::set<std::pair<int, int>> expected;
    if (c.redraws) {
      EXPECT_EQ(highlighted(*r.pc), c.highlight) << c.why;
      expected = itemLineCells(1, 1);
      expected.merge(itemLineCells(c.highlight.first, c.highlight.second));
      // For {5, 2} this is column 41, and the text read is row 10, columns 41 to 78: "R5" and 36
      // blanks.
      const int first = c.highlight.second == 1 ? 2 : 41;
      const std::string title = (c.highlight.second == 1 ? "L" : "R") + std::to_string(c.highlight.first);
      EXPECT_EQ(r.pc->text(2 * c.highlight.first, first, first + 37), title + std::string(38 - title.size(), ' '))
          << c.why;
      // The item left behind must keep its title and lose the highlight colours.
      EXPECT_EQ(r.pc->text(2, 2, 39), "L1" + std::string(36, ' ')) << c.why;
      EXPECT_TRUE(r.pc->attrsAre(2, 2, 39, kNormalAttr)) << c.why;
    }
    EXPECT_EQ(r.pc->writtenCells(), expected) << c.why;
    // Each hide of the pointer during a redraw needs its matching show, or the level would not
    // return to 0.
    EXPECT_EQ(r.pc->inner().pointerLevel(), 0) << c.why;
    // Enter afterwards shows which item the loop holds as highlighted.
    EXPECT_EQ(rig.run(c.script + "Enter").exitCode,
              itemExitCode(itemNumber(c.highlight.first, c.highlight.second), false))
        << c.why;
  }
}

TEST(MouseSelection, DraggingFollowsFromItemLineToItemLine) {
  MenuRig rig;
  titleEverySlot(rig.menu);
  std::string script = mouse(10, 2, true);
  // Odd rows are gap lines and change nothing, so the highlight steps at rows 4, 6, 8, 10 and 12,
  // ending on item row 12 / 2 = 6.
  for (int row = 3; row <= 12; ++row) script += mouse(10, row, true);
  MenuRun held = rig.run(script);
  EXPECT_EQ(highlighted(*held.pc), std::make_pair(6, 1));
  // Across to the right column and up, then released: the highlight stays where the drag ended.
  MenuRun released = rig.run(script + mouse(60, 12, true) + mouse(60, 8, true) + mouse(60, 8, false));
  ASSERT_TRUE(released.stopped);
  // Row 12 at column 60 selects {6, 2}, then row 8 selects {4, 2}; the release itself moves
  // nothing.
  EXPECT_EQ(highlighted(*released.pc), std::make_pair(4, 2));
}

TEST(MouseSelection, DoubleClicks) {
  struct Case {
    const char* why;
    std::string script;
    int exitCode;  // -1: still on the main screen
    std::pair<int, int> highlight;
  };
  // Items count across the rows, so {1, 1} is item 1 with code 11 and {5, 2} is item 10 with code
  // 20. Only the last release and the next press must share a cell, which is why the final case
  // runs the item although its first press was elsewhere.
  const std::vector<Case> cases = {
      {"on an item: runs it like Enter", doubleClick(45, 10), 20, {}},
      {"on an item with the pause", doubleClick(10, 20), 49, {}},
      {"on the highlighted item", doubleClick(2, 2), 11, {}},
      {"on the quit line", doubleClick(1, 23), 1, {}},
      {"on the last cell of the quit line", doubleClick(26, 23), 1, {}},
      {"right of the quit line", doubleClick(27, 23), -1, {1, 1}},
      {"right of the help line", doubleClick(28, 22), -1, {1, 1}},
      {"on a gap line", doubleClick(10, 5), -1, {1, 1}},
      {"on the frame", doubleClick(40, 4), -1, {1, 1}},
      {"more than one second apart: only highlights", click(45, 10) + "Wait 1.5\n" + click(45, 10), -1, {5, 2}},
      {"the second press just within the second", click(45, 10) + "Wait 0.9\n" + click(45, 10), 20, {}},
      {"two cells of one item line", click(45, 10) + click(46, 10), -1, {5, 2}},
      {"pressed on one cell, released on another, pressed there again",
       mouse(45, 10, true) + mouse(46, 10, false) + click(46, 10),
       20,
       {}},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    // {10, 1} is item 19: its code would be 29 without the pause and is 49 with it.
    rig.menu.item(10, 1).pauseAfter = 1;
    MenuRun r = rig.run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.why;
    if (c.exitCode == -1) {
      EXPECT_EQ(highlighted(*r.pc), c.highlight) << c.why;
      continue;
    }
    // Both ways out set colour 7 on 0 before clearing, so the whole screen must be blank in
    // attribute 0x07.
    for (int row = 1; row <= kScreenRows; ++row)
      EXPECT_TRUE(r.pc->text(row) == std::string(80, ' ') && r.pc->attrsAre(row, 1, 80, 0x07)) << c.why << " " << row;
    // Leaving hides the pointer without showing it again, hence one below the usual 0.
    EXPECT_EQ(r.pc->inner().pointerLevel(), -1) << c.why;
  }
}

// A submenu's quit line is "Press the ESC key to go back.": a double click anywhere on it leaves, as on the
// first menu's shorter line, and nowhere past it.
TEST(MouseSelection, DoubleClicksOnASubmenusQuitLine) {
  struct Case {
    const char* why;
    bool submenu;
    int column;
    int exitCode;  // -1: still on the main screen
  };
  const Case cases[] = {
      {"a submenu's first cell", true, 1, 1},
      {"a submenu's last cell, the full stop of \"back.\"", true, 29, 1},
      {"right of a submenu's line", true, 30, -1},
      {"on its name", true, 45, -1},
      {"the first menu's line ends at its 26th cell", false, 29, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MenuRig rig;
    titleEverySlot(rig.menu);
    // Makes the run a submenu, whose quit line accepts columns up to 29 instead of 26.
    if (c.submenu) rig.setup.environment["ZED_SUBMENU"] = "WORK";
    MenuRun r = rig.run(doubleClick(c.column, 23));
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
}

// The click state on its own: which second press arms a double click.
TEST(MouseSelection, SecondPressWindow) {
  struct Case {
    const char* why;
    ClockReading now;
    float lastRelease;
    MouseReading reading;
    int pending;
  };
  const MouseReading onCell{1, 45, 10};
  // The limit is strict: 36001 - 36000 = 1 does not arm. Across midnight, 0.2 - 86399.5 + 86400 =
  // 0.7 arms, while 300 - 86000 + 86400 = 700 does not.
  const std::vector<Case> cases = {
      {"half a second later", {2000, 1, 1, 10, 0, 0, 50}, 36000, onCell, 1},
      {"one second later", {2000, 1, 1, 10, 0, 1, 0}, 36000, onCell, 0},
      {"another cell", {2000, 1, 1, 10, 0, 0, 50}, 36000, {1, 46, 10}, 0},
      {"no button down", {2000, 1, 1, 10, 0, 0, 50}, 36000, {0, 45, 10}, 0},
      {"across midnight, within the second", {2000, 1, 2, 0, 0, 0, 20}, 86399.5f, onCell, 1},
      {"across midnight, minutes later", {2000, 1, 2, 0, 5, 0, 0}, 86000, onCell, 0},
  };
  for (const Case& c : cases) {
    VirtualPcSetup s;
    s.clock = c.now;
    WatchPc pc(makeVirtualPc(s));
    Console con(pc);
    Program p(con);
    // The highlight already stands on the item under the readings, so followPress returns early
    // and only the click state can change.
    p.currentRow = 5;
    p.currentColumn = 2;
    p.highlightScreenRow = 10;
    p.highlightScreenColumn = 41;
    p.click.lastReleaseTime = c.lastRelease;
    p.click.lastReleaseColumn = 45;
    p.click.lastReleaseRow = 10;
    handleMouse(p, c.reading);
    EXPECT_EQ(p.click.doubleClickPending, c.pending) << c.why;
    // Arming clears the stored release, so a third press cannot pair with it; a press that misses
    // leaves it in place.
    EXPECT_EQ(p.click.lastReleaseColumn, c.pending ? 0 : 45) << c.why;
  }
}

// A reading between cells, which a driver in text mode never gives, matches no item line.
TEST(MouseSelection, ReadingBetweenCellsMovesNothing) {
  VirtualPcSetup s;
  WatchPc pc(makeVirtualPc(s));
  Console con(pc);
  Program p(con);
  titleEverySlot(p.menu);
  p.currentRow = 1;
  p.currentColumn = 1;
  p.highlightScreenRow = 2;
  p.highlightScreenColumn = 2;
  // Cut down to whole numbers, both readings would name item {2, 1}; only the whole-cell test
  // keeps the highlight where it is.
  for (MouseReading r : {MouseReading{1, 10.5f, 4}, MouseReading{1, 10, 4.5f}}) {
    handleMouse(p, r);
    EXPECT_EQ(p.currentRow, 1);
    EXPECT_EQ(p.highlightScreenRow, 2);
  }
  // The same spot at whole cells does move the highlight, to row 4 / 2 = 2, which shows that the
  // setup reacts to a press.
  handleMouse(p, MouseReading{1, 10, 4});
  EXPECT_EQ(p.currentRow, 2);
}

}  // namespace
}  // namespace zed::test
