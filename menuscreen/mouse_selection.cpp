// Mouse selection on the main screen: a press moves the highlight, a double click on one text cell runs
// the highlighted item, opens the help screen or quits. Works from the one reading of each idle pass.
#include <cmath>
#include <string>

#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

constexpr float kSecondsPerDay = 86400;

bool isWhole(float v) { return std::floor(v) == v; }

// The cell number a reading names, for the click state; far-off readings name no cell (0).
int cellOf(float v) { return (v >= -1000 && v <= 1000) ? static_cast<int>(v) : 0; }

// Columns 2-39 and 41-78 of rows 1-20, at whole cells only: a reading between cells matches no item line.
bool onItemCell(const MouseReading& r) {
  if (!isWhole(r.column) || !isWhole(r.row) || r.row < 1 || r.row > 20) return false;
  return (r.column >= 2 && r.column <= 39) || (r.column >= 41 && r.column <= 78);
}

bool onItemLine(const MouseReading& r) { return onItemCell(r) && static_cast<int>(r.row) % 2 == 0; }
bool onHelpLine(const MouseReading& r) { return r.row == 22 && isWhole(r.column) && r.column >= 1 && r.column <= 27; }
// "Press the ESC key to exit." or, on a submenu, "Press the ESC key to go back."
bool onQuitLine(const MouseReading& r, bool submenu) {
  return r.row == 23 && isWhole(r.column) && r.column >= 1 && r.column <= (submenu ? 29 : 26);
}

// Seconds from the last release to now on the seconds-since-midnight clock, across midnight as well.
float secondsSinceRelease(float now, float release) {
  float elapsed = now - release;
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

// The highlight follows a pressed button onto another item line; hovering never moves it.
void followPress(Program& p, const MouseReading& r) {
  if (!onItemCell(r)) return;
  const int pointerColumn = r.column <= 39 ? 1 : 2;
  const int pointerRow = static_cast<int>(r.row);
  const bool down = r.buttons != 0;
  // Another column is another item even on the highlighted row.
  if (!(down && pointerColumn != p.currentColumn)) {
    if (pointerRow / 2 == p.currentRow) return;  // the highlighted item, or the gap line below it
  }
  if (pointerRow % 2 == 1) return;  // a gap line
  if (!down) return;

  Console& con = p.con;
  con.setColors(p.menu.normalColor, 0);
  con.setCursor(p.highlightScreenRow, p.highlightScreenColumn);
  con.writeLine(itemLineText(p.menu.item(p.currentRow, p.currentColumn).title));
  con.hideMousePointer();
  con.setColors(p.highlightFg, p.highlightBg);
  const int screenColumn = pointerColumn == 1 ? 2 : 41;
  con.setCursor(pointerRow, screenColumn);
  con.writeText(itemLineText(p.menu.item(pointerRow / 2, pointerColumn).title));
  con.showMousePointer();
  p.currentRow = pointerRow / 2;
  p.currentColumn = pointerColumn;
  p.highlightScreenRow = pointerRow;
  p.highlightScreenColumn = screenColumn;
}

}  // namespace

void handleMouse(Program& p, const MouseReading& r) {
  ClickState& c = p.click;
  const bool down = r.buttons != 0;
  const float now = p.con.secondsSinceMidnight();

  // 1. Second press of a double click: on the cell of the last release, within one second of it.
  if (down && secondsSinceRelease(now, c.lastReleaseTime) < 1 && r.column == static_cast<float>(c.lastReleaseColumn) &&
      r.row == static_cast<float>(c.lastReleaseRow)) {
    c.lastReleaseTime = 0;
    c.lastReleaseColumn = 0;
    c.lastReleaseRow = 0;
    c.doubleClickPending = 1;
  }
  // 2. Press.
  if (down) c.buttonHeld = 1;
  // 3. Release: every release counts once.
  if (!down && c.buttonHeld == 1) {
    c.lastReleaseColumn = cellOf(r.column);
    c.lastReleaseRow = cellOf(r.row);
    c.buttonHeld = 0;
    c.lastReleaseTime = now;
  }
  // 4.-5. Double click complete: act by where the pointer is at the second release.
  if (!down && c.doubleClickPending == 1) {
    c.doubleClickPending = 0;
    if (onHelpLine(r)) helpScreen(p);
    if (onQuitLine(r, !p.openedFrom.empty())) quitMenu(p);
    if (onItemLine(r)) chooseHighlightedItem(p);
  }
  // 6. The highlight follows a press.
  followPress(p, r);
}

}  // namespace zed
