// How the PC's 25 rows are shown on a terminal of fewer rows: the rows the screen on show can do without are
// left out, and the others follow one another from the top. Mouse reports are mapped back through the same fold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/pc.h"

namespace zed {

class RowFold {
 public:
  // A terminal this many rows short of the PC's 25 still shows every screen whole.
  static constexpr int kMostLeftOut = 2;

  // Nothing left out.
  RowFold();

  // The fold for a terminal of `terminalRows` rows: nothing left out at 25 rows or more; otherwise the
  // screen's spare rows (1-25, in its order), then the blank rows (blankRow) from the bottom up,
  // never the focus row. Empty when the screen cannot be shown whole in so few rows.
  static std::optional<RowFold> choose(int terminalRows, const std::array<uint8_t, kVideoBytes>& video,
                                       const std::vector<int>& spareRows, int focusRow);

  // The terminal row (0-based) that shows PC row `row` (0-based), or -1 when it is left out.
  int terminalRow(int row) const { return terminalRow_[static_cast<size_t>(row)]; }
  // The PC row (0-based) a terminal row shows; rows below the last one shown map to the last PC row.
  int pcRow(int terminalRow) const;
  // The PC rows left out (0-based), top to bottom.
  std::vector<int> leftOut() const;

  bool operator==(const RowFold&) const = default;

 private:
  std::array<int, kScreenRows> terminalRow_;
};

// True when PC row `row` (0-based) is empty: every cell a blank, or a character in the colour of its
// background, and all of them on one background.
bool blankRow(const std::array<uint8_t, kVideoBytes>& video, int row);

}  // namespace zed
