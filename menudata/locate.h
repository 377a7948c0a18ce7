// Finding the directory that holds the menu file, by asking the command interpreter and reading the screen.
#pragma once

#include "frame/program.h"

namespace zed {

// Sets menuDir and menuDirTrimmed, or shows a failure screen and ends with exit code 1.
void locateMenuFile(Program& p);

// The existence probe: sets menuDirTrimmed from `dir`, runs "IF EXIST <dir>\<name>.ZDL ECHO D" and reports
// whether the top-left cell then holds "D".
bool probeMenuDirectory(Program& p, const std::string& dir);

// Runs "cd" with the cursor at `row`, column 1 and reads the row back: the characters before the first blank
// among columns 1-41, or nullopt when none of them is blank.
std::optional<std::string> readCurrentDirectoryFromScreen(Program& p, int row);

}  // namespace zed
