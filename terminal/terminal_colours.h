// The PC's text attribute on a terminal, in one mapping for full-screen drawing and for line mode: the
// terminal's colours, bold for bright colours where the terminal has only eight, reverse for a background
// where it has none, and blink. Every cell names its colours: none is left to the terminal's default ones,
// which may be dark on light.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zed {

// The terminal's colour number (ANSI order: red is 1, blue 4) of a PC colour 0-15.
int terminalColour(int pcColour);

// How the terminal shows the colours it can.
enum class ColourDepth { None, Eight, Sixteen };

// The depth of a terminal with `colours` colours (terminfo `colors`; -1 or 0 for none).
ColourDepth colourDepth(int colours);

struct TerminalStyle {
  int foreground = -1;  // terminal colours; -1 without colours
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // only without colours
  bool operator==(const TerminalStyle&) const = default;
};

TerminalStyle terminalStyle(uint8_t attribute, ColourDepth depth);

// Colour pairs set up on first use: pair 0 is the terminal's own colours and never handed out. When every
// pair is taken, one whose colours no cell shows any more is given new ones.
class PairTable {
 public:
  explicit PairTable(int pairs);

  struct Assignment {
    int pair = 0;
    bool setUp = false;  // the pair must be given these colours (init_pair) before use
  };
  // The pair for foreground on background (terminal colours 0-15); `shown` says whether any cell still
  // needs the pair of a combination. Where every pair is shown, a pair of the same background stands in.
  Assignment pairFor(int foreground, int background, const std::function<bool(int, int)>& shown);

 private:
  std::vector<int> pairOfColours_;  // foreground * 16 + background -> pair, 0 for none yet
  std::vector<int> coloursOfPair_;  // pair -> foreground * 16 + background, -1 for free
};

}  // namespace zed
