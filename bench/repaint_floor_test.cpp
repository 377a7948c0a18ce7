#include "bench/repaint_floor.h"

#include <gtest/gtest.h>

namespace zed::bench {
namespace {

// What a blank terminal shows after `output`.
Screen shownAfter(const std::string& output) {
  TerminalModel t(25, 80);
  t.feed(output);
  return t.screen();
}

TEST(RepaintFloor, NothingChangedCostsNothing) {
  Screen s(25, 80);
  RepaintFloor f = repaintFloor(s, s);
  EXPECT_EQ(f.bytes, 0);
  EXPECT_EQ(f.runs, 0);
}

TEST(RepaintFloor, CostsOfRuns) {
  struct Case {
    const char* name;
    std::string output;
    int cells, runs;
    long bytes;
  };
  const Case cases[] = {
      // "\x1b[25;8H" 7, "\x1b[30;47m" 8, one character.
      {"OneCellOnTheStatusLine", "\x1b[25;8H\x1b[30;47m4", 1, 1, 16},
      // "\x1b[2;2H" 6, "\x1b[96;44m" 8, 16 characters.
      {"OneRun", "\x1b[2;2H\x1b[96;44mProgram number 1", 16, 1, 30},
      {"TwoRunsOnOneRow", "\x1b[1;1H\x1b[36mab\x1b[1;5Hcd", 4, 2, 2 * (6 + 8 + 2)},
      // A colour change inside a run costs a second colour sequence.
      {"TwoColoursInOneRun", "\x1b[1;1H\x1b[36mab\x1b[31mcd", 4, 1, 6 + 8 + 2 + 8 + 2},
      // Box drawing costs its three UTF-8 bytes per cell.
      {"WideCharacters", "\x1b[1;1H\xe2\x95\x90\xe2\x95\x90", 2, 1, 6 + 8 + 6},
      // Blanks on the background they already had are no change, whatever the foreground.
      {"BlanksOnTheSameBackground", "\x1b[1;1H\x1b[31m   ", 0, 0, 0},
      // Erasing to a new background is a change of every erased cell.
      {"ErasedToANewBackground", "\x1b[3;1H\x1b[44m\x1b[5X", 5, 1, 6 + 8 + 5},
  };
  for (const Case& c : cases) {
    Screen before(25, 80);
    RepaintFloor f = repaintFloor(before, shownAfter(c.output));
    EXPECT_EQ(f.changedCells, c.cells) << c.name;
    EXPECT_EQ(f.runs, c.runs) << c.name;
    EXPECT_EQ(f.bytes, c.bytes) << c.name;
  }
}

TEST(RepaintFloor, RepaintingWithTheFloorsOwnBytesGivesTheSameScreen) {
  // The floor's bytes must really be enough: write each changed run with its own move and colours.
  Screen before(25, 80);
  Screen target = shownAfter("\x1b[2;2H\x1b[1;96;44mMail\x1b[4;40H\x1b[7m\xe2\x95\x91x\x1b[25;70H\x1b[30;47m12");
  std::string repaint;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!sameLook(before.at(r, c), target.at(r, c)))
        repaint += cursorMove(r, c) + styleSequence(target.at(r, c).style) + target.text(r, c, c);
  Screen replayed = shownAfter(repaint);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) EXPECT_TRUE(sameLook(replayed.at(r, c), target.at(r, c))) << r << "," << c;
}

TEST(StyleSequence, EveryKindOfColourAndAttribute) {
  struct Case {
    CellStyle style;
    const char* expected;
  };
  CellStyle brightOnBlue;
  brightOnBlue.foreground = 14;
  brightOnBlue.background = 4;
  CellStyle boldReverse;
  boldReverse.bold = boldReverse.reverse = true;
  boldReverse.foreground = 0;
  boldReverse.background = 7;
  CellStyle indexed;
  indexed.foreground = 200;
  indexed.background = 12;
  const Case cases[] = {{CellStyle{}, "\x1b[39;49m"},
                        {brightOnBlue, "\x1b[96;44m"},
                        {boldReverse, "\x1b[1;7;30;47m"},
                        {indexed, "\x1b[38;5;200;104m"}};
  for (const Case& c : cases) EXPECT_EQ(styleSequence(c.style), c.expected);
  EXPECT_EQ(cursorMove(25, 8), "\x1b[25;8H");
}

TEST(RepaintFloor, ScreensOfDifferentSizesAreRefused) {
  EXPECT_THROW(repaintFloor(Screen(25, 80), Screen(24, 80)), std::invalid_argument);
}

}  // namespace
}  // namespace zed::bench
