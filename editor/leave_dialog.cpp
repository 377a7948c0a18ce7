// The leave-editor dialog: Quit, Continue, Save and Save As, and the Save As name entry.
#include "editor/leave_dialog.h"

#include <string>

#include "editor/editor_io.h"
#include "editor/item_screen.h"
#include "frame/launcher.h"
#include "menuload/locate.h"
#include "save/save.h"

namespace zed {

namespace {

using editor_io::writeAt;
using editor_io::writeLineAt;

enum Choice { kQuit = 1, kContinue = 2, kSave = 3, kSaveAs = 4 };

struct ChoiceRow {
  const char* text;
  const char* label;  // written over the start of the row when selected
};

constexpr ChoiceRow kChoiceRows[] = {
    {"Quit        discard changes", "Quit       "},
    {"Continue    return to edit", "Continue   "},
    {"Save        keep changes, save as: ", "Save       "},
    {"Save As...  enter a new filename", "Save As... "},
};

constexpr int kFirstChoiceRow = 21;
constexpr int kNameRow = 24;
constexpr int kNameFirstColumn = 35;
constexpr int kNameFullColumn = 43;  // eight characters typed

// When menuDir is empty, the current directory as "cd" prints it on row 22 (41 columns at most).
void fillMenuDirFromCurrentDirectory(Program& p) {
  if (!p.menuDir.empty()) return;
  writeAt(p.con, 22, 1, std::string(kScreenColumns, ' '));
  p.con.setCursor(22, 1);
  if (auto dir = readCurrentDirectoryFromScreen(p, 22)) {
    p.menuDir = *dir;
    p.menuDirTrimmed = p.menuDir;
    if (!p.menuDirTrimmed.empty() && p.menuDirTrimmed.back() == '\\') p.menuDirTrimmed.pop_back();
  }
}

void drawDialog(Program& p) {
  Console& con = p.con;
  con.setColors(12, 0);
  writeAt(con, 22, 29, "MenuPath=" + p.menuDir);
  con.setColors(10, 4);
  writeAt(con, 25, 1, "Use the arrow keys to move, and enter to make a selection.");
  for (int choice = kQuit; choice <= kSaveAs; ++choice) {
    bool greyed = choice == kSave && p.newMenuMode == 1;
    con.setColors(greyed ? 8 : 6, 0);
    std::string text = kChoiceRows[choice - 1].text;
    if (choice == kSave) text += p.menuName;
    writeLineAt(con, kFirstChoiceRow + choice - 1, 1, text);
  }
  con.setColors(14, 1);
  writeLineAt(con, kFirstChoiceRow + p.dialogChoice - 1, 1, kChoiceRows[p.dialogChoice - 1].label);
}

// Open dialog, steps 1-4.
void openDialog(Program& p) {
  markLabelCells(p, kItemAreaAttribute);
  fillMenuDirFromCurrentDirectory(p);
  p.con.setColors(0, 0);
  for (int row = 21; row <= 25; ++row) writeAt(p.con, row, 1, std::string(kScreenColumns, ' '));
  p.dialogChoice = kQuit;
}

// Waits for Enter, moving the choice with Up and Down (Save is skipped for a new menu); returns the choice.
int waitForChoice(Program& p) {
  Console& con = p.con;
  drawDialog(p);
  for (;;) {
    con.setFocus(kFirstChoiceRow + p.dialogChoice - 1, 1);
    std::string key = con.readKeyNoWait();
    if (con.discardCtrlOrNumLockKey() || key.empty()) continue;
    int step = 0;
    if (key == key::kUp && p.dialogChoice != kQuit) step = -1;
    if (key == key::kDown && p.dialogChoice != kSaveAs) step = 1;
    p.dialogChoice += step;
    if (p.newMenuMode == 1 && step != 0 && p.dialogChoice == kSave) p.dialogChoice += step;
    if (key == key::kEnter) return p.dialogChoice;
    drawDialog(p);
  }
}

// The Save As name entry: sets menuName and returns true on Enter with a name typed, false on ESC.
bool enterNewName(Program& p) {
  Console& con = p.con;
  int column = kNameFirstColumn;
  std::string name;
  con.setColors(7, 0);
  writeAt(con, kNameRow, kNameFirstColumn, "________");
  writeAt(con, 25, 1, std::string(kScreenColumns, ' '));
  con.setColors(10, 4);
  writeAt(con, 25, 1, "Press enter after typeing filename. Press ESC to abort.");
  con.setColors(7, 0);

  for (;;) {
    con.setFocus(kNameRow, std::min(column, kNameFullColumn - 1), true);
    std::string key = con.readKeyNoWait();
    int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (code == '\r' && !name.empty()) {
      p.menuName = name;
      con.setCursor(1, 1);
      return true;
    }
    if (code == 27) return false;
    if (code == '\b' && column != kNameFirstColumn) {
      con.setColors(7, 0);
      if (column != kNameFullColumn) writeAt(con, kNameRow, column, "_");
      --column;
      name.pop_back();
      continue;
    }
    if (code >= 'a' && code <= 'z') code -= 32;
    bool nameCharacter = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
    if (nameCharacter && column != kNameFullColumn) {
      con.setColors(7, 0);
      writeAt(con, kNameRow, column, std::string(1, static_cast<char>(code)));
      name += static_cast<char>(code);
      ++column;
      continue;
    }
    // Cursor step: the underscore at the entry column blinks with the seconds.
    if (editor_io::evenSecond(con)) {
      con.setColors(0, 7);
    } else {
      con.setColors(7, 0);
    }
    if (column != kNameFullColumn) writeAt(con, kNameRow, column, "_");
  }
}

}  // namespace

void leaveEditorDialog(Program& p) {
  for (;;) {
    openDialog(p);
    switch (waitForChoice(p)) {
      case kQuit:
        keepDiscardedEdits(p);
        p.con.restoreNumLock(p.numLockMemory);
        p.con.endProgram(p.newMenuMode == 1 ? exitcode::kQuit : exitcode::kStartAgain);
      case kContinue:
        p.con.setColors(0, 7);
        p.con.clearScreen();
        return;
      case kSave:
        saveMenu(p);
      case kSaveAs:
        if (enterNewName(p)) saveMenu(p, true);
        break;  // ESC: the dialog opens afresh
    }
  }
}

}  // namespace zed
