/*
 * Works out whether this run is locked and logged, and carries the refusals and file checks of a
 * locked menu. restrictionsOfThisRun reads the system setting and has restrictionsFor merge it
 * with the options; the result then decides whether runCommandLine refuses or replaces the process
 * with a shell. untrustedMenuFile words its reason as a clause, which notUsedLine sets into a full
 * sentence.
 */
#include "launcher/locked_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_file.h"

namespace zed {

Restrictions restrictionsFor(const ZedOptions& options, const std::optional<SystemSetting>& setting,
                             const Identity& who) {
  Restrictions r;
  // The two sources only add up: a setting that does not name the user cannot undo --locked. The
  // next line reads r.locked, so this one must come first.
  r.locked = options.locked || (setting && lockedFor(*setting, who));
  r.log = r.locked || options.log || (setting && setting->logEveryone);
  return r;
}

std::optional<Restrictions> restrictionsOfThisRun(const ZedOptions& options, const std::string& settingPath,
                                                  std::ostream& err) {
  SystemSettingResult result = readSystemSetting(settingPath);
  if (!result.error.empty()) {
    err << "zed: " << result.error << "; zed does not start until the system setting is put right"
        << " (owned by root, written by no one else, valid)\n";
    return std::nullopt;
  }
  // Gives what restrictionsFor would give here, without looking up the identity. These empty
  // restrictions let zed run unrestricted, whereas nullopt means that it must not start.
  if (!result.setting && !options.locked && !options.log) return Restrictions{};
  return restrictionsFor(options, result.setting, currentIdentity());
}

std::optional<std::string> lockedRefusal(const ZedOptions& options) {
  if (options.command) return "this menu is locked: it runs no command line (-c)";
  if (options.importMenu) return "this menu is locked: --import is refused";
  // Only the first switch is looked at: "/n /S X" is refused and "/S X /N" is not. The size test
  // comes before character 1 is read.
  if (!options.switches.empty() && options.switches[0].size() >= 2 && options.switches[0][0] == '/' &&
      (options.switches[0][1] == 'N' || options.switches[0][1] == 'n'))
    return "this menu is locked: /N (a new menu) is refused";
  return std::nullopt;
}

std::optional<std::string> untrustedMenuFile(const std::string& hostPath, uid_t uid) {
  char real[PATH_MAX];
  if (!::realpath(hostPath.c_str(), real)) return hostPath + " cannot be read: " + std::strerror(errno);
  // The file itself and the directory it is in; for a link, the directory of the link too.
  struct stat st;
  if (::stat(real, &st) != 0) return hostPath + " cannot be read: " + std::strerror(errno);
  if (std::string why = changeableByOthers(st, uid, false); !why.empty()) return hostPath + " " + why;
  // Whoever can write the directory of a link could point it at another file, so that directory
  // counts as much as the target's.
  for (const std::string& dir : {parentOf(real), parentOf(hostPath)}) {
    if (::stat(dir.c_str(), &st) != 0) return dir + " cannot be read: " + std::strerror(errno);
    if (std::string why = changeableByOthers(st, uid, true); !why.empty())
      return hostPath + " is in " + dir + ", which " + why;
  }
  return std::nullopt;
}

std::string notUsedLine(const std::string& why) {
  return "This menu is locked, and " + why + ": it is not used (only you or root may be able to change it).";
}

int runCommandLine(const ZedOptions& options, const Restrictions& restrictions, std::ostream& err) {
  // options.command must be set: it is what makes lockedRefusal return a text here, and it is read
  // directly below.
  if (restrictions.locked) {
    err << "zed: " << *lockedRefusal(options) << "; use the menu\n";
    return 1;
  }
  // After the command string, sh takes the first further argument as $0 and the rest as $1
  // onwards.
  std::vector<std::string> words{"sh", "-c", *options.command};
  words.insert(words.end(), options.commandArguments.begin(), options.commandArguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here until execv.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv("/bin/sh", argv.data());
  // execv returns only when it fails; errno is saved before the output can change it.
  const int error = errno;
  err << "zed: cannot start /bin/sh: " << std::strerror(error) << '\n';
  return error == ENOENT ? 127 : 126;
}

}  // namespace zed
