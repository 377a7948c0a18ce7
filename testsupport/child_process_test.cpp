#include "testsupport/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zed {
namespace {

TEST(ChildProcess, InputOutputErrorAndExitCode) {
  // More than a pipe holds on each stream, so a helper that read one stream after the other would hang.
  ChildOptions typed;
  typed.input = "typed\n";
  ChildResult r = runChild({"sh", "-c", "cat; head -c 200000 /dev/zero; head -c 100000 /dev/zero >&2; exit 3"}, typed);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.substr(0, 6), "typed\n");
  EXPECT_EQ(r.out.size(), 6u + 200000u);
  EXPECT_EQ(r.err.size(), 100000u);
}

TEST(ChildProcess, EnvironmentAddedReplacedAndLeftOut) {
  ::setenv("ZED_CHILD_A", "parent", 1);
  ::setenv("ZED_CHILD_B", "parent", 1);
  ChildOptions options;
  options.env = {"ZED_CHILD_A=child", "ZED_CHILD_C=new"};
  options.dropPrefix = {"ZED_CHILD_B"};
  ChildResult r = runChild({"sh", "-c", "echo \"$ZED_CHILD_A/${ZED_CHILD_B-unset}/$ZED_CHILD_C\""}, options);
  EXPECT_EQ(r.out, "child/unset/new\n");
  ::unsetenv("ZED_CHILD_A");
  ::unsetenv("ZED_CHILD_B");
}

TEST(ChildProcess, SignalsMissingProgramsAndTheDestructorsKill) {
  EXPECT_EQ(runChild({"sh", "-c", "kill -TERM $$"}).status, 128 + SIGTERM);
  ChildProcess missing({"/no/such/program"});
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.wait(), 127);
  pid_t pid;
  {
    ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    pid = sleeper.pid();
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  EXPECT_NE(::kill(pid, 0), 0);  // killed and reaped: no such process any more
  EXPECT_EQ(runInChild([] { return 42; }), 42);
  EXPECT_EQ(runInChild([] { return ::raise(SIGKILL); }), 128 + SIGKILL);
}

}  // namespace
}  // namespace zed
