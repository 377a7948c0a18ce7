// The menu program on the terminal, as zd-menu runs it and as zed runs it in a child of its own.
#pragma once

#include <string>
#include <vector>

namespace zed {

// Runs the menu on this process's terminal with `arguments` (the words after the program name, joined with
// single blanks, are its command tail), the environment in `environ` and the current directory; returns the
// exit code the launcher acts on: 2 when the terminal cannot show the menu, 0 after an unexpected error.
int runMenuOnTerminal(const std::vector<std::string>& arguments);

}  // namespace zed
