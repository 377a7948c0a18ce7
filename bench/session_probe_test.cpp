#include "bench/session_probe.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace zed::bench {
namespace {

using std::chrono::milliseconds;

Subject scripted(const std::string& script) {
  return Subject{"script",
                 {"sh", "-c", script},
                 {"PATH=/usr/bin:/bin"},
                 "/",
                 "",
                 [](const Screen& s) { return s.contains("READY"); }};
}

TEST(SessionProbe, FirstScreenThenOneKeyAndItsFloor) {
  // Application cursor keys, a screen whose last update ends with a colour reset, then one cell
  // repainted in cyan once the Down key has arrived.
  Subject subject = scripted(
      "stty raw -echo; printf '\\033[?1hREADY'; printf '\\033[m'; "
      "dd bs=3 count=1 2>/dev/null >/dev/null; printf '\\033[2;1H\\033[36mX'; sleep 5");
  SessionProbe probe(subject);
  FirstScreen first = probe.firstScreen(milliseconds(5000));
  EXPECT_EQ(first.bytes, 13);  // "\x1b[?1hREADY" and the trailing "\x1b[m"
  EXPECT_GT(first.seconds, 0);
  ASSERT_EQ(probe.downKey(), "\x1bOB");

  KeyResult down = probe.press(probe.downKey(), milliseconds(500));
  EXPECT_EQ(down.bytes, 12);
  EXPECT_EQ(down.bursts, 1);
  EXPECT_EQ(down.floor.changedCells, 1);
  EXPECT_EQ(down.floor.bytes, 6 + 8 + 1);  // "\x1b[2;1H", "\x1b[36;49m", "X"
  EXPECT_EQ(probe.screen().text(2, 1, 1), "X");
}

TEST(SessionProbe, IdleCountsEachUpdateAsAChangeOfItsOwn) {
  // Three updates of the same cell, far enough apart to be three: each repaints one cell.
  Subject subject = scripted("printf READY; for i in 1 2 3; do sleep 0.2; printf '\\033[3;1H%s' $i; done; sleep 5");
  SessionProbe probe(subject);
  probe.firstScreen(milliseconds(5000));
  IdleResult idle = probe.idle(milliseconds(1200));
  EXPECT_EQ(idle.bytes, 3 * 7);
  EXPECT_EQ(idle.floorBytes, 3 * (6 + 8 + 1));
  EXPECT_GE(idle.seconds, 1.2);
  EXPECT_GE(idle.cpuSeconds, 0);
  EXPECT_GE(idle.runSeconds, 0);
  EXPECT_GE(idle.wakeups, 3);  // the shell woke for each update at least
  EXPECT_GT(probe.peakResidentKb(), 0);
}

TEST(SessionProbe, RelaunchTimesTheItemBetweenEnterAndTheNextScreen) {
  ScratchDir dir;
  const std::string item = std::string(ZED_BINARY_DIR) + "/bin/" + kItemProgram, log = dir.str() + "/item.log";
  // A menu that runs the item on a key and then draws itself again.
  Subject subject = scripted("stty raw -echo; printf READY; dd bs=1 count=1 2>/dev/null >/dev/null; " + item +
                             "; sleep 0.1; printf READY; sleep 5");
  subject.environment.push_back(std::string(kItemLogVariable) + "=" + log);
  SessionProbe probe(subject);
  probe.firstScreen(milliseconds(5000));
  const auto before = Clock::now();
  Relaunch r = probe.relaunch(log, milliseconds(5000));
  const double whole = std::chrono::duration<double>(Clock::now() - before).count();
  EXPECT_GT(r.enterToStart, 0);
  EXPECT_GE(r.endToMenu, 0.1);  // the menu's pause after the item is in it
  EXPECT_LT(r.enterToStart + r.endToMenu, whole);

  // A menu that never runs the item.
  SessionProbe silent(scripted("stty raw -echo; printf READY; sleep 5"));
  silent.firstScreen(milliseconds(5000));
  EXPECT_THROW(silent.relaunch(log, milliseconds(300)), std::runtime_error);
}

TEST(SessionProbe, AProgramThatEndsFirstIsReported) {
  Subject subject = scripted("printf 'not yet'; exit 0");
  SessionProbe probe(subject);
  EXPECT_THROW(probe.firstScreen(milliseconds(5000)), std::runtime_error);
}

}  // namespace
}  // namespace zed::bench
