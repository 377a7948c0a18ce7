/*
 * Checks the search end to end on a virtual PC whose drive C: is a scratch directory. The fixture
 * runs start-up, reads the command line, searches, and copies the two directory fields out once
 * the search returns. A failed search does not return, so found stays false and the screen and
 * exit code tell the rest. Table cases share the scratch drive, so a root file made for one case
 * is removed before the next.
 */
#include "menuload/locate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/headless_run.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

// The search asks only whether the file exists, so no result here depends on these bytes.
const std::string kMenuFile = "ZDMENU_BP6242" + std::string(80, '\0');

// Filled in after locateMenuFile returns; the defaults are what a failed search leaves.
struct Located {
  bool found = false;
  std::string menuDir, menuDirTrimmed;
};

struct Outcome {
  Located located;
  HeadlessRun run;
};

class Locate : public ::testing::Test {
 protected:
  // Runs start-up, the command line and the search; a found file ends the run with 0.
  Outcome locate(std::optional<std::string> path, const std::string& tail, const std::string& cwd = "C:\\") {
    VirtualPcSetup s;
    s.drives['C'] = scratch.str();
    s.currentDirectory = cwd;
    s.environment["ZDCT"] = "Z";
    if (path) s.environment["PATH"] = *path;
    s.commandTail = tail;
    // One key answers the failure screen's wait; a successful search reads none.
    s.keyScript = "\"k\"";
    Outcome o;
    // The command line is read before the search because its switches choose the file name and
    // where to look.
    o.run = runHeadless(s, [&o](Program& p) {
      startUp(p);
      readCommandLine(p);
      locateMenuFile(p);
      o.located = {true, p.menuDir, p.menuDirTrimmed};
    });
    return o;
  }
  std::vector<std::string> lines(const HeadlessRun& r, int count) {
    std::vector<std::string> v;
    for (int row = 1; row <= count; ++row) v.push_back(r.line(row));
    return v;
  }

  ScratchDir scratch;
};

TEST_F(Locate, PathSearch) {
  scratch.write("DOS/OTHER.ZDL", kMenuFile);
  scratch.write("MENUS/DEFLTMNU.ZDL", kMenuFile);
  scratch.write("TWO/DEFLTMNU.ZDL", kMenuFile);
  scratch.write("TWO/MINE.ZDL", kMenuFile);
  scratch.write("CUR/DEFLTMNU.ZDL", kMenuFile);
  scratch.write("F.TXT", "x");
  struct Case {
    const char* why;
    std::optional<std::string> path;
    std::string tail, cwd;
    bool rootFile;  // a DEFLTMNU.ZDL in the root of C:
    bool found;
    std::string menuDir, menuDirTrimmed;
  };
  // In C:\DOS;;C:\MENUS the second semicolon ends an empty entry, and the probe becomes IF EXIST
  // \DEFLTMNU.ZDL, which looks in the root of the current drive. An unset PATH, an empty one and a
  // trailing semicolon reach the same command through the last entry. A trailing backslash stays
  // in menuDir but not in menuDirTrimmed. Where found is false, the expected directories are not
  // compared.
  const std::vector<Case> cases = {
      {"the second element, with a trailing backslash", "C:\\DOS;C:\\MENUS\\", "", "C:\\", false, true, "C:\\MENUS\\",
       "C:\\MENUS"},
      {"the first matching directory wins", "C:\\DOS;C:\\TWO;C:\\MENUS", "", "C:\\", false, true, "C:\\TWO", "C:\\TWO"},
      {"the last element", "C:\\DOS;C:\\TWO", "", "C:\\", false, true, "C:\\TWO", "C:\\TWO"},
      {"a name from /S", "C:\\MENUS;C:\\TWO", "/S MINE", "C:\\", false, true, "C:\\TWO", "C:\\TWO"},
      {"an empty element probes the root", "C:\\DOS;;C:\\MENUS", "", "C:\\", true, true, "", ""},
      {"PATH unset: the root", std::nullopt, "", "C:\\", true, true, "", ""},
      {"PATH empty: the root", "", "", "C:\\", true, true, "", ""},
      {"PATH ending in ';' probes the root last", "C:\\DOS;", "", "C:\\", true, true, "", ""},
      {"the root of the current drive, not the current directory", "C:\\DOS;", "", "C:\\CUR", true, true, "", ""},
      {"PATH unset and no file in the root", std::nullopt, "", "C:\\", false, false, "", ""},
      {"the current directory is not searched", "C:\\DOS", "", "C:\\CUR", false, false, "", ""},
      {"the current directory when it is in PATH", "C:\\DOS;C:\\CUR", "", "C:\\CUR", false, true, "C:\\CUR", "C:\\CUR"},
      {"names match without regard to case", "c:\\menus", "", "C:\\", false, true, "c:\\menus", "c:\\menus"},
      // "IF EXIST C:\F.TXT X\..." runs "X\..." and prints "Bad command or file name" at the top left: a match
      // right after it is missed, but the screen is cleared before the last probe.
      {"output of an element is cleared before the last probe", "C:\\F.TXT X;C:\\MENUS", "", "C:\\", false, true,
       "C:\\MENUS", "C:\\MENUS"},
      {"output of an element hides a match before the last probe", "C:\\F.TXT X;C:\\MENUS;C:\\DOS", "", "C:\\", false,
       false, "", ""},
      {"a /S name with a trailing blank is not found", "C:\\TWO", "/S MINE ", "C:\\", false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.rootFile) scratch.write("DEFLTMNU.ZDL", kMenuFile);
    Outcome o = locate(c.path, c.tail, c.cwd);
    // Runs for cases without a root file too; std::filesystem::remove does not treat an absent
    // file as an error.
    std::filesystem::remove(scratch.path() / "DEFLTMNU.ZDL");
    EXPECT_EQ(o.located.found, c.found);
    EXPECT_EQ(o.run.exitCode, c.found ? 0 : 1);
    if (c.found) {
      EXPECT_EQ(o.located.menuDir, c.menuDir);
      EXPECT_EQ(o.located.menuDirTrimmed, c.menuDirTrimmed);
      EXPECT_EQ(o.run.line(1), "D");  // what the probe printed, black on black
      EXPECT_EQ(o.run.pc->attrAt(1, 1), 0x00);
    } else {
      EXPECT_EQ(o.run.line(1), "Unable to find menu file in path.");
    }
  }
}

