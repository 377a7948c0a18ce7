// Loading the located menu file into the menu, writing each title as soon as it has been read.
#pragma once

#include "frame/program.h"

namespace zed {

// Opens the menu file, checks its signature (open-failure screen), reads the colours and the ten rows,
// and leaves the current colours normalColor on black. Errors reach the trap.
void loadMenu(Program& p);

}  // namespace zed
