// The one line zed writes to standard error after the menu program ended on an error screen: the file,
// the reason, and what to do.
#pragma once

#include <string>

#include "frame/end_report.h"

namespace zed {

std::string errorLine(const EndReport& report);

// The launch batch beside a menu file: the same name ending in .BAT.
std::string batchBeside(const std::string& menuFile);

// A host path as a shell word: as it is when it holds only safe characters, else in single quotes.
std::string shellWord(const std::string& text);

}  // namespace zed
