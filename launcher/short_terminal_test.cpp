// zed on terminals of 24 and 23 rows, as a stock xterm and a tmux window with its status line open: every
// screen whole with the rows it can spare left out, the mouse on the rows shown, nothing done while the
// size notice shows, and the hidden cursor on the selection for screen readers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/tmux_session.h"

namespace zed {
namespace {

namespace fs = std::filesystem;
using Picture = std::vector<std::string>;

// The screens at 80 x 25, trailing blanks cut as capture-pane cuts them; the status line's values vary.
const Picture kMainScreen = {
    "╔══════════════════════════════════════╦══════════════════════════════════════╗",
    "║First canary                          ║Second canary                         ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║                                      ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║Ninth row                             ║                                      ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║Tenth row                             ║                                      ║",
    "╚══════════════════════════════════════╩══════════════════════════════════════╝",
    "Press the \"H\" key for help.           Version 1.0",
    "Press the ESC key to exit.            zed program menu 1.0 - see READ-ZED.TXT",
    "Time       Weekday   Date       Month     Mouse   Keys",
    "<status line>",
};

// Twenty rows: five blocks of three fields, each closed by a separator. The separators are
// therefore rows 4, 8, 12, 16 and 20, and the rows the editor gives up on a short terminal, 20 and
// then 12, are two of them.
const Picture kItemBlocks = {
    "Title     :First canary                Title     :Second canary",
    "Path      :M:\\one                      Path      :M:\\two",
    "Filename  :writer                      Filename  :writer",
    "────────────────────────────────────────────────────────────────────────────────",
    "Title     :                            Title     :",
    "Path      :                            Path      :",
    "Filename  :                            Filename  :",
    "────────────────────────────────────────────────────────────────────────────────",
    "Title     :                            Title     :",
    "Path      :                            Path      :",
    "Filename  :                            Filename  :",
    "────────────────────────────────────────────────────────────────────────────────",
    "Title     :                            Title     :",
    "Path      :                            Path      :",
    "Filename  :                            Filename  :",
    "────────────────────────────────────────────────────────────────────────────────",
    "Title     :                            Title     :",
    "Path      :                            Path      :",
    "Filename  :                            Filename  :",
    "────────────────────────────────────────────────────────────────────────────────",
};

// Expects five bottom rows, which bring the picture to 25. The constants below call this while
// they are initialised, so kItemBlocks has to stay defined above them in this file.
Picture editorScreen(const Picture& bottomRows) {
  Picture p = kItemBlocks;
  p.insert(p.end(), bottomRows.begin(), bottomRows.end());
  return p;
}

// Row 24 shows the content of the selected field, so this picture holds only while the first title
// is selected, as it is just after Alt-E.
const Picture kEditor = editorScreen({
    "Use Pg Up, and Pg Dn to scroll pages. Press Alt-C for menu colors. Page # 1",
    "Mouse is not active at this time. Press the asterik (*) key to Blank an entry.",
    "Press Alt-Q to quit. Press Alt-P to toggle a pause after running the item.",
    "First canary████████████████████████████████████████████████████████████████████",
    "Title is the selection which will appear on menu screen.       Pause after: No",
});

// The text being edited begins after the seven characters "Title >" on row 24, which is why the
// cursor test expects column 7, row 23, counted from 0.
const Picture kFieldEditor = editorScreen({
    "Press the Insert key to insert a space, press the delete key to delete a space.",
    "Old Title",
    "First canary",
    "Title >First canary                          <",
    "Title is the selection which will appear on menu screen.     Press ESC to abort.",
});

// The four choices take rows 21 to 24, so the cursor stands at y 20 on Quit and 21 on Continue
// when no row is left out.
const Picture kLeaveDialog = editorScreen({
    "Quit        discard changes",
    "Continue    return to edit  MenuPath=M:\\menus",
    "Save        keep changes, save as: DEFLTMNU",
    "Save As...  enter a new filename",
    "Use the arrow keys to move, and enter to make a selection.",
});

// Rows 22 and 25 are empty and are the ones left out on short terminals. Three presses of Down
// lead from Border Colors past the two other colour sets to Return to Edit.
const Picture kColourEditor = {
    "╔══════════════════════════════════════╦══════════════════════════════════════╗",
    "║Highlighted menu selection            ║Non-Highlighted menu selection        ║",
    "╠══════════════════════════════════════╬══════════════════════════════════════╣",
    "║Non-Highlighted menu selection        ║Non-Highlighted menu selection        ║",
    "╚══════════════════════════════════════╩══════════════════════════════════════╝",
    "►─Border Colors─◄",
    "                  ┌──┐",
    " 01 02 03 04 05 06│07│08 09 10 11 12 13 14 15",
    " ██ ██ ██ ██ ██ ██│██│██ ██ ██ ██ ██ ██ ██ ██",
    "                  └──┘",
    "  Non-Highlighted Colors",
    "",
    " 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15",
    " ██ ██ ██ ██ ██ ██ ██ ██ ██ ██ ██ ██ ██ ██ ██",
    "",
    "  Highlighted Colors",
    "",
    " 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15",
    " Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi Hi",
    "",
    "  Return to Edit       Press Enter on this line to return to the edit screen.",
    "",
    "Use up/down arrow keys to select the color set you wish to edit.",
    "Use right/left arrow keys to alter color.",
    "",
};

// The text fills 11 rows; the resize adds empty ones up to row 24 so that the prompt lands on row
// 25. Rows 2 and 24, left out on short terminals, are both empty.
const Picture kHelp = [] {
  Picture p = {
      "Help                                                                 Version 1.0",
      "",
      "Instructions",
      "Use the arrow keys or single clicks of the mouse to highlight the program",
      "you wish to use. Press enter or double-click with the mouse to run the",
      "highlighted menu item. Press ESC to exit the program. For more detailed",
      "help and information, read the info file, READ-ZED.TXT.",
      "",
      "zed program menu, version 1.0.",
      "Documentation: the information file READ-ZED.TXT",
      "and the manual pages zed(1) and zd-menu(1).",
  };
  p.resize(24, "");
  p.push_back("Press space bar to return to menu.           zed program menu 1.0 - READ-ZED.TXT");
  return p;
}();

// `full` without its rows `leftOut` (1-based).
Picture without(Picture full, std::vector<int> leftOut) {
  // Sorting through reverse iterators puts the largest row first, so an erase never shifts a row
  // still to be erased. For {3, 19} row 19 goes before row 3; the other way round, the old row 19
  // would already be row 18. Each number must lie between 1 and the picture's height.
  std::sort(leftOut.rbegin(), leftOut.rend());
  for (int row : leftOut) full.erase(full.begin() + (row - 1));
  return full;
}

// Runs the real zed in a tmux pane, with a scratch directory as drive M:. The menu items are
// harmless scripts that leave out.txt in their own directory, so a test can tell from the disk
// which item ran, if any.
class ShortTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    bin = std::string(ZED_BINARY_DIR) + "/bin";
    for (const char* program : {"zed", "zd-menu"})
      ASSERT_TRUE(fs::exists(bin + "/" + program)) << bin << "/" << program << " is not built";
    // Each canary notes in its own directory that it ran.
    auto writer = scratch.write("bin/writer", "#!/bin/sh\necho ran > out.txt\n");
    ::chmod(writer.c_str(), 0755);
    for (const char* dir : {"menus", "home", "one", "two", "nine", "ten"}) scratch.mkdir(dir);
    // Item row n stands on PC row 2n, so these items are on rows 2, 18 and 20. The ninth and tenth
    // lie on either side of separator row 19, where a wrong row mapping would pick the neighbour.
    // The last value, 0, means no pause: the menu comes back without a key.
    Menu menu = menuOf({{1, 1, {"First canary", "M:\\one", "writer", 0}},
                        {1, 2, {"Second canary", "M:\\two", "writer", 0}},
                        {9, 1, {"Ninth row", "M:\\nine", "writer", 0}},
                        {10, 1, {"Tenth row", "M:\\ten", "writer", 0}}});
    // Kept so that tests can compare the file on disk with it byte for byte and show that nothing
    // was saved.
    menuFile = encodeMenuFile(menu);
    scratch.write("menus/DEFLTMNU.ZDL", menuFile);
    scratch.write("menus/DEFLTMNU.BAT", launchBatchText(menu));
  }

