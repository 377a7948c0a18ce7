// The PC's text attribute on a terminal: colour pairs, bold for bright colours where the terminal has only
// eight, and blink.
#pragma once

#include <cstdint>

namespace zed {

// The terminal's colour number (ANSI order: red is 1, blue 4) of a PC colour 0-15.
int terminalColour(int pcColour);

// How the terminal shows the colours it can.
enum class ColourDepth { None, Eight, Sixteen };

struct TerminalStyle {
  int pair = 0;  // colour pair number, 0 the terminal's default pair
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // only without colours
};

// The colour pairs a depth needs: foreground 0-7 (Eight) or 0-15 (Sixteen) on background 0-7, as
// (pair, foreground, background) in terminal colours. Pairs count from 1 when the terminal has more than
// that many (`pairs`); otherwise light grey on black is the default pair 0.
struct PairTable {
  PairTable(ColourDepth depth, int pairs);
  ColourDepth depth;
  bool defaultPairIsGrey;  // pair 0 stands for light grey on black
  int pairOf(int foreground, int background) const;
  int count() const;  // the highest pair number used
};

TerminalStyle terminalStyle(uint8_t attribute, const PairTable& table);

}  // namespace zed
