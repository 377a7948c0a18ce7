// The launch batch: it dispatches on the exit code the menu ended with, changes to the chosen item's drive
// and directory and runs its file.
#include <string>
#include <string_view>

#include "save/save.h"

namespace zed {

namespace {

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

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
  for (int n = 50; n >= 31; --n) line("IF ERRORLEVEL==" + twoDigits(n) + " GOTO Y" + twoDigits(n - 20));
  for (int n = 30; n >= 11; --n) line("IF ERRORLEVEL==" + twoDigits(n) + " GOTO Y" + twoDigits(n));
  line("GOTO ER1");

  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      const MenuItem& item = menu.item(row, column);
      line(":Y" + twoDigits(10 + itemNumber(row, column)));
      line(driveLine(item.path));
      line(directoryLine(item.path));
      line(item.filename);
      line("GOTO ENDSG");
    }
  }

  line(":ER1");
  line("ECHO Please run ZED.BAT to use corvane menu.");
  line("ECHO Make sure the menu directory is in the search path.");
  line("ECHO Read the documentation files for more information.");
  line(":ENDSG");
  text += '\x1a';
  return text;
}

}  // namespace zed
