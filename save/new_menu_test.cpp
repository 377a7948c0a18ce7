#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "save/save.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

constexpr int kReturned = 99;  // the test body's exit code once startNewMenu has returned

struct NewMenuRun {
  int exitCode = -1;
  std::unique_ptr<VirtualPc> pc;
  std::string menuDir;
  Menu menu;
  int foreground = -1, background = -1;
};

// C: is the scratch directory. `path` nullopt: no PATH variable at all.
std::unique_ptr<VirtualPc> makePc(const ScratchDir& c, std::optional<std::string> path, const std::string& cwd,
                                  const std::string& tail, const std::string& keys) {
  VirtualPcSetup setup;
  setup.drives = {{'C', c.str()}};
  setup.currentDirectory = cwd;
  setup.environment = {{"ZDCT", "Z"}};
  if (path) setup.environment["PATH"] = *path;
  setup.commandTail = tail;
  setup.keyScript = keys;
  return makeVirtualPc(setup);
}

NewMenuRun runNewMenu(const ScratchDir& c, std::optional<std::string> path, const std::string& cwd,
                      const std::string& keys = "") {
  NewMenuRun run;
  run.pc = makePc(c, path, cwd, "/N", keys);
  run.exitCode = runProgram(*run.pc, [&run](Program& p) {
    startUp(p);
    readCommandLine(p);
    startNewMenu(p);
    run.menuDir = p.menuDir;
    run.menu = p.menu;
    run.foreground = p.con.foreground();
    run.background = p.con.background();
    p.con.endProgram(kReturned);
  });
  return run;
}

void makeExecutable(const ScratchDir& c, const std::string& relative) {
  fs::path f = c.write(relative, "#!/bin/sh\n");
  fs::permissions(f, fs::perms::owner_all, fs::perm_options::add);
}

