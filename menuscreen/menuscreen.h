// The main menu screen: layout, selection loop, help screen, status line and mouse selection.
#pragma once

#include <string>

#include "frame/program.h"

namespace zed {

// The mouse reading of one idle pass, in text cells.
struct MouseReading {
  int buttons = 0;
  float column = 1;  // x * 0.125 + 1
  float row = 1;     // y * 0.125 + 1
};

// Builds the main screen (loading the menu on the way) and highlights the first item.
void showMainScreen(Program& p);
// The selection loop; ends the program or hands over to the help screen or the editor.
[[noreturn]] void selectionLoop(Program& p);
// The help screen; the space bar ends the program with exit code 3.
[[noreturn]] void helpScreen(Program& p);
// Rewrites row 25 and returns the mouse reading taken on the way.
MouseReading drawStatusLine(Program& p);
// Acts on one idle pass's mouse reading.
void handleMouse(Program& p, const MouseReading& reading);

// Choosing the highlighted item and quitting, shared by the keys and the mouse.
[[noreturn]] void chooseHighlightedItem(Program& p);
[[noreturn]] void quitMenu(Program& p);

// A title padded with blanks to the 38 cells of an item line. A longer title cannot be padded: run-time error.
std::string itemLineText(const std::string& title);
// The help line on row 22, the cursor left at the start of row 23.
void showHelpLine(Console& con);

// What the Ctrl and Num Lock rules leave of a keyboard pass.
enum class NumLockKey {
  Replaces,  // a Num Lock press that turns the memory on: the key read after it takes the pass's place
  Keeps,     // the same, but the pass goes on with the key it read first
};
// Applies the Ctrl and Num Lock rules to the key just read, with one reading of the flag byte. Returns false
// when the pass must ignore its key; otherwise `key` is what the pass acts on.
bool passesLockRules(Program& p, std::string& key, NumLockKey numLockKey);

}  // namespace zed
