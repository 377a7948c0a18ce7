// The launch batch: it dispatches on the exit code the menu ended with, changes to the chosen item's drive
// and directory and runs its file.
#include <string>
#include <string_view>

#include "frame/launcher.h"
#include "save/save.h"

namespace zed {

namespace {

// "E:" when the path starts with a drive letter and a colon, else empty.
std::string driveLine(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return std::string(1, path[0]) + ":";
  return "";
}

// "CD " and the path without its drive when a backslash follows the drive; one final backslash is dropped
// unless it is the root's; an empty path gives an empty line.
std::string directoryLine(const std::string& path) {
  std::string line = "CD " + (path.size() >= 3 && path[2] == '\\' ? path.substr(2) : path);
  if (line.size() >= 5 && line.back() == '\\') line.pop_back();
  if (line == "CD ") return "";
  return line;
}

}  // namespace

std::string launchBatchText(const Menu& menu) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };

  line("@ECHO OFF");
  // Tests from the highest code down: the errorlevel test is true for every code at or above the number.
  using namespace exitcode;
  for (int n = kLastPausedItem; n >= kFirstPausedItem; --n)
    line("IF ERRORLEVEL==" + twoDigits(n) + " GOTO " + itemLabel(n - kFirstPausedItem + 1));
  for (int n = kLastItem; n >= kFirstItem; --n)
    line("IF ERRORLEVEL==" + twoDigits(n) + " GOTO " + itemLabel(n - kFirstItem + 1));
  line(std::string("GOTO ") + kNoItemLabel);

  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      const MenuItem& item = menu.item(row, column);
      line(":" + itemLabel(itemNumber(row, column)));
      line(driveLine(item.path));
      line(directoryLine(item.path));
      line(item.filename);
      line(std::string("GOTO ") + kEndLabel);
    }
  }

  line(std::string(":") + kNoItemLabel);
  line("ECHO Please run ZED.BAT to use corvane menu.");
  line("ECHO Make sure the menu directory is in the search path.");
  line("ECHO Read the documentation files for more information.");
  line(std::string(":") + kEndLabel);
  text += '\x1a';
  return text;
}

}  // namespace zed
