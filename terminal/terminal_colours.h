// The PC's text attribute on a terminal, in one mapping for full-screen drawing and for line mode: the
// terminal's colours, bold for bright colours where the terminal has only eight, reverse for a background
// where it has none, and blink. Every cell names its colours: none is left to the terminal's default ones,
// which may be dark on light.
#pragma once

#include <cstdint>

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

}  // namespace zed
