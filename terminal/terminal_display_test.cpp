// The menu program's first screen as a terminal receives it: zd-menu in a pseudo-terminal, its output fed
// to a model of the terminal's screen.
#include "terminal/terminal_display.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include "menudata/menu.h"
#include "testsupport/display_pty.h"
#include "testsupport/pty_screen.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/screen_model.h"
#include "testsupport/screen_text.h"

namespace zed {
namespace {

using bench::Screen;

class FirstScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Menu menu;
    menu.item(1, 1) = {"Caf\x82 list", "C:\\", "true", 0};  // é in code page 437
    menu.item(2, 2) = {"Editor", "C:\\", "true", 0};
    scratch.write("DEFLTMNU.ZDL", encodeMenuFile(menu));
  }

  // zd-menu's first complete screen (frame, titles, status line) on TERM `term` in locale `lang`, and every
  // byte written up to the end of that update; the program is left again with ESC.
  std::string run(const std::string& term, const std::string& lang, Screen* screen,
                  const std::string& extra = "ZED_AMBIGUOUS_WIDE=") {
    bench::PtyScreen pty({std::string(ZED_BINARY_DIR) + "/bin/zd-menu", "/Z"},
                         {"TERM=" + term, "LANG=" + lang, "LC_ALL=" + lang, "ZDCT=Z", "ESCDELAY=25",
                          "HOME=" + scratch.str(), "PATH=/usr/bin:/bin", extra},
                         scratch.str(), kScreenRows, kScreenColumns);
    pty.readUntil(
        [](const Screen& s) {
          std::string half = s.text(25, 9, 10);
          return (s.at(21, 79).ch == U'╝' || s.at(21, 79).ch == U'┘') && (half == "AM" || half == "PM") &&
                 s.contains("Editor");
        },
        std::chrono::seconds(20));
    *screen = pty.screen();
    std::string output = pty.output();
    pty.session().send("\x1b");
    pty.session().finish(std::chrono::milliseconds(3000));
    return output;
  }

  ScratchDir scratch;
};

// An 8-bit terminal takes bytes from 0x80 on as control codes or as characters of its own set.
TEST_F(FirstScreen, InTheCLocaleOnlyAsciiGoesOutAndTheFrameIsLineDrawing) {
  Screen screen(1, 1);
  std::string output = run("xterm", "C", &screen);
  size_t high = std::find_if(output.begin(), output.end(), [](char c) { return (c & 0x80) != 0; }) - output.begin();
  EXPECT_EQ(high, output.size()) << "a byte from 0x80 on at " << high << " of " << output.size();
  EXPECT_NE(output.find("\x1b(0"), std::string::npos);  // xterm's smacs
  // The double-line frame in the single lines of the line-drawing set; é is no character of the set.
  EXPECT_EQ(screen.text(1, 1, 3), "┌──");
  EXPECT_EQ(screen.text(1, 40, 40), "┬");
  EXPECT_EQ(screen.text(3, 1, 1), "├");
  EXPECT_EQ(screen.text(21, 79, 79), "┘");
  EXPECT_TRUE(screen.contains("│Caf? list")) << screen.text(2);
}

// A terminal set to draw the characters of ambiguous width two cells wide, as ZED_AMBIGUOUS_WIDE says: the
// frame in the line-drawing set, nothing beyond ASCII, every cell where the display put it.
TEST_F(FirstScreen, WhereAmbiguousCharactersAreWideTheFrameIsLineDrawing) {
  Screen screen(1, 1);
  const std::string output = run("xterm-256color", "C.UTF-8", &screen, "ZED_AMBIGUOUS_WIDE=1");
  EXPECT_TRUE(std::none_of(output.begin(), output.end(), [](char c) { return (c & 0x80) != 0; }));
  EXPECT_EQ(screen.text(1, 1, 3), "┌──");
  EXPECT_EQ(screen.text(21, 79, 79), "┘");
  EXPECT_TRUE(screen.contains("│Caf? list")) << screen.text(2);
}

const std::string kFirstPicture = test::picture(R"(
╔══════════════════════════════════════╦══════════════════════════════════════╗
║Café list                             ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║Editor                                ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╠══════════════════════════════════════╬══════════════════════════════════════╣
║                                      ║                                      ║
╚══════════════════════════════════════╩══════════════════════════════════════╝
Press the "H" key for help.           Version 1.0
Press the ESC key to exit.            zed program menu 1.0 - see READ-ZED.TXT
)");