  // zed on the menu above in a pane of 80 x `height`; its exit status follows "ZED-EXIT".
  std::unique_ptr<TmuxSession> start(int height) {
    const std::string dir = scratch.str();
    // HOME points into the scratch directory and the two variables are unset, so the settings of
    // whoever runs the tests do not reach zed. The sleep keeps the pane open after zed ends;
    // otherwise the exit status could vanish before it is read.
    const std::string line = "cd " + dir + " && export HOME=" + dir + "/home && unset XDG_DATA_HOME ZED_MENUS; " +
                             "ZED_DRIVE_M=" + dir + " PATH=" + dir + "/menus:" + dir + "/bin:" + bin +
                             ":/usr/bin:/bin " + bin + "/zed; echo ZED-EXIT $?; sleep 600";
    // EXPECT and not ASSERT, because an ASSERT may stand only in a function that returns void.
    auto t = std::make_unique<TmuxSession>(80, height, line, std::vector<std::string>{});
    EXPECT_TRUE(t->started());
    return t;
  }

  // The pane's rows, the main screen's status line values masked.
  static Picture picture(TmuxSession& t) {
    Picture rows = t.rows();
    // "hh:mm:ssAM " first on the status line.
    auto status = [](const std::string& row) {
      // The length is tested first, so a short row is never read past its end. "09:41:07PM Friday"
      // matches: colons at 2 and 5, then "PM " from index 8.
      return row.size() > 11 && row[2] == ':' && row[5] == ':' &&
             (row.substr(8, 3) == "AM " || row.substr(8, 3) == "PM ");
    };
    // Only the last row is masked, so a status line drawn on another row still makes the picture
    // differ.
    if (!rows.empty() && status(rows.back())) rows.back() = "<status line>";
    return rows;
  }

