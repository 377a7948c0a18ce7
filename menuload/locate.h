// Finding the directory that holds the menu file, by asking the command interpreter and reading the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "frame/program.h"

namespace zed {

// Sets menuDir and menuDirTrimmed, or shows a failure screen and ends with exit code 1.
void locateMenuFile(Program& p);

// The existence probe: sets menuDirTrimmed from `dir`, runs "IF EXIST <dir>\<name>.ZDL ECHO D" and reports
// whether the top-left cell then holds "D".
bool probeMenuDirectory(Program& p, const std::string& dir);

// The walk along PATH that both searches make: each ';' ends an entry, tried with `probe` as written; the
// text after the last ';' (empty when there is none after it) is tried with `probeLast` on a cleared screen.
// Returns the first entry that passes.
std::optional<std::string> searchPathEntries(Program& p, const std::function<bool(const std::string&)>& probe,
                                             const std::function<bool(const std::string&)>& probeLast);

// Runs "cd" with the cursor at `row`, column 1 and reads the row back: the characters before the first blank
// among columns 1-41, or nullopt when none of them is blank.
std::optional<std::string> readCurrentDirectoryFromScreen(Program& p, int row);

}  // namespace zed
