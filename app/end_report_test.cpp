// What the menu program tells the launcher when it ends on an error screen: one record per screen through
// the report pipe, and none when the user leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "menudata/menu.h"
#include "save/save.h"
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

  // A save, or a kept copy, without an error screen.
  EndReport s;
  s.menuFile = "/m/WORK.ZDL";
  s.saved = true;
  s.replacedCopy = "/s/replaced/WORK-20261222-073000.ZDL";
  back = decodeEndReport(encodeEndReport(s));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->onErrorScreen());
  EXPECT_TRUE(back->saved);
  EXPECT_EQ(back->menuFile, s.menuFile);
  EXPECT_EQ(back->replacedCopy, s.replacedCopy);
  EXPECT_FALSE(back->copyFailed);
  EndReport d;
  d.discardedCopy = "/s/discarded/W-1.ZDL";
  back = decodeEndReport(encodeEndReport(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->discardedCopy, d.discardedCopy);
  EXPECT_FALSE(back->saved);
  back = decodeEndReport("copy-failed=yes\n");
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->copyFailed);
}

// Nothing is lost to a default choice: Save As over a menu keeps the pair it replaces, Quit keeps the
// edits it discards, each whole, in the state directory; the newest 20 copies of a menu stay.
class KeptPairs : public EndReports {
 protected:
  // A Save As under `name` of the menu DEFLTMNU with its first title edited.
  static std::string saveAs(const std::string& name) {
    return "Alt-E\nEnter\n\"Edited\"\nEnter\nAlt-Q\nDown\nDown\nDown\nEnter\n\"" + name + "\"\nEnter\n";
  }
  // The files of the state directory's `subdirectory`, by name.
  std::map<std::string, std::string> kept(const std::string& subdirectory) const {
    std::map<std::string, std::string> files;
    const std::filesystem::path dir = root.path() / "state/zed" / subdirectory;
    if (!std::filesystem::exists(dir)) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      files[e.path().filename().string()] = root.read(e.path().lexically_relative(root.path()).string());
    return files;
  }
  static Menu edited() {
    Menu m = menuOf({{1, 1, {"Edited", "C:\\", "ls", 0}}});
    m.highlightSet = 14;
    return m;
  }
};

TEST_F(KeptPairs, SaveAsOverAMenuKeepsThePairItReplacesByteForByte) {
  root.write("MENUS/DEFLTMNU.ZDL", menuFile());
  const std::string oldMenu = encodeMenuFile(menuOf({{3, 2, {"Work", "D:\\W", "w", 1}}})) + "an old tail";
  const std::string oldBatch = "an old batch\r\n\x1a and what follows";
  root.write("MENUS/WORK.ZDL", oldMenu);
  root.write("MENUS/WORK.BAT", oldBatch);

  Ended e = run(root, "", saveAs("WORK"));
  EXPECT_EQ(e.exitCode, 3);
  ASSERT_TRUE(e.report);
  EXPECT_FALSE(e.report->onErrorScreen());
  EXPECT_TRUE(e.report->saved);
  EXPECT_EQ(e.report->menuFile, host("MENUS/WORK.ZDL"));
  EXPECT_EQ(decodeMenuFile(root.read("MENUS/WORK.ZDL")), edited());
  // The copy: both files as they were, under the menu's name and the time.
  std::map<std::string, std::string> copies = kept("replaced");
  ASSERT_EQ(copies.size(), 2u);
  const std::string stem = copies.begin()->first.substr(0, copies.begin()->first.size() - 4);
  EXPECT_EQ(stem.rfind("WORK-20000101-0000", 0), 0u) << stem;
  EXPECT_EQ(copies[stem + ".ZDL"], oldMenu);
  EXPECT_EQ(copies[stem + ".BAT"], oldBatch);
  EXPECT_EQ(e.report->replacedCopy, host("state/zed/replaced/" + stem + ".ZDL"));
  EXPECT_FALSE(e.report->copyFailed);

  // A plain Save, and a Save As under a name nothing has yet, replace no other menu: no copy.
  Ended plain = run(root, "/S WORK", "Alt-E\nAlt-Q\nDown\nDown\nEnter\n");
  EXPECT_EQ(plain.exitCode, 3);
  ASSERT_TRUE(plain.report);
  EXPECT_TRUE(plain.report->saved);
  EXPECT_EQ(plain.report->replacedCopy, "");
  Ended fresh = run(root, "", saveAs("FRESH"));
  ASSERT_TRUE(fresh.report);
  EXPECT_EQ(fresh.report->menuFile, host("MENUS/FRESH.ZDL"));
  EXPECT_EQ(fresh.report->replacedCopy, "");
  EXPECT_EQ(kept("replaced"), copies);
}

