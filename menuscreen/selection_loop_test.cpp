/*
 * Key scripts are played into the running menu, and the outcome is read from the exit code, the
 * highlight, the rewritten cells or the BIOS keyboard flags. Runs begin with the left item of row
 * 1 highlighted, so each script is a path from there. A run either ends the program, giving an
 * exit code, or stops with the screen still up, and the checks differ accordingly. The Ctrl and
 * Num Lock tests also set the flag byte before the start, because those rules depend on its state
 * as well as on the keys.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

// An item's number is 2 * (row - 1) + column and its code is 10 more, with another 20 for the
// pause: item 2,2 is number 4, so 14 or 34.
TEST(SelectionLoop, ExitCodes) {
  struct Case {
    const char* why;
    // Row and column of the items that get pauseAfter = 1.
    std::vector<std::pair<int, int>> pauses;
    std::string script;
    int exitCode;
  };
  // Nine steps lead from row 1 to row 10, the last one.
  const std::string down9 = repeat("Down", 9);
  const std::vector<Case> cases = {
      {"left item of row 1", {}, "Enter", 11},
      {"right item of row 1", {}, "Right\nEnter", 12},
      {"left item of row 10", {}, down9 + "Enter", 29},
      {"right item of row 10", {}, down9 + "Right\nEnter", 30},
      {"right item of row 2", {}, "Down\nRight\nEnter", 14},
      {"left item of row 1, pause", {{1, 1}}, "Enter", 31},
      {"right item of row 1, pause", {{1, 2}}, "Right\nEnter", 32},
      {"left item of row 10, pause", {{10, 1}}, down9 + "Enter", 49},
      {"right item of row 10, pause", {{10, 2}}, down9 + "Right\nEnter", 50},
      {"right item of row 2, pause", {{2, 2}}, "Down\nRight\nEnter", 34},
      {"left item of row 3, pause", {{3, 1}, {3, 2}}, "Down\nDown\nEnter", 35},
      {"the pause of another item does not count", {{1, 2}}, "Enter", 11},
      {"an empty slot keeps its code", {}, repeat("Down", 4) + "Right\nEnter", 20},
      {"back up and left again", {}, "Down\nDown\nRight\nUp\nLeft\nEnter", 13},
      {"Up never opens help", {}, "Down\nUp\nEnter", 11},
      {"keys outside the table do nothing",
       {},
       "PgDn\nPgUp\nHome\nEnd\nF1\nTab\nIns\nDel\nBackspace\nSpace\n\"x\"\nAlt-Q\nEnter",
       11},
      {"ESC quits", {}, "Down\nEsc", 1},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    // Emptied in every case: choosing looks only at the position and the pause, so a blank title
    // must not alter code 20.
    rig.menu.item(5, 2).title = "";
    for (auto [row, column] : c.pauses) rig.menu.item(row, column).pauseAfter = 1;
    MenuRun r = rig.run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.why;
    // Every exit leaves a cleared light-grey-on-black screen and the pointer hidden.
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(r.pc->text(row), std::string(80, ' ')) << c.why << " row " << row;
      EXPECT_TRUE(r.pc->attrsAre(row, 1, 80, 0x07)) << c.why << " row " << row;
    }
    // Leaving hides the pointer without showing it again, which takes the level from 0 to -1.
    EXPECT_EQ(r.pc->inner().pointerLevel(), -1) << c.why;
  }
}

// actOnKey tests the edges before calling moveHighlight. Without those tests a step past row 1 or
// 10 would ask the menu for an item outside its rows.
TEST(SelectionLoop, KeysThatCannotMoveRedrawNothing) {
  struct Case {
    const char* why;
    std::string script;  // the last key is the one watched
  };
  // Of the ten Downs, nine reach row 10 and the tenth is the one that must do nothing.
  const std::vector<Case> cases = {
      {"Up on row 1", "Up"},
      {"Left in column 1", "Left"},
      {"Down on row 10", repeat("Down", 10)},
      {"Right in column 2", "Right\nRight"},
      {"PgDn", "PgDn"},
      {"a letter other than H", "\"x\""},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    MenuRun r = rig.run(c.script, true);
    ASSERT_TRUE(r.stopped) << c.why;
    EXPECT_TRUE(r.pc->writtenCells().empty()) << c.why;
  }
}

TEST(SelectionLoop, MovingRewritesExactlyTheTwoItemLines) {
  struct Case {
    const char* why;
    std::string script;  // the last key is the one watched
    // The highlighted item before and after the watched key, not at the start of the script.
    int fromRow, fromColumn, toRow, toColumn;
  };
  const std::vector<Case> cases = {
      {"Down", "Down", 1, 1, 2, 1},
      {"Up", "Down\nDown\nUp", 3, 1, 2, 1},
      {"Right on row 4", "Down\nDown\nDown\nRight", 4, 1, 4, 2},
      {"Left back on row 4", "Down\nDown\nDown\nRight\nLeft", 4, 2, 4, 1},
      {"Down in the right column to row 10", repeat("Down", 8) + "Right\nDown", 9, 2, 10, 2},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    MenuRun r = rig.run(c.script, true);
    ASSERT_TRUE(r.stopped) << c.why;
    const WatchPc& pc = *r.pc;
    auto first = [](int column) { return column == 1 ? 2 : 41; };
    // The union of both lines. For Right on row 4 these are columns 2-39 and 41-78 of screen row
    // 8, so a write to column 40 between them would fail the comparison.
    std::set<std::pair<int, int>> expected = itemLineCells(c.fromRow, c.fromColumn);
    expected.merge(itemLineCells(c.toRow, c.toColumn));
    EXPECT_EQ(pc.writtenCells(), expected) << c.why;

    // Builds the expected line without itemLineText, so a padding mistake in that function shows
    // up here.
    auto padded = [](int row, int column) {
      std::string t = (column == 1 ? "L" : "R") + std::to_string(row);
      return t + std::string(38 - t.size(), ' ');
    };
    const int fromFirst = first(c.fromColumn), toFirst = first(c.toColumn);
    // Item row n lies on screen row 2n, with a gap line between neighbours.
    EXPECT_EQ(pc.text(2 * c.fromRow, fromFirst, fromFirst + 37), padded(c.fromRow, c.fromColumn)) << c.why;
    EXPECT_TRUE(pc.attrsAre(2 * c.fromRow, fromFirst, fromFirst + 37, kNormalAttr)) << c.why;
    EXPECT_EQ(pc.text(2 * c.toRow, toFirst, toFirst + 37), padded(c.toRow, c.toColumn)) << c.why;
    EXPECT_TRUE(pc.attrsAre(2 * c.toRow, toFirst, toFirst + 37, kHighlightAttr)) << c.why;
    // moveHighlight hides the pointer while it writes and shows it afterwards; the two must
    // balance.
    EXPECT_EQ(r.pc->inner().pointerLevel(), 0) << c.why;
  }
}

TEST(SelectionLoop, CtrlPassActsOnNoKeyAndDiscardsOneMore) {
  struct Case {
    const char* why;
    uint8_t flags;
    std::string script;
    std::pair<int, int> highlight;
  };
  // Start-up empties the type-ahead with 15 reads; what is left reaches the loop on consecutive reads.
  const std::string flushed = repeat("\"x\"", 15);
  // With Ctrl held, the first pass drops the Down it has read and one more, then clears the bit,
  // so only the third Down acts and row 2 is reached. Without it, three Downs reach row 4.
  const std::vector<Case> cases = {
      {"Ctrl held: this key and the next are thrown away, the third acts",
       keyflag::kCtrl,
       flushed + "Down\nDown\nDown\nStart",
       {2, 1}},
      {"without Ctrl all three act", 0, flushed + "Down\nDown\nDown\nStart", {4, 1}},
      {"Ctrl-Enter chooses nothing", 0, "Ctrl-Enter", {1, 1}},
      {"Ctrl-Right moves nothing", 0, "Ctrl-Right", {1, 1}},
  };
  for (const Case& c : cases) {
    MenuRig rig;
    titleEverySlot(rig.menu);
    rig.setup.flags = c.flags;
    MenuRun r = rig.run(c.script);
    // A stopped run means the program did not end, which is what proves that Ctrl-Enter chose
    // nothing.
    EXPECT_TRUE(r.stopped) << c.why;
    EXPECT_EQ(highlighted(*r.pc), c.highlight) << c.why;
    // The pass must also have cleared the Ctrl bit, or each later pass would throw away its keys
    // too.
    EXPECT_EQ(r.pc->keyFlags() & keyflag::kCtrl, 0) << c.why;
  }
}

// numLockMemory holds the user's setting, 1 for off and 2 for on, while the BIOS bit stays clear.
// A bit found set later therefore means a new press, which flips the memory.
TEST(SelectionLoop, NumLockIsKeptOffInTheBiosAndRememberedForTheUser) {
  struct Case {
    const char* why;
    uint8_t flags;
    std::string script;
    bool userNumLock;  // "NL " on the status line, and set again on exit
    std::pair<int, int> highlight;
  };
  // Turning the memory on lets the next key take the pass's place, so Down acts. Turning it off
  // drops that key: in the fourth case the second Down is lost and the highlight stays on row 2,
  // in the last case the only Down is lost.
  const std::vector<Case> cases = {
      {"on at start: remembered, the arrows still move", keyflag::kNumLock, "Down", true, {2, 1}},
      {"off at start", 0, "Down", false, {2, 1}},
      {"pressed once: on, and the key after it acts", 0, "NumLock\nDown", true, {2, 1}},
      {"pressed twice: off again, the key after it is thrown away", 0, "NumLock\nDown\nNumLock\nDown", false, {2, 1}},
      {"on at start, pressed: off", keyflag::kNumLock, "NumLock\nDown", false, {1, 1}},
  };
  for (const Case& c : cases) {
    // Each case runs twice: once staying on the menu to see the cleared bit and status line, once
    // leaving with Esc to see the setting put back.
    for (bool quit : {false, true}) {
      MenuRig rig;
      titleEverySlot(rig.menu);
      // Caps Lock is on throughout to show that clearing and restoring Num Lock leaves the other
      // flag bits alone.
      rig.setup.flags = c.flags | keyflag::kCapsLock;
      // The first pass that finds Num Lock on reads one key more; the Wait takes that read.
      MenuRun r = rig.run("Wait 0.1\n" + c.script + (quit ? "\nEsc" : ""));
      const bool biosNumLock = r.pc->keyFlags() & keyflag::kNumLock;
      if (quit) {
        EXPECT_EQ(r.exitCode, exitcode::kQuit) << c.why;
        EXPECT_EQ(biosNumLock, c.userNumLock) << c.why << ": restored on exit";
        EXPECT_TRUE(r.pc->keyFlags() & keyflag::kCapsLock) << c.why;
        // Quitting has cleared the screen, so the highlight and status line checks apply only to
        // the run that stays.
        continue;
      }
      ASSERT_TRUE(r.stopped) << c.why;
      EXPECT_FALSE(biosNumLock) << c.why << ": the BIOS bit is kept clear";
      EXPECT_EQ(highlighted(*r.pc), c.highlight) << c.why;
      // Columns 51-80 are 30 cells: 6 for both names plus 24 blanks, or 3 plus 27. The status line
      // writes NL once for the bit and once for the memory, so a bit left set would show up as a
      // second NL.
      EXPECT_EQ(r.pc->text(25, 51, 80),
                std::string(c.userNumLock ? "NL CL " : "CL ") + std::string(c.userNumLock ? 24 : 27, ' '))
          << c.why;
    }
  }
}

// The editor is still open when the script runs out, so the run counts as stopped and has no exit
// code to check.
TEST(SelectionLoop, AltEHidesThePointerAndOpensTheEditor) {
  MenuRig rig;
  titleEverySlot(rig.menu);
  MenuRun r = rig.run("Down\nAlt-E");
  ASSERT_TRUE(r.stopped);
  // actOnKey hides the pointer before entering the editor, and nothing may have shown it again.
  EXPECT_EQ(r.pc->inner().pointerLevel(), -1);
  EXPECT_NE(screenPicture(*r.pc).find("Mouse is not active at this time."), std::string::npos);
}

}  // namespace
}  // namespace zed::test
