// The display on every terminal description installed that can move the cursor, read back through a model
// of the terminal made from that description: the menu's screens as the real program draws them, a change
// of size and the exit, each as the display's cells and without a fault of the terminal's rules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/virtual_pc.h"
#include "menudata/menu.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_type.h"
#include "testsupport/description_screen.h"
#include "testsupport/display_pty.h"
#include "testsupport/menu_screen_rig.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace zed {
namespace {

// What the program showed each time it waited for a key.
struct Shot {
  std::array<uint8_t, kVideoBytes> video;
  Pc::Cell focus;
  std::vector<int> spareRows;
};

class RecordingPc : public test::WatchPc {
 public:
  using WatchPc::WatchPc;
  std::string readKey() override {
    if (shots.empty() || shots.back().video != video || shots.back().focus != focus() ||
        shots.back().spareRows != spareRows())
      shots.push_back({video, focus(), spareRows()});
    return WatchPc::readKey();
  }
  std::vector<Shot> shots;
};

// The first screen, a Down key, a clock tick, the editor and its leave dialog, and the screen the program
// leaves when it ends.
const std::vector<Shot>& menuShots() {
  static const std::vector<Shot> shots = [] {
    test::MenuRig rig;
    test::titleEverySlot(rig.menu);
    rig.dir.write("MENUS/DEFLTMNU.ZDL", encodeMenuFile(rig.menu));
    VirtualPcSetup setup = rig.setup;
    setup.keyScript = "Down\nWait 1\nAlt-E\nAlt-Q\nEnter\n";
    RecordingPc pc(makeVirtualPc(setup));
    try {
      runMenuProgram(pc);
    } catch (const MachineStopped&) {
    }
    std::vector<Shot> all = pc.shots;
    all.push_back({pc.video, pc.focus(), pc.spareRows()});
    return all;
  }();
  return shots;
}

// The names of every description installed with cursor addressing the menu can use.
std::vector<std::string> descriptionNames() {
  std::set<std::string> names;
  for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_directory()) names.insert(it->path().filename().string());
  }
  return {names.begin(), names.end()};
}

bool blank(const test::DescriptionCell& c) { return c.text == " " && !c.lineDrawing; }

// The model's cell against the display's: a blank shows only its background and reverse.
std::string difference(const test::DescriptionCell& got, const Glyph& glyph, TerminalStyle want,
                       const test::DescriptionScreen& model) {
  want.foreground = model.foregroundAsRead(want.foreground);
  want.background = model.backgroundAsRead(want.background);
  test::DescriptionCell asRead;
  asRead.bold = want.bold;
  asRead.blink = want.blink;
  asRead.reverse = want.reverse;
  model.attributesAsRead(asRead);
  want.bold = asRead.bold;
  want.blink = asRead.blink;
  want.reverse = asRead.reverse;
  const bool wantBlank = glyph.text == " " && !glyph.lineDrawing;
  if (wantBlank ? blank(got) && got.background == want.background && got.reverse == want.reverse
                : got.text == glyph.text && got.lineDrawing == glyph.lineDrawing && got.foreground == want.foreground &&
                      got.background == want.background && got.bold == want.bold && got.blink == want.blink &&
                      got.reverse == want.reverse)
    return "";
  return "shows '" + got.text + "'" + (got.lineDrawing ? " (line drawing)" : "") + " in " +
         std::to_string(got.foreground) + "/" + std::to_string(got.background) + (got.bold ? " bold" : "") +
         (got.blink ? " blink" : "") + (got.reverse ? " reverse" : "") + ", wanted '" + glyph.text + "'" +
         (glyph.lineDrawing ? " (line drawing)" : "") + " in " + std::to_string(want.foreground) + "/" +
         std::to_string(want.background) + (want.bold ? " bold" : "") + (want.blink ? " blink" : "") +
         (want.reverse ? " reverse" : "");
}

