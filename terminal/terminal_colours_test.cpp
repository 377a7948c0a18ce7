#include "terminal/terminal_colours.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zed
