// One program under measurement: its terminal, the model of what that terminal shows, and the steps
// the benchmark takes with it (first screen, one key, an idle stretch).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/repaint_floor.h"
#include "testsupport/pty_session.h"
#include "testsupport/screen_model.h"

namespace zed::bench {

constexpr int kRows = 25, kColumns = 80;

// Pieces of output closer together than this belong to one burst (one screen update).
constexpr std::chrono::milliseconds kBurstGap{50};

struct Subject {
  std::string label;
  std::vector<std::string> argv;
  std::vector<std::string> environment;
  std::string directory;
  // The process whose processor time and memory count: a child of the started one with this command
  // name, or the started process itself when empty.
  std::string measuredChild;
  // True once the first complete screen is on show.
  std::function<bool(const Screen&)> complete;
};

struct FirstScreen {
  double seconds = 0;  // from the program's execve to the output that completed the screen
  long bytes = 0;      // everything written up to the end of that burst
  std::string output;
};

struct KeyResult {
  double seconds = 0;  // from the key to the last output of the first update after it
  long bytes = 0;
  RepaintFloor floor;
  int bursts = 0;
  std::string output;
};

struct IdleResult {
  double seconds = 0;
  long bytes = 0;
  long floorBytes = 0;
  double cpuSeconds = 0;   // user + system time from /proc/<pid>/stat, in clock ticks
  double runSeconds = -1;  // the same from /proc/<pid>/schedstat, to the nanosecond; -1 without it
  long wakeups = -1;       // context switches (/proc/<pid>/status); -1 without them
  std::string output;
};

// One item run from the menu and the menu back again.
struct Relaunch {
  double enterToStart = 0;  // from Enter to the item program's start
  double endToMenu = 0;     // from the item program's end to the menu's next complete screen
};

// The item program the relaunch figures run: its name in the menu, the text it leaves on the screen, and
// the variable that names the file where it notes "START END\n", CLOCK_MONOTONIC in nanoseconds.
constexpr char kItemProgram[] = "zed-bench-item";
constexpr char kItemMark[] = "item ran";
constexpr char kItemLogVariable[] = "ZED_BENCH_ITEM_LOG";

// A CLOCK_MONOTONIC reading in nanoseconds as a point of the benchmark's clock.
Clock::time_point monotonicAt(long long nanoseconds);

class SessionProbe {
 public:
  explicit SessionProbe(const Subject& subject);

  // Reads until the screen is complete; raises std::runtime_error after `timeout` or when the
  // program ends first.
  FirstScreen firstScreen(std::chrono::milliseconds timeout);
  // Waits for the next update (or a quiet second and a bit), then for a short quiet spell, so that a
  // key sent next is not mixed with an update of the program's own.
  void settle();
  // Reads until nothing has come for `quiet`.
  void drain(std::chrono::milliseconds quiet);
  // Sends `bytes` and collects what follows within `window`.
  KeyResult press(const std::string& bytes, std::chrono::milliseconds window);
  // Watches the program for `duration` without input.
  IdleResult idle(std::chrono::milliseconds duration);
  // The measured process (see Subject::measuredChild), or -1 when it cannot be found.
  pid_t measuredPid();
  long peakResidentKb();
  // Enter on the highlighted item, whose program is the item program writing to `itemLog`; waits for its
  // mark and then the complete menu again.
  Relaunch relaunch(const std::string& itemLog, std::chrono::milliseconds timeout);
  // The key the terminal sends for Down in its present cursor-key mode.
  std::string downKey() const;
  // ESC, then waits for the program to end; its exit status.
  int quit();

  const Screen& screen() const { return model_.screen(); }

 private:
  // Feeds one piece of output; false at the deadline or when the terminal has closed.
  bool take(Clock::time_point deadline);

  const Subject subject_;  // a copy: a probe may outlive what it was made from
  PtySession session_;
  TerminalModel model_;
  std::string log_;  // everything the program has written
  long total_ = 0;
  Clock::time_point lastOutput_;
  pid_t measured_ = -1;
};

}  // namespace zed::bench
