/*
 * Decides what one run of zed may do and prepares what a locked run needs. The command line
 * options, the system setting and the user's identity are merged into one Restrictions value, and
 * a setting or identity that cannot be established stops the run instead of loosening it. A locked
 * run then has its request checked by lockedRefusal, its menu named by lockedMenuSwitches and its
 * items' environment built anew from a short list of login variables. An unlocked -c command is
 * handed to /bin/sh.
 */
#include "launcher/locked_mode.h"

#include "host/descriptor_io.h"
#include "host/host_file.h"
#include "host/host_process.h"
#include "host/root_placed.h"
#include "launcher/launch_loop.h"

namespace zed {

namespace {

constexpr char kPlainPath[] = "/usr/local/bin:/usr/bin:/bin";

// A word as the refusal shows it: quoted, so that an empty one is seen.
std::string shown(const std::string& word) { return "'" + word + "'"; }

}  // namespace

// "/etc/zed/zed.toml" gives "/etc/zed/menus/DEFLTMNU.ZDL". A parent of "/" is emptied first, so
// that the path does not begin with two slashes.
std::string defaultLockedMenu(const std::string& settingPath) {
  const std::string dir = parentOf(settingPath);
  return (dir == "/" ? "" : dir) + "/menus/DEFLTMNU.ZDL";
}

Restrictions restrictionsFor(const ZedOptions& options, const std::optional<SystemSetting>& setting,
                             const Identity& who, const std::string& settingPath) {
  Restrictions r;
  r.who = who;
  // Either source is enough to lock: an option can add a lock but never lift the setting's.
  // Locking also turns logging on.
  r.locked = options.locked || (setting && lockedFor(*setting, who));
  r.log = r.locked || options.log || (setting && setting->logEveryone);
  MenuRules rules = setting ? rulesFor(*setting, who) : MenuRules{};
  // Set outside the locked branch, so an unlocked user's idle menu can end the session too.
  r.idleLogoutSeconds = rules.idleLogoutSeconds.value_or(0);
  if (r.locked) {
    r.menu = rules.menu.value_or(defaultLockedMenu(settingPath));
    if (setting) r.environment = setting->environment;
    if (setting) r.drives = setting->drives;
    // Only a missing C: is filled in; one that the setting maps is kept.
    if (!r.drives.count('C')) r.drives['C'] = "/";
  }
  return r;
}

std::optional<Restrictions> restrictionsOfThisRun(const ZedOptions& options, const std::string& settingPath,
                                                  const AccountDirectory& accounts, std::ostream& err,
                                                  std::string* stopped) {
  auto stop = [&](const std::string& why) {
    if (stopped) *stopped = why;
    err << "zed: " << why << "; zed does not start until the system setting is put right"
        << " (placed by root, valid, naming only users and groups there are)\n";
    return std::nullopt;
  };
  SystemSettingResult result = readSystemSetting(settingPath);
  if (!result.error.empty()) return stop(result.error);
  // With no setting and neither option there is nothing to decide, so the accounts are not
  // consulted and a failing name service cannot stop a plain run. `who` stays at its default here.
  if (!result.setting && !options.locked && !options.log) return Restrictions{};
  // Comes before the user's identity is looked up: an unknown name in the setting stops zed for
  // everyone, including users the setting does not concern.
  if (result.setting)
    if (std::string unknown = resolveAccounts(*result.setting, accounts); !unknown.empty())
      return stop(settingPath + ": " + unknown);
  std::string error;
  Identity who = identityOf(processUser(), processGroups(), accounts, groupsOf, error);
  // Without the account's groups a group's lock could be missed: zed does not guess.
  if (!error.empty()) return stop(error);
  return restrictionsFor(options, result.setting, who, settingPath);
}

// The first matching reason is returned, so the order of the tests decides which message is seen.
// The ssh command is tested first because sshd may start zed as "-c zed" while the user asked for
// something else.
std::optional<std::string> lockedRefusal(const ZedOptions& options, const std::map<std::string, std::string>& env,
                                         const std::string& self) {
  const std::string locked = "this menu is locked: ";
  auto forced = env.find("SSH_ORIGINAL_COMMAND");
  if (forced != env.end()) return locked + "it runs no command line (" + shown(forced->second) + " asked through ssh)";
  // The comparison is exact and allows no further words: "-c zed" passes, while "-c /tmp/zed" and
  // "-c zed /N" are refused.
  const bool menuItself =
      options.command && options.commandArguments.empty() && (*options.command == "zed" || *options.command == self);
  if (options.command && !menuItself) return locked + "it runs no command line (-c " + shown(*options.command) + ")";
  if (!options.error.empty()) return locked + options.error;
  if (options.importMenu) return locked + "--import is refused";
  if (options.exportMenu) return locked + "--export is refused";
  if (options.dryRun || options.help || options.version) return locked + "it takes no option but --locked and --log";
  if (!options.switches.empty()) {
    const std::string& first = options.switches[0];
    // Only the first word is tested for /N, in either case, and only to choose the message; "''
    // /N" falls through to the general refusal.
    if (first.size() >= 2 && first[0] == '/' && (first[1] == 'N' || first[1] == 'n'))
      return locked + "/N (a new menu) is refused";
    std::string words;
    for (const std::string& w : options.switches) words += (words.empty() ? "" : " ") + shown(w);
    return locked + "it takes no switches or arguments (" + words + ")";
  }
  return std::nullopt;
}

std::vector<std::string> lockedMenuSwitches(const std::string& menuPath) {
  // "/etc/zed/menus/OPS.ZDL" becomes "OPS". A name without a dot is kept whole, since rfind then
  // gives npos.
  std::string name = fileNameOf(menuPath);
  return {"/S", name.substr(0, name.rfind('.'))};
}

// Works from a list of names let through, so a login variable not named here, such as LD_PRELOAD,
// is dropped by default. The later steps replace earlier values, which makes their order the order
// of precedence.
std::vector<std::string> lockedItemEnvironment(const std::map<std::string, std::string>& login,
                                               const std::optional<Account>& account,
                                               const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (const auto& [name, value] : login) {
    const bool basic = name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
                       name == "TZ" || name == "SSH_CONNECTION" || name == "SSH_CLIENT" || name == "SSH_TTY";
    const bool ofAccount = name == "HOME" || name == "USER" || name == "LOGNAME" || name == "SHELL";
    // The login's own HOME, USER, LOGNAME and SHELL are used only when there is no account to take
    // them from.
    if (basic || (ofAccount && !account)) env.push_back(name + "=" + value);
  }
  if (account) {
    env = withVariable(env, "HOME", account->home);
    env = withVariable(env, "USER", account->name);
    env = withVariable(env, "LOGNAME", account->name);
    env = withVariable(env, "SHELL", account->shell);
  }
  // Set before `extra`, so a PATH from the setting replaces this one.
  env = withVariable(env, "PATH", kPlainPath);
  for (const auto& [name, value] : extra) env = withVariable(env, name, value);
  // Must stay last: a LESSSECURE=0 in `extra` is overwritten here.
  return withVariable(env, "LESSSECURE", "1");
}

std::optional<UntrustedFile> untrustedMenuFile(const std::string& hostPath) {
  UntrustedFile file;
  std::optional<std::string> why = notRootPlaced(hostPath, &file.offender);
  if (!why) return std::nullopt;
  file.why = *why;
  return file;
}

std::string notUsedLine(const std::string& why) {
  return "This menu is locked, and " + why + ": it is not used (a locked menu uses only what root placed).";
}

// options.command must be set, as it is dereferenced untested. Following sh's rules, the first
// word after the command becomes $0 and the next $1.
int runCommandLine(const ZedOptions& options, std::ostream& err) {
  std::vector<std::string> words{"sh", "-c", *options.command};
  words.insert(words.end(), options.commandArguments.begin(), options.commandArguments.end());
  std::string error;
  const int code = becomeProgram("/bin/sh", words, error);
  // Reached only when /bin/sh did not take over this process.
  err << "zed: cannot start /bin/sh: " << error << '\n';
  return code;
}

}  // namespace zed
