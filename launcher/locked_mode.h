// The locked menu: what a user whose menu is locked may not do (open the editor, make or import a menu, give
// zed any argument, run a command line instead of the menu), which menu they get, what their items'
// environment holds, and which files such a menu may use (only what root placed).
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/root_placed.h"
#include "launcher/system_setting.h"
#include "launcher/zed_options.h"

namespace zed {

// What this run of zed allows and records.
struct Restrictions {
  bool locked = false;        // no editor, no arguments, no command line; only root's files are used
  bool log = false;           // every item's start and end go to the system log
  int idleLogoutSeconds = 0;  // 0: an idle menu stays
  std::string menu;           // locked: the host path of the menu file
  std::vector<std::pair<std::string, std::string>> environment;  // locked: the setting's, for the items
  std::map<char, std::string> drives;                            // locked: the setting's, else C: as /
  Identity who;
};

// The menu a locked user gets when the setting names none: DEFLTMNU.ZDL in menus/ beside the setting.
std::string defaultLockedMenu(const std::string& settingPath);

// --locked and --log, with the system setting (resolved) for `who` (nullopt: there is none).
Restrictions restrictionsFor(const ZedOptions& options, const std::optional<SystemSetting>& setting,
                             const Identity& who, const std::string& settingPath);

// The restrictions of this run: the options with the system setting at `settingPath`, users and groups
// through `accounts`. nullopt, with a line on `err`, when the setting is there but cannot be trusted, read or
// resolved (a name that is no one's): zed then does not start.
// `stopped`, when given, is set to why zed does not start.
std::optional<Restrictions> restrictionsOfThisRun(const ZedOptions& options, const std::string& settingPath,
                                                  const AccountDirectory& accounts, std::ostream& err,
                                                  std::string* stopped = nullptr);

// Why a locked menu refuses to start as asked, or nullopt: any option but --locked and --log, any switch or
// argument (an empty one too), a command line (-c, or the one sshd's ForceCommand was given in
// SSH_ORIGINAL_COMMAND). `self` is this program's path: "-c zed" (what sshd runs for a ForceCommand of zed
// through a login shell of zed) is the menu itself, unless a command was asked for.
std::optional<std::string> lockedRefusal(const ZedOptions& options, const std::map<std::string, std::string>& env,
                                         const std::string& self);

// The menu program's switches for the locked menu file at `menuPath`.
std::vector<std::string> lockedMenuSwitches(const std::string& menuPath);

// The environment of a locked user's items: from the login, only its basics (TERM, LANG and LC_*, TZ, the
// ssh connection's variables), the account's HOME, USER, LOGNAME and SHELL, a plain PATH, then the setting's
// `extra`, and pagers told to be secure (LESSSECURE=1).
std::vector<std::string> lockedItemEnvironment(const std::map<std::string, std::string>& login,
                                               const std::optional<Account>& account,
                                               const std::vector<std::pair<std::string, std::string>>& extra);

// Why the menu file or launch batch at `hostPath` may not be used by a locked menu, or nullopt: root is
// to have placed it (host/root_placed.h).
struct UntrustedFile {
  std::string why;
  NotRootsAlone offender;  // the file or directory not root's alone, with its owner and mode
};
std::optional<UntrustedFile> untrustedMenuFile(const std::string& hostPath);

// The line that says a locked menu does not use a file, for the reason `why` from untrustedMenuFile.
std::string notUsedLine(const std::string& why);

// Runs `zed -c COMMAND [ARGS]` as a login shell would, with /bin/sh (never for a locked menu: see
// lockedRefusal). Returns 126 or 127 when /bin/sh cannot be started.
int runCommandLine(const ZedOptions& options, std::ostream& err);

}  // namespace zed