// The directory a new menu is saved in: the first PATH entry (all but the last) holding ZED_EXE.EXE, or
// the last entry if it holds ZD-MENU.EXE, or the current directory (here C:\WORK).
TEST(NewMenu, ProgramDirectoryAlongPath) {
  struct Case {
    const char* why;
    std::optional<std::string> path;
    std::vector<std::string> files;
    std::string menuDir;
  };
  const Case cases[] = {
      {"the last entry is only looked at for ZD-MENU.EXE", "C:\\DOS;C:\\MENU", {"MENU/ZED_EXE.EXE"}, "C:\\WORK"},
      {"ZD-MENU.EXE in the last entry", "C:\\DOS;C:\\MENU", {"MENU/ZD-MENU.EXE"}, "C:\\MENU"},
      {"other entries are only looked at for ZED_EXE.EXE", "C:\\DOS;C:\\MENU", {"DOS/ZD-MENU.EXE"}, "C:\\WORK"},
      {"the first entry that has it", "C:\\MENU;C:\\DOS", {"MENU/ZED_EXE.EXE", "DOS/ZED_EXE.EXE"}, "C:\\MENU"},
      {"a middle entry", "C:\\DOS;C:\\MENU;C:\\BIN", {"MENU/ZED_EXE.EXE"}, "C:\\MENU"},
      {"ending with ';': the empty rest is the root", "C:\\MENU;", {"ZD-MENU.EXE"}, ""},
      {"ending with ';': the last entry is looked at for ZED_EXE.EXE", "C:\\MENU;", {"MENU/ZED_EXE.EXE"}, "C:\\MENU"},
      {"an empty first entry is the root", ";C:\\DOS", {"ZED_EXE.EXE"}, ""},
      {"no PATH: the root, for ZD-MENU.EXE", std::nullopt, {"ZD-MENU.EXE"}, ""},
      {"no PATH and no program", std::nullopt, {"ZED_EXE.EXE"}, "C:\\WORK"},
      {"empty PATH", "", {}, "C:\\WORK"},
      {"lower case kept", "c:\\menu;C:\\DOS", {"MENU/ZED_EXE.EXE"}, "c:\\menu"},
      {"final backslash kept", "C:\\MENU\\;C:\\DOS", {"MENU/ZED_EXE.EXE"}, "C:\\MENU\\"},
      {"the program as a host executable", "C:\\DOS;C:\\BIN", {"+BIN/zd-menu"}, "C:\\BIN"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    ScratchDir c;
    c.mkdir("WORK");
    c.mkdir("DOS");
    for (const std::string& f : k.files) {
      if (f[0] == '+')
        makeExecutable(c, f.substr(1));
      else
        c.write(f, "MZ");
    }
    NewMenuRun run = runNewMenu(c, k.path, "C:\\WORK");
    ASSERT_EQ(run.exitCode, kReturned);
    EXPECT_EQ(run.menuDir, k.menuDir);
    Menu empty;
    empty.borderColor = 7;
    empty.normalColor = 3;
    empty.highlightSet = 14;
    EXPECT_EQ(run.menu, empty);
    EXPECT_EQ(run.foreground, 0);
    EXPECT_EQ(run.background, 7);
    if (k.menuDir == "C:\\WORK") continue;  // "cd" prints in light grey
    for (int column : {1, 2}) {
      EXPECT_EQ(run.pc->charAt(1, column), "DZ"[column - 1]);
      EXPECT_EQ(run.pc->attrAt(1, column), 0) << "the probe's answer stays invisible";
    }
    EXPECT_EQ(run.pc->charAt(2, 1), ' ') << "no probe after the one that found the program";
  }
}

// The last entry is probed on a screen cleared in black on black; earlier hits leave the start-up screen.
TEST(NewMenu, TheLastProbeRunsOnAClearedScreen) {
  struct Case {
    const char* file;
    std::string otherCells;
  };
  for (const Case& k : {Case{"MENU/ZD-MENU.EXE", "00"}, Case{"DOS/ZED_EXE.EXE", "07"}}) {
    SCOPED_TRACE(k.file);
    ScratchDir c;
    c.mkdir("WORK");
    c.write(k.file, "MZ");
    NewMenuRun run = runNewMenu(c, "C:\\DOS;C:\\MENU", "C:\\WORK");
    ASSERT_EQ(run.exitCode, kReturned);
    std::string expected = "0000";
    for (int cell = 3; cell <= 80 * 25; ++cell) expected += k.otherCells;
    std::string shown = run.pc->attributeText();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, expected);
  }
}

// The current directory is read back from 41 cells of row 1: one of 41 characters or more cannot be, and
// the run ends after a key with the directory still on the screen.
TEST(NewMenu, CurrentDirectoryFallback) {
  struct Case {
    std::string cwd;
    bool readable;
  };
  const Case cases[] = {
      {"C:\\", true},
      {"C:\\WORK", true},
      {"C:\\" + std::string(37, 'A'), true},  // 40 characters: column 41 is blank
      {"C:\\" + std::string(38, 'A'), false},
      {"C:\\" + std::string(20, 'A') + "\\" + std::string(30, 'B'), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cwd);
    ScratchDir c;
    std::string host = k.cwd.substr(3);
    for (char& ch : host)
      if (ch == '\\') ch = '/';
    c.mkdir(host.empty() ? "." : host);
    NewMenuRun run = runNewMenu(c, "C:\\DOS;C:\\MENU", k.cwd, "Space");
    if (k.readable) {
      EXPECT_EQ(run.exitCode, kReturned);
      EXPECT_EQ(run.menuDir, k.cwd);
      continue;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.pc->rowText(1), k.cwd.substr(0, 80) + std::string(80 - std::min<size_t>(80, k.cwd.size()), ' '));
    EXPECT_EQ(run.pc->attrAt(1, 1), 0x07);
  }
}