  // Waits until the pane shows `expected`, and says how it differs when it never does.
  static void expectPicture(TmuxSession& t, const Picture& expected, const std::string& what) {
    SCOPED_TRACE(what);
    // The wait's result is dropped on purpose: the comparison after it decides, and prints both
    // pictures when the wait ran out. The lambda ignores the text it is handed and reads the rows
    // afresh, because the mask has to be applied to them.
    t.waitFor([&](const std::string&) { return picture(t) == expected; });
    EXPECT_EQ(picture(t), expected);
  }

  // tmux reports the position even while the cursor is hidden, which is what lets the tests follow
  // it.
  static std::string cursor(TmuxSession& t) { return t.show("#{cursor_x},#{cursor_y}"); }
  static void expectCursor(TmuxSession& t, const std::string& expected, const std::string& what) {
    t.waitFor([&](const std::string&) { return cursor(t) == expected; });
    EXPECT_EQ(cursor(t), expected) << what;
  }

  // Waits until the program has read everything typed into the pane.
  static bool inputRead(TmuxSession& t) {
    // Opens the pane's own terminal and asks the kernel how many input bytes are still unread;
    // zero is the sign that the program has taken them. O_NOCTTY keeps the test from adopting that
    // terminal as its controlling one. A true result means the bytes were read, not that they have
    // been acted on.
    const std::string tty = t.show("#{pane_tty}");
    int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    int waiting = -1;
    bool read = t.waitFor([&](const std::string&) { return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0; });
    ::close(fd);
    return read;
  }

