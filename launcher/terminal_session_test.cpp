// The real programs in a real terminal: zed and zd-menu in tmux, driven with keys and mouse reports as a
// person would, the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/tmux_session.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

const std::string kTop = "╔" + [] {
  std::string s;
  for (int i = 0; i < 38; ++i) s += "═";
  return s;
}() + "╦";
const std::string kPause = "Press space bar to return to menu.";

bool menuShown(const std::string& screen) {
  return screen.rfind(kTop, 0) == 0 && screen.find("╚") != std::string::npos &&
         screen.find("Press the ESC key to exit.") != std::string::npos;
}

// The process `name` started under the pane's shell `root` (several tests run at once).
pid_t descendantNamed(pid_t root, const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string pidText = entry.path().filename();
    if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(pidText);
    std::ifstream comm(entry.path() / "comm");
    std::string c;
    std::getline(comm, c);
    if (c != name) continue;
    for (pid_t p = pid; p > 1;) {
      std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
      std::string line;
      std::getline(stat, line);
      size_t close = line.rfind(')');
      if (close == std::string::npos) break;
      pid_t parent = 0;
      char state;
      std::istringstream(line.substr(close + 2)) >> state >> parent;
      if (parent == root) return pid;
      p = parent;
    }
  }
  return 0;
}

// The pane's text with wrapped lines joined, as the program wrote them (blanks at a wrap kept).
std::string unwrapped(TmuxSession& t) { return t.tmux({"capture-pane", "-p", "-J", "-t", "0"}); }

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    bin = std::string(ZED_BINARY_DIR) + "/bin";
    for (const char* program : {"zed", "zd-menu"})
      ASSERT_TRUE(fs::exists(bin + "/" + program)) << bin << "/" << program << " is not built";
    // Row 1: an item that prints and pauses, and one that writes a file; row 2 right: another writer.
    auto writer = scratch.write("bin/writer", "#!/bin/sh\necho \"written in $(pwd)\" > out.txt\n");
    ::chmod(writer.c_str(), 0755);
    // Row 3 left: an item that leaves text on the bottom row and pauses.
    auto filler = scratch.write("bin/fill", "#!/bin/sh\nprintf '\\033[25;1H%s' $(printf 'X%.0s' $(seq 60))\n");
    ::chmod(filler.c_str(), 0755);
    scratch.mkdir("work");
    scratch.mkdir("mouse");
    scratch.mkdir("menus");
    Menu menu = menuOf({{1, 1, {"Say hello", "M:\\", "echo hello-from-item", 1}},
                        {1, 2, {"Mouse writer", "M:\\mouse", "writer", 0}},
                        {2, 2, {"Writer", "M:\\work", "writer", 0}},
                        {3, 1, {"Fill row 25", "M:\\", "fill", 1}}});
    scratch.write("menus/DEFLTMNU.ZDL", encodeMenuFile(menu));
    scratch.write("menus/DEFLTMNU.BAT", launchBatchText(menu));
  }

  // zed started from the scratch directory, its menu along PATH; stty is recorded before and after.
  // `variables` ("NAME=value ...") are given to zed too.
  std::unique_ptr<TmuxSession> start(int width = 80, int height = 25, const std::string& options = "",
                                     const std::string& variables = "") {
    // The variables are given on the command line itself: the shell the pane runs may set its own PATH.
    std::string dir = scratch.str();
    return run(width, height,
               variables + " ZED_DRIVE_M=" + dir + " PATH=" + dir + "/menus:" + dir + "/bin:" + bin +
                   ":/usr/bin:/bin " + bin + "/zed " + options);
  }

  // `command` run from the scratch directory; stty is recorded before and after, then the exit status.
  std::unique_ptr<TmuxSession> run(int width, int height, const std::string& command,
                                   const std::string& home = "home") {
    // The user's own menu directory is made in a scratch home, never in the home of whoever runs the tests.
    std::string line = "cd " + scratch.str() + " && export HOME='" + scratch.str() + "/" + home +
                       "' && unset XDG_DATA_HOME XDG_STATE_HOME ZED_MENUS && stty -g > stty.before; " + command +
                       "; echo ZED-EXIT $?; stty -g > stty.after; sleep 600";
    auto session = std::make_unique<TmuxSession>(width, height, line, std::vector<std::string>{});
    EXPECT_TRUE(session->started());
    return session;
  }

  void expectTerminalGivenBack(TmuxSession& t, const std::string& exitLine) {
    EXPECT_TRUE(t.waitForText(exitLine)) << t.screen();
    EXPECT_TRUE(t.waitFor([&](const std::string&) { return scratch.exists("stty.after"); }));
    EXPECT_EQ(scratch.read("stty.before"), scratch.read("stty.after"));
    EXPECT_EQ(t.show("#{alternate_on}"), "0");
    EXPECT_EQ(t.show("#{cursor_flag}"), "1");
  }

  ScratchDir scratch;
  std::string bin;
};