// A new menu of one item saved as DEFLTMNU over a menu there already: that menu is kept.
TEST_F(KeptPairs, ANewMenuSavedOverAMenuKeepsIt) {
  const std::string old =
      encodeMenuFile(menuOf({{1, 1, {"One", "C:\\", "a", 0}}, {10, 2, {"Twenty", "C:\\", "b", 1}}}));
  root.write("WORK/DEFLTMNU.ZDL", old);  // a new menu goes to the current directory here
  Ended e = run(root, "/N", "Enter\n\"Only\"\nEnter\nAlt-Q\nDown\nDown\nEnter\n\"DEFLTMNU\"\nEnter\n");
  EXPECT_EQ(e.exitCode, 1);
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(e.report->saved);
  EXPECT_EQ(e.report->menuFile, host("WORK/DEFLTMNU.ZDL"));
  EXPECT_EQ(decodeMenuFile(root.read("WORK/DEFLTMNU.ZDL"))->item(1, 1).title, "Only");
  std::map<std::string, std::string> copies = kept("replaced");
  ASSERT_EQ(copies.size(), 1u);  // there was no launch batch to keep
  EXPECT_EQ(copies.begin()->second, old);
  EXPECT_EQ(e.report->replacedCopy, host("state/zed/replaced/" + copies.begin()->first));
}

TEST_F(KeptPairs, TheNewestTwentyCopiesOfAMenuStayAndNoneIsWrittenOver) {
  root.write("MENUS/DEFLTMNU.ZDL", menuFile());
  // Copies of another menu whose name begins the same way are not counted.
  root.mkdir("state/zed/replaced");
  root.write("state/zed/replaced/WORK2-19990101-000000.ZDL", "another menu's copy");
  std::set<std::string> replaced;  // every menu file replaced, each different
  for (int i = 1; i <= 21; ++i) {
    const std::string old = encodeMenuFile(menuOf({{1, 1, {"Round " + std::to_string(i), "C:\\", "x", 0}}}));
    root.write("MENUS/WORK.ZDL", old);
    if (i > 1) replaced.insert(old);  // the first goes when the 21st is kept
    Ended e = run(root, "", saveAs("WORK"));
    ASSERT_EQ(e.exitCode, 3) << i;
  }
  std::map<std::string, std::string> copies = kept("replaced");
  std::set<std::string> menuCopies;
  for (const auto& [name, bytes] : copies)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ZDL" && name.rfind("WORK-", 0) == 0)
      menuCopies.insert(bytes);
  EXPECT_EQ(menuCopies, replaced);
  EXPECT_EQ(copies["WORK2-19990101-000000.ZDL"], "another menu's copy");
  // Each copy of a menu file has its launch batch beside it.
  for (const auto& [name, bytes] : copies) {
    if (name.rfind("WORK-", 0) == 0 && name.substr(name.size() - 4) == ".ZDL") {
      EXPECT_TRUE(copies.count(name.substr(0, name.size() - 4) + ".BAT")) << name;
    }
  }
}

TEST_F(KeptPairs, QuitKeepsTheDiscardedEditsAsTheSaveWouldHaveWrittenThem) {
  root.write("MENUS/DEFLTMNU.ZDL", menuFile() + "tail");
  Ended e = run(root, "", "Alt-E\nEnter\n\"Edited\"\nEnter\nAlt-Q\nEnter\n");
  EXPECT_EQ(e.exitCode, 3);
  EXPECT_EQ(root.read("MENUS/DEFLTMNU.ZDL"), menuFile() + "tail");  // discarded
  ASSERT_TRUE(e.report);
  EXPECT_FALSE(e.report->onErrorScreen());
  EXPECT_FALSE(e.report->saved);
  EXPECT_EQ(e.report->menuFile, host("MENUS/DEFLTMNU.ZDL"));
  std::map<std::string, std::string> copies = kept("discarded");
  ASSERT_EQ(copies.size(), 2u);
  const std::string stem = copies.begin()->first.substr(0, copies.begin()->first.size() - 4);
  EXPECT_EQ(e.report->discardedCopy, host("state/zed/discarded/" + stem + ".ZDL"));
  EXPECT_EQ(copies[stem + ".ZDL"], encodeMenuFile(edited()));
  EXPECT_EQ(copies[stem + ".BAT"], launchBatchText(edited()));

  // Nothing changed, or a change undone: nothing to keep, nothing told.
  for (const char* keys : {"Alt-E\nAlt-Q\nEnter\n", "Alt-E\nAlt-P\nAlt-P\nAlt-Q\nEnter\n"}) {
    Ended unchanged = run(root, "", keys);
    EXPECT_EQ(unchanged.exitCode, 3) << keys;
    EXPECT_FALSE(unchanged.report) << keys;
  }
  EXPECT_EQ(kept("discarded"), copies);
}

}  // namespace
}  // namespace zed
