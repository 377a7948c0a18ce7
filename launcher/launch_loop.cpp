/*
 * Repeats a cycle of showing the menu and running the chosen item, with the menu program's exit
 * code deciding each time whether to go on. The work itself is done by the callbacks in
 * LauncherSteps; from one round to the next the loop carries only whether to pause and which
 * launch batch is in use. The helpers after it build and read the "NAME=value" lists used as
 * process environments.
 */
#include "launcher/launch_loop.h"

#include "batch/batch_runner.h"
#include "frame/launcher.h"
#include "host/host_process.h"

extern char** environ;

namespace zed {

// runMenu, findLaunchBatch, runLaunchBatch and say are called untested and must be set; the other
// steps may be empty.
int runLauncher(const LauncherSteps& steps, bool pauseAfterEveryItem) {
  bool pause = false;
  std::optional<std::string> batch;  // the launch batch, once found
  while (true) {
    std::optional<int> code = steps.runMenu(pause);
    pause = false;
    if (!code) return 127;
    // Tested before the code is acted on, so a stop that arrives with an item's code does not
    // start that item.
    if (steps.stopRequested && steps.stopRequested()) return *code;
    if (*code == exitcode::kQuit) {
      if (steps.leaveSubmenu && steps.leaveSubmenu()) {
        batch.reset();
        continue;
      }
      return steps.menuEndedOnErrorScreen && steps.menuEndedOnErrorScreen() ? 1 : 0;
    }
    if (*code == exitcode::kStop) return 1;
    if (*code == exitcode::kStartAgain) {
      batch.reset();  // a save may have renamed the menu or put it elsewhere
      continue;
    }
    if (*code >= exitcode::kFirstItem && *code <= exitcode::kLastPausedItem) {
      if (!batch) batch = steps.findLaunchBatch();
      if (batch)
        steps.runLaunchBatch(*batch, *code);
      else
        steps.say(kBadCommand);
      if (steps.stopRequested && steps.stopRequested()) return *code;
      if (batch && steps.menuOpened && steps.menuOpened()) {
        batch.reset();
        pause = pauseAfterEveryItem;
        continue;
      }
      // Without a batch nothing ran, so batchWaitedForKey is not asked and the pause leaves time
      // to read kBadCommand.
      pause = (*code >= exitcode::kFirstPausedItem || pauseAfterEveryItem) &&
              !(batch && steps.batchWaitedForKey && steps.batchWaitedForKey());
      continue;
    }
    // The menu program never exits above 128 itself: such a code is a signal that ended it.
    if (auto signal = *code > 128 ? signalDescription(*code - 128) : std::nullopt)
      steps.say("zd-menu was ended by signal " + std::to_string(*code - 128) + " (" + *signal + ")");
    else
      steps.say("zd-menu ended with exit code " + std::to_string(*code));
    // Code 139 is reported as signal 11 (139 - 128), yet 139 itself is returned.
    return *code;
  }
}

// Inherited values go first, so an outer RTMS cannot cause a pause when `pause` is false. The "="
// in each prefix spares longer names such as RTMSX.
std::vector<std::string> menuEnvironment(const std::vector<std::string>& hostEnvironment, bool pause) {
  std::vector<std::string> env;
  for (const std::string& entry : hostEnvironment)
    if (entry.rfind("ZDCT=", 0) != 0 && entry.rfind("RTMS=", 0) != 0 &&
        entry.rfind(std::string(kReportVariable) + "=", 0) != 0 &&
        entry.rfind(std::string(kLockedVariable) + "=", 0) != 0 &&
        entry.rfind(std::string(kSubmenuVariable) + "=", 0) != 0 &&
        entry.rfind(std::string(kIdleLogoutVariable) + "=", 0) != 0)
      env.push_back(entry);
  env.push_back(std::string("ZDCT=") + kLauncherMarker);
  if (pause) env.push_back("RTMS=1");
  return env;
}

std::vector<std::string> withVariable(const std::vector<std::string>& entries, const std::string& name,
                                      const std::string& value) {
  std::vector<std::string> out;
  for (const std::string& entry : entries)
    if (entry.rfind(name + "=", 0) != 0) out.push_back(entry);
  out.push_back(name + "=" + value);
  return out;
}

std::vector<std::string> hostEnvironmentEntries() {
  std::vector<std::string> entries;
  // environ itself may be null, for instance after clearenv.
  for (char** e = environ; e && *e; ++e) entries.push_back(*e);
  return entries;
}

std::map<std::string, std::string> environmentMap(const std::vector<std::string>& entries) {
  std::map<std::string, std::string> env;
  for (const std::string& entry : entries) {
    size_t eq = entry.find('=');
    // "A=b=c" gives A the value "b=c"; of duplicate names the first wins.
    if (eq != std::string::npos && eq > 0) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

}  // namespace zed