TEST_F(TerminalSession, TheSampleMenuAppearsWithItsFrameAndEscLeavesTheTerminalAsItWas) {
  auto t = run(80, 25, std::string(ZED_SOURCE_DIR) + "/samples/try-zed " + ZED_BINARY_DIR);
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  std::vector<std::string> rows = t->rows();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], kTop + kTop.substr(3, kTop.size() - 6) + "╗");
  EXPECT_EQ(rows[1].rfind("║A shell (type exit to come back)", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find("║List this directory"), std::string::npos);
  EXPECT_EQ(rows[2].rfind("╠═", 0), 0u);
  EXPECT_EQ(rows[20].rfind("╚═", 0), 0u);
  EXPECT_EQ(t->show("#{alternate_on}"), "1");
  // The date, with the pause.
  t->keys({"Down", "Enter"});
  ASSERT_TRUE(t->waitForText(kPause)) << t->screen();
  t->keys({"Space"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Escape"});
  expectTerminalGivenBack(*t, "ZED-EXIT 0");
}

// Every file and directory under `root`: its mode, its modification time and what it holds (a link's target).
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(in), {});
    }
    tree[e.path().string()] = what;
  }
  return tree;
}

// try-zed keeps to its scratch directory: the user's home (with a menu and state directory of its own) is
// left as it was, byte for byte, whatever the run saved or discarded; the scratch directory goes when the run
// kept nothing, and stays when it did, so that every path zed's last lines name is there after the end.
TEST_F(TerminalSession, TryZedLeavesTheHomeAsItWasAndItsLastLinesStayTrue) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // on the menu, back to the menu
    const char* kept;               // in zed's last lines, or nullptr for nothing kept
  };
  const Case cases[] = {
      {"a look, then ESC", {}, nullptr},
      {"an edit that Quit discards", {"M-e", "*", "M-q", "Enter"}, "that Quit discarded are kept in"},
      {"an edit saved under a new name", {"M-e", "*", "M-q", "Down", "Down", "Down", "Enter", "W", "K", "Enter"}, "WK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = "home-" + std::to_string(&c - cases), tmp = scratch.str() + "/tmp-" + home;
    scratch.write(home + "/.local/share/zed/DEFLTMNU.ZDL", "the user's own menu");
    scratch.write(home + "/.local/state/zed/discarded/OWN-20260101-000000.ZDL", "the user's own copy");
    scratch.write(home + "/.profile", "the user's profile\n");
    scratch.mkdir("tmp-" + home);
    const std::map<std::string, std::string> before = treeOf(scratch.path() / home);
    auto t = run(80, 25, "TMPDIR=" + tmp + " " + ZED_SOURCE_DIR + "/samples/try-zed " + ZED_BINARY_DIR, home);
    ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
    t->keys(c.keys);
    ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
    t->keys({"Escape"});
    ASSERT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
    EXPECT_EQ(treeOf(scratch.path() / home), before);
    const std::string said = unwrapped(*t);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path());
    if (!c.kept) {
      EXPECT_TRUE(left.empty()) << said;
      EXPECT_EQ(said.find("try-zed:"), std::string::npos) << said;
      continue;
    }
    EXPECT_NE(said.find(c.kept), std::string::npos) << said;
    ASSERT_EQ(left.size(), 1u) << said;
    EXPECT_NE(said.find("try-zed: what this run saved or kept stays in " + left[0].string() +
                        ": open a menu saved "
                        "there with cd " +
                        left[0].string() + " && zed /Z /S NAME"),
              std::string::npos)
        << said;
    // Each path in zed's lines is there.
    std::istringstream words(said);
    int named = 0;
    for (std::string word; words >> word;) {
      if (word.rfind(left[0].string(), 0) != 0) continue;
      while (!word.empty() && (word.back() == ';' || word.back() == ':' || word.back() == '.' || word.back() == ',' ||
                               word.back() == ')'))
        word.pop_back();
      EXPECT_TRUE(fs::exists(word)) << word << " named in: " << said;
      ++named;
    }
    EXPECT_GT(named, 0) << said;
  }
}

