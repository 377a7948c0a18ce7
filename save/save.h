// New menus, saving the menu file and the launch batch, and the launch batch text.
#pragma once

#include <string>

#include "frame/program.h"

namespace zed {

// Sets up an empty menu with the new-menu colours and finds menuDir along PATH (the directory of the menu
// program) or in the current directory; returns ready for the editor's entry, or ends the program.
void startNewMenu(Program& p);

// Writes the menu file and the launch batch, restores Num Lock and ends the program (3, or 1 for a new menu).
[[noreturn]] void saveMenu(Program& p);

// The launch batch of a menu: 147 lines ended by CR LF, then byte 26.
std::string launchBatchText(const Menu& menu);

}  // namespace zed
