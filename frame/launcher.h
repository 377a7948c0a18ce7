// The contract with the launcher: the marker it puts in ZDCT and the exit codes it acts on.
#pragma once

namespace zed {

inline constexpr char kLauncherMarker[] = "Z";

// The environment variable that names the descriptor of the launcher's report pipe: a program that ends
// on an error screen writes a short record to it (frame/end_report.h), so the launcher can tell that end
// from the user leaving, which gives the same exit code.
inline constexpr char kReportVariable[] = "ZED_REPORT_FD";

namespace exitcode {
constexpr int kStop = 0;              // early error screen, abnormal termination
constexpr int kQuit = 1;              // ESC, fatal screens, a new menu quit or saved
constexpr int kStartAgain = 3;        // help screen, editor quit or save of an existing menu
constexpr int kFirstItem = 11;        // 10 + item number: run the item
constexpr int kFirstPausedItem = 31;  // 30 + item number: run the item, then pause
constexpr int kLastPausedItem = 50;
}  // namespace exitcode

// The exit code that runs item `number` (1-20).
constexpr int itemExitCode(int number, bool pause) { return (pause ? 30 : 10) + number; }

}  // namespace zed
