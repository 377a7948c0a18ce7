// The notes a menu program leaves when its terminal goes away while the menu is being edited (the edits
// kept in the state directory's unsaved/, the note in its notes/): zed shows them at its next start.
#pragma once

#include <string>
#include <vector>

namespace zed {

// The line for each note in `stateDirectory`/notes/, oldest first; each note read is removed. Only small
// regular files are read (never through a link); anything else there is left alone.
std::vector<std::string> takeHangUpNotes(const std::string& stateDirectory);

}  // namespace zed
