/*
 * Decides which directory goes into menuDir by running interpreter commands on the console and
 * reading the results back from video memory. A searchMode of 1 walks PATH, 0 probes the directory
 * already in menuDir, and other values first read the current directory off row 22. Since the
 * probe's answer is a character on the screen, cursor moves and screen clears are part of the
 * logic. A search that finds nothing ends the program on one of two failure screens.
 */
#include "menuload/locate.h"

#include <optional>
#include <string>

#include "basis/dos_text.h"
#include "frame/end_report.h"

namespace zed {

namespace {

// The cd read-back covers the first 41 cells of the row.
constexpr int kDirectoryCells = 41;

[[noreturn]] void pathFailureScreen(Program& p) {
  Console& con = p.con;
  con.setColors(7, 0);
  con.clearScreen();
  con.writeLine("Unable to find menu file in path.");
  con.writeLine("Please read the file READ-ZED.TXT for information on how to include the");
  con.writeLine("the menu's drive and directory in the systems path.");
  con.writeLine("");
  con.writeLine("The READ-ZED text file also contains instructions on how to use the menu");
  con.writeLine("without including the menu's drive directory in the systems path.");
  con.writeLine("");
  con.writeLine("Press any key to exit.");
  // The report goes out before the wait, so it does not depend on a key being pressed.
  reportEnd(p, endReportFor(p, endscreen::kNotInPath));
  con.waitKeyThenQuit();
}

// Also the end of the current-directory search, when the directory tried after reading row 22
// fails its probe.
[[noreturn]] void commandLineFailureScreen(Program& p) {
  Console& con = p.con;
  con.setColors(7, 0);
  con.clearScreen();
  con.writeLine("Unable to find menu file as specified on command line.");
  con.writeLine(">->" + p.menuDir + "\\" + p.menuName + "<-<");
  con.writeLine(p.menuName);
  con.writeLine(">" + p.cmdDrive + "<");
  con.writeLine(">" + p.cmdDir + "<");
  con.writeLine("Press any key to exit.");
  reportEnd(p, endReportFor(p, endscreen::kNotAsGiven));
  con.waitKeyThenQuit();
}

// The menu file along PATH: the same probe for every entry.
bool searchPath(Program& p) {
  auto probe = [&p](const std::string& dir) { return probeMenuDirectory(p, dir); };
  std::optional<std::string> dir = searchPathEntries(p, probe, probe);
  if (dir) p.menuDir = *dir;
  return dir.has_value();
}

}  // namespace

bool probeMenuDirectory(Program& p, const std::string& dir) {
  // Overwritten by every probe, so after a successful search it belongs to the directory that
  // passed.
  p.menuDirTrimmed = dostext::withoutTrailingBackslash(dir);
  p.con.runCommand("IF EXIST " + p.menuDirTrimmed + "\\" + p.menuName + kMenuFileExtension + " ECHO D");
  return p.con.probeScreenMark();
}

std::optional<std::string> readCurrentDirectoryFromScreen(Program& p, int row) {
  Console& con = p.con;
  con.setCursor(row, 1);
  con.runCommand("cd");
  std::string dir;
  for (int column = 1; column <= kDirectoryCells; ++column) {
    uint8_t c = con.peekVideo(Pc::offsetOf(row, column));
    if (c == ' ') return dir;
    dir += static_cast<char>(c);
  }
  return std::nullopt;
}

std::optional<std::string> searchPathEntries(Program& p, const std::function<bool(const std::string&)>& probe,
                                             const std::function<bool(const std::string&)>& probeLast) {
  // An unset PATH becomes an empty string: the loop body never runs and probeLast gets one empty
  // entry.
  const std::string path = p.con.dos().getEnv("PATH").value_or("");
  std::string entry;
  for (char c : path) {
    if (c != ';') {
      entry += c;
      continue;
    }
    // With PATH C:\DOS;C:\MENUS, C:\DOS is tried here and C:\MENUS after the loop.
    if (probe(entry)) return entry;
    entry.clear();
  }
  p.con.clearScreen();
  if (probeLast(entry)) return entry;
  return std::nullopt;
}

void locateMenuFile(Program& p) {
  Console& con = p.con;
  con.setColors(0, 0);  // what the probes print stays invisible
  con.setCursor(1, 1);

  if (p.searchMode == 1) {
    if (!searchPath(p)) pathFailureScreen(p);
    return;
  }
  if (p.searchMode == 0) {
    con.setColors(4, 0);
    con.clearScreen();
    if (!probeMenuDirectory(p, p.menuDir)) commandLineFailureScreen(p);
    return;
  }
  con.clearScreen();
  con.setCursor(22, 1);
  con.writeText(std::string(kScreenColumns, ' '));
  // On nullopt menuDir keeps its earlier value, and the probe below tries that instead.
  if (std::optional<std::string> dir = readCurrentDirectoryFromScreen(p, 22)) p.menuDir = *dir;
  con.clearScreen();
  if (!probeMenuDirectory(p, p.menuDir)) commandLineFailureScreen(p);
}

}  // namespace zed