// A terminal that sends Alt+key with the eighth bit set (an xterm as it comes, and tmux in it) types Alt-E
// as "å": on the menu, in the editor's choice of field and in its dialogs that is Alt-E; in a field being
// edited it is the character. Alt-C as "ã", which the PC has no character for, opens the colour editor from
// the choice of field and types nothing in a field.
TEST_F(TerminalSession, AltSentAsTheEighthBitIsAltWhereNoTextIsTyped) {
  const std::vector<int> aRing = {0xc3, 0xa5}, aTilde = {0xc3, 0xa3}, nTilde = {0xc3, 0xb1};  // Alt-E, -C, -Q
  const std::string menuFile = scratch.read("menus/DEFLTMNU.ZDL");
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->bytes(aRing);
  ASSERT_TRUE(t->waitForText("Press Alt-Q to quit.")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitForText("Press ESC to abort.")) << t->screen();
  t->bytes(aRing);
  t->bytes(aTilde);
  t->bytes({'!'});
  ASSERT_TRUE(t->waitForText("Title >å!y hello")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitForText("Press Alt-Q to quit.")) << t->screen();
  t->bytes(aTilde);
  ASSERT_TRUE(t->waitForText("Border Colors")) << t->screen();
  t->keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t->waitForText("Press Alt-Q to quit.")) << t->screen();
  t->bytes(nTilde);
  ASSERT_TRUE(t->waitForText("Quit        discard changes")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), menuFile);
}

TEST_F(TerminalSession, ArrowsAndEnterRunAnItemInItsOwnDirectoryAndTheMenuComesBack) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Down", "Right", "Enter"});
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return !scratch.read("work/out.txt").empty(); })) << t->screen();
  EXPECT_EQ(scratch.read("work/out.txt"), "written in " + fs::canonical(scratch.path() / "work").string() + "\n");
  EXPECT_FALSE(scratch.exists("out.txt"));
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
  EXPECT_EQ(t->screen().find("ZED-EXIT"), std::string::npos);
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0"));
}

// As a new user would: no menu anywhere, `zed /N`, Save As DEFLTMNU; then plain `zed` from another
// directory shows it, with nothing set up by hand, whatever the home directory's name holds.
TEST_F(TerminalSession, ANewMenuIsSavedInTheUsersMenuDirectoryAndFoundFromAnywhere) {
  for (const std::string user : {"home", "x y", "\xd0\xbf\xd1\x91\xd1\x82\xd1\x80"}) {
    SCOPED_TRACE(user);
    const std::string home = user + "/.local/share/zed";
    auto t = run(80, 25, "PATH=/usr/bin:/bin " + bin + "/zed /N", user);
    ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
    t->keys({"Enter"});
    t->type("Home menu");
    t->keys({"Enter", "M-q"});
    ASSERT_TRUE(t->waitForText("MenuPath=M:\\")) << t->screen();
    t->keys({"Down", "Down", "Enter"});  // Save is greyed for a new menu: Save As
    ASSERT_TRUE(t->waitForText("Press enter after typeing filename.")) << t->screen();
    t->type("defltmnu");
    t->keys({"Enter"});
    expectTerminalGivenBack(*t, "ZED-EXIT 0");
    // One line, where the menu went and how to open it; no warning.
    const std::string joined = unwrapped(*t);
    const std::string saved =
        "zed: saved DEFLTMNU in " + fs::canonical(scratch.path()).string() + "/" + home + "; open it with: zed";
    EXPECT_NE(joined.find(saved), std::string::npos) << t->screen();
    EXPECT_EQ(joined.find("zed: "), joined.find(saved)) << t->screen();
    EXPECT_EQ(joined.find("zed: ", joined.find(saved) + 1), std::string::npos) << t->screen();
    EXPECT_TRUE(scratch.exists(home + "/DEFLTMNU.ZDL"));
    EXPECT_TRUE(scratch.exists(home + "/DEFLTMNU.BAT"));
    EXPECT_EQ(fs::read_symlink(scratch.path() / home / "zed_exe"), fs::path(bin) / "zd-menu");
    EXPECT_FALSE(scratch.exists("DEFLTMNU.ZDL"));
    fs::remove(scratch.path() / "stty.after");

    auto again = run(80, 25, "cd work && PATH=/usr/bin:/bin " + bin + "/zed", user);
    ASSERT_TRUE(again->waitFor(menuShown)) << again->screen();
    EXPECT_EQ(again->rows()[1].rfind("║Home menu ", 0), 0u) << again->screen();
    again->keys({"Escape"});
    EXPECT_TRUE(again->waitForText("ZED-EXIT 0")) << again->screen();
    fs::remove(scratch.path() / "stty.after");
  }
}

