/*
 * Tries the /proc parsers on fixed texts and then the live queries on this test process and a
 * sleeping child. The fixed texts give exact numbers; the live checks can only ask for the right
 * pids and for values above zero.
 */
#include "bench/process_stats.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "testsupport/child_process.h"

namespace zed::bench {
namespace {

TEST(ProcessStat, ParsesTheFieldsAfterTheName) {
  // A name with blanks and a closing parenthesis of its own; utime 250 and stime 50 ticks.
  const std::string text = "4242 (zd (menu) x) S 4200 4242 4200 34816 4242 4194304 120 0 0 0 250 50 0 0 20 0 1 0";
  auto s = parseProcessStat(text, 100);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "zd (menu) x");
  EXPECT_EQ(s->parent, 4200);
  // 250 + 50 ticks at 100 a second make 3 seconds.
  EXPECT_DOUBLE_EQ(s->cpuSeconds, 3.0);
}

TEST(ProcessStat, RefusesTextItCannotRead) {
  // In turn: no text, no parentheses, too few fields after the name, and a name that is never
  // closed.
  for (const char* text : {"", "4242 zd-menu S 1 2 3", "4242 (zd-menu) S 4200 1 2", "4242 (zd-menu"})
    EXPECT_FALSE(parseProcessStat(text, 100)) << text;
  // This text is complete; only the tick rate of 0 makes it unusable.
  EXPECT_FALSE(parseProcessStat("1 (a) S 0 0 0 0 0 0 0 0 0 0 1 1", 0));
}

TEST(PeakResident, ReadsVmHwm) {
  EXPECT_EQ(parsePeakResidentKb("Name:\tzd-menu\nVmPeak:\t  9000 kB\nVmHWM:\t    4812 kB\nVmRSS:\t 4000 kB\n"), 4812);
  EXPECT_FALSE(parsePeakResidentKb("Name:\tzd-menu\nVmRSS:\t 4000 kB\n"));
  EXPECT_FALSE(parsePeakResidentKb("VmHWM:\tlots\n"));
}

TEST(ContextSwitches, AddsTheVoluntaryAndTheForcedOnes) {
  // The sum is 1000 only if the nonvoluntary line is not taken for the voluntary one.
  EXPECT_EQ(parseContextSwitches("VmHWM:\t 10 kB\nvoluntary_ctxt_switches:\t981\nnonvoluntary_ctxt_switches:\t19\n"),
            1000);
  EXPECT_FALSE(parseContextSwitches("voluntary_ctxt_switches:\t981\n"));
}

TEST(RunSeconds, ReadsTheNanosecondsOnAProcessor) {
  // The fallback -1 keeps a refused text apart from a real time of zero.
  EXPECT_DOUBLE_EQ(parseRunSeconds("72500000 1200 993\n").value_or(-1), 0.0725);
  EXPECT_FALSE(parseRunSeconds(""));
  EXPECT_FALSE(parseRunSeconds("busy 1 2"));
}

TEST(ProcessStat, FindsARunningChildByName) {
  // Five seconds of sleep outlast the search below, which waits at most 200 times 5 ms, about one
  // second.
  ChildProcess sleeper({"sleep", "5"});
  ASSERT_TRUE(sleeper.started());
  pid_t child = sleeper.pid();
  std::optional<pid_t> found;
  // Before its exec the child still carries the name of this test program, so the first searches
  // may find nothing.
  for (int i = 0; i < 200 && !found; ++i) {  // until the child has exec'd
    found = findChild(getpid(), "sleep");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(found, child);
  EXPECT_FALSE(findChild(getpid(), "no-such-program"));
  auto self = processStat(getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->parent, getppid());
  EXPECT_TRUE(peakResidentKb(getpid()).value_or(0) > 0);
  EXPECT_TRUE(runSeconds(getpid()).value_or(0) > 0);
  // A sleeper that has started has been switched out at least once.
  EXPECT_GT(contextSwitches(child).value_or(0), 0);
}

}  // namespace
}  // namespace zed::bench
