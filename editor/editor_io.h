// Console helpers the editor's screens share.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zed::editor_io {

// Writes `text` from row, column in the current colours, wrapping at column 80 like writeText, but stops
// at the last cell of row 25 so that a long text from a menu file never scrolls the screen.
inline void writeAt(Console& con, int row, int column, std::string_view text) {
  con.setCursor(row, column);
  size_t room = static_cast<size_t>((kScreenRows - row) * kScreenColumns + (kScreenColumns + 1 - column));
  con.writeText(text.substr(0, std::min(room, text.size())));
}

// The same, then the cursor goes to column 1 of the row after `row` (it stays put on the last row).
inline void writeLineAt(Console& con, int row, int column, std::string_view text) {
  writeAt(con, row, column, text);
  if (row < kScreenRows) con.setCursor(row + 1, 1);
}

inline bool isExtended(const std::string& key) { return key.size() >= 2 && key[0] == '\0'; }

// True during even seconds of the clock: the blinking cursors show reversed then.
inline bool evenSecond(Console& con) { return con.pc().clock().second % 2 == 0; }

}  // namespace zed::editor_io
