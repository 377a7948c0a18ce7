#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "menuload/load.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

struct SaveSetup {
  std::string menuDir = "C:\\MENUS\\";
  std::string menuName = "DEFLTMNU";
  int newMenuMode = 0;
  Menu menu;
  int highlightFg = 14;  // the set number, as the editor keeps it
  int numLockMemory = 0;
  std::string keys;  // for the error screen
  FileFaultHook faultHook;
};

struct SaveRun {
  int exitCode = -1;
  std::unique_ptr<VirtualPc> pc;
};

// A started program (C: is the scratch directory, the current directory C:\WORK) that saves at once.
SaveRun runSave(const ScratchDir& c, const SaveSetup& s) {
  c.mkdir("WORK");
  VirtualPcSetup setup;
  setup.drives = {{'C', c.str()}};
  setup.currentDirectory = "C:\\WORK";
  setup.environment = {{"ZDCT", "Z"}};
  setup.keyScript = s.keys;
  SaveRun run;
  run.pc = makeVirtualPc(setup);
  run.pc->dos().faultHook = s.faultHook;
  run.exitCode = runProgram(*run.pc, [&s](Program& p) {
    startUp(p);
    p.menuDir = s.menuDir;
    p.menuName = s.menuName;
    p.newMenuMode = s.newMenuMode;
    p.menu = s.menu;
    p.highlightFg = s.highlightFg;
    p.numLockMemory = s.numLockMemory;
    saveMenu(p);
  });
  return run;
}

// Every file below the scratch directory: contents, or the target of a symbolic link.
std::map<std::string, std::string> snapshot(const ScratchDir& c) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(c.path())) {
    const std::string name = e.path().lexically_relative(c.path()).string();
    if (e.is_symlink())
      files[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      files[name] = c.read(name);
  }
  return files;
}

Menu sampleMenu() {
  Menu m;
  m.borderColor = 7;
  m.normalColor = 3;
  m.item(1, 1) = {"Word processor", "C:\\WP", "WP.EXE", 0};
  m.item(1, 2) = {"Games", "E:\\GAMES\\", "GO.BAT", 1};
  m.item(10, 2) = {"Last", "D:\\", "LAST.COM", 0};
  return m;
}

Menu stored(Menu m, int set) {
  m.highlightSet = set;
  return m;
}

TEST(SaveMenu, EmptyMenuIs93BytesWithA147LineBatch) {
  ScratchDir c;
  c.mkdir("MENUS");
  SaveSetup s;
  s.newMenuMode = 1;
  s.menu.borderColor = 7;
  s.menu.normalColor = 3;
  s.menu.highlightSet = 2;  // what the file held; the editor's set number wins
  s.highlightFg = 14;
  SaveRun run = runSave(c, s);

  EXPECT_EQ(run.exitCode, 1);
  const std::string zdl = c.read("MENUS/DEFLTMNU.ZDL");
  ASSERT_EQ(zdl.size(), 93u);
  EXPECT_EQ(zdl.substr(0, 13), "ZDMENU_BP69A5");
  EXPECT_EQ(zdl.substr(13), std::string(80, '\0'));
  const std::string bat = c.read("MENUS/DEFLTMNU.BAT");
  EXPECT_EQ(bat, launchBatchText(s.menu));
  size_t lineEnds = 0;
  for (size_t i = 0; (i = bat.find("\r\n", i)) != std::string::npos; i += 2) ++lineEnds;
  EXPECT_EQ(lineEnds, 147u);
  EXPECT_EQ(snapshot(c).size(), 2u) << "nothing else is written";
}

