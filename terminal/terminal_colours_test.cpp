#include "terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <set>

namespace zed {
namespace {

TEST(TerminalColours, PcColoursInTheTerminalsOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(terminalColour(c), expected[c]) << c;
}

TEST(TerminalColours, DepthFromTheNumberOfColours) {
  EXPECT_EQ(colourDepth(-1), ColourDepth::None);
  EXPECT_EQ(colourDepth(2), ColourDepth::None);
  EXPECT_EQ(colourDepth(8), ColourDepth::Eight);
  EXPECT_EQ(colourDepth(16), ColourDepth::Sixteen);
  EXPECT_EQ(colourDepth(256), ColourDepth::Sixteen);
}

TEST(TerminalColours, AttributesBecomeStyles) {
  struct Case {
    uint8_t attribute;
    ColourDepth depth;
    TerminalStyle style;  // foreground, background, bold, blink, reverse
  };
  const Case cases[] = {
      {0x1F, ColourDepth::Eight, {7, 4, true, false, false}},  // bright white on blue: bold white
      {0x1F, ColourDepth::Sixteen, {15, 4, false, false, false}},
      {0x07, ColourDepth::Eight, {7, 0, false, false, false}},  // grey on black is named, not left to the terminal
      {0x07, ColourDepth::Sixteen, {7, 0, false, false, false}},
      {0x00, ColourDepth::Eight, {0, 0, false, false, false}},
      {0xCE, ColourDepth::Eight, {3, 1, true, true, false}},     // blinking yellow on red
      {0xF0, ColourDepth::Sixteen, {0, 7, false, true, false}},  // background 15 shows as 7, blinking black
      {0x70, ColourDepth::None, {-1, -1, false, false, true}},
      {0x0F, ColourDepth::None, {-1, -1, true, false, false}},
      {0x87, ColourDepth::None, {-1, -1, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attribute));
    EXPECT_EQ(terminalStyle(c.attribute, c.depth), c.style);
  }
}

TEST(TerminalColours, PairsAreSetUpOnFirstUseAndNeverPairZero) {
  PairTable table(256);
  auto none = [](int, int) { return false; };
  std::set<int> seen;
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      PairTable::Assignment a = table.pairFor(fg, bg, none);
      EXPECT_TRUE(a.setUp);
      EXPECT_GE(a.pair, 1);
      EXPECT_LT(a.pair, 256);
      EXPECT_TRUE(seen.insert(a.pair).second) << fg << " on " << bg;
      PairTable::Assignment again = table.pairFor(fg, bg, none);
      EXPECT_EQ(again.pair, a.pair);
      EXPECT_FALSE(again.setUp);
    }
  EXPECT_EQ(seen.size(), 128u);
}

// A terminal of 8 colours has 64 pairs, pair 0 included: 63 for the 64 combinations.
TEST(TerminalColours, AFullTableGivesAPairNoCellShowsNewColours) {
  PairTable table(64);
  auto all = [](int, int) { return true; };
  for (int fg = 0; fg < 8; ++fg)
    for (int bg = 0; bg < 8; ++bg)
      if (fg != 7 || bg != 7) table.pairFor(fg, bg, all);
  // Only 3 on 5 is no longer shown: its pair is the one that changes.
  int reused = table.pairFor(3, 5, all).pair;
  PairTable::Assignment a = table.pairFor(7, 7, [](int fg, int bg) { return !(fg == 3 && bg == 5); });
  EXPECT_TRUE(a.setUp);
  EXPECT_EQ(a.pair, reused);
  EXPECT_FALSE(table.pairFor(7, 7, all).setUp);
  // 3 on 5 again while every other combination is shown: a pair of the same background stands in.
  PairTable::Assignment stand = table.pairFor(3, 5, all);
  EXPECT_FALSE(stand.setUp);
  EXPECT_GE(stand.pair, 1);
  EXPECT_EQ(stand.pair, table.pairFor(0, 5, all).pair);
}

}  // namespace
}  // namespace zed
