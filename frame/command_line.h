// The command-tail scan on its own, apart from the Program record, so it can be checked case by case.
#pragma once

#include <string>
#include <string_view>

namespace zed {

// What the command tail decides.
struct CommandLineSettings {
  int newMenuMode = 0;
  int searchMode = 1;  // 1 PATH, 0 command-line directory, -1 current directory
  std::string menuName = "DEFLTMNU";
  std::string cmdDrive;
  std::string cmdDir;
  std::string menuDir;  // set only for a command-line directory
};

// Scans `tail` (leading blanks already removed, case kept) starting from `settings`.
CommandLineSettings scanCommandTail(std::string_view tail, CommandLineSettings settings);

// The command tail as DOS passes it, without its leading blanks.
std::string withoutLeadingBlanks(std::string_view tail);

}  // namespace zed
