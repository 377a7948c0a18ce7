/*
 * Drives runLauncher with scripted steps in place of a real menu program and batch, and checks the
 * returned code and the order of the calls. Script hands out one exit code per start, and its
 * steps write to one shared log, so a single comparison shows what ran, in which order and with
 * which arguments. Tests that need a step Script leaves empty, such as menuOpened or
 * stopRequested, set it on their own LauncherSteps. The last test checks the environment helpers
 * without the loop.
 */
#include "launcher/launch_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace zed {
namespace {

// A menu program that ends with the exit codes given, one per start, and a log of what the loop did.
struct Script {
  explicit Script(std::vector<int> c, bool there = true) : codes(std::move(c)), batchThere(there) {}
  std::vector<int> codes;
  bool batchThere;
  std::vector<size_t> errorScreens;  // the starts (0, 1, ...) that end on an error screen
  // Index of the code for the coming start; once a start has taken its code, next - 1 is the
  // number of that start.
  size_t next = 0;
  std::vector<std::string> log;

  // The steps capture this, so the Script has to stay alive and in place for as long as they are
  // used.
  LauncherSteps steps() {
    LauncherSteps s;
    s.runMenu = [this](bool pause) -> std::optional<int> {
      log.push_back(pause ? "menu+pause" : "menu");
      // Running out of codes counts as a failed start, which ends the loop with 127 instead of
      // letting a faulty loop run on. The empty code list uses this for the menu that cannot
      // start.
      if (next >= codes.size()) return std::nullopt;
      return codes[next++];
    };
    s.findLaunchBatch = [this]() -> std::optional<std::string> {
      log.push_back("find");
      if (!batchThere) return std::nullopt;
      return std::string("C:\\M\\DEFLTMNU.BAT");
    };
    s.runLaunchBatch = [this](const std::string& path, int code) {
      log.push_back("batch " + path + " " + std::to_string(code));
    };
    s.say = [this](const std::string& line) { log.push_back("say " + line); };
    s.menuEndedOnErrorScreen = [this] {
      // With codes {3, 1} and errorScreens {1}, the second start leaves next at 2, and 2 - 1 is
      // found in the list.
      return std::find(errorScreens.begin(), errorScreens.end(), next - 1) != errorScreens.end();
    };
    return s;
  }
};

TEST(LaunchLoop, ActsOnEveryExitCode) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    bool batchThere;
    bool dryRun;
    int result;
    std::vector<std::string> log;
  };
  // A pause shows in the log at the start after its item: {31, 50, 12, 1} gives "menu", two times
  // "menu+pause", then "menu". "find" appears once there because the path is remembered, but once
  // per item when the batch is missing. Code 51 lies just past the last item code, 50, and so ends
  // the loop.
  const Case cases[] = {
      {"1 stops", {1}, true, false, 0, {"menu"}},
      {"0 stops", {0}, true, false, 1, {"menu"}},
      {"3 starts the menu again", {3, 1}, true, false, 0, {"menu", "menu"}},
      {"11-30 run the batch, then the menu without the pause",
       {11, 30, 1},
       true,
       false,
       0,
       {"menu", "find", "batch C:\\M\\DEFLTMNU.BAT 11", "menu", "batch C:\\M\\DEFLTMNU.BAT 30", "menu"}},
      {"31-50 run the batch, then the menu with the pause",
       {31, 50, 12, 1},
       true,
       false,
       0,
       {"menu", "find", "batch C:\\M\\DEFLTMNU.BAT 31", "menu+pause", "batch C:\\M\\DEFLTMNU.BAT 50", "menu+pause",
        "batch C:\\M\\DEFLTMNU.BAT 12", "menu"}},
      {"a missing batch is a bad command and the menu comes back; the next item searches again",
       {32, 12, 1},
       false,
       false,
       0,
       {"menu", "find", "say Bad command or file name", "menu+pause", "find", "say Bad command or file name", "menu"}},
      {"after 3 (a save, say) the batch is searched again",
       {11, 3, 12, 13, 1},
       true,
       false,
       0,
       {"menu", "find", "batch C:\\M\\DEFLTMNU.BAT 11", "menu", "menu", "find", "batch C:\\M\\DEFLTMNU.BAT 12", "menu",
        "batch C:\\M\\DEFLTMNU.BAT 13", "menu"}},
      {"a dry run pauses after every item",
       {12, 1},
       true,
       true,
       0,
       {"menu", "find", "batch C:\\M\\DEFLTMNU.BAT 12", "menu+pause"}},
      {"a code the menu never gives stops", {7}, true, false, 7, {"menu", "say zd-menu ended with exit code 7"}},
      {"an unexpected end stops", {51}, true, false, 51, {"menu", "say zd-menu ended with exit code 51"}},
      {"a menu program killed by a signal stops",
       {137},
       true,
       false,
       137,
       {"menu", "say zd-menu was ended by signal 9 (Killed)"}},
      {"a menu that cannot start", {}, true, false, 127, {"menu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script(c.codes, c.batchThere);
    EXPECT_EQ(runLauncher(script.steps(), c.dryRun), c.result);
    EXPECT_EQ(script.log, c.log);
  }
}

// The menu's exit code 1 is both the user leaving and an error screen: the report tells them apart.
TEST(LaunchLoop, AnErrorScreenStopsWith1AndLeavingWith0) {
  struct Case {
    std::vector<int> codes;
    std::vector<size_t> errorScreens;
    int result;
  };
  // errorScreens holds start numbers, not exit codes, so {{3, 1}, {1}, 1} marks the second start.
  // Exit code 0 gives 1 whatever the report says.
  const Case cases[] = {
      {{1}, {}, 0}, {{1}, {0}, 1}, {{3, 1}, {1}, 1}, {{3, 1}, {}, 0}, {{0}, {0}, 1},
  };
  for (const Case& c : cases) {
    Script script(c.codes);
    script.errorScreens = c.errorScreens;
    EXPECT_EQ(runLauncher(script.steps(), false), c.result) << c.codes.size() << " starts";
  }
}

// An item the launch batch did not start has had its wait for a key: the menu comes back without the pause.
TEST(LaunchLoop, NoSecondPauseAfterTheBatchWaited) {
  // Code 31 normally asks for the pause, so the run with false shows that it is the step's answer
  // that removes it.
  for (bool waited : {false, true}) {
    Script script({31, 1});
    LauncherSteps steps = script.steps();
    steps.batchWaitedForKey = [waited] { return waited; };
    runLauncher(steps, false);
    EXPECT_EQ(script.log.back(), waited ? "menu" : "menu+pause");
  }
}

// An item that opens a menu: the next start shows it (the batch searched again, for its own), ESC on it
// shows the menu before, ESC there ends.
TEST(LaunchLoop, ASubmenuComesBackToTheMenuThatOpenedIt) {
  for (bool dryRun : {false, true}) {
    // 31 opens the submenu and raises open to 1; the first 1 brings it back to 0 and returns to
    // the outer menu; the second 1 finds 0, and the loop ends with 0.
    Script script({31, 12, 1, 13, 1});
    LauncherSteps steps = script.steps();
    int open = 0;
    bool opening = false;
    steps.runLaunchBatch = [&](const std::string&, int code) {
      script.log.push_back("batch " + std::to_string(code));
      opening = code == 31;
      if (opening) ++open;
    };
    // Reading the flag clears it, so one opening is reported once.
    steps.menuOpened = [&] { return std::exchange(opening, false); };
    steps.leaveSubmenu = [&] {
      script.log.push_back("leave");
      return open > 0 ? (--open, true) : false;
    };
    EXPECT_EQ(runLauncher(steps, dryRun), 0);
    // Item 31 would pause after a program but not after opening a menu, so here only the dry run
    // pauses. The start that follows "leave" has no pause in either mode.
    const std::string paused = dryRun ? "menu+pause" : "menu";
    EXPECT_EQ(script.log, (std::vector<std::string>{"menu", "find", "batch 31", paused, "find", "batch 12", paused,
                                                    "leave", "menu", "find", "batch 13", paused, "leave"}));
  }
}

TEST(LaunchLoop, AStopRequestEndsTheLoop) {
  Script script({3, 3, 3});
  LauncherSteps steps = script.steps();
  // True once the second start has taken its code. If the loop ignored it, the log would hold four
  // starts, the last of them failing for want of a code.
  steps.stopRequested = [&] { return script.next == 2; };
  runLauncher(steps, false);
  EXPECT_EQ(script.log, (std::vector<std::string>{"menu", "menu"}));
}

TEST(LaunchLoop, TheMenuEnvironmentCarriesTheMarkerAndThePause) {
  // RTMSX only begins like a dropped name and must survive. The order counts too: kept entries
  // stay in sequence and the new ones follow at the end.
  const std::vector<std::string> host{"PATH=/bin", "ZDCT=old",        "RTMS=1",      "HOME=/h",
                                      "RTMSX=2",   "ZED_REPORT_FD=9", "ZED_LOCKED=1"};
  EXPECT_EQ(menuEnvironment(host, false), (std::vector<std::string>{"PATH=/bin", "HOME=/h", "RTMSX=2", "ZDCT=Z"}));
  EXPECT_EQ(menuEnvironment(host, true),
            (std::vector<std::string>{"PATH=/bin", "HOME=/h", "RTMSX=2", "ZDCT=Z", "RTMS=1"}));
  EXPECT_EQ(environmentMap({"A=1", "B==2", "=bad", "C"}),
            (std::map<std::string, std::string>{{"A", "1"}, {"B", "=2"}}));
}

}  // namespace
}  // namespace zed
