// Building the main screen: help and quit lines, status header, the titles as the menu file is read, the
// double-line frame around them, the blank status row and the highlight on the first item.
#include <string>

#include "frame/frame.h"
#include "menuload/load.h"
#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

constexpr int kTitleWidth = 38;
constexpr char kVertical = '\xBA';  // 186

// A frame line of 79 characters: left end, 38 bars, middle joint, 38 bars, right end.
std::string frameLine(char left, char middle, char right) {
  const std::string bars(kTitleWidth, '\xCD');  // 205
  return std::string(1, left) + bars + middle + bars + right;
}

const char kHelpLine[] = "Press the \"H\" key for help.           Version 1.0";
const char kQuitLine[] = "Press the ESC key to exit.            ";  // 12 blanks: the notice starts at column 39
// A submenu's: ESC goes back to the menu that opened it, and the submenu's name stands where the notice is.
const char kBackLine[] = "Press the ESC key to go back.         ";
const char kStatusHeader[] = "Time       Weekday   Date       Month     Mouse   Keys     ";

// The frame character at columns 1, 40 and 79 of an item line, each with a line break after it.
void writeVerticals(Console& con, int row) {
  for (int column : {1, 40, 79}) {
    con.setCursor(row, column);
    con.writeLine(std::string(1, kVertical));
  }
}

}  // namespace

void showHelpLine(Console& con) {
  con.setCursor(22, 1);
  con.setColors(7, 0);
  con.writeLine(kHelpLine);
}

std::string itemLineText(const std::string& title) {
  if (title.size() > static_cast<size_t>(kTitleWidth)) throw RuntimeError{err::kIllegalFunctionCall};
  return title + std::string(kTitleWidth - title.size(), ' ');
}

void showMainScreen(Program& p) {
  Console& con = p.con;

  // 1. Clear the screen on black.
  con.setColors(con.foreground(), 0);
  con.clearScreen();
  // A terminal one or two rows short leaves out the separators below the first and above the last item row.
  con.setSpareRows({19, 3});
  // 2.
  con.resetMouse();
  // 3. Help line and quit line with the publisher notice.
  showHelpLine(con);
  // At most 41 characters of notice, so that the line ends before column 80 and the header stays on row 24.
  p.openedFrom = con.dos().getEnv(kSubmenuVariable).value_or("");
  if (p.openedFrom.empty())
    con.writeLine(std::string(kQuitLine) + std::string(kMainScreenNotice).substr(0, 41));
  else
    con.writeLine(std::string(kBackLine) + ("Submenu " + p.menuName + " of " + p.openedFrom).substr(0, 41));
  // 4. Status header on row 24.
  con.setColors(11, 0);
  con.setCursor(24, 1);
  con.writeText(kStatusHeader);
  // 5. The highlight starts on the left item of row 1.
  p.currentRow = 1;
  p.currentColumn = 1;
  p.highlightScreenRow = 2;
  p.highlightScreenColumn = 2;
  // 6.
  p.trapStage = 4;
  // 7. The loader writes each title in place as soon as it has read it.
  loadMenu(p);
  // 8.
  con.hideMousePointer();
  // 9. Top frame line; an invalid border colour fails here.
  con.setColors(p.menu.borderColor, 0);
  con.setCursor(1, 1);
  con.writeLine(frameLine('\xC9', '\xCB', '\xBB'));  // 201 203 187
  // 10. Item rows 1-9 with the separator line below each.
  for (int r = 1; r <= 9; ++r) {
    writeVerticals(con, 2 * r);
    con.setCursor(2 * r + 1, 1);
    con.writeLine(p.separatorLine);
  }
  // 11. The status row: 80 blanks in black on light grey; the last cell does not scroll.
  con.setColors(0, 7);
  con.setCursor(25, 1);
  con.writeText(std::string(80, ' '));
  // 12. Item row 10 and the bottom frame line.
  con.setColors(p.menu.borderColor, 0);
  writeVerticals(con, 20);
  con.setCursor(21, 1);
  con.writeLine(frameLine('\xC8', '\xCA', '\xBC'));  // 200 202 188
  // 13.
  con.showMousePointer();
  // 14. The highlight bar on the first item; the line break leaves the cursor at row 3, column 1.
  con.setCursor(2, 2);
  con.setColors(p.highlightFg, p.highlightBg);
  con.writeLine(itemLineText(p.menu.item(1, 1).title));
}

}  // namespace zed
