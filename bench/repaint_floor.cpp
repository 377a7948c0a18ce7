/*
 * Works out how many bytes a repaint from one screen to another must cost. It walks the rows,
 * gathers neighbouring changed cells into runs, and adds up the lengths of the real cursor and
 * colour sequences and of the characters. The sequences are built only to be measured, and no
 * repaint is put together.
 */
#include "bench/repaint_floor.h"

#include <stdexcept>

namespace zed::bench {

namespace {

// Colours from 256 up hold red, green and blue above an offset of 256: 256 + 0xFF8000 gives
// 255;128;0. Those from 8 to 15 use the bright codes, so background 12 becomes 100 + 12 - 8 = 104.
void colourParameter(std::string& out, int colour, bool background) {
  if (colour == kDefaultColour)
    out += background ? "49" : "39";
  else if (colour < 8)
    out += std::to_string((background ? 40 : 30) + colour);
  else if (colour < 16)
    out += std::to_string((background ? 100 : 90) + colour - 8);
  else if (colour < 256)
    out += (background ? "48;5;" : "38;5;") + std::to_string(colour);
  else
    out += (background ? "48;2;" : "38;2;") + std::to_string((colour - 256) >> 16 & 255) + ";" +
           std::to_string((colour - 256) >> 8 & 255) + ";" + std::to_string((colour - 256) & 255);
}

// Whether the colours already set show `cell` as it must look: a blank needs only its background.
bool looksAlike(const CellStyle& current, const Cell& cell) {
  Cell probe{cell.ch, current};
  return sameLook(probe, cell);
}

long utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

std::string styleSequence(const CellStyle& s) {
  std::string p;
  const std::pair<bool, const char*> flags[] = {
      {s.bold, "1"}, {s.italic, "3"}, {s.underline, "4"}, {s.blink, "5"}, {s.reverse, "7"}};
  // Each attribute brings its own ";" along. That leaves no stray separator, because the two
  // colours always follow.
  for (const auto& [on, code] : flags)
    if (on) p += std::string(code) + ";";
  colourParameter(p, s.foreground, false);
  p += ";";
  colourParameter(p, s.background, true);
  return "\x1b[" + p + "m";
}

std::string cursorMove(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

RepaintFloor repaintFloor(const Screen& before, const Screen& after) {
  // One pair of indexes is used for both screens, so the sizes have to agree.
  if (before.rows() != after.rows() || before.columns() != after.columns())
    throw std::invalid_argument("screens of different sizes");
  RepaintFloor f;
  for (int r = 1; r <= after.rows(); ++r) {
    int c = 1;
    while (c <= after.columns()) {
      if (sameLook(before.at(r, c), after.at(r, c))) {
        ++c;
        continue;
      }
      ++f.runs;
      f.bytes += static_cast<long>(cursorMove(r, c).size());
      // Each run starts with no known style and pays for a colour sequence, even if the run before
      // it ended in the same colours.
      const CellStyle* current = nullptr;
      for (; c <= after.columns() && !sameLook(before.at(r, c), after.at(r, c)); ++c) {
        const Cell& cell = after.at(r, c);
        // The comparison is with the style last paid for, not with the cell to the left. A blank
        // on the same background therefore costs one byte, and the foreground stays set for the
        // letter after it.
        if (!current || !looksAlike(*current, cell)) {
          current = &cell.style;
          f.bytes += static_cast<long>(styleSequence(cell.style).size());
        }
        f.bytes += utf8Length(cell.ch);
        ++f.changedCells;
      }
    }
  }
  return f;
}

}  // namespace zed::bench
