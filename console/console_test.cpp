/*
 * Drives the console on a virtual PC and compares the video cells, flag byte, pointer level and
 * count of key reads with expected values. One fixture supplies a PC with a scratch drive C, and a
 * subclass adds a key script. Tests set cursor and colours through the console but mostly read the
 * outcome from the PC, so the console's own bookkeeping is checked against what reached the
 * screen. The tests for a missing mouse driver and for the clock build a PC of their own, because
 * both are fixed in the setup.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/virtual_pc.h"
#include "testsupport/error_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The default argument lets plain ConsoleTest tests run without scripted keys. A script has to
  // arrive through the constructor because the PC is made from the finished setup here.
  explicit ConsoleTest(std::string keys = "") {
    VirtualPcSetup setup;
    setup.drives['C'] = scratch.str();
    setup.currentDirectory = "C:\\";
    setup.keyScript = std::move(keys);
    pc = makeVirtualPc(setup);
    con = std::make_unique<Console>(*pc);
  }

  // The order matters: the console keeps a reference to the PC, and members are destroyed in
  // reverse, so the console goes before the PC and the PC before its drive's directory.
  ScratchDir scratch;
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<Console> con;
};

TEST_F(ConsoleTest, CursorAdvanceWrapAndScroll) {
  struct Case {
    const char* name;
    int row, column;
    std::string text;
    bool lineBreak;
    int endRow, endColumn;
    bool scrolled;
  };
  // "ABC" from column 79 shows the plain wrap: A and B fill columns 79 and 80, C opens row 2, and
  // the cursor ends at row 2, column 2.
  const Case cases[] = {
      {"plain text", 1, 1, "AB", false, 1, 3, false},
      {"wraps at column 80", 1, 79, "ABC", false, 2, 2, false},
      {"line break after a full row goes one row further", 1, 80, "A", true, 3, 1, false},
      {"line break mid-row", 3, 10, "x", true, 4, 1, false},
      {"last cell of row 25 never scrolls", 25, 80, "Z", false, 25, 80, false},
      {"a line break on row 25 scrolls", 25, 1, "X", true, 25, 1, true},
      {"line break after the last cell scrolls once", 25, 80, "Z", true, 25, 1, true},
      {"text past the last cell scrolls", 25, 80, "YZ", false, 25, 2, true},
      {"control codes are cells", 5, 1, std::string("\r\n\x07\0", 4), false, 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con->setColors(7, 0);
    con->clearScreen();
    // Markers for scrolling. No case writes in column 40, so N on row 1 means the page moved up by
    // exactly one row; a second scroll would have left a blank there.
    pc->video[Pc::offsetOf(1, 40)] = 'M';
    pc->video[Pc::offsetOf(2, 40)] = 'N';
    con->setCursor(c.row, c.column);
    con->writeText(c.text, c.lineBreak);
    EXPECT_EQ(pc->charAt(1, 40), c.scrolled ? 'N' : 'M');
    // Scrolled cases are left out, since their text no longer stands at the position where it was
    // written.
    if (!c.scrolled) {
      // Every byte stands in its cell, in order from the start position.
      int r = c.row, col = c.column;
      for (char ch : c.text) {
        EXPECT_EQ(pc->charAt(r, col), static_cast<uint8_t>(ch));
        if (++col > 80) col = 1, ++r;
      }
    }
    // The cursor as the next character shows it.
    con->writeText("#");
    // While a wrap is pending the cursor still reads row 25, column 80, so "#" cannot appear
    // there: writing it first scrolls, which lifts Z to row 24, and then puts "#" at the start of
    // row 25.
    if (c.endRow == 25 && c.endColumn == 80 && !c.scrolled) {
      EXPECT_EQ(pc->charAt(25, 1), '#');  // the pending wrap scrolls only now
      EXPECT_EQ(pc->charAt(24, 80), 'Z');
    } else {
      EXPECT_EQ(pc->charAt(c.endRow, c.endColumn), '#');
    }
  }
}

TEST_F(ConsoleTest, ScrolledTextMovesUpAndTheNewRowIsBlank) {
  con->setColors(14, 1);
  con->setCursor(25, 1);
  con->writeText("last", true);
  EXPECT_EQ(pc->rowText(24).substr(0, 4), "last");
  EXPECT_EQ(pc->rowText(25), std::string(80, ' '));
  // The new row has the colours in force at the scroll: 14 + 16 * 1 = 30, which is 0x1E.
  EXPECT_EQ(pc->attrAt(25, 1), 0x1E);
}

TEST_F(ConsoleTest, AttributeFormula) {
  struct Case {
    int fg, bg;
    uint8_t attribute;
  };
  // 31 on 15 comes to 15 + 16 * 7 + 128 = 255: the blink bit stands for foregrounds from 16 up,
  // and background 15 counts as 7. Background 8 likewise counts as 0.
  const Case cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {0, 7, 0x70},  {16, 0, 0x80}, {31, 15, 0xFF},
                        {0, 8, 0x00}, {4, 9, 0x14},  {20, 7, 0xF4}, {0, 0, 0x00}};
  for (const Case& c : cases) {
    con->setColors(c.fg, c.bg);
    EXPECT_EQ(con->attribute(), c.attribute) << c.fg << "," << c.bg;
    con->setCursor(3, 3);
    con->writeText("a");
    EXPECT_EQ(pc->attrAt(3, 3), c.attribute);
    con->clearScreen();
    // The last cell is the one looked at, to show that the fill reaches the end of the page.
    EXPECT_EQ(pc->attrAt(25, 80), c.attribute);
    EXPECT_EQ(con->cursorRow(), 1);
    EXPECT_EQ(con->cursorColumn(), 1);
  }
}

TEST_F(ConsoleTest, ValuesOffTheScreenOrPaletteAreError5) {
  // With 160 bytes a row and two a cell, row 0, column 81 works out to offset 0, inside the
  // buffer. The last entry therefore shows that pokeAttribute tests row and column themselves
  // instead of relying on pokeVideo's range check.
  const std::function<void()> bad[] = {
      [&] { con->setColors(-1, 0); },        [&] { con->setColors(32, 0); },
      [&] { con->setColors(0, 16); },        [&] { con->setColors(0, -1); },
      [&] { con->setCursor(26, 1); },        [&] { con->setCursor(1, 81); },
      [&] { con->setCursor(-1, 1); },        [&] { con->setCursor(1, -3); },
      [&] { con->peekVideo(4000); },         [&] { con->pokeVideo(-1, 0); },
      [&] { con->pokeAttribute(26, 1, 0); }, [&] { con->pokeAttribute(1, 0, 0); },
      [&] { con->pokeAttribute(0, 81, 0); },
  };
  // None of these equals a starting value or the valid half of a refused pair, so a call that
  // stored its good argument before throwing would be noticed.
  con->setColors(3, 4);
  con->setCursor(10, 20);
  for (const auto& f : bad) EXPECT_EQ(errorOf(f), err::kIllegalFunctionCall);
  // A refused value changes nothing.
  EXPECT_EQ(con->foreground(), 3);
  EXPECT_EQ(con->background(), 4);
  EXPECT_EQ(con->cursorRow(), 10);
  EXPECT_EQ(con->cursorColumn(), 20);
}

TEST_F(ConsoleTest, SetCursorKeepsAnOmittedValue) {
  con->setCursor(10, 20);
  con->setCursor(0, 5);
  EXPECT_EQ(con->cursorRow(), 10);
  EXPECT_EQ(con->cursorColumn(), 5);
  con->setCursor(7, 0);
  EXPECT_EQ(con->cursorRow(), 7);
  EXPECT_EQ(con->cursorColumn(), 5);
}

TEST_F(ConsoleTest, DirectVideoAccess) {
  con->pokeAttribute(25, 80, 0x4E);
  // Row 25, column 80 starts at 24 * 160 + 79 * 2 = 3998, and its attribute is the byte after
  // that, the last of the buffer.
  EXPECT_EQ(pc->video[3999], 0x4E);
  con->pokeVideo(3998, 'q');
  EXPECT_EQ(con->peekVideo(3998), 'q');
  EXPECT_EQ(pc->charAt(25, 80), 'q');
}

TEST_F(ConsoleTest, ProbeScreenMarkReadsTheTopLeftCell) {
  con->clearScreen();
  EXPECT_FALSE(con->probeScreenMark());
  // The comparison is exact, so a lower-case d does not count as the mark.
  for (char c : {'d', 'E', 'Z'}) {
    pc->video[0] = static_cast<uint8_t>(c);
    EXPECT_FALSE(con->probeScreenMark()) << c;
  }
  pc->video[0] = 'D';
  EXPECT_TRUE(con->probeScreenMark());
}

TEST_F(ConsoleTest, ResetVideoSetsMode6ThenTextModeAndClears) {
  con->setColors(4, 2);
  con->writeText("junk");
  con->resetVideo();
  EXPECT_EQ(pc->videoModes(), (std::vector<int>{6, 2}));
  EXPECT_EQ(pc->rowText(1), std::string(80, ' '));
  EXPECT_EQ(pc->attrAt(1, 1), 0x07);
  EXPECT_EQ(con->attribute(), 0x07);
  EXPECT_EQ(con->cursorRow(), 1);
}

// What one screen said of its focus and spare rows never holds for the next one.
TEST_F(ConsoleTest, ClearingTheScreenOrSettingAModeForgetsTheFocusAndTheSpareRows) {
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the list could not be deduced.
  for (auto next : {+[](Console& c) { c.clearScreen(); }, +[](Console& c) { c.resetVideo(); }}) {
    con->setFocus(4, 41);
    con->setSpareRows({19, 3});
    EXPECT_EQ(pc->focus(), (Pc::Cell{4, 41}));
    EXPECT_EQ(pc->spareRows(), (std::vector<int>{19, 3}));
    con->writeText("more");  // drawing keeps them
    EXPECT_EQ(pc->focus(), (Pc::Cell{4, 41}));
    next(*con);
    EXPECT_EQ(pc->focus(), Pc::Cell{});
    EXPECT_TRUE(pc->spareRows().empty());
  }
}

TEST_F(ConsoleTest, RestoreNumLock) {
  struct Case {
    int flags, memory, result;
  };
  // Memory 1 never clears a bit that is set, and memory 2 adds nothing to a byte that already has
  // Num Lock. The limit of 250 applies in either case, which is why 255 with memory 2 ends at 0.
  const Case cases[] = {
      {0, 2, 32},                      // switched on
      {0, 1, 0},                       // left off
      {0, 0, 0},                       // not yet known
      {32, 1, 32},                     // never switched off
      {64 + 16, 2, 112}, {219, 2, 0},  // Insert, Caps, Scroll, Alt, both Shifts, then Num Lock: 251, all off
      {251, 0, 0},                     // over 250 as it stands
      {250, 0, 250},                   // 250 stays
      {218, 2, 250},     {255, 2, 0},
  };
  for (const Case& c : cases) {
    pc->setKeyFlags(static_cast<uint8_t>(c.flags));
    con->restoreNumLock(c.memory);
    EXPECT_EQ(pc->keyFlags(), c.result) << c.flags << " memory " << c.memory;
  }
}

class ConsoleKeysTest : public ConsoleTest {
 protected:
  // The quoted letters are type-ahead, ready from the first read; Enter becomes available only
  // after a run of empty reads.
  ConsoleKeysTest() : ConsoleTest("\"ab\"\nStart\nEnter\n") {}
};

TEST_F(ConsoleKeysTest, DiscardCtrlKeyClearsTheBitAndEatsOneKey) {
  pc->setKeyFlags(keyflag::kCtrl | keyflag::kNumLock);
  EXPECT_TRUE(con->discardCtrlKey());
  EXPECT_EQ(pc->keyFlags(), keyflag::kNumLock);
  EXPECT_EQ(pc->keyReads(), 1);
  // The type-ahead "a" was eaten; "b" is next.
  EXPECT_FALSE(con->discardCtrlKey());
  EXPECT_EQ(pc->keyReads(), 1);
  EXPECT_EQ(con->readKeyNoWait(), "b");
}

TEST_F(ConsoleKeysTest, ClearFlagAndDiscardKeyWritesBackTheCallersReading) {
  struct Case {
    const char* why;
    uint8_t reading;  // what the caller read
    uint8_t bit;
    bool acted;
    uint8_t flags;  // the flag byte afterwards
    int keyReads;
  };
  // This byte differs from the readings passed in, so the expected flags reveal which one was
  // written back. In the first case Insert and Num Lock disappear because the caller's reading did
  // not have them.
  const uint8_t now = keyflag::kCtrl | keyflag::kNumLock | keyflag::kInsert;  // the byte as it stands
  for (const Case& c : {
           Case{"Ctrl in the reading: the reading without it", keyflag::kCtrl | keyflag::kCapsLock, keyflag::kCtrl,
                true, keyflag::kCapsLock, 1},
           Case{"Num Lock in the reading", keyflag::kNumLock | keyflag::kAlt, keyflag::kNumLock, true, keyflag::kAlt,
                1},
           Case{"bit clear in the reading: nothing written, no key read", keyflag::kNumLock, keyflag::kCtrl, false, now,
                0},
       }) {
    pc->setKeyFlags(now);
    // The cases share one PC whose count keeps running, so only the difference belongs to the
    // case.
    const long readsBefore = pc->keyReads();
    EXPECT_EQ(con->clearFlagAndDiscardKey(c.reading, c.bit), c.acted) << c.why;
    EXPECT_EQ(pc->keyFlags(), c.flags) << c.why;
    EXPECT_EQ(pc->keyReads() - readsBefore, c.keyReads) << c.why;
  }
}

// Had both rules run in one call, the first case would show two keys read and no flags left.
// Instead Num Lock survives it, to be dealt with on the polling loop's next pass.
TEST_F(ConsoleKeysTest, DiscardCtrlOrNumLockKeyClearsCtrlFirstThenNumLock) {
  struct Case {
    const char* why;
    uint8_t before;
    bool acted;
    uint8_t after;
    int keyReads;
  };
  for (const Case& c : {
           Case{"Ctrl and Num Lock: Ctrl alone this pass", keyflag::kCtrl | keyflag::kNumLock, true, keyflag::kNumLock,
                1},
           Case{"Num Lock and Caps Lock: Num Lock goes", keyflag::kNumLock | keyflag::kCapsLock, true,
                keyflag::kCapsLock, 1},
           Case{"the other bits: nothing", keyflag::kCapsLock | keyflag::kInsert | keyflag::kAlt, false,
                keyflag::kCapsLock | keyflag::kInsert | keyflag::kAlt, 0},
       }) {
    pc->setKeyFlags(c.before);
    const long readsBefore = pc->keyReads();
    EXPECT_EQ(con->discardCtrlOrNumLockKey(), c.acted) << c.why;
    EXPECT_EQ(pc->keyFlags(), c.after) << c.why;
    EXPECT_EQ(pc->keyReads() - readsBefore, c.keyReads) << c.why;
  }
}

TEST_F(ConsoleKeysTest, WaitKeyThenQuitPollsUntilAKeyAndEndsWith1) {
  con->readKeyNoWait();
  con->readKeyNoWait();  // the type-ahead is gone: Enter comes after 16 empty reads
  // A value that waitKeyThenQuit does not throw, so the check fails if no ProgramEnd arrives.
  int code = -1;
  try {
    con->waitKeyThenQuit();
  } catch (const ProgramEnd& e) {
    code = e.exitCode;
  }
  EXPECT_EQ(code, 1);
  // Two reads took the letters, 16 came back empty and one more returned Enter, 19 in all.
  EXPECT_EQ(pc->keyReads(), 2 + 17);
}

TEST_F(ConsoleTest, EndProgramClosesFiles) {
  scratch.write("f.txt", "x");
  // The handle is opened before the end of the program so that it can be tried afterwards. The
  // exception alone would not prove that files were closed; the bad file number from the old
  // handle does.
  int handle = con->dos().openForReading("C:\\F.TXT");
  EXPECT_THROW(con->endProgram(3), ProgramEnd);
  EXPECT_EQ(errorOf([&] { con->dos().readAt(handle, 0, 1); }), err::kBadFileNumber);
}

TEST_F(ConsoleTest, MouseCallsAreSkippedWithoutADriver) {
  VirtualPcSetup setup;
  setup.mouse = false;
  auto bare = makeVirtualPc(setup);
  Console c(*bare);
  // A position and a held button are set on purpose: zeros from readMouse then mean that the
  // registers were returned untouched, without asking the driver. The level of -1 likewise shows
  // that the Show call was skipped.
  bare->setMouse(5, 5, true);
  c.resetMouse();
  c.showMousePointer();
  EXPECT_EQ(bare->pointerLevel(), -1);
  MouseRegisters r = c.readMouse();
  EXPECT_EQ(r.buttons, 0);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
}

TEST_F(ConsoleTest, MouseResetShowsThePointerOnce) {
  pc->setMouse(1, 1, true);
  con->resetMouse();
  EXPECT_EQ(pc->pointerLevel(), 0);
  MouseRegisters r = con->readMouse();
  // The button held before the reset is no longer reported, and the pointer has moved from its old
  // place to the middle of the screen.
  EXPECT_EQ(r.buttons, 0);
  EXPECT_EQ(r.x, 320);
  EXPECT_EQ(r.y, 96);
  con->hideMousePointer();
  con->hideMousePointer();
  // Each hide lowers the level by one, from 0 to -2. Two shows bring it back to 0, and the third
  // checks that it does not rise above that.
  EXPECT_EQ(pc->pointerLevel(), -2);
  con->showMousePointer();
  con->showMousePointer();
  con->showMousePointer();
  EXPECT_EQ(pc->pointerLevel(), 0);
}

TEST_F(ConsoleTest, ClockTexts) {
  VirtualPcSetup setup;
  // The fields run from year down to hundredths, so this is half a second before the year ends: 23
  // * 3600 + 59 * 60 + 59 + 0.5 = 86399.5 seconds.
  setup.clock = {1999, 12, 31, 23, 59, 59, 50};
  auto timed = makeVirtualPc(setup);
  Console c(*timed);
  EXPECT_EQ(c.timeText(), "23:59:59");
  EXPECT_EQ(c.dateText(), "12-31-1999");
  EXPECT_FLOAT_EQ(c.secondsSinceMidnight(), 86399.5f);
  // The step is in hundredths: 50 of them lead exactly to midnight, so time, day, month and year
  // all have to roll over at once.
  timed->advanceClock(50);
  EXPECT_EQ(c.timeText(), "00:00:00");
  EXPECT_EQ(c.dateText(), "01-01-2000");
  EXPECT_FLOAT_EQ(c.secondsSinceMidnight(), 0.0f);
}

}  // namespace
}  // namespace zed
