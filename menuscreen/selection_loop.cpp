// The selection loop: one key per pass, the Ctrl and Num Lock rules, the key table, moving the highlight,
// choosing an item and quitting. Passes without a key redraw the status line and let the mouse act.
#include <string>

#include "editor/editor.h"
#include "frame/launcher.h"
#include "menuscreen/idle_logout.h"
#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

enum class Move { Down, Up, Left, Right };

// Rewrites the item being left in the normal colours and the new one as the highlight bar: two item lines.
void moveHighlight(Program& p, Move move) {
  Console& con = p.con;
  con.hideMousePointer();
  con.setColors(p.menu.normalColor, 0);
  con.setCursor(p.highlightScreenRow, p.highlightScreenColumn);
  con.writeLine(itemLineText(p.menu.item(p.currentRow, p.currentColumn).title));
  switch (move) {
    case Move::Down:
      p.currentRow += 1;
      p.highlightScreenRow += 2;
      break;
    case Move::Up:
      p.currentRow -= 1;
      p.highlightScreenRow -= 2;
      break;
    case Move::Left:
      p.currentColumn = 1;
      p.highlightScreenColumn = 2;
      break;
    case Move::Right:
      p.currentColumn = 2;
      p.highlightScreenColumn = 41;
      break;
  }
  con.setColors(p.highlightFg, p.highlightBg);
  con.setCursor(p.highlightScreenRow, p.highlightScreenColumn);
  con.writeLine(itemLineText(p.menu.item(p.currentRow, p.currentColumn).title));
  con.showMousePointer();
}

// The key table. Keys are whole strings: "H" never matches NUL + 72 (Up).
void actOnKey(Program& p, const std::string& k) {
  if (k == key::kDown) {
    if (p.currentRow != kItemRows) moveHighlight(p, Move::Down);
  } else if (k == key::kUp) {
    if (p.currentRow != 1) moveHighlight(p, Move::Up);
  } else if (k == key::kLeft) {
    if (p.currentColumn != 1) moveHighlight(p, Move::Left);
  } else if (k == key::kRight) {
    if (p.currentColumn != 2) moveHighlight(p, Move::Right);
  } else if (k == "H" || k == "h") {
    helpScreen(p);
  } else if (k == key::kAltE) {
    p.con.hideMousePointer();
    enterEditor(p);
  } else if (k == key::kEsc) {
    quitMenu(p);
  } else if (k == key::kEnter) {
    chooseHighlightedItem(p);
  }
}

}  // namespace

bool passesLockRules(Program& p, std::string& k, NumLockKey numLockKey) {
  Console& con = p.con;
  // Every value written back is computed from this one reading of the flag byte.
  const uint8_t f = con.keyFlags();
  // Ctrl held: clear the bit and throw away this key and one more.
  if (con.discardCtrlKey(f)) return false;
  // First look at Num Lock: remember the user's setting and keep the BIOS bit clear.
  if (p.numLockMemory == 0) {
    if (con.clearFlagAndDiscardKey(f, keyflag::kNumLock)) {
      p.numLockMemory = 2;
      return false;
    }
    p.numLockMemory = 1;
  }
  // Num Lock pressed: the BIOS set the bit again; clear it and toggle the memory.
  if (f & keyflag::kNumLock) {
    con.setKeyFlags(static_cast<uint8_t>(f - keyflag::kNumLock));
    std::string next = con.readKeyNoWait();
    if (p.numLockMemory == 1) {
      p.numLockMemory = 2;
      if (numLockKey == NumLockKey::Replaces) k = next;
      return true;
    }
    p.numLockMemory = 1;
    return false;
  }
  return true;
}

void selectionLoop(Program& p) {
  Console& con = p.con;
  IdleLogout idle(p);
  for (;;) {
    // 1. The status line's colours; the highlighted title has the focus.
    con.setColors(0, 7);
    con.setFocus(p.highlightScreenRow, p.highlightScreenColumn);
    // 2.
    std::string k = con.readKeyNoWait();
    // 3.-6. Ctrl and Num Lock; 7. a key acts and the next pass begins at once.
    if (passesLockRules(p, k, NumLockKey::Replaces) && !k.empty()) {
      idle.pass(true);
      actOnKey(p, k);
      continue;
    }
    // 8. Idle: the status line reads the mouse once, and that reading drives the mouse handling.
    const MouseReading mouse = drawStatusLine(p);
    idle.pass(!k.empty() || mouse.buttons != 0);
    handleMouse(p, mouse);
  }
}

void chooseHighlightedItem(Program& p) {
  Console& con = p.con;
  con.hideMousePointer();
  con.restoreNumLock(p.numLockMemory);
  con.setColors(7, 0);
  const bool pause = p.menu.item(p.currentRow, p.currentColumn).pauseAfter == 1;
  const int code = itemExitCode(itemNumber(p.currentRow, p.currentColumn), pause);
  con.clearScreen();
  con.endProgram(code);
}

void quitMenu(Program& p) {
  Console& con = p.con;
  con.hideMousePointer();
  con.restoreNumLock(p.numLockMemory);
  con.dos().closeAll();
  con.setColors(7, 0);
  con.clearScreen();
  con.endProgram(exitcode::kQuit);
}

}  // namespace zed
