// The launcher's loop: start the menu program, act on its exit code, run the launch batch, start it again.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zed {

struct LauncherSteps {
  // Runs the menu program once, with the return-to-menu pause first when `pause`; its exit code, or
  // nullopt when it could not be started (the step has said why).
  std::function<std::optional<int>(bool pause)> runMenu;
  // The DOS path of the menu's launch batch, or nullopt when the menu file cannot be found.
  std::function<std::optional<std::string>()> findLaunchBatch;
  // Runs the launch batch while the exit code is the errorlevel.
  std::function<void(const std::string& dosPath, int exitCode)> runLaunchBatch;
  std::function<void(const std::string& line)> say;
  // After runMenu: whether the menu program ended on an error screen (its report came), as opposed to
  // the user leaving, which gives the same exit code.
  std::function<bool()> menuEndedOnErrorScreen;
  // After runLaunchBatch: whether the batch itself waited for a key at its end (an item it did not start),
  // so that the menu does not ask for another.
  std::function<bool()> batchWaitedForKey;
  // A request to stop (a signal) seen after the menu program or a batch ended.
  std::function<bool()> stopRequested;
  // After the menu program ended with ESC or on an error screen: true when it showed a submenu and the
  // menu that opened it is shown again instead of stopping. Unset: no submenus.
  std::function<bool()> leaveSubmenu;
  // After runLaunchBatch: true when the item opened a menu in place of a program; that menu is shown next.
  std::function<bool()> menuOpened;
};

// Loops until the menu program stops; returns the launcher's exit code: 0 after the menu's 1 when the user
// left, 1 after its 1 from an error screen and after its 0 (the early error screen or an abnormal end),
// 127 when it could not be started, any other code as the menu gave it. `pauseAfterEveryItem` (the dry
// run) asks for the pause after every item, so each report can be read. The launch batch is found at the
// first item and remembered, since the switches, the environment and the start directory that decide it do
// not change while the loop runs, until the menu program ends with 3 (after a save: the menu may have
// another name or place) or another menu is shown; a failed search is not remembered.
int runLauncher(const LauncherSteps& steps, bool pauseAfterEveryItem);

// The menu program's environment: this one's, with ZDCT set to the launcher marker, RTMS "1" only when
// `pause`, and no report descriptor or lock of anyone else's.
std::vector<std::string> menuEnvironment(const std::vector<std::string>& hostEnvironment, bool pause);

// `entries` with the variable `name` set to `value` (added when it is missing).
std::vector<std::string> withVariable(const std::vector<std::string>& entries, const std::string& name,
                                      const std::string& value);

// This process's environment as entries "NAME=value", and as a map.
std::vector<std::string> hostEnvironmentEntries();
std::map<std::string, std::string> environmentMap(const std::vector<std::string>& entries);

}  // namespace zed