// zed's exit status tells an error screen from the user leaving (both are the menu program's exit code 1),
// and zed says on standard error what happened and what to do.
TEST_F(TerminalSession, AnErrorScreenEndsWithStatus1AndALineSayingWhatToDo) {
  const std::string menuHome = scratch.str() + "/home/.local/share/zed";
  auto missing = run(200, 25, "PATH=/usr/bin:/bin " + bin + "/zed");
  ASSERT_TRUE(missing->waitForText("Unable to find menu file in path.")) << missing->screen();
  missing->keys({"x"});
  ASSERT_TRUE(missing->waitForText("ZED-EXIT 1")) << missing->screen();
  EXPECT_NE(missing->screen().find("zed: no menu file DEFLTMNU.ZDL in " + menuHome +
                                   ", /usr/bin, /bin; 'zed /N' makes a new menu"),
            std::string::npos)
      << missing->screen();

  scratch.write("menus/BROKEN.ZDL", "not a menu");
  auto broken = start(200, 25, "/S BROKEN");
  ASSERT_TRUE(broken->waitForText("ERROR. Unable to open menu file.")) << broken->screen();
  broken->keys({"x"});
  ASSERT_TRUE(broken->waitForText("ZED-EXIT 1")) << broken->screen();
  EXPECT_NE(broken->screen().find("zed: " + scratch.str() + "/menus/BROKEN.ZDL is not a menu file"), std::string::npos)
      << broken->screen();

  // A save the system refuses (a menu file the user may not write).
  fs::permissions(scratch.path() / "menus/DEFLTMNU.ZDL", fs::perms::owner_read | fs::perms::group_read);
  auto refused = start(200, 25);
  ASSERT_TRUE(refused->waitFor(menuShown)) << refused->screen();
  refused->keys({"M-e"});
  ASSERT_TRUE(refused->waitForText("Title     :")) << refused->screen();
  refused->keys({"*", "M-q", "Down", "Down", "Enter"});  // the first title blanked, then Save
  ASSERT_TRUE(refused->waitForText("Menu file error.")) << refused->screen();
  refused->keys({"Escape"});
  ASSERT_TRUE(refused->waitForText("ZED-EXIT 1")) << refused->screen();
  // One line, however the pane wrapped it: the file, the reason, the kept copy and the command that puts it
  // in place, which does so once the file may be written.
  std::string joined = refused->tmux({"capture-pane", "-p", "-J", "-t", "0"});
  const std::string menuFile = scratch.str() + "/menus/DEFLTMNU.ZDL";
  const std::string kept = scratch.str() + "/home/.local/state/zed/unsaved/DEFLTMNU-";
  EXPECT_NE(joined.find("zed: cannot save " + menuFile + ": Permission denied; the edits are kept in " + kept),
            std::string::npos)
      << joined;
  size_t install = joined.find("to install them: ");
  ASSERT_NE(install, std::string::npos) << joined;
  std::string command = joined.substr(install + 17, joined.find('\n', install) - install - 17);
  fs::permissions(scratch.path() / "menus/DEFLTMNU.ZDL", fs::perms::owner_read | fs::perms::owner_write);
  ChildResult installed = runChild({"sh", "-c", command});
  EXPECT_EQ(installed.status, 0) << command << "\n" << installed.err;
  std::string copy = command.substr(3, command.find(' ', 3) - 3);
  EXPECT_EQ(copy.rfind(kept, 0), 0u) << copy;
  std::ifstream keptBytes(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptBytes), {}), scratch.read("menus/DEFLTMNU.ZDL"));
  std::optional<Menu> installedMenu = decodeMenuFile(scratch.read("menus/DEFLTMNU.ZDL"));
  ASSERT_TRUE(installedMenu);
  EXPECT_EQ(installedMenu->item(1, 1).title, "");  // the edit is in place
  EXPECT_EQ(installedMenu->item(2, 2).title, "Writer");
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.BAT"), launchBatchText(*installedMenu));

  auto left = start(200, 25);
  ASSERT_TRUE(left->waitFor(menuShown)) << left->screen();
  left->keys({"Escape"});
  ASSERT_TRUE(left->waitForText("ZED-EXIT 0")) << left->screen();
  EXPECT_EQ(left->screen().find("zed:"), std::string::npos) << left->screen();
}

