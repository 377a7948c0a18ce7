#include "terminal/terminal_colours.h"

namespace zed {

int terminalColour(int pcColour) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; +8 bright.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

ColourDepth colourDepth(int colours) {
  if (colours >= 16) return ColourDepth::Sixteen;
  if (colours >= 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

TerminalStyle terminalStyle(uint8_t attribute, ColourDepth depth) {
  int foreground = attribute & 15;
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

PairTable::PairTable(int pairs) : pairOfColours_(256, 0), coloursOfPair_(pairs > 1 ? pairs : 1, -1) {}

PairTable::Assignment PairTable::pairFor(int foreground, int background, const std::function<bool(int, int)>& shown) {
  int colours = (foreground & 15) * 16 + (background & 15);
  if (int pair = pairOfColours_[colours]) return {pair, false};
  int count = static_cast<int>(coloursOfPair_.size());
  int chosen = 0;
  for (int pair = 1; pair < count && !chosen; ++pair)
    if (coloursOfPair_[pair] < 0) chosen = pair;
  for (int pair = 1; pair < count && !chosen; ++pair)
    if (!shown(coloursOfPair_[pair] / 16, coloursOfPair_[pair] % 16)) chosen = pair;
  if (!chosen) {
    for (int pair = 1; pair < count; ++pair)
      if (coloursOfPair_[pair] % 16 == (background & 15)) return {pair, false};
    return {count > 1 ? 1 : 0, false};
  }
  if (coloursOfPair_[chosen] >= 0) pairOfColours_[coloursOfPair_[chosen]] = 0;
  coloursOfPair_[chosen] = colours;
  pairOfColours_[colours] = chosen;
  return {chosen, true};
}

}  // namespace zed
