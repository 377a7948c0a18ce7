/*
 * Runs small shell commands through PtySession and checks what comes back: the terminal size,
 * environment and directory the child sees, input sent to it, and the wait status from finish.
 * Output is read before finish is called, and the status is a raw one, taken apart with the wait
 * macros.
 */
#include "testsupport/pty_session.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace zed::bench {
namespace {

using std::chrono::milliseconds;

std::string readAll(PtySession& s, milliseconds timeout) {
  std::string out;
  // One deadline is set for the whole loop, so a program that keeps writing cannot extend the
  // wait.
  const auto deadline = Clock::now() + timeout;
  while (auto piece = s.read(deadline)) out += piece->bytes;
  return out;
}

TEST(PtySession, RunsTheProgramOnATerminalOfTheGivenSize) {
  PtySession s({"sh", "-c", "stty size; echo \"$ZED_BENCH_PROBE\"; pwd; exit 3"},
               {"PATH=/usr/bin:/bin", "ZED_BENCH_PROBE=seen"}, "/tmp", 25, 80);
  std::string out = readAll(s, milliseconds(5000));
  EXPECT_NE(out.find("25 80"), std::string::npos) << out;
  EXPECT_NE(out.find("seen"), std::string::npos) << out;
  EXPECT_NE(out.find("/tmp"), std::string::npos) << out;
  EXPECT_TRUE(s.closed());
  int status = s.finish(milliseconds(2000));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The child noted its execve after the fork began.
  EXPECT_GT(s.execed(), s.started());
  EXPECT_LT(s.execed(), Clock::now());
}

TEST(PtySession, SendsInputAndEndsAProgramThatWillNotStop) {
  PtySession s({"sh", "-c", "read line; echo \"got $line\"; sleep 60"}, {"PATH=/usr/bin:/bin"}, "/", 25, 80);
  s.send("hello\r");
  std::string out;
  const auto deadline = Clock::now() + milliseconds(5000);
  // The terminal may echo the typed hello, so only the text with "got " in front shows that the
  // shell read the line.
  while (out.find("got hello") == std::string::npos) {
    auto piece = s.read(deadline);
    ASSERT_TRUE(piece) << out;
    out += piece->bytes;
  }
  const auto start = Clock::now();
  int status = s.finish(milliseconds(100));
  // The sleep would last 60 seconds; a return within 3 shows that finish ended it by signal.
  EXPECT_LT(Clock::now() - start, milliseconds(3000));
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(PtySession, AProgramThatCannotBeFoundEnds127) {
  PtySession s({"no-such-program-here"}, {"PATH=/usr/bin:/bin"}, "/", 25, 80);
  readAll(s, milliseconds(2000));
  int status = s.finish(milliseconds(2000));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 127);
}

}  // namespace
}  // namespace zed::bench