// Where the two files go, and the exit code that follows.
TEST(SaveMenu, TargetsAndExitCodes) {
  struct Case {
    std::string menuDir;
    std::string menuName;
    int newMenuMode;
    std::string expectedBase;  // relative to C:'s root, without the extension
    int exitCode;
  };
  const Case cases[] = {
      {"C:\\", "DEFLTMNU", 0, "DEFLTMNU", 3},  // the root, not "C:" + "\\\\"
      {"C:\\MENUS", "DEFLTMNU", 0, "MENUS/DEFLTMNU", 3},
      {"C:\\MENUS\\", "ABC1", 1, "MENUS/ABC1", 1},         // one trailing backslash removed
      {"", "DEFLTMNU", 0, "DEFLTMNU", 3},                  // the root of the current drive
      {"MENUS", "DEFLTMNU", 1, "WORK/MENUS/DEFLTMNU", 1},  // relative to the current directory
      {"c:\\menus", "Lower", 0, "MENUS/Lower", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("menuDir '" + k.menuDir + "', name " + k.menuName);
    ScratchDir c;
    c.mkdir("MENUS");
    c.mkdir("WORK/MENUS");
    SaveSetup s;
    s.menuDir = k.menuDir;
    s.menuName = k.menuName;
    s.newMenuMode = k.newMenuMode;
    s.menu = sampleMenu();
    s.highlightFg = 5;
    SaveRun run = runSave(c, s);
    EXPECT_EQ(run.exitCode, k.exitCode);
    const std::map<std::string, std::string> files = snapshot(c);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(files.count(k.expectedBase + ".ZDL"));
    ASSERT_TRUE(files.count(k.expectedBase + ".BAT"));
    EXPECT_EQ(decodeMenuFile(files.at(k.expectedBase + ".ZDL")), stored(sampleMenu(), 5));
    EXPECT_EQ(files.at(k.expectedBase + ".BAT"), launchBatchText(sampleMenu()));
  }
}

TEST(SaveMenu, RestoresNumLockBeforeTheEnd) {
  ScratchDir c;
  c.mkdir("MENUS");
  SaveSetup s;
  s.numLockMemory = 2;
  SaveRun run = runSave(c, s);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.pc->keyFlags() & keyflag::kNumLock, keyflag::kNumLock);
}

