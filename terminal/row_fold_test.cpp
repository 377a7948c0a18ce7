#include "terminal/row_fold.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

using Video = std::array<uint8_t, kVideoBytes>;

// Every row holds text, except the 1-based `blank` ones: blanks on black.
Video screenWithBlankRows(std::initializer_list<int> blank) {
  Video v;
  for (int i = 0; i < kVideoBytes; i += 2) {
    v[i] = 'x';
    v[i + 1] = 0x07;
  }
  // Only the character bytes change; the attribute stays 0x07, grey on black, so these rows count
  // as blank.
  for (int row : blank)
    for (int c = 0; c < kScreenColumns; ++c) v[static_cast<size_t>((row - 1) * 160 + c * 2)] = ' ';
  return v;
}

TEST(RowFold, LeavesOutTheScreensSpareRowsThenBlankRowsNeverTheFocus) {
  struct Case {
    const char* what;
    int terminalRows;
    std::vector<int> spare;
    std::initializer_list<int> blank;
    int focusRow;
    std::optional<std::vector<int>> leftOut;  // 0-based; none: the screen cannot be shown whole
  };
  // Spare rows are taken in list order but reported in ascending order: {19, 3} gives 18 when one
  // row is missing, and 2 and 18 when two are. Three missing rows exceed kMostLeftOut, so no fold
  // results however many rows are spare.
  const Case cases[] = {
      {"25 rows", 25, {19, 3}, {}, 2, std::vector<int>{}},
      {"more than 25", 40, {}, {}, 0, std::vector<int>{}},
      {"one short: the first spare row", 24, {19, 3}, {}, 2, std::vector<int>{18}},
      {"two short: both, shown top to bottom", 23, {19, 3}, {}, 2, std::vector<int>{2, 18}},
      {"three short: the notice", 22, {19, 3, 5}, {}, 2, std::nullopt},
      {"the focus row is kept", 24, {19, 3}, {}, 19, std::vector<int>{2}},
      {"no spare rows: blank rows from the bottom", 23, {}, {2, 12, 13}, 0, std::vector<int>{11, 12}},
      {"spare rows first, then a blank one", 23, {2}, {2, 9}, 0, std::vector<int>{1, 8}},
      {"a blank focus row is kept", 24, {}, {2, 12}, 12, std::vector<int>{1}},
      {"nothing to spare: the notice", 24, {}, {}, 0, std::nullopt},
      {"rows off the screen are no spare rows", 24, {0, 26}, {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<RowFold> fold = RowFold::choose(c.terminalRows, screenWithBlankRows(c.blank), c.spare, c.focusRow);
    ASSERT_EQ(fold.has_value(), c.leftOut.has_value());
    if (fold) {
      EXPECT_EQ(fold->leftOut(), *c.leftOut);
    }
  }
}

TEST(RowFold, BlanksOnAColouredBackgroundAreSeen) {
  Video v = screenWithBlankRows({10, 20});
  // Row index 19, cell 41, and the +1 picks the attribute byte rather than the character.
  v[static_cast<size_t>(19 * 160 + 41 * 2 + 1)] = 0x70;  // one blank of a highlight bar on row 20
  EXPECT_TRUE(blankRow(v, 9));
  EXPECT_FALSE(blankRow(v, 19));
  std::optional<RowFold> fold = RowFold::choose(24, v, {}, 0);
  ASSERT_TRUE(fold);
  // Row 20 is now seen, so the scan from the bottom passes it and takes row 10, index 9.
  EXPECT_EQ(fold->leftOut(), std::vector<int>{9});
  v[static_cast<size_t>(9 * 160 + 1)] = 0x87;  // a blinking grey blank is still a blank on black
  EXPECT_TRUE(blankRow(v, 9));
  v[static_cast<size_t>(9 * 160 + 2)] = 'C';  // black on black: unseen
  v[static_cast<size_t>(9 * 160 + 3)] = 0x00;
  EXPECT_TRUE(blankRow(v, 9));
  // The low four bits are 8, not 0, so the letter has a visible colour.
  v[static_cast<size_t>(9 * 160 + 3)] = 0x08;  // dark grey on black: seen
  EXPECT_FALSE(blankRow(v, 9));
}

// A screen cleared in the colours of the moment (an error screen after the editor's, say) is empty below its
// text, whatever the background: its rows fold away from the bottom up. A row is seen once anything on it
// shows: a character in another colour than its background, or a second background.
TEST(RowFold, RowsOfBlanksOnOneBackgroundAreEmptyInAnyColours) {
  struct Cell {
    int column;  // 0-based
    uint8_t c, attribute;
  };
  struct Case {
    const char* what;
    uint8_t clear;              // the attribute the row was cleared in
    std::vector<Cell> written;  // then these cells of it
    bool empty;
  };
  const Case cases[] = {
      {"blanks on black", 0x07, {}, true},
      {"blanks on light grey", 0x70, {}, true},
      {"blanks on blue, white on blue", 0x1F, {}, true},
      {"blinking blanks on cyan", 0xB0, {}, true},
      {"a letter in its background's colour", 0x70, {{5, 'x', 0x77}}, true},
      {"NUL and 255 show nothing", 0x30, {{0, 0, 0x30}, {79, 255, 0x3F}}, true},
      {"a letter on light grey", 0x70, {{5, 'x', 0x70}}, false},
      {"one blank on another background", 0x70, {{79, ' ', 0x07}}, false},
      {"blanks on two backgrounds, a sample of colour", 0x10, {{40, ' ', 0x20}, {41, ' ', 0x20}}, false},
      {"dark grey on black", 0x07, {{0, '-', 0x08}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v = screenWithBlankRows({});
    for (int row : {23, 24})  // 0-based: the two bottom rows
      for (int column = 0; column < kScreenColumns; ++column) {
        v[static_cast<size_t>(row * 160 + column * 2)] = ' ';
        v[static_cast<size_t>(row * 160 + column * 2 + 1)] = c.clear;
      }
    for (const Cell& cell : c.written) {
      v[static_cast<size_t>(23 * 160 + cell.column * 2)] = cell.c;
      v[static_cast<size_t>(23 * 160 + cell.column * 2 + 1)] = cell.attribute;
    }
    EXPECT_EQ(blankRow(v, 23), c.empty);
    std::optional<RowFold> fold = RowFold::choose(23, v, {}, 0);
    ASSERT_EQ(fold.has_value(), c.empty);
    if (fold) {
      EXPECT_EQ(fold->leftOut(), (std::vector<int>{23, 24}));
    }
  }
}

TEST(RowFold, RowsBelowALeftOutRowMoveUpAndMouseRowsMapBack) {
  std::optional<RowFold> fold = RowFold::choose(23, screenWithBlankRows({}), {19, 3}, 0);
  ASSERT_TRUE(fold);
  // PC rows 0-based: 2 and 18 are left out.
  const int shown[][2] = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {17, 16}, {18, -1}, {19, 17}, {24, 22}};
  for (const auto& [row, terminalRow] : shown) EXPECT_EQ(fold->terminalRow(row), terminalRow) << "row " << row;
  // Terminal row 2 shows PC row 3 because PC row 2 is gone. Row 23 lies below the last shown row,
  // 22, and so maps to 24, while -1 is clamped to 0.
  const int mapped[][2] = {{0, 0}, {1, 1}, {2, 3}, {16, 17}, {17, 19}, {22, 24}, {23, 24}, {-1, 0}};
  for (const auto& [terminalRow, row] : mapped)
    EXPECT_EQ(fold->pcRow(terminalRow), row) << "terminal row " << terminalRow;
  RowFold whole;
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(whole.pcRow(whole.terminalRow(row)), row);
}

}  // namespace
}  // namespace zed
