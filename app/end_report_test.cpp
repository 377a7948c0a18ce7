// What the menu program tells the launcher when it ends on an error screen: one record per screen through
// the report pipe, and none when the user leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "menudata/menu.h"
#include "testsupport/menu_file_bytes.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

std::string menuFile() { return encodeMenuFile(menuOf({{1, 1, {"Item", "C:\\", "ls", 0}}})); }

struct Ended {
  int exitCode = -1;
  std::optional<EndReport> report;
};

// The whole program on a virtual PC whose drive C: is `root`, with the report pipe in its environment.
Ended run(const ScratchDir& root, const std::string& tail, const std::string& keys,
          const std::function<void(VirtualPc&)>& prepare = {}) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  VirtualPcSetup setup;
  setup.drives['C'] = root.str();
  setup.currentDirectory = "C:\\WORK";
  setup.environment = {{"ZDCT", "Z"},
                       {"PATH", "C:\\A;C:\\MENUS"},
                       {"XDG_STATE_HOME", root.str() + "/state"},
                       {kReportVariable, std::to_string(fds[1])}};
  setup.commandTail = tail;
  setup.keyScript = keys;
  auto pc = makeVirtualPc(setup);
  if (prepare) prepare(*pc);
  Ended ended;
  try {
    ended.exitCode = runMenuProgram(*pc);
  } catch (const MachineStopped&) {
    ADD_FAILURE() << "still waiting at the end of the keys";
  }
  ::close(fds[1]);
  std::string text;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ended.report = decodeEndReport(text);
  return ended;
}

class EndReports : public ::testing::Test {
 protected:
  EndReports() {
    for (const char* d : {"A", "MENUS", "WORK"}) root.mkdir(d);
  }
  std::string host(const std::string& relative) const { return root.str() + "/" + relative; }
  ScratchDir root;
};

TEST_F(EndReports, NoMenuAlongPathNamesEveryDirectoryLookedIn) {
  Ended e = run(root, "", "Char 120\n");
  EXPECT_EQ(e.exitCode, 1);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(e.report->screen, endscreen::kNotInPath);
  EXPECT_EQ(e.report->menuFile, "DEFLTMNU.ZDL");
  EXPECT_EQ(e.report->looked, (std::vector<std::string>{host("A"), host("MENUS")}));
}

TEST_F(EndReports, EachErrorScreenSaysWhichItIsAndTheFile) {
  root.write("MENUS/BROKEN.ZDL", std::string(200, 'A'));  // no menu file at all
  root.write("MENUS/BADCOLOR.ZDL", kSignature + "241");   // normal colour 49: a run-time error
  root.write("MENUS/DEFLTMNU.ZDL", menuFile());
  struct Case {
    const char* tail;
    const char* keys;
    const char* screen;
    std::string menuFile;
    int error;
  };
  const Case cases[] = {
      {"/Y \\NONE", "Char 120\n", endscreen::kNotAsGiven, host("NONE/DEFLTMNU.ZDL"), 0},
      {"/S BROKEN", "Char 120\n", endscreen::kNotAMenuFile, host("MENUS/BROKEN.ZDL"), 0},
      {"/S BADCOLOR", "Enter\nEsc\n", endscreen::kMenuFileError, host("MENUS/BADCOLOR.ZDL"), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Ended e = run(root, c.tail, c.keys);
    EXPECT_EQ(e.exitCode, 1);
    ASSERT_TRUE(e.report);
    EXPECT_EQ(e.report->screen, c.screen);
    EXPECT_EQ(e.report->menuFile, c.menuFile);
    EXPECT_EQ(e.report->error, c.error);
    EXPECT_EQ(e.report->reason, "");
  }
}

// A menu file the user may not write (read-only): the save is refused, with the system's words for it.
TEST_F(EndReports, AFailedSaveNamesTheFileAndTheSystemsReason) {
  auto file = root.write("MENUS/DEFLTMNU.ZDL", menuFile());
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  Ended e = run(root, "", "Alt-E\nAlt-Q\nDown\nDown\nEnter\nWait 1\nEsc\n");
  EXPECT_EQ(e.exitCode, 1);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(e.report->screen, endscreen::kMenuFileError);
  EXPECT_EQ(e.report->menuFile, host("MENUS/DEFLTMNU.ZDL"));
  EXPECT_EQ(e.report->failedFile, host("MENUS/DEFLTMNU.ZDL"));
  EXPECT_EQ(e.report->reason, "Permission denied");
  EXPECT_EQ(e.report->error, err::kPermissionDenied);
  // The edits were kept, and the record says where.
  const std::string kept = root.str() + "/state/zed/unsaved/DEFLTMNU-20000101-0000";
  EXPECT_EQ(e.report->unsavedMenuFile.substr(0, kept.size()), kept) << e.report->unsavedMenuFile;
  EXPECT_TRUE(std::filesystem::is_regular_file(e.report->unsavedMenuFile));
}

TEST_F(EndReports, LeavingWithEscOrAfterANewMenuTellsNothing) {
  root.write("MENUS/DEFLTMNU.ZDL", menuFile());
  Ended esc = run(root, "", "Esc\n");
  EXPECT_EQ(esc.exitCode, 1);
  EXPECT_FALSE(esc.report) << encodeEndReport(*esc.report);
  Ended quitNew = run(root, "/N", "Alt-Q\nEnter\n");  // a new menu, quit at once
  EXPECT_EQ(quitNew.exitCode, 1);
  EXPECT_FALSE(quitNew.report);
}

TEST(EndReport, ReadsBackWhatItWrote) {
  EndReport r;
  r.screen = endscreen::kMenuFileError;
  r.menuFile = "/home/ann/.local/share/zed/DEFLTMNU.ZDL";
  r.looked = {"/a", "/b c"};
  r.error = 70;
  r.failedFile = "/x/odd\nname";  // a line break stays inside its value
  r.reason = "Permission denied";
  r.unsavedMenuFile = "/s/DEFLTMNU-20261222-073000.ZDL";
  std::optional<EndReport> back = decodeEndReport(encodeEndReport(r) + "some-later-key=x\n");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->screen, r.screen);
  EXPECT_EQ(back->menuFile, r.menuFile);
  EXPECT_EQ(back->looked, r.looked);
  EXPECT_EQ(back->error, 70);
  EXPECT_EQ(back->failedFile, "/x/odd name");
  EXPECT_EQ(back->reason, r.reason);
  EXPECT_EQ(back->unsavedMenuFile, r.unsavedMenuFile);
  EXPECT_FALSE(decodeEndReport(""));
  EXPECT_FALSE(decodeEndReport("menu-file=/x\n"));
}

}  // namespace
}  // namespace zed