// An older, longer file keeps its tail behind the new data, in both files; a link stays a link to the
// file it names; the old files' permissions stay.
TEST(SaveMenu, OldLongerFilesKeepTheirTailsModesAndLinks) {
  ScratchDir c;
  Menu old = sampleMenu();
  old.item(5, 1) = {std::string(38, 'T'), std::string(73, 'P'), std::string(73, 'F'), 0};
  const std::string oldZdl = encodeMenuFile(stored(old, 3)) + "TAIL BYTES";
  const std::string oldBat = launchBatchText(old) + "OLD BATCH TAIL";
  c.write("STORE/REAL.ZDL", oldZdl);
  c.mkdir("MENUS");
  fs::create_symlink("../STORE/REAL.ZDL", c.path() / "MENUS/DEFLTMNU.ZDL");
  fs::path bat = c.write("MENUS/DEFLTMNU.BAT", oldBat);
  fs::permissions(bat, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

  SaveSetup s;
  s.menu = sampleMenu();
  s.highlightFg = 9;
  SaveRun run = runSave(c, s);
  EXPECT_EQ(run.exitCode, 3);

  const std::string fresh = encodeMenuFile(stored(sampleMenu(), 9));
  const std::string zdl = c.read("STORE/REAL.ZDL");
  ASSERT_LT(fresh.size(), oldZdl.size());
  EXPECT_EQ(zdl, fresh + oldZdl.substr(fresh.size()));
  EXPECT_EQ(decodeMenuFile(zdl), stored(sampleMenu(), 9)) << "the tail is never read as menu";
  EXPECT_TRUE(fs::is_symlink(c.path() / "MENUS/DEFLTMNU.ZDL"));

  const std::string freshBat = launchBatchText(sampleMenu());
  ASSERT_LT(freshBat.size(), oldBat.size());
  EXPECT_EQ(c.read("MENUS/DEFLTMNU.BAT"), freshBat + oldBat.substr(freshBat.size()));
  EXPECT_EQ(fs::status(bat).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(snapshot(c).size(), 3u) << "no file is left behind";
}

void expectMenuFileErrorScreen(const VirtualPc& pc) {
  EXPECT_EQ(pc.rowText(1).substr(0, 16), "Menu file error.");
  EXPECT_EQ(pc.rowText(2).substr(0, 25), "Press ESC to quit to dos.");
}

TEST(SaveMenu, MissingDirectoryCreatesNothing) {
  for (const char* dir : {"C:\\NOPE", "C:\\NOPE\\", "D:\\MENUS", "NOPE\\DEEPER"}) {
    SCOPED_TRACE(dir);
    ScratchDir c;
    c.mkdir("MENUS");
    SaveSetup s;
    s.menuDir = dir;
    s.keys = "Space\nEnter\nEsc";
    SaveRun run = runSave(c, s);
    EXPECT_EQ(run.exitCode, 1);
    expectMenuFileErrorScreen(*run.pc);
    EXPECT_EQ(snapshot(c).size(), 0u);
  }
}

// A save that fails at any one step of the file layer leaves the previous files exactly as they were (or
// no file where none was), and ends on the menu-file error screen with exit code 1 after ESC.
TEST(SaveMenu, AFailureAtAnyStepLeavesThePreviousFiles) {
  struct Scenario {
    const char* name;
    void (*prepare)(const ScratchDir&);
  };
  const Scenario scenarios[] = {
      {"no old files", [](const ScratchDir& c) { c.mkdir("MENUS"); }},
      {"old files, one longer",
       [](const ScratchDir& c) {
         c.write("MENUS/DEFLTMNU.ZDL", encodeMenuFile(stored(sampleMenu(), 1)) + "TAIL");
         c.write("MENUS/DEFLTMNU.BAT", "@ECHO OFF\r\n\x1a");
       }},
      {"only the menu file, behind a link",
       [](const ScratchDir& c) {
         c.write("STORE/REAL.ZDL", encodeMenuFile(stored(Menu{}, 2)));
         c.mkdir("MENUS");
         fs::create_symlink("../STORE/REAL.ZDL", c.path() / "MENUS/DEFLTMNU.ZDL");
       }},
  };
  Menu edited = sampleMenu();
  edited.item(3, 1) = {"New item", "C:\\NEW", "NEW.EXE", 1};

  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    // The steps of a save that succeeds.
    std::vector<std::string> steps;
    {
      ScratchDir c;
      sc.prepare(c);
      SaveSetup s;
      s.menu = edited;
      s.faultHook = [&steps](const std::string& operation, const std::string& path) {
        steps.push_back(operation + " " + fs::path(path).filename().string());
      };
      EXPECT_EQ(runSave(c, s).exitCode, 3);
      EXPECT_EQ(c.read("MENUS/DEFLTMNU.ZDL").substr(0, encodeMenuFile(stored(edited, 14)).size()),
                encodeMenuFile(stored(edited, 14)));
    }
    ASSERT_FALSE(steps.empty()) << "the file layer reports its steps";

    for (size_t failing = 0; failing < steps.size(); ++failing) {
      SCOPED_TRACE("failing at " + steps[failing]);
      ScratchDir c;
      sc.prepare(c);
      const std::map<std::string, std::string> before = snapshot(c);
      SaveSetup s;
      s.menu = edited;
      s.keys = "Space\nEsc";
      size_t step = 0;
      s.faultHook = [&step, failing](const std::string&, const std::string&) {
        if (step++ == failing) throw RuntimeError{err::kDiskFull};
      };
      SaveRun run = runSave(c, s);
      EXPECT_EQ(run.exitCode, 1);
      expectMenuFileErrorScreen(*run.pc);
      EXPECT_EQ(snapshot(c), before);
    }
  }
}

// Saves killed at every step ------------------------------------------------------------------------------

// A menu directory C:\MENUS of a scratch drive where the user (without root's privileges) may work, and a
// state directory beside it.
struct KillScene {
  ScratchDir c;
  bool oldPair = true;
  KillScene() { fs::permissions(c.path(), fs::perms(0777)); }
  void prepare(bool inPlace) const {
    c.mkdir("MENUS");
    c.mkdir("state");
    for (const char* d : {"MENUS", "state"}) fs::permissions(c.path() / d, fs::perms(0777));
    if (oldPair) {
      c.write("MENUS/DEFLTMNU.ZDL", encodeMenuFile(stored(sampleMenu(), 2)) + "OLD TAIL");
      c.write("MENUS/DEFLTMNU.BAT", launchBatchText(sampleMenu()) + "OLD BATCH TAIL");
      for (const char* f : {"MENUS/DEFLTMNU.ZDL", "MENUS/DEFLTMNU.BAT"}) fs::permissions(c.path() / f, fs::perms(0666));
    }
    if (inPlace) fs::permissions(c.path() / "MENUS", fs::perms(0555));
  }
  std::unique_ptr<VirtualPc> pc(const std::string& keys) const {
    VirtualPcSetup setup;
    setup.drives = {{'C', c.str()}};
    setup.currentDirectory = "C:\\";
    setup.environment = {{"ZDCT", "Z"}, {"XDG_STATE_HOME", c.str() + "/state"}};
    setup.clock = {2026, 12, 22, 7, 30, 0, 0};
    setup.keyScript = keys;
    return makeVirtualPc(setup);
  }
  // The two files, or "-" for one that is not there.
  std::pair<std::string, std::string> pair() const {
    auto read = [&](const char* f) { return c.exists(f) ? c.read(f) : std::string("-"); };
    return {read("MENUS/DEFLTMNU.ZDL"), read("MENUS/DEFLTMNU.BAT")};
  }
  // Every file below the scratch directory other than the pair (directories aside).
  std::vector<std::string> others() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(c.path())) {
      const std::string name = e.path().lexically_relative(c.path()).string();
      if (!e.is_directory() && name != "MENUS/DEFLTMNU.ZDL" && name != "MENUS/DEFLTMNU.BAT") found.push_back(name);
    }
    return found;
  }
};

