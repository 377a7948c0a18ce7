// The lines zed writes when it ends after its menu program saved a menu or kept a copy of one: where each
// menu went and how to open it, and where each kept copy is and how to put it back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/end_report.h"

namespace zed {

// The lines for one report of the menu program, each with the key that makes it one of its kind: a save's
// line has its menu file's, so a later save of the same menu takes its place; a copy's line has its copy's.
// `menuHome` is the user's menu directory, where `zed` and `zed /S NAME` open a menu from anywhere.
std::vector<std::pair<std::string, std::string>> savedLines(const EndReport& report,
                                                            const std::optional<std::string>& menuHome);

// `lines` with `more` added: a line whose key is there already takes the earlier one's place at the end.
void addSavedLines(std::vector<std::pair<std::string, std::string>>& lines,
                   const std::vector<std::pair<std::string, std::string>>& more);

}  // namespace zed
