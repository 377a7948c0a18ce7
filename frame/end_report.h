// The record the menu program leaves for the launcher when it ends on an error screen (which screen, the
// file, the system's reason, where it looked, where unsaved edits were kept), after a save (the file saved,
// where the pair it replaced was kept) and after quitting the editor (where the discarded edits were
// kept). Lines "key=value"; host paths in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "basis/errors.h"
#include "frame/program.h"

namespace zed {

namespace endscreen {
inline constexpr char kNotInPath[] = "not-in-path";          // "Unable to find menu file in path."
inline constexpr char kNotAsGiven[] = "not-as-given";        // "... as specified on command line."
inline constexpr char kNotAMenuFile[] = "not-a-menu-file";   // "ERROR. Unable to open menu file. ..."
inline constexpr char kMenuFileError[] = "menu-file-error";  // "Menu file error."
inline constexpr char kEarlyError[] = "early-error";         // the start-up error screen, left with ESC
inline constexpr char kAbnormal[] = "abnormal-termination";
inline constexpr char kNoNewMenuDirectory[] = "no-new-menu-directory";  // "cd" too long to read back
// Not a screen: the terminal went away while the menu was being edited (a note left for zed's next start).
inline constexpr char kHungUp[] = "hung-up";
}  // namespace endscreen

struct EndReport {
  std::string screen;               // one of endscreen::
  std::string menuFile;             // host path of the menu file (its name alone when no place is known)
  std::vector<std::string> looked;  // host directories searched, in order
  int error = 0;                    // the run-time error number
  std::string failedFile;           // host path of the file a host operation failed on
  std::string reason;               // the system's words for that failure
  std::string unsavedMenuFile;      // host path of the kept copy of a failed save
  bool saved = false;               // menuFile and its launch batch were saved
  std::string replacedCopy;         // host path of the kept copy of the menu file a Save As replaced
  std::string discardedCopy;        // host path of the kept copy of the edits the editor's Quit discarded
  bool copyFailed = false;          // a copy that was to be kept could not be written
  int idleLogout = 0;               // the menu ended the session after so many seconds without a key

  // Whether the program ended on an error screen, as opposed to the user leaving or a save.
  bool onErrorScreen() const { return !screen.empty(); }
};

std::string encodeEndReport(const EndReport& report);
// Unknown keys are skipped; nullopt when the text names no screen and tells of no save or kept copy.
std::optional<EndReport> decodeEndReport(const std::string& text);

// The report of the screen `screen` for the program's state, with the run-time error's details when
// there is one.
EndReport endReportFor(Program& p, const char* screen, const RuntimeError* error = nullptr);
// Sends the report to the launcher, when it asked for one.
void reportEnd(Program& p, const EndReport& report);

}  // namespace zed