Menu editedMenu() {
  Menu m = sampleMenu();
  m.item(3, 1) = {"New item", "C:\\NEW", "NEW.EXE", 1};
  return m;
}

// A save of the edited menu into C:\MENUS; `hook` sees every step of the file layer.
int saveIn(const KillScene& scene, const FileFaultHook& hook) {
  std::unique_ptr<VirtualPc> pc = scene.pc("Space\nEsc");
  pc->dos().faultHook = hook;
  return runProgram(*pc, [](Program& p) {
    startUp(p);
    p.menuDir = "C:\\MENUS";
    p.menuName = "DEFLTMNU";
    p.menu = editedMenu();
    p.highlightFg = 14;
    saveMenu(p);
  });
}

// The menu program's load of C:\MENUS\DEFLTMNU.ZDL; 0 when the menu was loaded.
int loadIn(const KillScene& scene) {
  std::unique_ptr<VirtualPc> pc = scene.pc("Space\nEsc");
  return runProgram(*pc, [](Program& p) {
    startUp(p);
    p.menuDirTrimmed = "C:\\MENUS";
    p.menuName = "DEFLTMNU";
    loadMenu(p);
    p.con.endProgram(0);
  });
}

// A save killed at each of its steps in turn leaves, after the next load, the old pair or the new pair,
// whole, and no other file: where the system allows hard links, where it refuses them, and where the menu
// directory takes no new file (the old files are written in place).
TEST(SaveMenu, AKillAtAnyStepLeavesAWholePairAfterTheNextLoad) {
  struct Mode {
    const char* name;
    ForkSetup child;
    bool inPlace;
    bool oldPair;
  };
  const Mode modes[] = {
      {"plain", {}, false, true},
      {"plain, a new menu", {}, false, false},
      {"hard links refused", {true, true}, false, true},
      {"in place", {true, false}, true, true},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::pair<std::string, std::string> oldPair, newPair;
    int steps = 0;
    {
      KillScene scene;
      scene.oldPair = mode.oldPair;
      scene.prepare(mode.inPlace);
      oldPair = scene.pair();
      ForkEnd counted = runForked(mode.child, [&] {
        int n = 0;
        int code = saveIn(scene, [&n](const std::string&, const std::string&) { ++n; });
        return code == 3 ? n : 0;
      });
      steps = counted.exitCode;
      ASSERT_GT(steps, 10) << "the save succeeds and reports its steps";
      newPair = scene.pair();
      ASSERT_NE(newPair, oldPair);
      EXPECT_EQ(scene.others(), std::vector<std::string>{}) << "a save leaves nothing else";
    }
    for (int killAt = 0; killAt < steps; ++killAt) {
      SCOPED_TRACE("killed at step " + std::to_string(killAt));
      KillScene scene;
      scene.oldPair = mode.oldPair;
      scene.prepare(mode.inPlace);
      std::string killedAt;
      ForkEnd killed = runForked(mode.child, [&] {
        int n = 0;
        saveIn(scene, [&n, killAt](const std::string&, const std::string&) {
          if (n++ == killAt) ::kill(::getpid(), SIGKILL);
        });
        return 0;
      });
      ASSERT_EQ(killed.signal, SIGKILL);
      runForked(mode.child, [&] { return loadIn(scene); });
      const std::pair<std::string, std::string> after = scene.pair();
      EXPECT_TRUE(after == oldPair || after == newPair) << "menu file "
                                                        << (after.first == oldPair.first   ? "old"
                                                            : after.first == newPair.first ? "new"
                                                                                           : "torn")
                                                        << ", batch "
                                                        << (after.second == oldPair.second   ? "old"
                                                            : after.second == newPair.second ? "new"
                                                                                             : "torn");
      EXPECT_EQ(scene.others(), std::vector<std::string>{});
    }
  }
}

