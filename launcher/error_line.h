// The one line zed writes to standard error after the menu program ended on an error screen: the file,
// the reason, and what to do.
#pragma once

#include <string>

#include "frame/end_report.h"

namespace zed {

std::string errorLine(const EndReport& report);

// A host path as a shell word: as it is when it holds only safe characters, else in single quotes.
std::string shellWord(const std::string& text);

}  // namespace zed
