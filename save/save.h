// New menus, saving the menu file and the launch batch, and the launch batch text.
#pragma once

#include <string>

#include "frame/program.h"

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
// the old files once they were read, the menu's own before.
void writeMenuFiles(Dos& dos, const std::string& menuFile, const std::string& launchBatch, const Menu& menu,
                    MenuFileBytes* written = nullptr);

// Keeps the bytes of a save that failed in the state directory's unsaved/ as NAME-YYYYMMDD-HHMMSS.ZDL and
// .BAT (the program's clock), never over an earlier copy, and sets unsavedMenuFile to the menu file copy's
// host path; when no copy can be written, nothing more happens.
void keepUnsavedMenu(Program& p, const MenuFileBytes& bytes);

// Writes the menu file and the launch batch, restores Num Lock and ends the program (3, or 1 for a new menu).
[[noreturn]] void saveMenu(Program& p);

// The launch batch of a menu: 147 lines ended by CR LF, then byte 26.
std::string launchBatchText(const Menu& menu);

}  // namespace zed
