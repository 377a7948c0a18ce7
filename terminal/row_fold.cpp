#include "terminal/row_fold.h"

namespace zed {

RowFold::RowFold() {
  for (int row = 0; row < kScreenRows; ++row) terminalRow_[static_cast<size_t>(row)] = row;
}

bool blankRow(const std::array<uint8_t, kVideoBytes>& video, int row) {
  const size_t from = static_cast<size_t>(row) * kScreenColumns * 2;
  const uint8_t background = video[from + 1] & 0x70;
  for (size_t i = from; i < from + kScreenColumns * 2; i += 2) {
    const uint8_t c = video[i], attribute = video[i + 1];
    // A blank, or a character in its own background's colour (what the command interpreter's probes leave in
    // black on black), shows nothing; a row of them all on one background is empty, as a clear in any colours
    // leaves it. Blanks on two backgrounds are a bar or a sample of colour, and are seen.
    const bool unseen = c == ' ' || c == 0 || c == 255 || (attribute & 0x0F) == (attribute & 0x70) >> 4;
    if (!unseen || (attribute & 0x70) != background) return false;
  }
  return true;
}

std::optional<RowFold> RowFold::choose(int terminalRows, const std::array<uint8_t, kVideoBytes>& video,
                                       const std::vector<int>& spareRows, int focusRow) {
  RowFold fold;
  const int missing = kScreenRows - terminalRows;
  if (missing <= 0) return fold;
  if (missing > kMostLeftOut) return std::nullopt;
  std::array<bool, kScreenRows> out{};
  int left = missing;
  // Refused rows, repeats included, leave the count alone, so left reaches 0 only after that many
  // distinct rows are out.
  auto leaveOut = [&](int row) {  // 1-based
    if (left == 0 || row < 1 || row > kScreenRows || row == focusRow || out[static_cast<size_t>(row - 1)]) return;
    out[static_cast<size_t>(row - 1)] = true;
    --left;
  };
  for (int row : spareRows) leaveOut(row);
  for (int row = kScreenRows; row >= 1 && left > 0; --row)
    if (blankRow(video, row - 1)) leaveOut(row);
  if (left > 0) return std::nullopt;
  // Numbering only the kept rows closes the gaps: without rows 2 and 18, row 3 gets 2 and row 24
  // gets 22.
  int next = 0;
  for (int row = 0; row < kScreenRows; ++row)
    fold.terminalRow_[static_cast<size_t>(row)] = out[static_cast<size_t>(row)] ? -1 : next++;
  return fold;
}

int RowFold::pcRow(int terminalRow) const {
  if (terminalRow < 0) return 0;
  int last = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    const int shownAt = terminalRow_[static_cast<size_t>(row)];
    if (shownAt == terminalRow) return row;
    if (shownAt >= 0) last = row;
  }
  return last;
}

std::vector<int> RowFold::leftOut() const {
  std::vector<int> rows;
  for (int row = 0; row < kScreenRows; ++row)
    if (terminalRow_[static_cast<size_t>(row)] < 0) rows.push_back(row);
  return rows;
}

}  // namespace zed
