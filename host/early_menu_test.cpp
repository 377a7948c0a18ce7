#include "host/early_menu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/scratch_dir.h"

extern char** environ;

namespace zed {
namespace {

// Where the stand-in menu writes what it found in its process, and the descriptor it checks is closed.
std::string reportPath;
int descriptorToCheck = -1;

// The stand-in menu program: writes its arguments, its environment, its process name, its SIGINT
// disposition and whether `descriptorToCheck` is open, then ends with the code its first argument names
// ("kill" ends it by SIGKILL).
int standInMenu(const std::vector<std::string>& arguments) {
  const bool closed = ::fcntl(descriptorToCheck, F_GETFD) < 0;  // before the report takes the lowest number
  std::ofstream out(reportPath);
  for (const std::string& a : arguments) out << "arg " << a << '\n';
  for (char** e = environ; *e; ++e) out << "env " << *e << '\n';
  char name[17] = {};
  ::prctl(PR_GET_NAME, name, 0, 0, 0);
  struct sigaction interrupt {};
  ::sigaction(SIGINT, nullptr, &interrupt);
  out << "name " << name << "\nSIGINT " << (interrupt.sa_handler == SIG_DFL ? "default" : "caught") << '\n'
      << "descriptor " << (closed ? "closed" : "open") << '\n';
  out.close();
  if (arguments.at(0) == "kill") ::raise(SIGKILL);
  return std::stoi(arguments.at(0));
}

void onInterrupt(int) {}

class EarlyMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reportPath = scratch.str() + "/report";
    std::fflush(nullptr);  // nothing buffered here is written twice by the child
  }
  void TearDown() override { ::signal(SIGINT, SIG_DFL); }
  ScratchDir scratch;
};

// What zed does after the fork (its signal handlers, its own environment) does not reach the menu; what it
// sends does, and nothing else.
TEST_F(EarlyMenuTest, TheChildRunsTheMenuWithWhatItIsSentAndNothingOfWhatZedDidSince) {
  int spare[2];
  ASSERT_EQ(::pipe(spare), 0);
  descriptorToCheck = spare[0];
  EarlyMenu menu(standInMenu, {"5", "/Z"}, "zd-menu", {spare[0]});
  ASSERT_TRUE(menu.waiting());
  ::signal(SIGINT, onInterrupt);
  ::setenv("ZED_AFTER_THE_FORK", "1", 1);
  std::string error;
  EXPECT_EQ(menu.run({"A=1", "B=two words", "EMPTY="}, error), 5) << error;
  EXPECT_FALSE(menu.waiting());
  EXPECT_EQ(scratch.read("report"),
            "arg 5\narg /Z\nenv A=1\nenv B=two words\nenv EMPTY=\nname zd-menu\nSIGINT default\ndescriptor closed\n");
  ::unsetenv("ZED_AFTER_THE_FORK");
  ::close(spare[0]);
  ::close(spare[1]);
}

TEST_F(EarlyMenuTest, AMenuEndedByASignalGivesItsNumberAbove128) {
  EarlyMenu menu(standInMenu, {"kill"}, "zd-menu", {});
  std::string error;
  EXPECT_EQ(menu.run({"A=1"}, error), 128 + SIGKILL);
  EXPECT_TRUE(scratch.exists("report"));
}

// A terminal zed refuses: the child ends without running the menu, whether cancelled or left to the end.
TEST_F(EarlyMenuTest, AChildNeverStartedNeverRunsTheMenu) {
  {
    EarlyMenu menu(standInMenu, {"0"}, "zd-menu", {});
    ASSERT_TRUE(menu.waiting());
    menu.cancel();
    EXPECT_FALSE(menu.waiting());
  }
  { EarlyMenu left(standInMenu, {"0"}, "zd-menu", {}); }
  EXPECT_FALSE(scratch.exists("report"));
}

}  // namespace
}  // namespace zed
