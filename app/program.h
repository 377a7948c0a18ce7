// The menu program as a whole, on any PC.
#pragma once

#include "console/pc.h"

namespace zed {

// Runs the menu program from start-up until it ends; returns its exit code.
int runMenuProgram(Pc& pc);

}  // namespace zed
