#include "batch/program_starter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

TEST(HostProgramStarter, RunsTheProgramItselfInItsDirectory) {
  ScratchDir dir;
  std::ostringstream errors;
  HostProgramStarter starter(errors);
  ProgramLaunch launch{"touch", systemTool("touch"), {"touch", "made here", "$(x);y"}, dir.str(), "C:\\"};
  EXPECT_EQ(starter.start(launch), 0);
  // The words reach the program as they are: nothing split them again or read them as shell syntax.
  EXPECT_TRUE(dir.exists("made here"));
  EXPECT_TRUE(dir.exists("$(x);y"));
  EXPECT_EQ(errors.str(), "");
}

TEST(HostProgramStarter, SaysWhyAProgramCouldNotStart) {
  ScratchDir dir;
  auto plain = dir.write("plain", "no program");
  ::chmod(plain.c_str(), 0644);
  std::ostringstream errors;
  HostProgramStarter starter(errors);
  for (const std::string& program : {plain.string(), dir.str() + "/missing"}) {
    SCOPED_TRACE(program);
    errors.str("");
    EXPECT_EQ(starter.start({"x", program, {"x"}, dir.str(), "C:\\"}), std::nullopt);
    EXPECT_EQ(errors.str().rfind("Cannot start " + program + ": ", 0), 0u) << errors.str();
  }
}

// The commands of a pipe run side by side, and a signal passed on reaches each of them.
TEST(HostProgramStarter, BegunProgramsRunSideBySideAndEachGetsTheSignal) {
  std::ostringstream errors;
  HostProgramStarter starter(errors);
  ProgramLaunch sleep;
  sleep.hostProgram = systemTool("sleep");
  sleep.arguments = {"sleep", "20"};
  auto first = starter.begin(sleep);
  auto second = starter.begin(sleep);
  auto beside = starter.beside([] { return ::pause(), 7; }, {});
  ASSERT_TRUE(first && second);
  forwardSignalToRunningProgram(SIGTERM);
  EXPECT_EQ(starter.finish(*first), 128 + SIGTERM);
  EXPECT_EQ(starter.finish(*second), 128 + SIGTERM);
  EXPECT_EQ(starter.finish(beside), 128 + SIGTERM);
  EXPECT_EQ(starter.finish(starter.beside([] { return 7; }, {})), 7);
  EXPECT_EQ(errors.str(), "");
}

TEST(DryRunStarter, ReportsDriveDirectoryAndProgramLine) {
  std::ostringstream out;
  DryRunStarter starter(out);
  EXPECT_EQ(starter.start({"ls -l \x94", "/usr/bin/ls", {"ls", "-l", "\u00f6"}, "/home/u/d", "C:\\home\\u\\d"}), 0);
  EXPECT_EQ(out.str(),
            "Drive C:  directory C:\\home\\u\\d\n"
            "Program line: ls -l \u00f6\n"
            "Would start /usr/bin/ls -l \u00f6 in /home/u/d\n");
}

// Each argument can be told apart: one that is empty or holds a blank or a quote is shown quoted, as a
// program line would give it.
TEST(DryRunStarter, ShowsWhereEachArgumentBeginsAndEnds) {
  std::ostringstream out;
  DryRunStarter starter(out);
  starter.start({"vi \"my notes.txt\" \"\" say\\\"hi\\\"",
                 "/usr/bin/vi",
                 {"vi", "my notes.txt", "", "say\"hi\"", "x\ty"},
                 "/home/u",
                 "C:\\home\\u"});
  EXPECT_NE(out.str().find("Would start /usr/bin/vi \"my notes.txt\" \"\" \"say\\\"hi\\\"\" \"x\ty\" in /home/u\n"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace zed