  // True as soon as a single canary has run, so it serves to show that none did.
  bool canaryRan() const {
    for (const char* dir : {"one", "two", "nine", "ten"})
      if (scratch.exists(std::string(dir) + "/out.txt")) return true;
    return false;
  }

  // gtest makes a new fixture object for every test, so an out.txt left by one test cannot be seen
  // by another.
  ScratchDir scratch;
  std::string bin;
  std::string menuFile;
};

TEST_F(ShortTerminal, EveryScreenIsWholeWithOnlyItsSpareRowsLeftOut) {
  struct Size {
    int height;
    std::vector<int> main, editor, colours, help;  // the rows left out, 1-based
  };
  // Each list holds as many rows as the terminal lacks of 25. The field editor and the leave
  // dialog use the `editor` list too, as they keep the same item blocks above their bottom rows.
  const Size sizes[] = {
      {25, {}, {}, {}, {}},
      {24, {19}, {20}, {25}, {2}},
      {23, {3, 19}, {12, 20}, {22, 25}, {2, 24}},
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE("80 x " + std::to_string(size.height));
    auto t = start(size.height);
    // Every picture is awaited before the next keys go out, so no key is sent to a screen that is
    // not up yet.
    expectPicture(*t, without(kMainScreen, size.main), "main screen");
    t->keys({"M-e"});
    expectPicture(*t, without(kEditor, size.editor), "editor");
    t->keys({"Enter"});
    expectPicture(*t, without(kFieldEditor, size.editor), "field editor");
    // Escape gives up the field edit first; Alt-C then opens the colour editor from the edit
    // screen.
    t->keys({"Escape", "M-c"});
    expectPicture(*t, without(kColourEditor, size.colours), "colour editor");
    // Return to Edit is the fourth stop, hence three Downs and Enter; Alt-Q then opens the leave
    // dialog.
    t->keys({"Down", "Down", "Down", "Enter", "M-q"});
    expectPicture(*t, without(kLeaveDialog, size.editor), "leave dialog");
    t->keys({"Enter"});  // Quit: the menu comes back
    expectPicture(*t, without(kMainScreen, size.main), "main screen again");
    t->keys({"h"});
    expectPicture(*t, without(kHelp, size.help), "help screen");
    t->keys({"Space"});
    expectPicture(*t, without(kMainScreen, size.main), "main screen after help");
    t->keys({"Escape"});
    EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
    EXPECT_FALSE(canaryRan());
  }
}

// The screens that end the menu program on an error, on a stock xterm's 24 rows and in tmux's 23: whole,
// never the size notice, and ESC or a key leaves them. A save that fails clears the screen in the editor's
// colours, not on black.
TEST_F(ShortTerminal, ErrorScreensAreWholeAndCanBeLeft) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> keys;  // on the menu, to the error screen
    Picture text;                   // the screen's rows from the top; the rest are empty
    std::string leave;              // the key that leaves it
  };
  const Case cases[] = {
      {"a save over a read-only menu file",
       [&] { ::chmod((scratch.path() / "menus/DEFLTMNU.ZDL").c_str(), 0444); },
       {"M-e", "*", "M-q", "Down", "Down", "Enter"},
       {"Menu file error.", "Press ESC to quit to dos."},
       "Escape"},
      {"a file named like the menu that holds something else",
       [&] { scratch.write("menus/DEFLTMNU.ZDL", "not a menu file at all\n"); },
       {},
       {"ERROR. Unable to open menu file. Make sure the menu's data files",
        "are in the path, or are pointed to from the command line.", "", "Press the any key to continue."},
       "x"},
  };
  for (const Case& c : cases)
    for (int height : {24, 23}) {
      SCOPED_TRACE(std::string(c.what) + ", 80 x " + std::to_string(height));
      scratch.write("menus/DEFLTMNU.ZDL", menuFile);
      ::chmod((scratch.path() / "menus/DEFLTMNU.ZDL").c_str(), 0644);
      c.prepare();
      const std::string before = scratch.read("menus/DEFLTMNU.ZDL");
      auto t = start(height);
      if (!c.keys.empty()) {
        expectPicture(*t, without(kMainScreen, height == 24 ? std::vector<int>{19} : std::vector<int>{3, 19}), "menu");
        t->keys(c.keys);
      }
      Picture expected = c.text;
      expected.resize(static_cast<size_t>(height), "");
      expectPicture(*t, expected, "the error screen");
      t->keys({c.leave});
      EXPECT_TRUE(t->waitForText("ZED-EXIT")) << t->screen();
      EXPECT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), before);
      EXPECT_FALSE(canaryRan());
    }
}