// The whole program with /N: the menu program is found in the last PATH entry, the editor opens on an
// empty menu in the new-menu colours, and Save As writes the new menu there.
struct EndToEnd {
  int exitCode = -1;  // -1: still waiting for keys when the script ran out
  std::unique_ptr<VirtualPc> pc;
};

EndToEnd runWholeProgram(const ScratchDir& c, const std::string& keys) {
  c.mkdir("WORK");
  c.mkdir("DOS");
  makeExecutable(c, "MENU/zd-menu");
  EndToEnd run;
  run.pc = makePc(c, "C:\\DOS;C:\\MENU", "C:\\WORK", "/N", keys);
  try {
    run.exitCode = runMenuProgram(*run.pc);
  } catch (const MachineStopped&) {
  }
  return run;
}

TEST(NewMenuEndToEnd, EditorOpensOnAnEmptyMenuInTheNewMenuColours) {
  ScratchDir c;
  EndToEnd editor = runWholeProgram(c, "");
  ASSERT_EQ(editor.exitCode, -1);
  EXPECT_EQ(editor.pc->rowText(1), "Title     :" + std::string(28, ' ') + "Title     :" + std::string(30, ' '));
  EXPECT_EQ(editor.pc->attrAt(1, 1), 0x03) << "the first title is the current field";
  EXPECT_EQ(editor.pc->attrAt(1, 12), 0x70);

  // The colour editor shows 7, 3 and 14: the markers stand at columns 19-22, 7-10 and 40-43.
  struct Marker {
    const char* keys;
    int top;
    int left;
  };
  for (const Marker& m : {Marker{"Alt-C", 7, 19}, Marker{"Alt-C\nDown", 12, 7}, Marker{"Alt-C\nDown\nDown", 17, 40}}) {
    SCOPED_TRACE(m.keys);
    ScratchDir d;
    EndToEnd colours = runWholeProgram(d, m.keys);
    ASSERT_EQ(colours.exitCode, -1);
    const VirtualPc& pc = *colours.pc;
    EXPECT_EQ(pc.charAt(m.top, m.left), 0xDA);
    EXPECT_EQ(pc.charAt(m.top, m.left + 3), 0xBF);
    EXPECT_EQ(pc.charAt(m.top + 3, m.left), 0xC0);
    EXPECT_EQ(pc.attrAt(m.top, m.left), 0x07);
    EXPECT_EQ(pc.attrAt(2, 2), 0x1B) << "set 14: light cyan on blue";
    EXPECT_EQ(pc.attrAt(2, 41), 0x03);
    EXPECT_EQ(pc.attrAt(1, 1), 0x07);
  }
}

TEST(NewMenuEndToEnd, SaveAsWritesTheNewMenuIntoTheProgramDirectory) {
  struct Case {
    const char* keys;
    std::string colourBytes;  // frame + 50, set + 51, titles + 50
  };
  const Case cases[] = {
      {"Alt-Q\nDown\nDown\nEnter\n\"new\"\nEnter", "9A5"},
      // Frame 8, set 13 chosen in the colour editor, kept through the editor's return.
      {"Alt-C\nRight\nDown\nDown\nLeft\nDown\nEnter\nAlt-Q\nDown\nDown\nEnter\n\"new\"\nEnter", ":@5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ScratchDir c;
    EndToEnd run = runWholeProgram(c, k.keys);
    EXPECT_EQ(run.exitCode, 1);
    const std::string zdl = c.read("MENU/NEW.ZDL");
    EXPECT_EQ(zdl, "ZDMENU_BP6" + k.colourBytes + std::string(80, '\0'));
    EXPECT_EQ(c.read("MENU/NEW.BAT"), launchBatchText(Menu{}));
    EXPECT_FALSE(c.exists("MENU/DEFLTMNU.ZDL"));
    EXPECT_FALSE(c.exists("WORK/NEW.ZDL"));
  }
}

}  // namespace
}  // namespace zed