// The same picture whatever strings draw it: erasing in colour (xterm, linux), writing every cell (screen,
// vt100: no back-colour erase), with colours or without (vt100), with padding (vt100).
TEST_F(FirstScreen, InUtf8TheFrameAndTheTitlesAsAPicture) {
  for (const char* term : {"xterm-256color", "linux", "screen", "vt100"}) {
    SCOPED_TRACE(term);
    Screen screen(1, 1);
    run(term, "C.UTF-8", &screen);
    // Rows 1-23: the status line below them shows the time of the run.
    EXPECT_EQ(screen.picture(1, 23), kFirstPicture);
  }
}

// A terminal that does not erase in the colours in force (no bce) shows its own colours, or whatever it
// likes, where it clears: with colours, every cell is written after the clear. Without colours (vt100) the
// terminal's own blanks are the ones wanted: the clear is enough. The terminal model erases in colour, so
// the clear is followed here by a screen of marks in the terminal's colours.
TEST_F(FirstScreen, WhereClearingLeavesTheTerminalsColoursEveryCellIsWritten) {
  const std::pair<const char*, bool> cases[] = {{"screen", true}, {"vt100", false}};
  for (const auto& [term, rewritten] : cases) {
    SCOPED_TRACE(term);
    Screen ignored(1, 1);
    std::string output = run(term, "C.UTF-8", &ignored);
    const std::string clear = "\x1b[H\x1b[J";
    const size_t at = output.find(clear);
    ASSERT_NE(at, std::string::npos);
    // The cursor and the pen saved and given back around the marks (DECSC, DECRC).
    output.insert(at + clear.size(),
                  "\x1b"
                  "7\x1b[m" +
                      std::string(kScreenColumns * kScreenRows, '#') +
                      "\x1b"
                      "8");
    bench::TerminalModel model(kScreenRows, kScreenColumns);
    model.feed(output);
    EXPECT_EQ(model.screen().contains("#"), !rewritten) << model.screen().picture();
    // The blank inside the frame beside the first title.
    if (!rewritten) {
      EXPECT_EQ(model.screen().text(2, 30, 30), "#");
    }
  }
}

TEST_F(FirstScreen, EveryCellHasItsOwnColoursAtEveryDepth) {
  for (const char* term : {"xterm", "xterm-16color", "xterm-256color", "linux", "screen"}) {
    SCOPED_TRACE(term);
    Screen screen(1, 1);
    run(term, "C.UTF-8", &screen);
    EXPECT_EQ(screen.text(1, 1, 1), "╔");
    int defaults = 0;
    for (int row = 1; row <= screen.rows(); ++row)
      for (int column = 1; column <= screen.columns(); ++column) {
        const bench::CellStyle& style = screen.at(row, column).style;
        if (style.foreground == bench::kDefaultColour || style.background == bench::kDefaultColour) {
          if (++defaults == 1) ADD_FAILURE() << "row " << row << " column " << column << " in the terminal's colours";
        }
      }
    EXPECT_EQ(defaults, 0);
  }
}

// A terminal that takes no bytes for a while (a program left it non-blocking and it is full, a stalled
// link): the update that could not be sent is not taken as shown, and the next draws the screen whole.
TEST(TerminalDisplayWrites, AnUpdateTheTerminalDidNotTakeIsDrawnWholeNextTime) {
  ::setenv("TERM", "xterm-256color", 1);
  test::DisplayPty pty(kScreenRows, kScreenColumns);
  std::array<uint8_t, kVideoBytes> video{};
  for (int i = 0; i < kVideoBytes; i += 2) {
    video[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
    video[i + 1] = static_cast<uint8_t>(0x10 + (i / 160) % 7);
  }
  TerminalDisplay display(video, pty.terminal());
  display.enterFullScreen("");
  pty.nonBlocking();
  pty.fill();
  display.update(Pc::Cell{}, {});
  pty.take();  // the junk, and what of the update fitted after it
  // Nothing in the buffer changed; the whole screen goes out all the same.
  display.update(Pc::Cell{}, {});
  bench::TerminalModel model(kScreenRows, kScreenColumns);
  model.feed(pty.take());
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string expected;
    for (int column = 0; column < kScreenColumns; ++column)
      expected += static_cast<char>(video[(row - 1) * 160 + column * 2]);
    EXPECT_EQ(model.screen().text(row), expected) << "row " << row;
  }
  display.restore();
  pty.take();
}

}  // namespace
}  // namespace zed