TEST_F(Locate, PathFailureScreen) {
  Outcome o = locate("C:\\DOS;C:\\X", "");
  EXPECT_EQ(o.run.exitCode, 1);
  EXPECT_EQ(lines(o.run, 9), (std::vector<std::string>{
                                 "Unable to find menu file in path.",
                                 "Please read the file READ-ZED.TXT for information on how to include the",
                                 "the menu's drive and directory in the systems path.",
                                 "",
                                 "The READ-ZED text file also contains instructions on how to use the menu",
                                 "without including the menu's drive directory in the systems path.",
                                 "",
                                 "Press any key to exit.",
                                 "",
                             }));
  EXPECT_EQ(o.run.pc->attrAt(1, 1), 0x07);
  // A cell far from the text has the same colours, so the screen was cleared after the change from
  // the probes' black on black to grey.
  EXPECT_EQ(o.run.pc->attrAt(20, 40), 0x07);
}

TEST_F(Locate, CommandLineDirectory) {
  scratch.write("MENUS/DEFLTMNU.ZDL", kMenuFile);
  scratch.write("MENUS/MINE.ZDL", kMenuFile);
  struct Case {
    std::string tail;
    bool rootFile;
    bool found;
    std::string menuDir, menuDirTrimmed;
  };
  // /E gives the drive and /Y the directory: C and \MENUS join to C:\MENUS, while /e c alone gives
  // c: and so probes c:\DEFLTMNU.ZDL in the root. A lone backslash is trimmed to nothing, which
  // also probes the root.
  for (const Case& c : std::vector<Case>{{"/E C /Y \\MENUS", false, true, "C:\\MENUS", "C:\\MENUS"},
                                         {"/Y \\MENUS\\ /S MINE", false, true, "\\MENUS\\", "\\MENUS"},
                                         {"/e c", true, true, "c:", "c:"},
                                         {"/Y \\", true, true, "\\", ""},
                                         {"/Y \\MENUS /S NONE", false, false, "", ""}}) {
    SCOPED_TRACE(c.tail);
    if (c.rootFile) scratch.write("DEFLTMNU.ZDL", kMenuFile);
    // PATH holds a directory with both files, yet /e c must find the one in the root, so PATH
    // plays no part here.
    Outcome o = locate("C:\\MENUS", c.tail);
    std::filesystem::remove(scratch.path() / "DEFLTMNU.ZDL");
    EXPECT_EQ(o.located.found, c.found);
    if (c.found) {
      EXPECT_EQ(o.located.menuDir, c.menuDir);
      EXPECT_EQ(o.located.menuDirTrimmed, c.menuDirTrimmed);
      EXPECT_EQ(o.run.line(1), "D");
      EXPECT_EQ(o.run.pc->attrAt(1, 1), 0x04);  // red on black
    }
  }
}