// Items whose directory or drive is missing, and one in a directory with a non-ASCII name: a canary shows
// whether the item's program ran, and where.
TEST_F(TerminalSession, AnItemRunsInItsOwnDirectoryOrNotAtAll) {
  auto canary = scratch.write("bin/canary", "#!/bin/sh\necho \"ran in $(pwd)\" >> " + scratch.str() + "/canary.log\n");
  ::chmod(canary.c_str(), 0755);
  scratch.mkdir("M\u00fcsik");
  Menu menu = menuOf({{1, 1, {"Missing directory", "M:\\no\\such", "canary", 0}},
                      {1, 2, {"Missing drive", "Q:\\x", "canary", 0}},
                      {2, 1, {"Music", "M:\\M\x81sik", "canary", 0}}});
  scratch.write("menus/ITEMS.ZDL", encodeMenuFile(menu));
  scratch.write("menus/ITEMS.BAT", launchBatchText(menu));
  const std::string notStarted = "the item was not started.";
  const std::string press = "Press any key to return to the menu.";

  auto t = start(120, 25, "/S ITEMS");
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitForText(press)) << t->screen();
  EXPECT_NE(t->screen().find("Invalid directory"), std::string::npos) << t->screen();
  EXPECT_NE(t->screen().find("M:\\no\\such is the host directory " + scratch.str() +
                             "/no/such, which does not exist; " + notStarted),
            std::string::npos)
      << t->screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(scratch.exists("canary.log"));
  EXPECT_FALSE(menuShown(t->screen()));  // it waits for the key
  t->keys({"x"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();

  t->keys({"Right", "Enter"});
  ASSERT_TRUE(t->waitForText(press)) << t->screen();
  EXPECT_NE(t->screen().find("Invalid drive"), std::string::npos) << t->screen();
  EXPECT_NE(t->screen().find("set ZED_DRIVE_Q=DIRECTORY"), std::string::npos) << t->screen();
  EXPECT_FALSE(scratch.exists("canary.log"));
  t->keys({"x"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();

  t->keys({"Down", "Enter"});
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return scratch.exists("canary.log"); })) << t->screen();
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
  EXPECT_EQ(scratch.read("canary.log"), "ran in " + fs::canonical(scratch.path()).string() + "/M\u00fcsik\n");

  // The dry run says the same instead of what it would start.
  auto dry = start(120, 25, "--dry-run /S ITEMS");
  ASSERT_TRUE(dry->waitFor(menuShown)) << dry->screen();
  dry->keys({"Enter"});
  ASSERT_TRUE(dry->waitForText(kPause)) << dry->screen();
  EXPECT_NE(dry->screen().find("which does not exist; " + notStarted), std::string::npos) << dry->screen();
  EXPECT_EQ(dry->screen().find("Would start"), std::string::npos) << dry->screen();
}

TEST_F(TerminalSession, AnItemWithThePauseShowsThePromptOverItsOutput) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitForText(kPause)) << t->screen();
  std::vector<std::string> rows = t->rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[24].rfind(kPause, 0), 0u) << t->screen();
  EXPECT_NE(t->screen().find("hello-from-item"), std::string::npos) << t->screen();
  EXPECT_EQ(t->show("#{alternate_on}"), "0");  // still the screen the item wrote on
  t->keys({"Enter", "a"});                     // only the space bar ends the pause
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(t->screen().find(kPause), std::string::npos);
  t->keys({"Space"});
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
}

// The prompt is written whole, blanks included, over what the item left on the bottom row.
TEST_F(TerminalSession, ThePausePromptCoversWhatTheItemLeftBetweenItsWords) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t->waitForText(kPause)) << t->screen();
  std::vector<std::string> rows = t->rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[24], kPause + std::string(60 - kPause.size(), 'X')) << t->screen();
  t->keys({"Space"});
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
}

// Save As under another name, over a menu there already: the menu that comes back is the one zed started
// with, and when zed ends it says where the menu went, how to open it, and where the pair it replaced is.
TEST_F(TerminalSession, SaveAsSaysWhereTheMenuWentAndKeepsThePairItReplaced) {
  scratch.write("menus/WORK.ZDL", encodeMenuFile(menuOf({{1, 1, {"Old work", "M:\\", "true", 0}}})));
  scratch.write("menus/WORK.BAT", "old batch");
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"M-e"});
  ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
  t->keys({"Enter"});
  t->type("Changed");
  t->keys({"Enter", "M-q", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t->waitForText("Press enter after typeing filename.")) << t->screen();
  t->type("work");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  EXPECT_EQ(t->rows()[1].rfind("║Say hello ", 0), 0u) << t->screen();  // DEFLTMNU, as zed started
  t->keys({"Escape"});
  expectTerminalGivenBack(*t, "ZED-EXIT 0");
  EXPECT_EQ(decodeMenuFile(scratch.read("menus/WORK.ZDL"))->item(1, 1).title, "Changedlo");  // typed over "Say hello"

  const std::string joined = unwrapped(*t);
  const std::string menus = scratch.str() + "/menus";
  EXPECT_NE(joined.find("zed: saved WORK in " + menus + "; open it with: cd " + menus + " && zed /Z /S WORK"),
            std::string::npos)
      << t->screen();
  const fs::path replaced = scratch.path() / "home/.local/state/zed/replaced";
  ASSERT_TRUE(fs::is_directory(replaced));
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(replaced)) copies.push_back(e.path().string());
  std::sort(copies.begin(), copies.end());
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(scratch.read(fs::path(copies[0]).lexically_relative(scratch.path()).string()), "old batch");
  EXPECT_NE(joined.find("zed: the WORK that Save As replaced is kept in " + copies[1] + " and " + copies[0] +
                        "; to put it back: cp " + copies[1] + " " + menus + "/WORK.ZDL && cp " + copies[0] + " " +
                        menus + "/WORK.BAT"),
            std::string::npos)
      << t->screen();
}

