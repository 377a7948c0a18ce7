// New menus, saving the menu file and the launch batch, and the launch batch text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "frame/program.h"
#include "host/file_commit.h"

namespace zed {

// Sets up an empty menu with the new-menu colours and finds menuDir along PATH (the directory of the menu
// program) or in the current directory; returns ready for the editor's entry, or ends the program.
void startNewMenu(Program& p);

// The bytes of a menu file and of its launch batch.
struct MenuFileBytes {
  std::string menuFile;
  std::string launchBatch;
};

// Writes a menu as stored (highlightSet holding the set number) to its menu file and launch batch, both DOS
// paths: each file's new bytes laid over its old ones, both put in place as one (DosFileCommit::replace). When
// `written` is given it holds the bytes meant for the two files, also when the write fails: those laid over
// the old files once they were read, the menu's own before. `beforeReplace`, when given, is shown the old
// files' bytes (nullopt for one that is not there) under the lock, before anything is replaced.
void writeMenuFiles(Dos& dos, const std::string& menuFile, const std::string& launchBatch, const Menu& menu,
                    MenuFileBytes* written = nullptr,
                    const std::function<void(const FileContents& old)>& beforeReplace = {});

// The menu as it is stored: while the editor runs, highlightFg holds the highlight set number.
Menu menuAsStored(const Program& p);

// How many copies of one menu replaced/ and discarded/ keep: the newest.
constexpr size_t kNewestCopiesKept = 20;

// Keeps a pair (the menu file's bytes, then the launch batch's; nullopt for one that is not there) in the
// state directory's `subdirectory` as NAME-YYYYMMDD-HHMMSS.ZDL and .BAT (the program's clock), each written
// whole, never over an earlier copy; then, when `newest` is not 0, removes the menu's older copies there
// beyond the newest `newest`. Returns the host path of the copy of the menu file (NAME-....ZDL, its launch
// batch beside it), or "" when none could be written.
std::string keepMenuPair(Program& p, const std::string& subdirectory, const FileContents& pair, size_t newest);

// Keeps the bytes of a save that failed in the state directory's unsaved/ and sets unsavedMenuFile to the
// menu file copy's host path; when no copy can be written, nothing more happens.
void keepUnsavedMenu(Program& p, const MenuFileBytes& bytes);

// The editor's Quit: when the menu was changed since the editor opened, keeps the pair a save would have
// written in the state directory's discarded/ and tells the launcher where (or that it could not).
void keepDiscardedEdits(Program& p);

// The terminal went away while the editor ran: when the menu was changed since the editor opened, keeps the
// pair a save would have written in the state directory's unsaved/, as a failed save does, and leaves a
// note in its notes/ (an end report, endscreen::kHungUp) for zed to show at its next start.
void keepHungUpEdits(Program& p);

// Writes the menu file and the launch batch, tells the launcher what was saved, restores Num Lock and ends
// the program (3, or 1 for a new menu). `keepReplaced` (Save As): the pair it replaces, when there is one,
// is kept in the state directory's replaced/ first.
[[noreturn]] void saveMenu(Program& p, bool keepReplaced = false);

// The launch batch of a menu: 147 lines ended by CR LF, then byte 26.
std::string launchBatchText(const Menu& menu);

}  // namespace zed
