// The help screen: usage instructions between two bright bars, then a wait that only the space bar ends.
#include <string>

#include "frame/frame.h"
#include "frame/launcher.h"
#include "menuscreen/menuscreen.h"

namespace zed {

namespace {

const char* const kInstructions[] = {
    "Instructions",
    "Use the arrow keys or single clicks of the mouse to highlight the program",
    "you wish to use. Press enter or double-click with the mouse to run the",
    "highlighted menu item. Press ESC to exit the program. For more detailed",
    "help and information, read the info file, READ-ZED.TXT.",
};

}  // namespace

void helpScreen(Program& p) {
  Console& con = p.con;

  // Drawing.
  con.hideMousePointer();
  con.setColors(0, 0);
  con.clearScreen();
  // The empty row under the title bar can go; the focus is at the start of the text.
  con.setSpareRows({2});
  con.setFocus(1, 1);
  // Row 1 holds exactly 80 characters: the cursor wraps to row 2 and the line end takes it to row 3.
  con.setColors(15, 13);
  con.writeLine("Help" + std::string(65, ' ') + "Version 1.0");
  con.setColors(7, 0);
  for (const char* line : kInstructions) con.writeLine(line);
  con.writeLine("");
  for (const std::string& line : p.publisherLines) con.writeLine(line);
  con.writeLine("");
  // The bottom bar fills row 25 without a line end, so the screen does not scroll.
  con.setColors(15, 13);
  con.setCursor(25, 1);
  std::string notice = kHelpBarNotice;
  notice.resize(36, ' ');  // the bar is exactly 80 characters whatever the notice's length
  con.writeText(std::string("Press space bar to return to menu.") + std::string(10, ' ') + notice);
  con.setColors(7, 0);

  // Waiting for the space bar; every other key is ignored.
  for (;;) {
    std::string k = con.readKeyNoWait();
    if (!passesLockRules(p, k, NumLockKey::Keeps)) continue;
    if (k == key::kSpace) {
      con.restoreNumLock(p.numLockMemory);
      con.endProgram(exitcode::kStartAgain);
    }
  }
}

}  // namespace zed
