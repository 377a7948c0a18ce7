// The fewest bytes that repaint what changed between two screens: per run of changed cells on a row,
// one cursor move and one colour change (a further one wherever the colours change inside the run),
// then the run's characters as UTF-8.
#pragma once

#include <string>

#include "testsupport/screen_model.h"

namespace zed::bench {

// The SGR sequence that sets `style` (its colours and the attributes it has on), e.g. "\x1b[36;40m".
std::string styleSequence(const CellStyle& style);
// The cursor move to row and column (from 1), e.g. "\x1b[25;8H".
std::string cursorMove(int row, int column);

struct RepaintFloor {
  int changedCells = 0;
  int runs = 0;
  long bytes = 0;
};

// Both screens must have the same size.
RepaintFloor repaintFloor(const Screen& before, const Screen& after);

}  // namespace zed::bench
