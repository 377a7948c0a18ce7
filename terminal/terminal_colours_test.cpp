#include "terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <set>

namespace zed {
namespace {

TEST(TerminalColours, PcColoursInTheTerminalsOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(terminalColour(c), expected[c]) << c;
}

TEST(TerminalColours, EveryColourCombinationHasItsOwnPair) {
  struct Case {
    ColourDepth depth;
    int pairs;
    bool defaultIsGrey;
  };
  for (const Case& c : {Case{ColourDepth::Eight, 64, true}, Case{ColourDepth::Eight, 256, false},
                        Case{ColourDepth::Sixteen, 128, true}, Case{ColourDepth::Sixteen, 32767, false}}) {
    SCOPED_TRACE(c.pairs);
    PairTable table(c.depth, c.pairs);
    EXPECT_EQ(table.defaultPairIsGrey, c.defaultIsGrey);
    int foregrounds = c.depth == ColourDepth::Sixteen ? 16 : 8;
    std::set<int> seen;
    for (int fg = 0; fg < foregrounds; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = table.pairOf(fg, bg);
        EXPECT_GE(pair, c.defaultIsGrey ? 0 : 1);
        EXPECT_LE(pair, table.count());
        EXPECT_LT(pair, c.pairs);
        EXPECT_TRUE(seen.insert(pair).second) << fg << " on " << bg;
      }
    if (c.defaultIsGrey) {
      EXPECT_EQ(table.pairOf(7, 0), 0);
    }
  }
}

TEST(TerminalColours, AttributesBecomeStyles) {
  PairTable eight(ColourDepth::Eight, 64), sixteen(ColourDepth::Sixteen, 256), none(ColourDepth::None, 0);
  struct Case {
    uint8_t attribute;
    const PairTable* table;
    int fg, bg;  // the pair's colours; -1 for no pair
    bool bold, blink, reverse;
  };
  const Case cases[] = {
      {0x1F, &eight, 7, 1, true, false, false},    // bright white on blue: bold white
      {0x1F, &sixteen, 15, 1, false, false, false},
      {0x07, &eight, 7, 0, false, false, false},
      {0xCE, &eight, 6, 4, true, true, false},     // blinking yellow on red
      {0xF0, &sixteen, 0, 7, false, true, false},  // background 15 shows as 7, blinking black
      {0x70, &none, -1, -1, false, false, true},
      {0x0F, &none, -1, -1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attribute));
    TerminalStyle s = terminalStyle(c.attribute, *c.table);
    if (c.fg >= 0) {
      EXPECT_EQ(s.pair, c.table->pairOf(c.fg, c.bg));
    }
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.blink, c.blink);
    EXPECT_EQ(s.reverse, c.reverse);
  }
}

}  // namespace
}  // namespace zed