// At 80 x 23 the separators of PC rows 3 and 19 are left out: terminal row 3 shows PC row 4, row 18 PC row 20.
TEST_F(ShortTerminal, MouseReportsLandOnThePcRowTheTerminalRowShows) {
  auto t = start(23);
  expectPicture(*t, without(kMainScreen, {3, 19}), "main screen");
  // The classic xterm mouse report: ESC [ M, then button, column and row, each with 32 added and
  // the positions counted from 1. Column 5, row 3 is sent as 37 and 35. Code 0 is a press of the
  // left button, code 3 a release.
  auto report = [](int code, int column, int row) {
    return std::vector<int>{0x1b, '[', 'M', 32 + code, 32 + column, 32 + row};
  };
  // A press and release on terminal row 3: the empty left item of item row 2 is highlighted.
  std::vector<int> click = report(0, 5, 3);
  for (int b : report(3, 5, 3)) click.push_back(b);
  t->bytes(click);
  // Terminal row 3 is y 2 from 0. Were rows not mapped, the click would count for PC row 3, a
  // separator.
  expectCursor(*t, "1,2", "the highlight on item row 2, shown on terminal row 3");
  // A double click on terminal row 18 runs the tenth row's item, not the ninth's.
  std::vector<int> burst;
  // Two presses and releases go out in one burst, so no delay of the test can split the double
  // click. With rows 3 and 19 gone, PC row 20 shows on terminal row 18; taken as PC row 18, it
  // would start the ninth item.
  for (int code : {0, 3, 0, 3})
    for (int b : report(code, 5, 18)) burst.push_back(b);
  t->bytes(burst);
  // The file shows that the tenth item ran. The check on the ninth waits until the menu is back,
  // when the launch is over.
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return scratch.exists("ten/out.txt"); })) << t->screen();
  expectPicture(*t, without(kMainScreen, {3, 19}), "the menu back");
  EXPECT_FALSE(scratch.exists("nine/out.txt"));
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
}

