// The console, mouse and keyboard-flag services every screen uses. Screens reach the PC only through these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "basis/dos_text.h"
#include "basis/errors.h"
#include "basis/key_codes.h"
#include "console/dos.h"
#include "console/pc.h"

namespace zed {

class Console {
 public:
  explicit Console(Pc& pc);

  Pc& pc() { return pc_; }
  Dos& dos() { return pc_.dos(); }

  // Text screen. Colours: foreground 0-31 (16-31 blink), background 0-15; others raise error 5.
  void setColors(int foreground, int background);
  // Row 1-25, column 1-80; 0 keeps the current value. Others raise error 5.
  void setCursor(int row, int column);
  void writeText(std::string_view text, bool lineBreak = false);
  void writeLine(std::string_view text) { writeText(text, true); }
  // Clears what the screen said of its focus and spare rows, too: the next screen says its own.
  void clearScreen();
  void resetVideo();  // mode 6, then the 80x25 text mode, cleared

  // What the screen on show tells the PC of itself (Pc::setFocus, Pc::setSpareRows).
  void setFocus(int row, int column, bool typing = false) { pc_.setFocus(row, column, typing); }
  void setSpareRows(std::initializer_list<int> rows) { pc_.setSpareRows(rows); }

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  uint8_t attribute() const;
  static uint8_t attributeOf(int foreground, int background);

  // The colour text buffer, by offset in segment B800h.
  uint8_t peekVideo(int offset) const;
  void pokeVideo(int offset, uint8_t value);
  // Writes an attribute byte straight into a cell.
  void pokeAttribute(int row, int column, uint8_t attribute);

  // Keyboard.
  std::string readKeyNoWait();
  uint8_t keyFlags();
  void setKeyFlags(uint8_t value);
  // The rule of every polling loop for a held Ctrl: if its bit is set, clears it, discards one more key and
  // returns true, and the loop then ignores the key of its pass as well.
  bool discardCtrlKey() { return discardCtrlKey(keyFlags()); }
  // The same on the caller's own reading of the flag byte, so that all it writes back comes from one reading.
  bool discardCtrlKey(uint8_t flags) { return clearFlagAndDiscardKey(flags, keyflag::kCtrl); }
  // The Ctrl rule, then the same for Num Lock, on one reading of the flag byte: the rule of the loops that
  // keep Num Lock off (the editor's screens and the colour editor).
  bool discardCtrlOrNumLockKey();
  // When `bit` is set in `flags`: writes `flags` back without it, reads one more key and drops it, and
  // returns true. The Num Lock rules of the menu and the editor use it as well.
  bool clearFlagAndDiscardKey(uint8_t flags, uint8_t bit);
  [[noreturn]] void waitKeyThenQuit();
  // Puts the remembered Num Lock state (0 unknown, 1 off, 2 on) back into the flag byte.
  void restoreNumLock(int numLockMemory);

  // Mouse driver; every call is skipped when no driver is installed.
  void resetMouse();
  void hideMousePointer();
  void showMousePointer();
  MouseRegisters readMouse();

  // Clock: "hh:mm:ss", "mm-dd-yyyy", seconds since midnight with fractions.
  std::string timeText();
  std::string dateText();
  float secondsSinceMidnight();

  // Runs a command line through the built-in command interpreter; output at the cursor.
  void runCommand(const std::string& commandLine);
  // Reports whether row 1, column 1 holds "D".
  bool probeScreenMark() const;

  // Ends the program with an exit code (unwinds to the program's top).
  [[noreturn]] void endProgram(int exitCode);

 private:
  void putChar(uint8_t c);
  void lineBreak();
  void scrollUp();

  Pc& pc_;
  int row_ = 1, column_ = 1;
  bool pendingWrap_ = false;  // the last cell of row 25 was written
  int fg_ = 7, bg_ = 0;
};

}  // namespace zed
