#include "terminal/terminal_colours.h"

namespace zed {

int terminalColour(int pcColour) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; +8 bright.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

PairTable::PairTable(ColourDepth d, int pairs) : depth(d) {
  int needed = (depth == ColourDepth::Sixteen ? 16 : 8) * 8;
  defaultPairIsGrey = depth != ColourDepth::None && pairs <= needed;
}

int PairTable::pairOf(int foreground, int background) const {
  int index = foreground * 8 + background;
  if (!defaultPairIsGrey) return index + 1;
  // Light grey on black is the default pair; its place goes to black on black.
  if (foreground == 7 && background == 0) return 0;
  if (index == 0) return 7 * 8;
  return index;
}

int PairTable::count() const {
  int cells = (depth == ColourDepth::Sixteen ? 16 : 8) * 8;
  return defaultPairIsGrey ? cells - 1 : cells;
}

TerminalStyle terminalStyle(uint8_t attribute, const PairTable& table) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  TerminalStyle s;
  s.blink = (attribute & 128) != 0;
  switch (table.depth) {
    case ColourDepth::Sixteen:
      s.pair = table.pairOf(foreground, background);
      break;
    case ColourDepth::Eight:
      s.pair = table.pairOf(foreground & 7, background);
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
