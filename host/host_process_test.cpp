#include "host/host_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(HostProcess, PassesTheGivenEnvironment) {
  std::string error;
  std::vector<std::string> env{"ZED_PROBE=1"};
  EXPECT_EQ(runHostProgram(systemTool("printenv"), {"printenv", "ZED_PROBE"}, "", &env, error), 0);
  env = {"OTHER=1"};
  EXPECT_EQ(runHostProgram(systemTool("printenv"), {"printenv", "ZED_PROBE"}, "", &env, error), 1);
}

TEST(HostProcess, ASignalPassedOnEndsTheProgram) {
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    forwardSignalToRunningProgram(SIGTERM);
  });
  std::string error;
  auto code = runHostProgram(systemTool("sleep"), {"sleep", "20"}, "", nullptr, error);
  later.join();
  EXPECT_EQ(code, 128 + SIGTERM);
}

// The signal masks of /proc/PID/status ("SigBlk:", "SigIgn:") of a program started as the launcher starts it.
std::map<std::string, unsigned long long> childSignalMasks() {
  ScratchDir dir;
  std::string error;
  const std::string out = dir.str() + "/status";
  EXPECT_EQ(runHostProgram(systemTool("sh"), {"sh", "-c", "exec grep '^Sig' /proc/self/status > '" + out + "'"}, "",
                           nullptr, error),
            0);
  std::map<std::string, unsigned long long> masks;
  std::istringstream lines(dir.read("status"));
  for (std::string name, hex; lines >> name >> hex;) masks[name] = std::stoull(hex, nullptr, 16);
  return masks;
}

unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(HostProcess, TheProgramGetsTheLaunchersSignalsAtTheirDefaults) {
  // As zed sets them (a handler for SIGINT, SIGTERM and SIGHUP, SIGQUIT ignored), with SIGUSR1 ignored as
  // if by zed's own parent and SIGUSR2 blocked.
  struct sigaction handler {
  }, ignore{}, old[5];
  handler.sa_handler = [](int) {};
  ignore.sa_handler = SIG_IGN;
  const int signals[5] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1};
  for (int i = 0; i < 5; ++i) ::sigaction(signals[i], i < 3 ? &handler : &ignore, &old[i]);
  sigset_t usr2, before;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &usr2, &before);

  auto masks = childSignalMasks();

  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  for (int i = 0; i < 5; ++i) ::sigaction(signals[i], &old[i], nullptr);
  ASSERT_TRUE(masks.count("SigIgn:") && masks.count("SigBlk:"));
  EXPECT_EQ(masks["SigBlk:"], 0u);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) EXPECT_EQ(masks["SigIgn:"] & bit(s), 0u) << s;
  EXPECT_EQ(masks["SigIgn:"] & bit(SIGUSR1), bit(SIGUSR1));  // passed on, as a shell passes it
}

TEST(HostProcess, GivesTheExitCodeOrWhyItCouldNotStart) {
  std::string error;
  EXPECT_EQ(runHostProgram(systemTool("true"), {}, "", nullptr, error), 0);
  EXPECT_EQ(runHostProgram(systemTool("false"), {}, "", nullptr, error), 1);
  EXPECT_EQ(runHostProgram("/nonexistent/program", {}, "", nullptr, error), std::nullopt);
  EXPECT_EQ(error, std::strerror(ENOENT));
  EXPECT_EQ(runHostProgram(systemTool("true"), {}, "/nonexistent/directory", nullptr, error), std::nullopt);
  EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST(HostProcess, WorkBesideEndsWithItsCodeAndTheDescriptorsNotItsOwnClosed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The copy closes the write end it was given as not its own: the read end sees the end of the pipe once
  // this process closes its own write end too, although the copy is still running.
  int pid = forkBeside(
      [&] {
        ::pause();
        return 1;
      },
      {ends[1]}, {});
  ASSERT_GT(pid, 0);
  ::close(ends[1]);
  pollfd hangUp{ends[0], POLLIN, 0};
  EXPECT_EQ(::poll(&hangUp, 1, 5000), 1);  // a copy that kept the write end open keeps the pipe open
  EXPECT_TRUE(hangUp.revents & POLLHUP);
  ::close(ends[0]);
  forwardSignalToRunningProgram(SIGTERM);
  std::string error;
  EXPECT_EQ(waitForHostProgram(pid, error), 128 + SIGTERM);
  EXPECT_EQ(waitForHostProgram(forkBeside([] { return 9; }, {}, {}), error), 9);
  EXPECT_EQ(waitForHostProgram(forkBeside([]() -> int { throw 1; }, {}, {}), error), 255);
}

TEST(HostProcess, ASignalNumberIsNamedAndAnythingElseIsNot) {
  EXPECT_EQ(signalDescription(SIGTERM), std::string(::strsignal(SIGTERM)));
  EXPECT_EQ(signalDescription(SIGKILL), std::string(::strsignal(SIGKILL)));
  for (int notASignal : {0, -1, NSIG, NSIG + 1, 1000})
    EXPECT_EQ(signalDescription(notASignal), std::nullopt) << notASignal;
}

}  // namespace
}  // namespace zed
