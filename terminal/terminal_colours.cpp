/*
 * Splits a PC text attribute into foreground, background and blink, and expresses them in what the
 * terminal's colour depth allows.
 */
#include "terminal/terminal_colours.h"

namespace zed {

int terminalColour(int pcColour) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; +8 bright.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The bright bit passes through unchanged: 12, bright red, gives 1 + 8 = 9.
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

ColourDepth colourDepth(int colours) {
  if (colours >= 16) return ColourDepth::Sixteen;
  if (colours >= 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

TerminalStyle terminalStyle(uint8_t attribute, ColourDepth depth) {
  int foreground = attribute & 15;
  // Bit 7 is blink, which leaves the background three bits: 0xCE gives 4, red.
  int background = (attribute >> 4) & 7;
  TerminalStyle s;
  s.blink = (attribute & 128) != 0;
  switch (depth) {
    case ColourDepth::Sixteen:
      s.foreground = terminalColour(foreground);
      s.background = terminalColour(background);
      break;
    case ColourDepth::Eight:
      s.foreground = terminalColour(foreground & 7);
      s.background = terminalColour(background);
      s.bold = foreground >= 8;
      break;
    case ColourDepth::None:
      s.bold = foreground >= 8;
      s.reverse = background != 0;
      break;
  }
  return s;
}

}  // namespace zed