TEST_F(TerminalSession, AltLettersReachTheEditorAndQuittingItStartsTheMenuAgain) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"M-e"});  // the terminal sends ESC e
  ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
  t->keys({"M-q"});
  ASSERT_TRUE(t->waitForText("Quit        discard changes")) << t->screen();
  t->keys({"Enter"});  // Quit: exit code 3, and zed starts the menu again
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
  EXPECT_EQ(t->screen().find("ZED-EXIT"), std::string::npos);
}

TEST_F(TerminalSession, AMouseDoubleClickRunsAnItem) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  // Two presses and releases on row 2, column 45 (the right item of row 1), all in one burst as a quick
  // double click may arrive: terminal mouse reports, button code + 32, column + 32, row + 32.
  std::vector<int> burst;
  for (int code : {0, 3, 0, 3}) burst.insert(burst.end(), {0x1b, '[', 'M', 32 + code, 32 + 45, 32 + 2});
  t->bytes(burst);
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return scratch.exists("mouse/out.txt"); })) << t->screen();
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
}

TEST_F(TerminalSession, ASmallTerminalShowsTheSizeNoticeUntilItGrows) {
  auto t = start(40, 10);
  ASSERT_TRUE(t->waitForText("80 columns and 23 rows.")) << t->screen();
  // Wrapped at words to the terminal's width, each line centred, the block in the middle rows.
  std::vector<std::string> rows = t->rows();
  ASSERT_EQ(rows.size(), 10u);
  const std::vector<std::string> notice = {" This menu needs a terminal of at least",
                                           "        80 columns and 23 rows.",
                                           "  This one has 40 columns and 10 rows:",
                                           "         please make it larger.",
                                           "   Keys do nothing until then; Ctrl-C",
                                           "   leaves zed, with nothing saved or",
                                           "                changed."};
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 8), notice) << t->screen();
  t->resize(70, 20);
  EXPECT_TRUE(t->waitForText("This one has 70 columns and 20 rows: please make it larger.")) << t->screen();
  EXPECT_NE(t->screen().find("This menu needs a terminal of at least 80 columns and 23 rows."), std::string::npos);
  t->resize(80, 22);
  EXPECT_TRUE(t->waitForText("80 columns and 22 rows")) << t->screen();
  t->resize(80, 25);
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0"));
}

TEST_F(TerminalSession, ADryRunReportsAndStartsNothing) {
  auto t = start(80, 25, "--dry-run");
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Down", "Right", "Enter"});
  ASSERT_TRUE(t->waitForText(kPause)) << t->screen();
  std::string screen = t->screen();
  EXPECT_NE(screen.find("Drive M:  directory M:\\work"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Program line: writer"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Would start " + scratch.str() + "/bin/writer in " + scratch.str() + "/work"),
            std::string::npos)
      << screen;
  EXPECT_FALSE(scratch.exists("work/out.txt"));
  t->keys({"Space"});
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
}

TEST_F(TerminalSession, ASignalGivesTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    std::error_code ec;
    fs::remove(scratch.path() / "stty.after", ec);
    auto t = start();
    ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
    pid_t menu = descendantNamed(std::stoi(t->show("#{pane_pid}")), "zd-menu");
    ASSERT_GT(menu, 0);
    ::kill(menu, sig);
    expectTerminalGivenBack(*t, "ZED-EXIT " + std::to_string(128 + sig));
  }
}

// A menu program killed outright cannot give the terminal back: zed puts the terminal's modes back as they
// were before it started the menu, and says what ended it.
TEST_F(TerminalSession, AMenuProgramKilledOutrightLeavesTheTerminalModesAsTheyWere) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  pid_t menu = descendantNamed(std::stoi(t->show("#{pane_pid}")), "zd-menu");
  ASSERT_GT(menu, 0);
  ::kill(menu, SIGKILL);
  EXPECT_TRUE(t->waitForText("ZED-EXIT 137")) << t->screen();
  EXPECT_TRUE(t->waitFor([&](const std::string&) { return scratch.exists("stty.after"); }));
  EXPECT_EQ(scratch.read("stty.before"), scratch.read("stty.after"));
  std::string joined;  // the line lands where the menu left the cursor, and may wrap
  for (const std::string& row : t->rows()) joined += row;
  EXPECT_NE(joined.find("zd-menu was ended by signal 9 (Killed)"), std::string::npos) << t->screen();
}