// Runs the shots through the display on `term` and checks each; "" when all is well, else what went wrong.
// `modelled` is false where the model cannot follow the description.
std::string checkDescription(const std::string& term, const std::vector<Shot>& shots, bool& modelled) {
  modelled = false;
  ::setenv("TERM", term.c_str(), 1);
  int rows = kScreenRows, columns = kScreenColumns;
  test::DisplayPty pty(rows, columns);
  std::array<uint8_t, kVideoBytes> video = shots.front().video;
  std::string problem;
  // The description the display reads goes when the check ends, however it ends.
  struct Release {
    ~Release() {
      if (cur_term) del_curterm(cur_term);
      cur_term = nullptr;
    }
  } release;
  {
    TerminalDisplay display(video, pty.terminal());
    if (currentDescriptionProblem() != TerminalTypeProblem::None) return "";
    const ScreenWriter writer;
    const bool fillsInColour = tigetflag("bce") > 0 && tigetnum("xmc") < 0;
    // The bottom right cell can be written where writing it does not scroll, where the margins can be
    // turned off, or where the terminal can insert into the row.
    auto has = [](const char* name) {
      const char* t = tigetstr(name);
      return t && t != reinterpret_cast<char*>(-1) && *t;
    };
    const char *smir = tigetstr("smir"), *rmir = tigetstr("rmir");
    const bool cornerWritable = tigetflag("am") <= 0 || tigetflag("xenl") > 0 || (has("smam") && has("rmam")) ||
                                has("ich") || has("ich1") ||
                                (has("smir") && has("rmir") && std::strcmp(smir, rmir) != 0);
    test::DescriptionScreen model(rows, columns, display.charset().utf8());
    if (model.coloursKeepState() || !model.addressesEveryCell()) return "";
    modelled = true;
    auto check = [&](const std::string& step, std::string bytes) {
      model.feed(bytes);
      for (const std::string& f : model.faults()) return step + ": " + f;
      if (fillsInColour && !model.penPlain()) return step + ": colours or attributes left on after the update";
      const RowFold& fold = display.fold();
      for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
          if (row == rows - 1 && column == columns - 1 && !cornerWritable) continue;
          int pcRow = -1;
          for (int r = 0; r < kScreenRows && pcRow < 0; ++r)
            if (fold.terminalRow(r) == row) pcRow = r;
          uint8_t code = ' ', attribute = 0x07;
          if (pcRow >= 0 && column < kScreenColumns) {
            code = video[(pcRow * kScreenColumns + column) * 2];
            attribute = video[(pcRow * kScreenColumns + column) * 2 + 1];
          }
          const std::string d = difference(model.at(row, column), display.charset().glyph(code),
                                           writer.shownStyle(terminalStyle(attribute, writer.depth())), model);
          if (!d.empty())
            return step + ": row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + " " + d;
        }
      return std::string();
    };
    display.enterFullScreen("");
    for (size_t i = 0; i < shots.size() && problem.empty(); ++i) {
      video = shots[i].video;
      if (i == 2) {  // the terminal grows by a row and a column
        rows = kScreenRows + 1;
        columns = kScreenColumns + 1;
        pty.resize(rows, columns);
        model.resize(rows, columns);
        display.markAllChanged();
      }
      display.update(shots[i].focus, shots[i].spareRows);
      problem = check("screen " + std::to_string(i + 1), pty.drain());
    }
    if (problem.empty()) {
      // The last screen as the exit leaves it, before the terminal's own screen comes back (rmcup may
      // clear it), then the pen given back.
      const std::string giveBack = display.restoreBytes();
      display.restore();
      std::string bytes = pty.drain();
      const size_t at = bytes.rfind(giveBack);
      problem = at == std::string::npos ? "the exit: the bytes that give the terminal back are not sent"
                                        : check("the exit", bytes.substr(0, at));
      if (problem.empty()) {
        model.feed(bytes.substr(at));
        if (!model.faults().empty()) problem = "the exit: " + model.faults().front();
        if (!model.penNormal()) problem = "the exit: the pen is not given back";
      }
    }
  }
  return problem;
}

class EveryDescription : public ::testing::TestWithParam<int> {};
constexpr int kShares = 8;

// Each share of the descriptions (by the order of their names) is a test of its own, run beside the others.
TEST_P(EveryDescription, TheScreensAreTheDisplaysCellsByTheTerminalsOwnRules) {
  ::setenv("LC_ALL", "C", 1);
  // Delays would be real waits on descriptions without a padding character.
  ::setenv("NCURSES_NO_PADDING", "1", 1);
  const std::vector<Shot>& shots = menuShots();
  ASSERT_GE(shots.size(), 5u);
  // The menu's frame and the editor's first field are among them.
  EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const Shot& s) { return s.video[0] == 0xC9; }));
  EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const Shot& s) { return s.video[0] == 'T'; }));
  const std::vector<std::string> names = descriptionNames();
  ASSERT_GT(names.size(), 1000u) << "ncurses-term is not installed";
  int checked = 0, failed = 0, notModelled = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < names.size(); i += kShares) {
    int found = 0;
    const bool loaded = setupterm(names[i].c_str(), -1, &found) == OK;
    const bool moves = loaded && tigetstr("cup") && tigetstr("cup") != reinterpret_cast<char*>(-1);
    if (cur_term) del_curterm(cur_term);  // a description loaded and refused (hardcopy) too
    cur_term = nullptr;
    if (!moves) continue;
    ++checked;
    bool modelled = false;
    const std::string problem = checkDescription(names[i], shots, modelled);
    if (!modelled) ++notModelled;
    if (!problem.empty() && ++failed <= 10) ADD_FAILURE() << names[i] << ": " << problem;
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
  // Descriptions the model cannot follow (colours that keep state, cursor addressing that reaches fewer
  // cells than the screen has) are few: the check covers the rest.
  EXPECT_LT(notModelled * 20, checked) << notModelled << " of " << checked << " not modelled";
}

INSTANTIATE_TEST_SUITE_P(Shares, EveryDescription, ::testing::Range(0, kShares));

}  // namespace
}  // namespace zed
