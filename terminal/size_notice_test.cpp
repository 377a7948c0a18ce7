/*
 * Checks the notice in two ways: exact lines at chosen sizes, then a sweep over widths and heights
 * that asks only whether the first sentence survived the cut.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

// Undoes the wrapping with single spaces, which restores a sentence only where no word was cut.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : " ") + line;
  return all;
}

// The numbers are written out rather than taken from the constants, so a change to the screen size
// or the fold shows up here.
const std::string kNeeded = "This menu needs a terminal of at least 80 columns and 23 rows.";
const std::string kLeave = "Keys do nothing until then; Ctrl-C leaves zed, with nothing saved or changed.";

TEST(SizeNotice, WrapsAtWordsToTheTerminalsWidth) {
  struct Case {
    int columns, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {79, 25, {kNeeded, "This one has 79 columns and 25 rows: please make it larger.", kLeave}},
      {80, 22, {kNeeded, "This one has 80 columns and 22 rows: please make it larger.", kLeave}},
      {40,
       10,
       {"This menu needs a terminal of at least", "80 columns and 23 rows.",
        "This one has 40 columns and 10 rows:", "please make it larger.", "Keys do nothing until then; Ctrl-C",
        "leaves zed, with nothing saved or", "changed."}},
      {20, 5, {"This menu needs a", "terminal of at least", "80 columns and 23", "rows.", "This one has 20"}},
      {8, 3, {"This", "menu", "needs a"}},
      {5, 4, {"This", "menu", "needs", "a"}},
      {4, 2, {"This", "menu"}},
      {3, 2, {"Thi", "s"}},  // a word longer than the width is cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    std::vector<std::string> lines = sizeNoticeLines(c.columns, c.rows);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<size_t>(c.columns)) << line;
  }
}

// At width 20 the sentence fills four lines, the last being "rows.", so five rows hold it. Its
// longest word has 8 letters, so no word is cut at these widths.
TEST(SizeNotice, TheSizeNeededIsWholeDownToTwentyByFive) {
  for (int columns = 20; columns < 80; ++columns)
    for (int rows = 5; rows <= 25; ++rows) {
      std::vector<std::string> lines = sizeNoticeLines(columns, rows);
      ASSERT_LE(lines.size(), static_cast<size_t>(rows));
      // rfind from position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(joined(lines).rfind(kNeeded, 0), 0u) << columns << " x " << rows;
    }
}

}  // namespace
}  // namespace zed