// A hang-up while the menu is being edited (SIGHUP, or the terminal closed) keeps the edits as a failed save
// does, and the next start of zed says where they are before the menu covers the screen.
TEST_F(TerminalSession, AHangUpInTheEditorKeepsTheEditsAndTheNextStartSaysWhere) {
  const fs::path state = scratch.path() / "home/.local/state/zed";
  for (const bool closeTerminal : {false, true}) {
    SCOPED_TRACE(closeTerminal ? "the terminal closed" : "SIGHUP");
    auto t = start();
    ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
    t->keys({"M-e"});
    ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
    t->keys({"Enter"});
    t->type("Kept edit");
    t->keys({"Enter"});
    ASSERT_TRUE(t->waitForText("Kept edit")) << t->screen();
    pid_t menu = descendantNamed(std::stoi(t->show("#{pane_pid}")), "zd-menu");
    ASSERT_GT(menu, 0);
    if (closeTerminal)
      t->tmux({"kill-server"});
    else
      ::kill(menu, SIGHUP);
    ASSERT_TRUE(t->waitFor([&](const std::string&) { return fs::exists(state / "notes"); })) << t->screen();
    for (int i = 0; i < 50 && ::kill(menu, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.reset();

    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(state / "unsaved")) kept.push_back(e.path().string());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    std::optional<Menu> edited = decodeMenuFile(scratch.read(fs::path(kept[1]).lexically_relative(scratch.path())));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->item(1, 1).title, "Kept edit");
    EXPECT_EQ(scratch.read(fs::path(kept[0]).lexically_relative(scratch.path())), launchBatchText(*edited));

    auto again = start();
    ASSERT_TRUE(again->waitForText("Press any key for the menu.")) << again->screen();
    const std::string joined = unwrapped(*again);
    const std::string menuFile = scratch.str() + "/menus/DEFLTMNU.ZDL";
    EXPECT_NE(
        joined.find("zed: the terminal went away while " + menuFile + " was being edited; the edits are kept in " +
                    kept[1] + " and " + kept[0] + "; to install them: cp " + kept[1] + " " + menuFile + " && cp " +
                    kept[0] + " " + scratch.str() + "/menus/DEFLTMNU.BAT"),
        std::string::npos)
        << again->screen();
    again->keys({"Space"});
    ASSERT_TRUE(again->waitFor(menuShown)) << again->screen();
    EXPECT_EQ(again->rows()[1].rfind("║Say hello", 0), 0u) << again->screen();  // the menu file as it was
    again->keys({"Escape"});
    EXPECT_TRUE(again->waitForText("ZED-EXIT 0")) << again->screen();
    EXPECT_TRUE(fs::is_empty(state / "notes"));  // said once
    fs::remove_all(state);
    fs::remove(scratch.path() / "stty.after");
  }
}

// A terminal that goes away (its window closed, the connection dropped) ends the menu: nothing is left
// behind waiting on reads that fail at once, which would keep a processor busy.
TEST_F(TerminalSession, ClosingTheTerminalEndsTheMenu) {
  // try-zed alone in the pane leads the terminal's session: on a hang-up it alone is told, and it waits for
  // zed before it acts, so the menu learns of it only by its reads failing.
  auto t = std::make_unique<TmuxSession>(80, 25, std::string(ZED_SOURCE_DIR) + "/samples/try-zed " + ZED_BINARY_DIR,
                                         std::vector<std::string>{});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  pid_t menu = descendantNamed(std::stoi(t->show("#{pane_pid}")), "zd-menu");
  ASSERT_GT(menu, 0);
  t->tmux({"kill-server"});
  auto gone = [menu] {
    std::ifstream stat("/proc/" + std::to_string(menu) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  };
  for (int i = 0; i < 50 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(gone()) << "zd-menu " << menu << " still runs without its terminal";
  if (!gone()) ::kill(menu, SIGKILL);
}

}  // namespace
}  // namespace zed

