#include "menuscreen/idle_logout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "frame/end_report.h"
#include "testsupport/menu_screen_rig.h"

namespace zed::test {
namespace {

const char kHelp[] = "Press the \"H\" key for help.           Version 1.0";

// The number the countdown line shows, or -1 when row 22 is not the countdown.
int countdownOf(const std::string& row) {
  const std::string start = "No key for a while: this session ends in ";
  if (row.rfind(start, 0) != 0) return -1;
  const int n = std::atoi(row.c_str() + start.size());
  const std::string line = idleCountdownLine(n);
  return row.substr(0, line.size()) == line && row.find_first_not_of(' ', line.size()) == std::string::npos ? n : -1;
}

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST(IdleLogout, TheCountdownComesInTheLastThirtySecondsAndAKeyOrAClickTakesItBack) {
  struct Case {
    const char* why;
    const char* seconds;  // ZED_IDLE_LOGOUT, nullptr: not set
    std::string script;
    int least, most;  // the countdown shown at the end; -1: the help line
  };
  const Case cases[] = {
      {"before the last 30 seconds", "40", "Wait 9", -1, -1},
      {"in the last 30 seconds", "40", "Wait 12", 27, 28},
      {"later", "40", "Wait 35", 4, 5},
      {"a key takes it back", "40", "Wait 12\nDown\nWait 1", -1, -1},
      {"and starts the time again", "40", "Wait 12\nDown\nWait 12", 27, 28},
      {"a click takes it back", "40", "Wait 12\nMouse 70 23 down\nMouse 70 23 up\nWait 1", -1, -1},
      {"a time shorter than 30 seconds counts down all of it", "8", "Wait 1", 6, 7},
      {"none given", nullptr, "Wait 100", -1, -1},
      {"no number", "soon", "Wait 100", -1, -1},
      {"zero", "0", "Wait 100", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MenuRig rig;
    if (c.seconds) rig.setup.environment[kIdleLogoutVariable] = c.seconds;
    MenuRun r = rig.run(c.script);
    ASSERT_TRUE(r.stopped) << "the program ended with " << r.exitCode;
    const std::string row = r.pc->text(22);
    const int shown = countdownOf(row);
    if (c.least < 0) {
      EXPECT_EQ(trimmed(row), kHelp);
    } else {
      EXPECT_GE(shown, c.least) << row;
      EXPECT_LE(shown, c.most) << row;
    }
  }
}

// When the time is up the program ends as ESC ends it, and tells the launcher why.
TEST(IdleLogout, TheProgramEndsWhenTheTimeIsUpAndSaysSo) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  MenuRig rig;
  rig.setup.environment[kIdleLogoutVariable] = "40";
  rig.setup.environment[kReportVariable] = std::to_string(report[1]);
  MenuRun r = rig.run("Wait 20\nDown\nWait 41");
  ::close(report[1]);
  char buffer[512];
  const ssize_t n = ::read(report[0], buffer, sizeof buffer);
  ::close(report[0]);
  ASSERT_FALSE(r.stopped) << "still running: " << r.pc->text(22);
  EXPECT_EQ(r.exitCode, exitcode::kQuit);
  ASSERT_GT(n, 0);
  std::optional<EndReport> end = decodeEndReport(std::string(buffer, static_cast<size_t>(n)));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->idleLogout, 40);
  EXPECT_FALSE(end->onErrorScreen());
  // A key 20 seconds in started the time again: 41 more seconds end it, 39 do not.
  MenuRig again;
  again.setup.environment[kIdleLogoutVariable] = "40";
  EXPECT_TRUE(again.run("Wait 20\nDown\nWait 39").stopped);
}

}  // namespace
}  // namespace zed::test
