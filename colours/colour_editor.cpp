// The colour editor: frame colour, item colour and highlight colour set, each chosen from a palette under a
// live preview of the main screen's frame and item cells.
#include <algorithm>
#include <string>

#include "colours/colours.h"

namespace zed {

namespace {

constexpr int kWhite = 15, kLightGrey = 7, kBlack = 0;
constexpr int kLowest = 1, kHighest = 15;
constexpr int kReturnLine = 4;

// Per line: the row of its label and the top row of its marker box (lines 1-3).
constexpr int kLabelRow[] = {0, 6, 11, 16, 21};
constexpr int kMarkerRow[] = {0, 7, 12, 17};
const char* const kLabel[] = {"", "Border Colors", "Non-Highlighted Colors", "Highlighted Colors", "Return to Edit"};

// The value a line edits: frame colour, title colour, or the highlight set number the editor keeps in
// highlightFg.
int& valueOf(Program& p, int line) {
  if (line == 1) return p.menu.borderColor;
  if (line == 2) return p.menu.normalColor;
  return p.highlightFg;
}

void writeAt(Program& p, int row, int column, const std::string& text) {
  p.con.setCursor(row, column);
  p.con.writeText(text);
}

std::string repeated(int count, char c) { return std::string(static_cast<size_t>(count), c); }

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// --- Preview ---------------------------------------------------------------------------------------------

void drawPreviewFrame(Program& p) {
  const std::string bar = repeated(38, '\xCD');
  p.con.setColors(p.menu.borderColor, kBlack);
  writeAt(p, 1, 1, "\xC9" + bar + "\xCB" + bar + "\xBB");
  for (int row : {2, 4})
    for (int column : {1, 40, 79}) writeAt(p, row, column, "\xBA");
  writeAt(p, 3, 1, "\xCC" + bar + "\xCE" + bar + "\xB9");
  writeAt(p, 5, 1, "\xC8" + bar + "\xCA" + bar + "\xBC");
}

void drawSamples(Program& p) {
  const HighlightColors set = highlightColors(p.highlightFg);
  p.con.setColors(set.foreground, set.background);
  writeAt(p, 2, 2, "Highlighted menu selection" + repeated(12, ' '));
  p.con.setColors(p.menu.normalColor, kBlack);
  writeAt(p, 2, 41, "Non-Highlighted menu selection");
  writeAt(p, 4, 2, "Non-Highlighted menu selection");
  writeAt(p, 4, 41, "Non-Highlighted menu selection");
}

// " 01 02 ... 15 ": number n stands in columns 3n - 1 and 3n.
void drawNumberRow(Program& p, int row) {
  std::string text = " ";
  for (int n = kLowest; n <= kHighest; ++n) text += twoDigits(n) + " ";
  p.con.setColors(kLightGrey, kBlack);
  writeAt(p, row, 1, text);
}

void drawSwatchRow(Program& p, int row) {
  p.con.setColors(kLightGrey, kBlack);
  writeAt(p, row, 1, " ");
  for (int n = kLowest; n <= kHighest; ++n) {
    p.con.setColors(n, kBlack);
    p.con.writeText("\xDB\xDB ");
  }
}

void drawSetSampleRow(Program& p, int row) {
  p.con.setColors(kLightGrey, kBlack);
  writeAt(p, row, 1, " ");
  for (int n = kLowest; n <= kHighest; ++n) {
    const HighlightColors set = highlightColors(n);
    p.con.setColors(set.foreground, set.background);
    p.con.writeText("Hi");
    p.con.setColors(kBlack, kBlack);
    p.con.writeText(" ");
  }
}

void drawPreview(Program& p) {
  drawPreviewFrame(p);
  drawSamples(p);
  drawNumberRow(p, 8);
  drawSwatchRow(p, 9);
  drawNumberRow(p, 13);
  drawSwatchRow(p, 14);
  drawNumberRow(p, 18);
  drawSetSampleRow(p, 19);
}

// --- Markers and labels ----------------------------------------------------------------------------------

// The box around the number and swatch of the line's value: light grey shows it, black erases it.
void drawMarker(Program& p, int line, int foreground) {
  const int top = kMarkerRow[line];
  const int left = 3 * valueOf(p, line) - 2;
  p.con.setColors(foreground, kBlack);
  writeAt(p, top, left, "\xDA\xC4\xC4\xBF");
  for (int row : {top + 1, top + 2}) {
    writeAt(p, row, left, "\xB3");
    writeAt(p, row, left + 3, "\xB3");
  }
  writeAt(p, top + 3, left, "\xC0\xC4\xC4\xD9");
}

void showMarker(Program& p, int line) { drawMarker(p, line, kLightGrey); }
void eraseMarker(Program& p, int line) { drawMarker(p, line, kBlack); }

void writeLabel(Program& p, int line) {
  p.con.setColors(kLightGrey, kBlack);
  writeAt(p, kLabelRow[line], 1, std::string("  ") + kLabel[line] + "  ");
}

// "►─label─◄", as wide as the unselected form.
void writeLabelSelected(Program& p, int line) {
  p.con.setCursor(kLabelRow[line], 1);
  p.con.setColors(kWhite, kBlack);
  p.con.writeText("\x10");
  p.con.setColors(kLightGrey, kBlack);
  p.con.writeText(std::string("\xC4") + kLabel[line] + "\xC4");
  p.con.setColors(kWhite, kBlack);
  p.con.writeText("\x11");
}

// --- Change and Select -----------------------------------------------------------------------------------

void change(Program& p, int line, int step) {
  eraseMarker(p, line);
  valueOf(p, line) += step;
  drawPreview(p);
  showMarker(p, line);
}

void select(Program& p, int to) {
  const int from = p.colorRow;
  if (from != kReturnLine) eraseMarker(p, from);
  writeLabel(p, from);
  p.colorRow = to;
  if (to != kReturnLine) showMarker(p, to);
  writeLabelSelected(p, to);
}

}  // namespace

void colourEditor(Program& p) {
  // 1-2. The screen is cleared in the colours the item screen left (white on black).
  p.con.clearScreen();
  // A terminal one or two rows short leaves out the empty bottom row and the one above the key help.
  p.con.setSpareRows({25, 22});
  p.colorEditorOpened = 1;
  // A value from a file written by other means may lie outside the palette; bring it in.
  for (int line = 1; line <= 3; ++line) valueOf(p, line) = std::clamp(valueOf(p, line), kLowest, kHighest);

  // 3. Help texts.
  p.con.setColors(kWhite, kBlack);
  writeAt(p, 21, 24, "Press Enter on this line to return to the edit screen.");
  writeAt(p, 23, 1, "Use up/down arrow keys to select the color set you wish to edit.");
  writeAt(p, 24, 1, "Use right/left arrow keys to alter color.");

  // 4. Labels; lines 3 and 4 first without their trailing blanks.
  writeLabelSelected(p, 1);
  writeLabel(p, 2);
  p.con.setColors(kLightGrey, kBlack);
  writeAt(p, kLabelRow[3], 1, std::string("  ") + kLabel[3]);
  writeAt(p, kLabelRow[4], 1, std::string("  ") + kLabel[4]);

  // 5. Line 1 selected, the preview and its marker.
  p.colorRow = 1;
  drawPreview(p);
  showMarker(p, 1);

  // 6. The key loop.
  for (;;) {
    p.con.setFocus(kLabelRow[p.colorRow], 1);
    const std::string k = p.con.readKeyNoWait();
    if (p.con.discardCtrlOrNumLockKey() || k.empty()) continue;

    const int line = p.colorRow;
    const bool valueLine = line != kReturnLine;
    if (k == key::kLeft && valueLine) {
      if (valueOf(p, line) != kLowest) change(p, line, -1);
    } else if (k == key::kRight && valueLine) {
      if (valueOf(p, line) != kHighest) change(p, line, +1);
    } else if (k == key::kDown && valueLine) {
      select(p, line + 1);
    } else if (k == key::kUp && line != 1) {
      select(p, line - 1);
    } else if (k == key::kEnter && line == kReturnLine) {
      return;
    }
  }
}

}  // namespace zed
