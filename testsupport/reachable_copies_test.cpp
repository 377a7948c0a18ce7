#include "testsupport/reachable_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "testsupport/child_process.h"

namespace zed {
namespace {

constexpr uid_t kStranger = 4242;

// A program inside a directory only root may enter, as a clone in /root holds its build: another user cannot
// start it there, and can start its copy, whose output is the original's.
TEST(ReachableCopies, AnotherUserRunsTheCopyOfAProgramItCannotReach) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  ScratchDir closed;
  ::chmod(closed.str().c_str(), 0700);
  const std::string program = closed.write("build/bin/greet", "#!/bin/sh\necho \"greetings from $0\"\n").string();
  ::chmod(program.c_str(), 0755);
  const std::string data = closed.write("build/bin/notes.txt", "plain data\n").string();
  ::chmod(data.c_str(), 0640);
  ReachableCopies copies({program, data});

  struct Case {
    std::string path;
    int status;
    std::string out;
  };
  for (const Case& c :
       {Case{program, 127, ""}, Case{copies / "greet", 0, "greetings from " + copies / "greet" + "\n"}}) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    ChildReport end = awaitReport(
        startForked({false, false, kStranger},
                    [&] {
                      ChildResult r = runChild({c.path});
                      std::string said = std::to_string(r.status) + ":" + r.out;
                      return ::write(report[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
                    }),
        report);
    EXPECT_EQ(end.exitCode, 0) << c.path;
    EXPECT_EQ(end.text, std::to_string(c.status) + ":" + c.out) << c.path;
  }
  // The copies keep each file's mode: a file that was not a program does not become one.
  struct stat st {};
  ASSERT_EQ(::stat((copies / "notes.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(reachableByAll(copies.dir()));
  EXPECT_FALSE(reachableByAll(closed.path() / "build"));
}

// Where the scratch directories themselves would be out of reach, the copies say so instead of leaving each
// test that uses them to fail on "Permission denied".
TEST(ReachableCopies, AClosedTemporaryDirectoryIsRefusedByName) {
  ScratchDir closed;
  ::chmod(closed.str().c_str(), 0700);
  const std::string program = closed.write("greet", "#!/bin/sh\n").string();
  EXPECT_EQ(runInChild([&] {
              ::setenv("TMPDIR", closed.str().c_str(), 1);
              try {
                ReachableCopies copies({program});
              } catch (const std::runtime_error& e) {
                return std::string(e.what()).find(closed.str() + " (TMPDIR) is closed") != std::string::npos ? 0 : 2;
              }
              return 1;
            }),
            0);
}

}  // namespace
}  // namespace zed
