#include "terminal/screen_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testsupport/child_process.h"
#include "testsupport/description_screen.h"
#include "testsupport/display_pty.h"
#include "testsupport/scratch_dir.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names capabilities as macros; these would clash with ordinary names.
#undef lines
#undef columns

namespace zed {
namespace {

// The description of `term` current while it lives.
class Description {
 public:
  explicit Description(const char* term) {
    const int null = ::open("/dev/null", O_WRONLY);
    int error = 0;
    loaded_ = setupterm(const_cast<char*>(term), null, &error) == OK;
    ::close(null);
  }
  ~Description() {
    if (loaded_ && cur_term != before_) {
      del_curterm(cur_term);
      set_curterm(before_);
    }
  }
  bool loaded() const { return loaded_; }

 private:
  TERMINAL* const before_ = cur_term;
  bool loaded_ = false;
};

TerminalStyle colours(int foreground, int background) {
  TerminalStyle s;
  s.foreground = foreground;
  s.background = background;
  return s;
}

// Each move from a known place takes the shortest of the terminal's moves; from an unknown place, or after
// the right margin, only cursor addressing says where the cursor goes.
TEST(ScreenWriter, MovesTakeTheShortestWayTheTerminalHas) {
  Description d("xterm-256color");
  ASSERT_TRUE(d.loaded());
  ScreenWriter w;
  w.setSize(25, 80);
  EXPECT_EQ(w.moveBytes(4, 9), "\x1b[5;10H");  // nothing known yet
  w.moveTo(4, 9);
  struct Case {
    int row, column;
    std::string bytes;
  } cases[] = {
      {4, 9, ""},              // already there
      {4, 0, "\r"},            // the left margin
      {4, 10, "\x1b[C"},       // one on: cuf1
      {4, 30, "\x1b[31G"},     // on along the row: hpa, as short as cuf here
      {4, 99, "\x1b[90C"},     // ... and cuf where it is shorter
      {4, 5, "\x1b[6G"},       // back along the row: hpa
      {12, 9, "\x1b[13d"},     // down the column: vpa
      {12, 30, "\x1b[13;31H"}  // elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(w.moveBytes(c.row, c.column), c.bytes);
  }
  w.moveTo(4, 79);
  w.put("x", false);
  EXPECT_EQ(w.column(), 80) << "the cursor waits at the margin";
  EXPECT_EQ(w.moveBytes(4, 0), "\x1b[5;1H") << "from there, only cursor addressing";
}

// Where the cursor is after the last column is written: waiting to wrap (am, xenl), on the next row (am
// alone), or still on the last column (no am); at the bottom right, where writing would scroll, not known.
TEST(ScreenWriter, TheCursorAfterTheRightMarginAsEachTerminalLeavesIt) {
  struct Case {
    const char* term;
    int row, column;  // after writing row 4's last column
    int cornerRow, cornerColumn;
  } const cases[] = {
      {"xterm-256color", 4, 80, 24, 80},  // waits; at the corner too
      {"ansi", 5, 0, -1, -1},             // wraps; the corner would scroll
      {"vt52", 4, 79, 24, 79},            // no am: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Description d(c.term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    w.setSize(25, 80);
    w.moveTo(4, 79);
    w.put("x", false);
    EXPECT_EQ(w.row(), c.row);
    EXPECT_EQ(w.column(), c.column);
    w.moveTo(24, 79);
    w.put("x", false);
    EXPECT_EQ(w.row(), c.cornerRow);
    EXPECT_EQ(w.column(), c.cornerColumn);
  }
}

// The writer formats the usual cursor addressing itself: it must give what the terminfo library gives, for
// descriptions whose strings differ, padding included.
TEST(ScreenWriter, CursorAddressingIsWhatTheLibraryFormats) {
  for (const char* term : {"xterm-256color", "vt100", "linux", "screen", "adm3a", "wy50", "sun"}) {
    SCOPED_TRACE(term);
    Description d(term);
    ASSERT_TRUE(d.loaded());
    const char* cup = tigetstr("cup");
    ASSERT_TRUE(cup && cup != reinterpret_cast<char*>(-1));
    ScreenWriter w;
    w.setSize(25, 80);
    for (int row : {0, 9, 24})
      for (int column : {0, 7, 79}) {
        std::string expected;
        static std::string* out;
        out = &expected;
        tputs(tiparm(cup, row, column), 1, [](int c) {
          out->push_back(static_cast<char>(c));
          return c;
        });
        EXPECT_EQ(w.moveBytes(row, column), expected) << row << "," << column;
      }
  }
}

// Delays as the terminal wants them, at 9600 bits a second: none where it has flow control (xon) or the
// line is slower than its padding speed (pb), always where they are mandatory; as many pad characters as
// the line sends in the time (nine bits each), of the terminal's own pad character, none where it has none
// (npc). A '$' that a parameter makes just before a delay is a character.
TEST(ScreenWriter, DelaysOnlyWhereTheTerminalWantsThem) {
  struct Case {
    const char* name;
    const char* strings;
    std::string bytes;  // of moving to row 5, column 1 (0-based 4, 0)
  } const cases[] = {
      {"flow control", "xon, cup=\\E[%i%p1%d;%p2%dH$<5>,", "\x1b[5;1H"},
      {"no flow control", "cup=\\E[%i%p1%d;%p2%dH$<5>,", "\x1b[5;1H" + std::string(5, '\0')},
      {"a line slower than the padding speed", "pb#19200, cup=\\E[%i%p1%d;%p2%dH$<5>,", "\x1b[5;1H"},
      {"a line as fast as the padding speed", "pb#9600, cup=\\E[%i%p1%d;%p2%dH$<5>,",
       "\x1b[5;1H" + std::string(5, '\0')},
      {"mandatory", "xon, cup=\\E[%i%p1%d;%p2%dH$<5/>,", "\x1b[5;1H" + std::string(5, '\0')},
      {"a pad character", "pad=^A, cup=\\E[%i%p1%d;%p2%dH$<5>,", "\x1b[5;1H\x01\x01\x01\x01\x01"},
      {"no pad character", "npc, cup=\\E[%i%p1%d;%p2%dH$<5>,", "\x1b[5;1H"},
      {"a dollar before a delay", "cup=\\E=%p2%' '%+%c%p1%' '%+%c$<2/>,", "\x1b= $" + std::string(2, '\0')},
  };
  ScratchDir dir;
  std::string source;
  int n = 0;
  for (const Case& c : cases)
    source += "p" + std::to_string(n++) + "|" + c.name + ", am, cols#80, lines#25, " + c.strings + "\n";
  dir.write("source.ti", source);
  const ChildResult tic = runChild({"/usr/bin/tic", "-o", dir.str() + "/info", dir.str() + "/source.ti"});
  ASSERT_EQ(tic.status, 0) << tic.err;
  ::setenv("TERMINFO", (dir.str() + "/info").c_str(), 1);
  ::unsetenv("NCURSES_NO_PADDING");
  test::DisplayPty line(25, 80);
  line.setSpeed(B9600);
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TERMINAL* const before = cur_term;
    int error = 0;
    ASSERT_EQ(setupterm(("p" + std::to_string(n++)).c_str(), line.terminal(), &error), OK);
    {
      ScreenWriter w;
      w.setSize(25, 80);
      EXPECT_EQ(w.moveBytes(4, 0), c.bytes);
    }
    del_curterm(cur_term);
    set_curterm(before);
  }
  ::unsetenv("TERMINFO");
}

// An erase leaves blanks in the terminal's own colours unless it erases in the colours in force (bce), and
// with reverse on some terminals leave reverse blanks, others not: an erase is for pens whose blanks look
// the same either way.
TEST(ScreenWriter, ErasingOnlyWherePenAndTerminalAgreeOnTheBlanks) {
  TerminalStyle reverse;
  reverse.reverse = true;
  struct Case {
    const char* term;
    TerminalStyle pen;
    bool erases;
  } const cases[] = {
      {"xterm-256color", colours(7, 0), true},  // bce
      {"screen", colours(7, 0), false},         // colours, no bce
      {"vt100", TerminalStyle(), true},         // no colours at all
      {"linux-m", TerminalStyle(), true},       // bce, no colours: reverse stands for a background
      {"linux-m", reverse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Description d(c.term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    w.setStyle(c.pen);
    EXPECT_EQ(w.canErase(), c.erases);
  }
}

// Where moves do not keep attributes (no msgr), the pen is plain before each move and set again after it.
TEST(ScreenWriter, WithoutMsgrAMoveStartsFromAPlainPen) {
  ScratchDir dir;
  dir.write("source.ti",
            "keeps|moves keep attributes, msgr, cols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH, bold=\\E[1m, "
            "sgr0=\\E[m,\n"
            "loses|moves lose attributes, cols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH, bold=\\E[1m, sgr0=\\E[m,\n");
  const ChildResult tic = runChild({"/usr/bin/tic", "-o", dir.str() + "/info", dir.str() + "/source.ti"});
  ASSERT_EQ(tic.status, 0) << tic.err;
  ::setenv("TERMINFO", (dir.str() + "/info").c_str(), 1);
  TerminalStyle bold;
  bold.bold = true;
  const std::pair<const char*, std::string> cases[] = {{"keeps", "\x1b[3;5H"}, {"loses", "\x1b[m\x1b[3;5H"}};
  for (const auto& [term, move] : cases) {
    SCOPED_TRACE(term);
    Description d(term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    w.setSize(25, 80);
    w.moveTo(0, 0);
    w.setStyle(bold);
    w.take();
    w.moveTo(2, 4);
    EXPECT_EQ(w.take(), move);
  }
  ::unsetenv("TERMINFO");
}

// Only what differs goes out; an attribute that goes away takes sgr0, and the colours are set again after it.
TEST(ScreenWriter, ThePenChangesOnlyWhatDiffers) {
  Description d("xterm-256color");
  ASSERT_TRUE(d.loaded());
  ScreenWriter w;
  EXPECT_EQ(w.depth(), ColourDepth::Sixteen);
  w.setStyle(colours(7, 0));
  EXPECT_EQ(w.take(), "\x1b(B\x1b[m\x1b[37m\x1b[40m");  // nothing known: reset first
  w.setStyle(colours(7, 0));
  EXPECT_EQ(w.take(), "");
  w.setStyle(colours(7, 4));
  EXPECT_EQ(w.take(), "\x1b[44m");
  TerminalStyle bright = colours(11, 4);
  bright.bold = true;
  w.setStyle(bright);
  EXPECT_EQ(w.take(), "\x1b[1m\x1b[93m");
  w.setStyle(colours(11, 4));
  EXPECT_EQ(w.take(), "\x1b(B\x1b[m\x1b[93m\x1b[44m");
  w.forget();
  w.setStyle(colours(11, 4));
  EXPECT_EQ(w.take(), "\x1b(B\x1b[m\x1b[93m\x1b[44m") << "after output of others, nothing is assumed";
}

// What a terminal cannot show is not sent: bold with colours where bold is itself a colour (ncv), any
// attribute where a change of attributes takes a cell of its own (xmc), as the cells after it would move.
TEST(ScreenWriter, AttributesATerminalCannotShowAreLeftOut) {
  TerminalStyle boldColours = colours(3, 4);
  boldColours.bold = true;
  TerminalStyle reverse;
  reverse.reverse = true;
  reverse.bold = true;
  struct Case {
    const char* term;
    TerminalStyle style;
    std::string bytes;  // from a pen not known: the reset comes first
    bool takeACell;
  } cases[] = {
      {"xnuppc-f", boldColours, "\x1b[m\x1b[33m\x1b[44m", false},  // no \x1b[35m, its bold
      {"tvi925", reverse, "\x1bG0", true},
      {"xterm", boldColours, "\x1b(B\x1b[m\x1b[1m\x1b[33m\x1b[44m", false},  // both, where they can be shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Description d(c.term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    EXPECT_EQ(w.attributesTakeACell(), c.takeACell);
    w.setStyle(c.style);
    EXPECT_EQ(w.take(), c.bytes);
  }
}

// setf and setb number colours as the PC does: ANSI red (1) is their 4.
TEST(ScreenWriter, ColoursThroughSetfGoInThePcsOrder) {
  Description d("mgterm");
  ASSERT_TRUE(d.loaded());
  ScreenWriter w;
  EXPECT_EQ(w.depth(), ColourDepth::Eight);
  w.setStyle(colours(1, 4));
  EXPECT_EQ(w.take(), "\x1b[m\x1b[34m\x1b[41m");
}

// The line-drawing set is switched only when a cell needs the other set; sgr0 that holds rmacs leaves it off.
TEST(ScreenWriter, TheLineDrawingSetIsSwitchedOnlyWhenItChanges) {
  Description d("xterm");
  ASSERT_TRUE(d.loaded());
  ScreenWriter w;
  w.setSize(25, 80);
  w.moveTo(0, 0);
  w.setStyle(colours(7, 0));
  w.take();
  w.put("q", true);
  w.put("q", true);
  w.put("a", false);
  w.put("b", false);
  EXPECT_EQ(w.take(), "\x1b(0qq\x1b(Bab");
  w.put("q", true);
  TerminalStyle bold = colours(7, 0);
  bold.bold = true;
  w.setStyle(bold);
  w.setStyle(colours(7, 0));  // sgr0, which holds rmacs
  w.put("a", false);
  EXPECT_EQ(w.take(), "\x1b(0q\x1b[1m\x1b(B\x1b[m\x1b[37m\x1b[40ma");
}

// Where writing the bottom right cell would scroll, the margins are turned off around it, or the display is
// told that the cell cannot be written.
TEST(ScreenWriter, TheBottomRightCellNeverScrolls) {
  struct Case {
    const char* term;
    bool scrolls;
    std::string bytes;  // writing "x" there
  } cases[] = {
      {"xterm", false, "x"},                     // the cursor waits at the margin (xenl)
      {"ansi.sys", false, "\x1b[?7lx\x1b[?7h"},  // wraps at once, but the margins can be turned off
      {"ansi", true, "x"},                       // wraps at once, and always
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Description d(c.term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    w.setSize(25, 80);
    EXPECT_EQ(w.lastCellScrolls(), c.scrolls);
    w.moveTo(24, 78);
    w.put("y", false);  // the line-drawing set known to be off
    w.take();
    w.put("x", false);
    EXPECT_EQ(w.take(), c.bytes);
  }
}

// Where writing the bottom right cell would scroll, the cell is written one to the left and pushed into
// place by inserting the one before it, each in its own colours; read back through the description itself.
TEST(ScreenWriter, TheBottomRightCellIsWrittenByInsertingWhereWritingItWouldScroll) {
  for (const char* term : {"ansi", "cons25", "sun", "xterm"}) {
    SCOPED_TRACE(term);
    Description d(term);
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    w.setSize(25, 80);
    EXPECT_TRUE(w.lastCellWritable());
    EXPECT_EQ(w.lastCellScrolls(), std::string(term) != "xterm");
    w.putCorner("Z", false, colours(1, 4), "Y", false, colours(2, 0));
    test::DescriptionScreen screen(25, 80, false);
    screen.feed(w.take());
    EXPECT_TRUE(screen.faults().empty()) << screen.faults().front();
    // Where it does not scroll (xterm: the cursor waits at the margin) only the last cell is written.
    const bool inserted = w.lastCellScrolls();
    EXPECT_EQ(screen.at(24, 79).text, "Z");
    EXPECT_EQ(screen.at(24, 78).text, inserted ? "Y" : " ");
    if (w.depth() != ColourDepth::None) {
      EXPECT_EQ(screen.at(24, 79).background, 4);
      if (inserted) {
        EXPECT_EQ(screen.at(24, 78).foreground, 2);
      }
    }
    EXPECT_EQ(screen.at(23, 0).text, " ") << "nothing scrolled";
  }
}

// Erasing is used only with the strings the terminal has, and clearing paints the colours given.
TEST(ScreenWriter, ErasingUsesTheTerminalsOwnStrings) {
  {
    Description d("xterm-256color");
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    EXPECT_TRUE(w.erasesInColour());
    EXPECT_TRUE(w.clear(colours(7, 0)));
    EXPECT_EQ(w.take(), "\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J");
    EXPECT_EQ(w.row(), 0);
    EXPECT_EQ(w.column(), 0);
    EXPECT_TRUE(w.erase(12, false));
    EXPECT_TRUE(w.erase(12, true));
    EXPECT_EQ(w.take(), "\x1b[12X\x1b[K");
  }
  {
    Description d("vt100");  // no ech, no bce
    ASSERT_TRUE(d.loaded());
    ScreenWriter w;
    EXPECT_FALSE(w.erasesInColour());
    EXPECT_FALSE(w.erase(12, false));
    EXPECT_EQ(w.take(), "");
  }
}

}  // namespace
}  // namespace zed