// A pair the user may not write is refused before anything is written: read-only files in a directory the
// user may write, and files of another user without write permission for others.
TEST(SaveMenu, APairTheUserMayNotWriteIsRefused) {
  struct Case {
    const char* name;
    fs::perms mode;
    ForkSetup child;
    bool anotherUser;  // the files are another user's only where the test runs as root and the save does not
  };
  const Case cases[] = {
      {"read-only files", fs::perms(0444), {}, false},
      {"read-only files, without privileges", fs::perms(0444), {true, false}, false},
      {"another user's files", fs::perms(0644), {true, false}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.anotherUser && ::geteuid() != 0) continue;
    KillScene scene;
    scene.prepare(false);
    for (const char* f : {"MENUS/DEFLTMNU.ZDL", "MENUS/DEFLTMNU.BAT"}) fs::permissions(scene.c.path() / f, k.mode);
    const std::pair<std::string, std::string> before = scene.pair();
    ForkEnd end = runForked(k.child, [&] {
      std::unique_ptr<VirtualPc> pc = scene.pc("Space\nEsc");
      int code = runProgram(*pc, [](Program& p) {
        startUp(p);
        p.menuDir = "C:\\MENUS";
        p.menuName = "DEFLTMNU";
        p.menu = editedMenu();
        saveMenu(p);
      });
      return code == 1 && pc->rowText(1).substr(0, 16) == "Menu file error." ? 0 : 1;
    });
    EXPECT_EQ(end.exitCode, 0) << "the menu-file error screen, then exit code 1";
    EXPECT_EQ(scene.pair(), before);
    EXPECT_EQ(fs::status(scene.c.path() / "MENUS/DEFLTMNU.ZDL").permissions() & fs::perms::all, k.mode);
  }
}

