#include "launcher/menu_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_file.h"
#include "launcher/launch_loop.h"

namespace zed {

namespace fs = std::filesystem;

namespace {

std::string valueOf(const std::map<std::string, std::string>& env, const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> menuHomeDirectory(const std::map<std::string, std::string>& environment,
                                             const std::string& cwd) {
  std::string menus = valueOf(environment, "ZED_MENUS");
  if (!menus.empty()) {
    if (menus[0] != '/') menus = (fs::path(cwd) / menus).lexically_normal().string();
    return withoutTrailingSlashes(menus);
  }
  std::string data = valueOf(environment, "XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return withoutTrailingSlashes(data) + "/zed";
  std::string home = valueOf(environment, "HOME");
  if (home.empty() || home[0] != '/') return std::nullopt;
  home = withoutTrailingSlashes(home);
  return (home == "/" ? "" : home) + "/.local/share/zed";
}

MenuHomeState prepareMenuHome(const std::string& dir, const std::string& menuProgram, std::string& error) {
  std::string failed;
  if (int e = makeDirectories(dir, failed)) {
    error = failed + ": " + std::strerror(e);
    return MenuHomeState::Missing;
  }
  const std::string link = dir + "/zed_exe";
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0) {
    // A link of ours whose program went away (an installation moved or removed) points to this one.
    if (!S_ISLNK(st.st_mode) || isExecutableFile(link)) return MenuHomeState::Ready;
    const std::string fresh = dir + "/.zed_exe.new-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(menuProgram.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
      error = link + ": " + std::strerror(errno);
      ::unlink(fresh.c_str());
      return MenuHomeState::WithoutLink;
    }
    return MenuHomeState::Ready;
  }
  if (::symlink(menuProgram.c_str(), link.c_str()) != 0 && errno != EEXIST) {
    error = link + ": " + std::strerror(errno);
    return MenuHomeState::WithoutLink;
  }
  return MenuHomeState::Ready;
}

std::optional<std::string> pathWithMenuHome(const std::string& dir, const std::string& path, const HostDosView& view) {
  const std::string dos = view.dosNameOf(dir);
  if (view.hostPath(dos) != fs::path(dir).lexically_normal().string()) return std::nullopt;
  // The menu program looks for its file with "IF EXIST dir\NAME.ZDL", which ends the name at a blank.
  if (dos.find_first_of(" \t") != std::string::npos) return std::nullopt;
  if (path.find(';') != std::string::npos) return dos + ";" + path;
  return path.empty() ? dir : dir + ":" + path;
}

std::vector<std::string> withMenuHome(const std::vector<std::string>& entries, const std::string& cwd,
                                      const std::map<char, std::string>& drives, const std::string& menuProgram,
                                      std::ostream& warnings) {
  const std::map<std::string, std::string> env = environmentMap(entries);
  std::optional<std::string> home = menuHomeDirectory(env, cwd);
  if (!home) return entries;
  std::string error;
  MenuHomeState state = prepareMenuHome(*home, menuProgram, error);
  if (state == MenuHomeState::Missing) {
    warnings << "zed: cannot make the menu directory " << *home << ": " << error << '\n';
    return entries;
  }
  std::optional<std::string> path = pathWithMenuHome(*home, valueOf(env, "PATH"), HostDosView(drives, cwd));
  if (!path) {
    warnings << "zed: the menu directory " << *home << " has no DOS name the menu program can use (it is under "
             << "no drive, or a name in it has a blank or a character code page 437 lacks); set ZED_MENUS to "
             << "another directory\n";
    return entries;
  }
  if (state == MenuHomeState::WithoutLink)
    warnings << "zed: cannot make " << error << "; 'zed /N' saves a new menu elsewhere\n";
  return withVariable(entries, "PATH", *path);
}

}  // namespace zed
