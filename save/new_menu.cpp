// A new menu: empty items with the new-menu colours, saved later into the first PATH directory that holds
// the menu program, or into the current directory.
#include <optional>
#include <string>

#include "frame/end_report.h"
#include "menuload/locate.h"
#include "save/save.h"

namespace zed {

namespace {

// Asks the command interpreter whether `dir`\`program` exists; it prints "DZ" into the top-left cell,
// which is blank before each probe, when it does.
bool programIn(Program& p, const std::string& dir, const char* program) {
  p.con.runCommand("IF EXIST " + dir + "\\" + program + " ECHO DZ");
  return p.con.probeScreenMark();
}

// The PATH entries as written are probed for ZED_EXE.EXE, the text after the last ';' for ZD-MENU.EXE.
std::optional<std::string> programDirectoryInPath(Program& p) {
  return searchPathEntries(
      p, [&p](const std::string& entry) { return programIn(p, entry, "ZED_EXE.EXE"); },
      [&p](const std::string& entry) { return programIn(p, entry, "ZD-MENU.EXE"); });
}

}  // namespace

void startNewMenu(Program& p) {
  // 1. An empty menu in the new-menu colours.
  p.con.clearScreen();
  p.menu = newMenu();

  // 2. Whatever the command interpreter prints stays invisible.
  p.con.setColors(0, 0);
  p.con.setCursor(1, 1);

  // 3-4. The menu program's directory along PATH.
  if (std::optional<std::string> dir = programDirectoryInPath(p)) {
    p.menuDir = *dir;
  } else {
    // 5-6. The current directory, as "cd" prints it on row 1; one too long to read back ends the run.
    p.con.setColors(7, 0);
    p.con.clearScreen();
    std::optional<std::string> current = readCurrentDirectoryFromScreen(p, 1);
    if (!current) {
      reportEnd(p, endReportFor(p, endscreen::kNoNewMenuDirectory));
      p.con.waitKeyThenQuit();
    }
    p.menuDir = *current;
  }

  // 7. The editor starts in black on light grey.
  p.con.setColors(0, 7);
}

}  // namespace zed
