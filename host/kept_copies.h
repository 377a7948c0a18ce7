// How many kept copies of one menu stay: the newest, by the time in their names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zed {

// Removes every copy of the menu `name` in `directory` but the newest `keep`: a copy is all the files named
// name-YYYYMMDD-HHMMSS (with "-2", "-3" ... where keepCopies found the name taken) plus an extension, the
// name compared without regard to case, so a copy of another menu whose name merely begins the same way
// is never one of them. Newest means the latest time, then the highest number. Returns the paths removed.
std::vector<std::string> pruneCopies(const std::string& directory, const std::string& name, size_t keep);

}  // namespace zed
