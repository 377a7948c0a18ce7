/*
 * Checks the terminal model by feeding it short control sequences and reading back characters,
 * styles, cursor and modes. A table covers what ends up as text on a single row, and separate
 * tests cover what text cannot show. Each case starts on a new 25 by 80 model, so no state passes
 * between them. The last test needs no terminal and compares hand-made cells.
 */
#include "testsupport/screen_model.h"

#include <gtest/gtest.h>

namespace zed::bench {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// In the input, a \x escape takes in every hex digit that follows, so the next character must not
// be one.
struct TextCase {
  const char* name;
  std::string input;
  int row;               // from 1
  std::string expected;  // the whole row, trailing blanks trimmed
};

// Found by GoogleTest through the type's namespace; a failure then shows the name instead of raw
// escape bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ScreenText : public testing::TestWithParam<TextCase> {};

TEST_P(ScreenText, RowShowsWhatTheSequencesDrew) {
  TerminalModel t(25, 80);
  t.feed(GetParam().input);
  // Leading blanks are kept, so the column where the text starts is checked too.
  EXPECT_EQ(trimmed(t.screen().text(GetParam().row)), GetParam().expected);
}

// RelativeMoves goes from column 10 back to 7, up and down again, prints z, skips two columns and
// prints w at 10. In InsertMode, X and Y push b to column 4, where Z overwrites it once the mode
// is off. A character in column 80 leaves the cursor waiting there: the next one goes to row 2,
// but a carriage return first keeps it on row 1. For the same reason Z in the last cell does not
// scroll.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenText,
    testing::Values(
        TextCase{"CursorPosition", "\x1b[3;5Hab", 3, "    ab"},
        TextCase{"RowOnlyAndColumnOnly", "\x1b[4dx\x1b[10Gy", 4, "x        y"},
        TextCase{"RelativeMoves", "\x1b[2;10H\x1b[3D\x1b[A\x1b[Bz\x1b[2Cw", 2, "      z  w"},
        TextCase{"CarriageReturnAndBackspace", "abc\rX\bY", 1, "Ybc"},
        TextCase{"LineDrawingSet", "\x1b(0lqk\x1b(Bq", 1, "\u250c\u2500\u2510q"},
        TextCase{"ShiftOutUsesG1", "\x1b)0\x0ex\x0fx", 1, "\u2502x"},
        TextCase{"Utf8BoxDrawing", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", 1, "\u2554\u2550\u2557"},
        TextCase{"RepeatLastCharacter", "A\x1b[3b", 1, "AAAA"},
        TextCase{"EraseToEndOfLine", "abcdef\x1b[1;3H\x1b[K", 1, "ab"},
        TextCase{"EraseToStartOfLine", "abcdef\x1b[1;3H\x1b[1K", 1, "   def"},
        TextCase{"EraseCharacters", "abcdef\x1b[1;2H\x1b[3X", 1, "a   ef"},
        TextCase{"DeleteCharacters", "abcdef\x1b[1;2H\x1b[2P", 1, "adef"},
        TextCase{"InsertCharacters", "abcdef\x1b[1;2H\x1b[2@", 1, "a  bcdef"},
        TextCase{"InsertMode", "abc\x1b[1;2H\x1b[4hXY\x1b[4lZ", 1, "aXYZc"},
        TextCase{"PendingWrapThenPrint", "\x1b[1;80HAB", 2, "B"},
        TextCase{"PendingWrapCancelledByReturn", "\x1b[1;80HA\rB", 1, "B" + std::string(78, ' ') + "A"},
        TextCase{"LastCellDoesNotScroll", "top\x1b[25;80HZ", 1, "top"},
        TextCase{"LineFeedAtBottomScrolls", "top\x1b[2;1Hsecond\x1b[25;1H\n", 1, "second"},
        TextCase{"ScrollRegionKeepsRowsOutside", "keep\x1b[2;1Hgone\x1b[3;1Hup\x1b[2;3r\x1b[3;1H\n", 2, "up"},
        TextCase{"ReverseIndexAtTop", "first\x1b[1;1H\x1bM", 2, "first"},
        TextCase{"DeleteLine", "a\x1b[2;1Hb\x1b[3;1Hc\x1b[2;1H\x1b[M", 2, "c"},
        TextCase{"InsertLine", "a\x1b[2;1Hb\x1b[2;1H\x1b[L", 3, "b"},
        TextCase{"TitleAndDeviceStringsShowNothing", "\x1b]0;title\x07\x1bP+q544e\x1b\\X", 1, "X"},
        TextCase{"PrivateAndIntermediateSequencesShowNothing", "\x1b[?1034h\x1b[>4;1m\x1b[ q\x1b=Q", 1, "Q"},
        TextCase{"BrokenUtf8ShowsReplacement", "\xe2\x95Z", 1, "\ufffdZ"},
        TextCase{"ClearScreen", "junk\x1b[H\x1b[2J", 1, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScreenModel, SequenceSplitAcrossPiecesIsCarriedOver) {
  TerminalModel t(25, 80);
  const std::string whole = "\x1b[5;7H\x1b[96;44m\xe2\x95\x90";
  // One byte at a time splits the escape sequences and also the three UTF-8 bytes of the box
  // character.
  for (char c : whole) t.feed(std::string(1, c));
  const Cell& cell = t.screen().at(5, 7);
  EXPECT_EQ(cell.ch, U'\u2550');
  // SGR 90-97 are the bright colours 8-15, so 96 gives 14.
  EXPECT_EQ(cell.style.foreground, 14);
  EXPECT_EQ(cell.style.background, 4);
}

TEST(ScreenModel, RenditionsSetAndReset) {
  struct Case {
    std::string sgr;
    CellStyle expected;
  };
  CellStyle boldCyan;
  boldCyan.bold = true;
  boldCyan.foreground = 6;
  CellStyle indexed;
  indexed.foreground = 200;
  indexed.background = 9;
  // Bold and red are set and then undone by 22 and 39. The background stays 7 because a style
  // keeps reverse as a flag and does not swap the colours.
  CellStyle blinkReverse;
  blinkReverse.blink = blinkReverse.reverse = true;
  blinkReverse.background = 7;
  const Case cases[] = {
      {"\x1b[0;1m\x1b[36m", boldCyan},
      {"\x1b[38;5;200;101m", indexed},
      {"\x1b[31;1;5;7;47m\x1b[22;39m", blinkReverse},
      {"\x1b[36;44m\x1b(B\x1b[m", CellStyle{}},
      {"\x1b[36;44m\x1b[39;49m", CellStyle{}},
  };
  for (const Case& c : cases) {
    TerminalModel t(25, 80);
    // A rendition alone changes no cell; the x is what carries it onto the screen.
    t.feed(c.sgr + "x");
    EXPECT_EQ(t.screen().at(1, 1).style, c.expected) << testing::PrintToString(c.sgr);
  }
}

TEST(ScreenModel, ErasedCellsTakeTheBackgroundColour) {
  TerminalModel t(25, 80);
  // The first erase runs from column 1 to the end of row 25 in colour 7. The second covers just
  // two cells of row 1 in colour 4, so column 3 keeps the default.
  t.feed("\x1b[30;47m\x1b[25;1H\x1b[K\x1b[44m\x1b[1;1H\x1b[2X");
  EXPECT_EQ(t.screen().at(25, 80).style.background, 7);
  EXPECT_EQ(t.screen().at(1, 2).style.background, 4);
  EXPECT_EQ(t.screen().at(1, 3).style.background, kDefaultColour);
}

TEST(ScreenModel, AlternateScreenKeepsTheNormalOne) {
  TerminalModel t(25, 80);
  t.feed("shell prompt\x1b[?1049h");
  EXPECT_TRUE(t.alternateActive());
  // The prompt is not lost, only out of view while the alternate screen is active.
  EXPECT_EQ(trimmed(t.screen().text(1)), "");
  t.feed("menu\x1b[?1049l");
  EXPECT_FALSE(t.alternateActive());
  EXPECT_EQ(trimmed(t.screen().text(1)), "shell prompt");
  EXPECT_EQ(t.cursorColumn(), 13);  // the cursor saved on the way in
}

TEST(ScreenModel, CursorKeyModeFollowsTheProgram) {
  TerminalModel t(25, 80);
  EXPECT_FALSE(t.cursorKeysApplication());
  t.feed("\x1b[?1h\x1b=");
  EXPECT_TRUE(t.cursorKeysApplication());
  // The keypad mode set by ESC = stays on here, so the answer has to follow the cursor key mode
  // alone.
  t.feed("\x1b[?1l");
  EXPECT_FALSE(t.cursorKeysApplication());
}

TEST(ScreenModel, OutOfRangeMovesStayOnTheScreen) {
  TerminalModel t(25, 80);
  t.feed("\x1b[99;999H");
  EXPECT_EQ(t.cursorRow(), 25);
  EXPECT_EQ(t.cursorColumn(), 80);
  // Both moves stop at the first row and column, and a position of 0 counts as 1.
  t.feed("\x1b[999A\x1b[999D\x1b[0;0H");
  EXPECT_EQ(t.cursorRow(), 1);
  EXPECT_EQ(t.cursorColumn(), 1);
}

TEST(SameLook, BlanksCompareByBackgroundOnly) {
  Cell blankCyan{U' ', {}}, blankRed{U' ', {}}, blankOnBlue{U' ', {}};
  blankCyan.style.foreground = 6;
  blankRed.style.foreground = 1;
  blankOnBlue.style.background = 4;
  // A space shows no foreground, so 6 against 1 makes no difference.
  EXPECT_TRUE(sameLook(blankCyan, blankRed));
  EXPECT_FALSE(sameLook(blankCyan, blankOnBlue));

  Cell reversed{U' ', {}};
  reversed.style.reverse = true;
  reversed.style.foreground = 4;
  EXPECT_TRUE(sameLook(reversed, blankOnBlue));  // reverse shows the foreground as the background

  Cell a{U'a', {}}, boldA{U'a', {}};
  boldA.style.bold = true;
  EXPECT_FALSE(sameLook(a, boldA));
}

}  // namespace
}  // namespace zed::bench
