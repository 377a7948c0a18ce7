// The program frame: start-up and the environment handshake, the command-line switches, the one error
// trap and its fatal screens.
#pragma once

#include <functional>

#include "console/console.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "frame/program.h"

namespace zed {

// Runs `body` (the program from its first step) under the error trap until the program ends, and
// returns the exit code. A start-over from the trap runs `body` again with a new Program record.
// MachineStopped passes through.
int runProgram(Pc& pc, const std::function<void(Program&)>& body);

// Start-up: state, the type-ahead flush, the RTMS pause, the video reset, the ZDCT handshake.
void startUp(Program& p);

// The command tail: sets newMenuMode, searchMode, menuName, and for a command-line directory
// cmdDrive, cmdDir and menuDir.
void readCommandLine(Program& p);

// The screen of a file that is not a menu file; any key ends with exit code 1.
[[noreturn]] void openFailureScreen(Program& p);

// Texts of this program's own wording.
extern const char* const kPublisherLines[3];
extern const char kMainScreenNotice[];  // row 23 from column 39, at most 41 characters
extern const char kHelpBarNotice[];     // 36 characters, end of the help screen's bottom bar

}  // namespace zed
