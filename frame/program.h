// The one record of program-wide state, shared by all screens under these names. Its initial values are
// the start values: restartProgram makes a new one.
#pragma once

#include <array>
#include <string>

#include "console/console.h"
#include "menudata/menu.h"

namespace zed {

// What the mouse handling keeps to recognise clicks and double clicks.
struct ClickState {
  float lastReleaseTime = 0;  // seconds since midnight
  int lastReleaseColumn = 0;
  int lastReleaseRow = 0;
  int buttonHeld = 0;
  int doubleClickPending = 0;
};

struct Program {
  explicit Program(Console& c) : con(c) {}

  Console& con;

  // Start-up.
  std::array<std::string, 3> publisherLines{};
  std::string separatorLine;
  int trapStage = 0;  // 1 until the RTMS wait has ended, then 4

  // Command line and locating.
  int newMenuMode = 0;
  int searchMode = 0;  // 1 PATH, 0 command-line directory, -1 current directory
  std::string menuName;
  std::string openedFrom;  // a submenu's: the menu that opened it (kSubmenuVariable); empty on the first menu
  std::string cmdDrive;
  std::string cmdDir;
  std::string menuDir;
  std::string menuDirTrimmed;

  // The menu and its highlight colours. While the editor runs, highlightFg holds the set number.
  Menu menu;
  int highlightFg = 0;
  int highlightBg = 0;

  // Main screen.
  int currentRow = 0;
  int currentColumn = 0;
  int highlightScreenRow = 0;
  int highlightScreenColumn = 0;
  int numLockMemory = 0;  // 0 not yet known, 1 off, 2 on
  ClickState click;

  // Editor.
  int editPage = 0;
  int editColumn = 1;  // 1 on the first entry of a run
  int fieldRow = 0;
  int editMode = 0;
  int dialogChoice = 0;
  int colorEditorOpened = 0;
  int colorRow = 0;
  // The menu as stored (highlightSet holding the set number) when the editor opened: Quit keeps the edits
  // when the menu differs from it.
  Menu menuAtEditorStart;

  // Saving: the host path of the copy of the menu file kept when a save failed (its launch batch beside
  // it, ending in .BAT); empty when none was kept.
  std::string unsavedMenuFile;
};

}  // namespace zed
