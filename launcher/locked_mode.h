// The locked menu: what a user whose menu is locked may not do (open the editor, make or import a menu, run
// a command line instead of the menu), and which menu files such a menu may use.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>

#include "launcher/system_setting.h"
#include "launcher/zed_options.h"

namespace zed {

// What this run of zed allows and records.
struct Restrictions {
  bool locked = false;  // the editor, /N, --import and -c are refused; menu files are checked
  bool log = false;     // every item's start and end go to the system log
};

// --locked and --log, with the system setting for `who` (nullopt: there is none).
Restrictions restrictionsFor(const ZedOptions& options, const std::optional<SystemSetting>& setting,
                             const Identity& who);

// The restrictions of this run: the options with the system setting at `settingPath`. nullopt, with a line
// on `err`, when the setting is there but cannot be trusted or read: zed then does not start.
std::optional<Restrictions> restrictionsOfThisRun(const ZedOptions& options, const std::string& settingPath,
                                                  std::ostream& err);

// Why a locked menu refuses what the options ask for (-c, --import, /N), or nullopt.
std::optional<std::string> lockedRefusal(const ZedOptions& options);

// Why the menu file or launch batch at `hostPath` may not be used by the locked menu of `uid`, or nullopt:
// it is to be owned by root or by `uid` and writable by no one else, in a directory that no one else may
// write (or one with the sticky bit, where no one else may replace it).
std::optional<std::string> untrustedMenuFile(const std::string& hostPath, uid_t uid);

// The line that says a locked menu does not use a file, for the reason `why` from untrustedMenuFile.
std::string notUsedLine(const std::string& why);

// Runs `zed -c COMMAND [ARGS]` as a login shell would, with /bin/sh, unless the menu is locked: then
// returns 1 with a line on `err`. Returns 126 or 127 when /bin/sh cannot be started.
int runCommandLine(const ZedOptions& options, const Restrictions& restrictions, std::ostream& err);

}  // namespace zed