// A save of the edited menu that fails: true when it ended on the menu-file error screen with exit code 1;
// `unsaved` gets the program's record of the kept menu file copy.
bool failedSave(const KillScene& scene, std::string* unsaved) {
  std::unique_ptr<VirtualPc> pc = scene.pc("Space\nEsc");
  int code = runProgram(*pc, [unsaved](Program& p) {
    startUp(p);
    p.menuDir = "C:\\MENUS";
    p.menuName = "DEFLTMNU";
    p.menu = editedMenu();
    p.highlightFg = 14;
    try {
      saveMenu(p);
    } catch (const RuntimeError&) {
      if (unsaved) *unsaved = p.unsavedMenuFile;
      throw;
    }
  });
  return code == 1 && pc->rowText(1).substr(0, 16) == "Menu file error.";
}

// A save that fails keeps the bytes it would have written in the state directory's unsaved/, named for the
// menu and the time, and never over an earlier copy; with no state directory to write to, nothing more
// happens than the error screen.
TEST(SaveMenu, AFailedSaveKeepsTheEditsAside) {
  // What saves of the edited menu write, over the old pair and where there was none.
  std::map<bool, std::pair<std::string, std::string>> written;
  for (bool oldPair : {true, false}) {
    KillScene good;
    good.oldPair = oldPair;
    good.prepare(false);
    ASSERT_EQ(saveIn(good, nullptr), 3);
    written[oldPair] = good.pair();
  }
  const std::string unsavedDir = "state/zed/unsaved/";
  const std::string stem = "DEFLTMNU-20261222-073000";

  {
    SCOPED_TRACE("a read-only pair, twice");
    KillScene scene;
    scene.prepare(false);
    for (const char* f : {"MENUS/DEFLTMNU.ZDL", "MENUS/DEFLTMNU.BAT"})
      fs::permissions(scene.c.path() / f, fs::perms(0444));
    std::string unsaved;
    ASSERT_TRUE(failedSave(scene, &unsaved));
    EXPECT_EQ(unsaved, scene.c.str() + "/" + unsavedDir + stem + ".ZDL");
    ASSERT_TRUE(failedSave(scene, &unsaved));
    EXPECT_EQ(unsaved, scene.c.str() + "/" + unsavedDir + stem + "-2.ZDL");
    for (const std::string& name : {stem, stem + "-2"}) {
      EXPECT_EQ(scene.c.read(unsavedDir + name + ".ZDL"), written[true].first) << name;
      EXPECT_EQ(scene.c.read(unsavedDir + name + ".BAT"), written[true].second) << name;
    }
    EXPECT_EQ(scene.others().size(), 4u) << "the four copies and nothing else";
    EXPECT_EQ(fs::status(scene.c.path() / "state/zed").permissions() & fs::perms::all, fs::perms::owner_all);
  }
  {
    SCOPED_TRACE("a directory that takes no new file");
    KillScene scene;
    scene.oldPair = false;
    scene.prepare(true);
    EXPECT_EQ(runForked({true, false}, [&] { return failedSave(scene, nullptr) ? 0 : 1; }).exitCode, 0);
    EXPECT_EQ(scene.c.read(unsavedDir + stem + ".ZDL"), written[false].first);
    EXPECT_EQ(scene.c.read(unsavedDir + stem + ".BAT"), written[false].second);
  }
  {
    SCOPED_TRACE("no state directory to write to");
    KillScene scene;
    scene.prepare(false);
    fs::remove(scene.c.path() / "state");
    scene.c.write("state", "a file where the state directory would be");
    fs::permissions(scene.c.path() / "MENUS/DEFLTMNU.BAT", fs::perms(0444));
    std::string unsaved = "unchanged";
    EXPECT_TRUE(failedSave(scene, &unsaved));
    EXPECT_EQ(unsaved, "");
    EXPECT_EQ(scene.others(), std::vector<std::string>{"state"});
  }
}

}  // namespace
}  // namespace zed