TEST_F(Locate, CommandLineFailureScreen) {
  struct Case {
    std::string tail;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {"/Y \\",
            {"Unable to find menu file as specified on command line.", ">->\\\\DEFLTMNU<-<", "DEFLTMNU", "><", ">\\<",
             "Press any key to exit.", ""}},
           {"/S NEW /E D /Y \\M\\",
            {"Unable to find menu file as specified on command line.", ">->D:\\M\\\\NEW<-<", "NEW", ">D:<", ">\\M\\<",
             "Press any key to exit.", ""}},
           {"/Z /S NEW",
            {"Unable to find menu file as specified on command line.", ">->C:\\\\NEW<-<", "NEW", "><", "><",
             "Press any key to exit.", ""}},
       }) {
    SCOPED_TRACE(c.tail);
    // The scratch drive is empty, so nothing can match in the root or elsewhere.
    Outcome o = locate(std::nullopt, c.tail);
    EXPECT_FALSE(o.located.found);
    EXPECT_EQ(o.run.exitCode, 1);
    EXPECT_EQ(lines(o.run, 7), c.lines);
    EXPECT_EQ(o.run.pc->attrAt(1, 1), 0x07);
  }
}

// With /Z the directory is what "cd" prints, read back from the first 41 cells of row 22.
TEST_F(Locate, CurrentDirectory) {
  const std::string dir37(37, 'D');  // "C:\" and 37 characters: 40 cells
  const std::string dir38(38, 'D');  // 41 cells: no blank among them
  scratch.write("M/DEFLTMNU.ZDL", kMenuFile);
  scratch.write(dir37 + "/DEFLTMNU.ZDL", kMenuFile);
  scratch.write(dir38 + "/DEFLTMNU.ZDL", kMenuFile);
  scratch.mkdir("EMPTY");
  struct Case {
    std::string cwd;
    bool rootFile;
    bool found;
    std::string menuDir, menuDirTrimmed;
  };
  for (const Case& c : std::vector<Case>{{"C:\\M", false, true, "C:\\M", "C:\\M"},
                                         {"C:\\", true, true, "C:\\", "C:"},
                                         {"C:\\" + dir37, false, true, "C:\\" + dir37, "C:\\" + dir37},
                                         {"C:\\" + dir38, true, true, "", ""},
                                         {"C:\\" + dir38, false, false, "", ""},
                                         {"C:\\EMPTY", false, false, "C:\\EMPTY", ""}}) {
    SCOPED_TRACE(c.cwd);
    if (c.rootFile) scratch.write("DEFLTMNU.ZDL", kMenuFile);
    // C:\M is on PATH and has the menu file, so the failing cases also show that /Z does not fall
    // back to PATH.
    Outcome o = locate("C:\\M", "/Z", c.cwd);
    std::filesystem::remove(scratch.path() / "DEFLTMNU.ZDL");
    EXPECT_EQ(o.located.found, c.found);
    if (c.found) {
      EXPECT_EQ(o.located.menuDir, c.menuDir);
      EXPECT_EQ(o.located.menuDirTrimmed, c.menuDirTrimmed);
      EXPECT_EQ(o.run.line(1), "D");
      EXPECT_EQ(o.run.pc->attrAt(1, 1), 0x00);
      EXPECT_EQ(o.run.line(22), "");  // the cd output went with the clear
    } else {
      EXPECT_EQ(o.run.line(2), ">->" + c.menuDir + "\\DEFLTMNU<-<");
    }
  }
}

}  // namespace
}  // namespace zed
