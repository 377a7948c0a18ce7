// The contract with the launcher: the marker it puts in ZDCT, the exit codes it acts on, and the labels of
// the launch batch, which a save writes and the launcher's batch runner recognises.
#pragma once

#include <string>
#include <string_view>

namespace zed {

inline constexpr char kLauncherMarker[] = "Z";

// The environment variable that names the descriptor of the launcher's report pipe: a program that ends
// on an error screen writes a short record to it (frame/end_report.h), so the launcher can tell that end
// from the user leaving, which gives the same exit code; so does a save, and a Quit that kept the edits.
inline constexpr char kReportVariable[] = "ZED_REPORT_FD";

// Set to "1" by the launcher for a locked menu: the terminal front end drops Alt-E, so the editor cannot
// be opened.
inline constexpr char kLockedVariable[] = "ZED_LOCKED";
// Set by the launcher to a number of seconds: the menu ends the session after so long without a key or click.
inline constexpr char kIdleLogoutVariable[] = "ZED_IDLE_LOGOUT";

// Set by the launcher for a menu that another menu opened (a submenu): the name of that menu. The main
// screen then names the submenu and says that ESC goes back.
inline constexpr char kSubmenuVariable[] = "ZED_SUBMENU";

namespace exitcode {
constexpr int kStop = 0;        // early error screen, abnormal termination
constexpr int kQuit = 1;        // ESC, fatal screens, a new menu quit or saved
constexpr int kStartAgain = 3;  // help screen, editor quit or save of an existing menu
constexpr int kFirstItem = 11;  // 10 + item number: run the item
constexpr int kLastItem = 30;
constexpr int kFirstPausedItem = 31;  // 30 + item number: run the item, then pause
constexpr int kLastPausedItem = 50;
}  // namespace exitcode

// The exit code that runs item `number` (1-20).
constexpr int itemExitCode(int number, bool pause) {
  return (pause ? exitcode::kFirstPausedItem : exitcode::kFirstItem) - 1 + number;
}

// The launch batch tests the errorlevel from exitcode::kLastPausedItem down and jumps to the chosen item's
// label: "Y" and the item's exit code without the pause, Y11 to Y30. Codes below kFirstItem reach the
// message block at kNoItemLabel; every block ends by jumping to kEndLabel.
inline constexpr char kItemLabelPrefix = 'Y';
inline constexpr char kNoItemLabel[] = "ER1";
inline constexpr char kEndLabel[] = "ENDSG";

// A number of the launch batch (an exit code, a label's number): two decimal digits.
inline std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// The label of item `number` (1-20), without its colon.
inline std::string itemLabel(int number) { return kItemLabelPrefix + twoDigits(itemExitCode(number, false)); }

// True when `label` (without its colon) is an item's label, in either case.
constexpr bool isItemLabel(std::string_view label) {
  if (label.size() != 3 || (label[0] != kItemLabelPrefix && label[0] != kItemLabelPrefix - 'A' + 'a')) return false;
  if (label[1] < '0' || label[1] > '9' || label[2] < '0' || label[2] > '9') return false;
  int code = (label[1] - '0') * 10 + (label[2] - '0');
  return code >= exitcode::kFirstItem && code <= exitcode::kLastItem;
}

}  // namespace zed
