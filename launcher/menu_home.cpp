/*
 * Works out the user's menu directory from the environment, makes it on disk and shows it to the
 * menu program as a drive and as the first entry of PATH. withMenuHome runs the steps in order:
 * choose the directory, make it, find a letter, then record the result in both the drive map and
 * the entries. With no directory or no letter it stops early, leaving the map untouched and
 * returning the entries unchanged; a failed link only adds a warning.
 */
#include "launcher/menu_home.h"

#include <cerrno>
#include <cstring>

#include "host/host_file.h"
#include "launcher/launch_loop.h"

namespace zed {

namespace {

std::string valueOf(const std::map<std::string, std::string>& env, const std::string& name) {
  auto it = env.find(name);
  // An unset variable and an empty one look the same to callers, which test only for empty.
  return it == env.end() ? "" : it->second;
}

// The size test keeps the root: "/srv/menus/" becomes "/srv/menus", but "/" stays "/".
std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::optional<std::string> menuHomeDirectory(const std::map<std::string, std::string>& environment,
                                             std::ostream& warnings) {
  // A relative base would make a menu directory wherever zed happens to start.
  auto absolute = [&](const char* name) -> std::string {
    std::string value = valueOf(environment, name);
    // An empty value passes without a warning, so the next variable gets its turn quietly.
    if (value.empty() || value[0] == '/') return value;
    warnings << "zed: " << name << " is not an absolute path (" << value << "); it is not used\n";
    return "";
  };
  std::string menus = absolute("ZED_MENUS");
  if (!menus.empty()) return withoutTrailingSlashes(menus);
  std::string data = absolute("XDG_DATA_HOME");
  if (!data.empty()) return withoutTrailingSlashes(data) + "/zed";
  // HOME is read without the lambda, so a relative one gives nullopt and no warning.
  std::string home = valueOf(environment, "HOME");
  if (home.empty() || home[0] != '/') return std::nullopt;
  home = withoutTrailingSlashes(home);
  // Dropping the root's slash gives "/.local/share/zed" rather than "//.local/share/zed".
  return (home == "/" ? "" : home) + "/.local/share/zed";
}

MenuHomeState prepareMenuHome(const std::string& dir, const std::string& menuProgram, std::string& error) {
  std::string failed;
  if (int e = makeDirectories(dir, failed)) {
    error = failed + ": " + std::strerror(e);
    return MenuHomeState::Missing;
  }
  // A link of ours whose program went away (an installation moved or removed) points to this one.
  error = keepLinkToProgram(dir + "/zed_exe", menuProgram);
  return error.empty() ? MenuHomeState::Ready : MenuHomeState::WithoutLink;
}

std::optional<char> menuHomeDrive(const std::string& dir, const std::map<char, std::string>& drives) {
  // Both sides are normalised, so a drive mapped to the same directory with a trailing slash still
  // matches. If several match, the lowest letter wins, as the map is sorted.
  const std::string normal = normalDirectory(dir);
  for (const auto& [letter, root] : drives)
    if (normalDirectory(root) == normal) return letter;
  // C: is always there ("/" unless ZED_DRIVE_C names another); A: and B: are the floppy drives' letters.
  if (!drives.count('M')) return 'M';
  // With M: and Z: taken, this gives Y:.
  for (char letter = 'Z'; letter >= 'D'; --letter)
    if (!drives.count(letter)) return letter;
  return std::nullopt;
}

std::string pathWithMenuHome(char drive, const std::string& dir, const std::string& path) {
  // A DOS list needs a DOS entry in front: for drive Z, "C:\BIN;D:\" becomes "Z:\;C:\BIN;D:\".
  if (path.find(';') != std::string::npos) return std::string(1, drive) + ":\\;" + path;
  return path.empty() ? dir : dir + ":" + path;
}

std::vector<std::string> withMenuHome(const std::vector<std::string>& entries, std::map<char, std::string>& drives,
                                      const std::string& menuProgram, std::ostream& warnings,
                                      std::optional<std::string>* usedHome) {
  const std::map<std::string, std::string> env = environmentMap(entries);
  // Saves pass a relative state directory base over; it is said here, once, with the menu directory's.
  if (std::string state = valueOf(env, "XDG_STATE_HOME"); !state.empty() && state[0] != '/')
    warnings << "zed: XDG_STATE_HOME is not an absolute path (" << state << "); it is not used\n";
  std::optional<std::string> home = menuHomeDirectory(env, warnings);
  if (!home) return entries;
  std::string error;
  MenuHomeState state = prepareMenuHome(*home, menuProgram, error);
  if (state == MenuHomeState::Missing) {
    warnings << "zed: cannot make the menu directory " << *home << ": " << error << '\n';
    return entries;
  }
  // The directory is already on disk here and stays there even if no letter is free.
  std::optional<char> drive = menuHomeDrive(*home, drives);
  if (!drive) {
    warnings << "zed: the menu directory " << *home << " gets no drive: ZED_DRIVE_D ... ZED_DRIVE_Z take every "
             << "letter; menus are looked for along PATH only\n";
    return entries;
  }
  if (state == MenuHomeState::WithoutLink)
    warnings << "zed: cannot make " << error << "; 'zed /N' saves a new menu elsewhere\n";
  drives[*drive] = *home;
  if (usedHome) *usedHome = *home;
  std::vector<std::string> out = withVariable(entries, std::string("ZED_DRIVE_") + *drive, *home);
  return withVariable(out, "PATH", pathWithMenuHome(*drive, *home, valueOf(env, "PATH")));
}

}  // namespace zed