TEST_F(ShortTerminal, KeysTypedUnderTheSizeNoticeAreDroppedNotKept) {
  // One row fewer than the smallest height at which the screens are shown, so zed puts up its size
  // notice instead.
  auto t = start(22);
  ASSERT_TRUE(t->waitForText("Ctrl-C leaves zed")) << t->screen();
  // On the menu these would run the second canary; in the editor, blank the first title and save.
  t->keys({"Down", "Right", "Enter", "M-e", "*", "M-q", "Down", "Down", "Enter"});
  // A click on the second canary's title, twice.
  std::vector<int> burst;
  // Column 45 lies in the right half, whose titles begin at column 41, and row 2 is the first item
  // row.
  for (int code : {0, 3, 0, 3}) burst.insert(burst.end(), {0x1b, '[', 'M', 32 + code, 32 + 45, 32 + 2});
  t->bytes(burst);
  // The input has to be read while the notice is still up. If the resize came first, zed could
  // find these keys waiting with the menu on screen and rightly act on them.
  ASSERT_TRUE(inputRead(*t));
  t->resize(80, 25);
  expectPicture(*t, kMainScreen, "the menu as it was");
  expectCursor(*t, "1,1", "the highlight still on the first item");
  // The next key is the first one acted on.
  t->keys({"Right"});
  // Starting from "1,1", a single Right gives "40,1". A kept Down or Right from before would have
  // left the highlight elsewhere.
  expectCursor(*t, "40,1", "Right acted on alone");
  EXPECT_FALSE(canaryRan());
  // Equal bytes show that the typed editor keys, which end in a save, changed nothing on disk.
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), menuFile);
  t->keys({"Escape"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
}

TEST_F(ShortTerminal, CtrlCUnderTheSizeNoticeLeavesZedWithTheMenuUntouched) {
  auto t = start(22);
  ASSERT_TRUE(t->waitForText("Ctrl-C leaves zed")) << t->screen();
  // These come before Ctrl-C so that it is tried with other keys already typed, one of which would
  // blank an entry in the editor.
  t->keys({"M-e", "*"});
  t->keys({"C-c"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
  // 0 means the pane is back on its normal screen, so zed has given up the alternate one on its
  // way out.
  EXPECT_EQ(t->show("#{alternate_on}"), "0");
  EXPECT_EQ(scratch.read("menus/DEFLTMNU.ZDL"), menuFile);
  EXPECT_FALSE(canaryRan());
}

// The hidden cursor after each move, as a screen reader reads it: x, y from the top left, 0-based.
TEST_F(ShortTerminal, TheCursorRestsOnTheSelectionOfEachScreen) {
  struct Step {
    std::vector<std::string> keys;
    const char* what;
    std::string at25, at24;  // on 80 x 25, and on 80 x 24 with PC row 19, or 20 in the editor, left out
  };
  // The steps build on one another: each starts where the one before it left the selection, so
  // adding or moving one shifts those after it. The two positions differ only below the row left
  // out: the tenth row is y 19 in full, and 18 once PC row 19 is gone. The colour editor gives up
  // its last row, so its positions stay the same.
  const std::vector<Step> steps = {
      {{}, "first title", "1,1", "1,1"},
      {{"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}, "ninth row's title", "1,17", "1,17"},
      {{"Down", "Right"}, "tenth row's right title", "40,19", "40,18"},
      {{"M-e"}, "editor: the first title field", "0,0", "0,0"},
      {{"Right", "Down"}, "the right path field", "39,1", "39,1"},
      {{"Down", "Down"}, "the second block's title, past the separator", "39,4", "39,4"},
      {{"Enter"}, "the field line editor's cursor", "7,23", "7,22"},
      {{"a", "b"}, "two characters typed", "9,23", "9,22"},
      {{"Escape", "M-c"}, "colour editor: Border Colors", "0,5", "0,5"},
      {{"Down"}, "Non-Highlighted Colors", "0,10", "0,10"},
      {{"Down", "Down", "Enter", "M-q"}, "leave dialog: Quit", "0,20", "0,19"},
      {{"Down"}, "Continue", "0,21", "0,20"},
      {{"Down", "Down", "Enter"}, "Save As: the name's first cell", "34,23", "34,22"},
      {{"W", "K"}, "two letters typed", "36,23", "36,22"},
  };
  // Each height gets a session of its own, so both runs begin on the first title.
  for (int height : {25, 24}) {
    SCOPED_TRACE("80 x " + std::to_string(height));
    auto t = start(height);
    ASSERT_TRUE(t->waitForText("First canary")) << t->screen();
    for (const Step& step : steps) {
      // The first step has no keys and checks where the cursor rests when the menu comes up.
      t->keys(step.keys);
      expectCursor(*t, height == 25 ? step.at25 : step.at24, step.what);
    }
    EXPECT_EQ(t->show("#{cursor_flag}"), "0");  // hidden all along
    t->keys({"Escape", "Enter"});               // the dialog again, then Quit
    EXPECT_TRUE(t->waitForText("First canary")) << t->screen();
    t->keys({"Escape"});
    EXPECT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
  }
}

}  // namespace
}  // namespace zed