namespace zed {
namespace {

// Keys no terminal description lists, reports the terminal sends by itself, and the cursor keys in the
// other cursor-key mode: the menu acts on the cursor keys and on nothing else.
TEST_F(TerminalSession, SequencesOfNoPcKeyDoNothingAndCursorKeysInEitherModeMove) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  std::vector<int> burst;
  for (const char* s : {"\x1b[25~", "\x1b[23~", "\x1b[I", "\x1b[O", "\x1b[?64;1;2c", "\x1bOj", "\x1b[200~"})
    for (const char* c = s; *c; ++c) burst.push_back(static_cast<unsigned char>(*c));
  t->bytes(burst);
  t->bytes({0x1b, '[', 'B'});  // Down, then Right in the other mode: the right item of row 2, "Writer"
  t->bytes({0x1b, 'O', 'C'});
  t->bytes({'\r'});
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return !scratch.read("work/out.txt").empty(); })) << t->screen();
  EXPECT_TRUE(t->waitFor(menuShown)) << t->screen();
  EXPECT_EQ(t->screen().find("ZED-EXIT"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
}

// On xterm the menu asks for Alt as ESC + key (modes 1036 and 1039), never for the eighth bit (1034), and
// puts the modes back as they were when it ends; ESC e is Alt-E.
TEST_F(TerminalSession, OnXtermAltIsAskedForAsEscapeAndGivenBack) {
  auto t = std::make_unique<TmuxSession>(
      80, 25,
      "cd " + scratch.str() + " && while [ ! -e go ]; do sleep 0.05; done; TERM=xterm HOME=" + scratch.str() +
          " ZED_DRIVE_M=" + scratch.str() + " PATH=" + scratch.str() + "/menus:" + bin + ":/usr/bin:/bin " + bin +
          "/zed; echo ZED-EXIT $?; sleep 600",
      std::vector<std::string>{});
  t->tmux({"pipe-pane", "-o", "-t", "0", "cat > " + scratch.str() + "/out.bin"});
  scratch.write("go", "");
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"M-e"});
  ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
  t->keys({"M-q"});
  ASSERT_TRUE(t->waitForText("Quit        discard changes")) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(
      t->waitFor([&](const std::string&) { return scratch.read("out.bin").find("ZED-EXIT") != std::string::npos; }));
  std::string out = scratch.read("out.bin");
  size_t on = out.find("\x1b[?1036h");
  size_t back = out.rfind("\x1b[?1036r");
  EXPECT_NE(on, std::string::npos);
  EXPECT_NE(out.find("\x1b[?1039h"), std::string::npos);
  EXPECT_NE(back, std::string::npos);
  EXPECT_LT(on, back);
  EXPECT_EQ(out.find("\x1b[?1034h"), std::string::npos);
}

// While nothing is typed the menu still follows the clock: the status line's time and the blinking
// cursor of a field change with the seconds.
TEST_F(TerminalSession, TheClockAndTheFieldCursorGoOnWhileIdle) {
  auto t = start();
  ASSERT_TRUE(t->waitFor(menuShown)) << t->screen();
  auto statusRow = [&] {
    std::vector<std::string> rows = t->rows();
    return rows.size() >= 25 ? rows[24].substr(0, 10) : std::string();
  };
  std::string first = statusRow();
  EXPECT_TRUE(t->waitFor([&](const std::string&) { return statusRow() != first; }, 5)) << first;
  t->keys({"M-e", "Enter"});  // the title of the first item, edited on row 24
  ASSERT_TRUE(t->waitForText("Title     :")) << t->screen();
  auto fieldRow = [&] {
    std::string s = t->tmux({"capture-pane", "-e", "-p", "-t", "0", "-S", "23", "-E", "23"});
    return s;
  };
  std::string shown = fieldRow();
  EXPECT_TRUE(t->waitFor([&](const std::string&) { return fieldRow() != shown; }, 5)) << shown;
  std::string other = fieldRow();
  EXPECT_TRUE(t->waitFor([&](const std::string&) { return fieldRow() == shown; }, 5)) << other;
}

// A terminal that cannot show the menu is refused, with the reason, exit code 2 and the terminal as it was.
TEST_F(TerminalSession, TerminalsThatCannotShowTheMenuAreRefused) {
  struct Case {
    std::string command;
    std::string message;
  };
  const Case cases[] = {
      {"TERM=dumb " + bin + "/zed", "zed: the terminal type \"dumb\" cannot move the cursor"},
      {"TERM=no-such-terminal " + bin + "/zed", "zed: unknown terminal type \"no-such-terminal\""},
      {"env -u TERM " + bin + "/zed", "zed: TERM is not set"},
      {"TERM=dumb " + bin + "/zd-menu", "zd-menu: the terminal type \"dumb\" cannot move the cursor"},
      {"TERM=no-such-terminal " + bin + "/zd-menu", "zd-menu: unknown terminal type \"no-such-terminal\""},
      {bin + "/zed < /dev/null", "zed: standard input and output must be a terminal"},
      {bin + "/zed > out.txt", "zed: standard input and output must be a terminal"},
      {"ZDCT=Z " + bin + "/zd-menu < /dev/null", "zd-menu: standard input and output must be a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::error_code ec;
    fs::remove(scratch.path() / "stty.after", ec);
    auto t = run(80, 25, c.command + " 2> err.txt");
    expectTerminalGivenBack(*t, "ZED-EXIT 2");
    EXPECT_EQ(scratch.read("err.txt").rfind(c.message, 0), 0u) << scratch.read("err.txt");
    std::vector<std::string> rows = t->rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].rfind("ZED-EXIT 2", 0), 0u) << t->screen();  // nothing drawn before it
  }
}

}  // namespace
}  // namespace zed
