/*
 * Checks the two directions of the menu text form against each other and against fixed texts:
 * writing a menu gives the documented lines, reading them back gives an equal menu, and a text
 * that breaks a rule is refused with a line number and a message. Reading tests pass a short TOML
 * string to readMenuText and then look at either the menu or the errors, whichever the text should
 * fill. Round trips start from a menu built in memory and go through writeMenuText first. One test
 * takes its text from the manual, which ties the printed example to the reader.
 */
#include "menudata/menu_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/full_menu.h"
#include "testsupport/menu_of.h"

namespace zed {
namespace {

TEST(MenuText, WritesTheDocumentedForm) {
  Menu m = menuOf(
      {{1, 1, {"A shell (type exit to come back)", "M:\\", "bash", 0}}, {3, 2, {"Say \"hi\"", "", "echo it's", 1}}});
  EXPECT_EQ(writeMenuText(m),
            "border = 7\n"
            "normal = 3\n"
            "highlight = 14\n"
            "\n"
            "[[item]]\n"
            "row = 1\n"
            "column = 1\n"
            "title = \"A shell (type exit to come back)\"\n"
            "path = 'M:\\'\n"
            "file = \"bash\"\n"
            "pause = false\n"
            "\n"
            "[[item]]\n"
            "row = 3\n"
            "column = 2\n"
            "title = 'Say \"hi\"'\n"
            "path = \"\"\n"
            "file = \"echo it's\"\n"
            "pause = true\n");
}

// A manual that cannot be opened leaves example empty, and an empty text is refused, so the test
// then fails instead of passing on nothing.
TEST(MenuText, TheExampleInReadZedReadsAsItSays) {
  std::ifstream in(std::string(ZED_SOURCE_DIR) + "/docs/READ-ZED.TXT");
  std::string line, example;
  bool inside = false;
  while (std::getline(in, line)) {
    // Once the example's opening comment line is met, inside stays true for the rest of the loop;
    // the lines before it are skipped.
    inside = inside || line == "  # comments as TOML has them";
    if (!inside) continue;
    // The manual indents the example by two spaces, which are cut here. The minimum keeps substr
    // within a blank line: with 0 characters it starts at 0, where starting at 2 would throw.
    example += line.substr(std::min<size_t>(2, line.size())) + "\n";
    // pause is the last key of the example; the prose after it must not reach the parser.
    if (line.rfind("  pause = ", 0) == 0) break;
  }
  MenuTextResult r = readMenuText(example);
  ASSERT_TRUE(r.menu) << example << (r.errors.empty() ? "" : r.errors[0].message);
  EXPECT_EQ(*r.menu, menuOf({{1, 1, {"A shell (type exit to come back)", "M:\\", "bash", 0}}}));
}

TEST(MenuText, FullMenuComesBackTheSame) {
  const Menu m = fullMenu();
  const std::string text = writeMenuText(m);
  // The text shows the characters as the screen does.
  EXPECT_NE(text.find("title = \"╔═╗ Item 1 ║ café ╚═╝\""), std::string::npos) << text;
  // An item without texts but with pause set is not empty, so it is written. If it were dropped,
  // its pause would be lost on the way back.
  EXPECT_NE(text.find("row = 5\ncolumn = 2\ntitle = \"\"\npath = \"\"\nfile = \"\"\npause = true\n"),
            std::string::npos);
  MenuTextResult back = readMenuText(text);
  ASSERT_TRUE(back.menu) << (back.errors.empty() ? "" : back.errors[0].message);
  EXPECT_EQ(*back.menu, m);
  // The stored form is compared too, so going through the text must not change a byte of the menu
  // file.
  EXPECT_EQ(encodeMenuFile(*back.menu), encodeMenuFile(m));
}

TEST(MenuText, EveryByteComesBackTheSame) {
  // All 256 byte values, across titles, paths and file names (those break nothing a title holds).
  Menu m;
  // Colours within 1 to 15 are written unchanged, so the comparison of whole menus below can hold.
  m.borderColor = 1;
  m.normalColor = 15;
  m.highlightSet = 1;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Each title in the left column takes 38 bytes: i runs from 0 to 6, as 6 * 38 = 228 is below 256
  // and 7 * 38 = 266 is not. Row 7 gets the last 28 bytes, since substr stops at the end of the
  // string.
  for (int i = 0; i * kTitleFieldLength < 256; ++i) {
    m.item(i + 1, 1).title = all.substr(static_cast<size_t>(i) * kTitleFieldLength, kTitleFieldLength);
  }
  // Neither kind of plain quotes takes these two texts as they are: the apostrophe would end a
  // single-quoted text, and in double quotes the backslash has to be escaped.
  m.item(1, 2).path = "C:\\it's \"quoted\"";
  m.item(1, 2).filename = "'\\";
  const std::string text = writeMenuText(m);
  MenuTextResult back = readMenuText(text);
  ASSERT_TRUE(back.menu) << text << (back.errors.empty() ? "" : back.errors[0].message);
  EXPECT_EQ(*back.menu, m);
}

// The colours lie on both sides of the range, and writing brings each to the nearer end: 0 becomes
// 1, 31 becomes 15 and -51 becomes 1.
TEST(MenuText, AMenuWrittenElsewhereIsWrittenAsTheEditorTakesItUp) {
  Menu m;
  m.borderColor = 0;
  m.normalColor = 31;
  m.highlightSet = -51;
  m.item(2, 2).title = std::string(50, 'T');  // longer than the editor's field: kept whole
  const std::string text = writeMenuText(m);
  // 37 is the length of the three colour lines with their line ends, 11 + 12 + 14.
  EXPECT_EQ(text.substr(0, 37), "border = 1\nnormal = 15\nhighlight = 1\n");
  EXPECT_NE(text.find("title = \"" + std::string(50, 'T') + "\""), std::string::npos);
}

TEST(MenuText, LeftOutKeysTakeTheirDefaults) {
  MenuTextResult r = readMenuText("# only one item\n[[item]]\nrow = 10\ncolumn = 2\nfile = 'top'\n");
  ASSERT_TRUE(r.menu);
  EXPECT_EQ(*r.menu, menuOf({{10, 2, {"", "", "top", 0}}}));

  // Tab and the other control characters stand for their own bytes, as their glyphs do.
  r = readMenuText("[[item]]\nrow = 1\ncolumn = 1\ntitle = \"a\\tb\\u0001○\"\n");
  ASSERT_TRUE(r.menu);
  // The escape \t and the character ○ both become byte 9, so the text has two spellings for what
  // is one byte in the menu.
  EXPECT_EQ(r.menu->item(1, 1).title, "a\tb\x01\x09");
}

TEST(MenuText, BadTextsNameTheLineAndTheFault) {
  // A text to refuse, with the line and message of its first error. A message ending in a space is
  // only the start of the expected one, for errors that go on in the parser's words.
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  const std::string item = "[[item]]\nrow = 1\ncolumn = 1\n";  // lines 1-3
  const std::vector<Case> cases = {
      {"", 1, "the text holds no menu: not one of border, normal, highlight or [[item]]"},
      {"# nothing but a comment\n\n", 1, "the text holds no menu: not one of border, normal, highlight or [[item]]"},
      {"border = 7\nnormal = \n", 2, "not TOML: "},
      {"border = 7\nborder = 8\n", 2, "not TOML: "},
      {"title = \"\xFF\"\n", 1, "not TOML: "},
      {"border = 7\ncolour = 3\n", 2, "unknown key colour; a menu has border, normal, highlight and [[item]]"},
      {item + "name = 'x'\n", 4, "unknown key name in an item; an item has row, column, title, path, file and pause"},
      {"border = \"7\"\n", 1, "border must be a whole number, 1 to 15, not a text"},
      {"highlight = 1.5\n", 1, "highlight must be a whole number, 1 to 15, not a number with a fraction"},
      {"normal = 0\n", 1, "normal is 0; it must be 1 to 15"},
      {"border = 16\n", 1, "border is 16; it must be 1 to 15"},
      {"[[item]]\nrow = 11\ncolumn = 1\n", 2, "row is 11; it must be 1 to 10"},
      {"[[item]]\nrow = 0\ncolumn = 1\n", 2, "row is 0; it must be 1 to 10"},
      {"[[item]]\nrow = 1\ncolumn = 3\n", 3, "column is 3; it must be 1 (left) or 2 (right)"},
      {item + "pause = 1\n", 4, "pause must be true or false, not a whole number"},
      {item + "title = 5\n", 4, "title must be a text in quotes, not a whole number"},
      {"item = 5\n", 1, "item must be written [[item]], once for each menu item, not as a whole number"},
      {"[item]\nrow = 1\n", 1, "item must be written [[item]], once for each menu item, not as a table"},
      {"item = [1]\n", 1, "each item must be a table of row, column, title, path, file and pause"},
      {"border = 7\n\n[[item]]\ncolumn = 1\n", 3, "this item has no row (1 to 10)"},
      {"[[item]]\nrow = 2\n", 1, "this item has no column (1 or 2)"},
      {item + "\n[[item]]\nrow = 1\ncolumn = 1\n", 5, "row 1 column 1 is given twice, first on line 1"},
      {item + "title = '" + std::string(39, 'x') + "'\n", 4,
       "title is 39 characters long; the editor's title field holds at most 38"},
      {item + "path = '" + std::string(74, 'x') + "'\n", 4,
       "path is 74 characters long; the editor's path field holds at most 73"},
      {item + "file = '" + std::string(70, 'x') + "'\n", 4,
       "file is 70 characters long; the editor's file field holds at most 69"},
      {item + "file = '" + std::string(256, 'x') + "'\n", 4,
       "file is 256 characters long; the editor's file field holds at most 69"},
      {item + "title = \"5 €\"\n", 4, "title holds € (U+20AC), which code page 437 has no character for"},
      {item + "path = '日'\n", 4, "path holds 日 (U+65E5), which code page 437 has no character for"},
      // Characters whose code page 437 byte would break the item's line in the launch batch.
      {item + "file = \"GO◙\"\n", 4, "file holds a line feed, which would break its line in the launch batch"},
      {item + "file = \"GO♪\"\n", 4, "file holds a carriage return, which would break its line in the launch batch"},
      {item + "path = 'C:→'\n", 4,
       "path holds an end-of-file mark (Ctrl+Z), which would break its line in the launch batch"},
      // Control characters, most often a DOS path in double quotes, where a backslash starts an escape.
      {item + "path = \"C:\\tmp\"\n", 4,
       "path holds a tab (U+0009), and a path or file name holds no control character; a DOS path is written in "
       "single quotes, as 'C:\\tmp'"},
      {item + "path = \"C:\\\\A\\nDEL *.*\"\n", 4,
       "path holds a line feed (U+000A), and a path or file name holds no control character; a DOS path is written "
       "in single quotes, as 'C:\\tmp'"},
      {item + "file = \"GO\\r\"\n", 4,
       "file holds a carriage return (U+000D), and a path or file name holds no control character; a DOS path is "
       "written in single quotes, as 'C:\\tmp'"},
      {item + "file = \"GO\\u001A\"\n", 4,
       "file holds an end-of-file mark (U+001A), and a path or file name holds no control character; a DOS path "
       "is written in single quotes, as 'C:\\tmp'"},
      {item + "path = \"\\u0000\"\n", 4,
       "path holds a NUL (U+0000), and a path or file name holds no control character; a DOS path is written in "
       "single quotes, as 'C:\\tmp'"},
      {item + "file = \"A\\bB\"\n", 4,
       "file holds a control character (U+0008), and a path or file name holds no control character; a DOS path "
       "is written in single quotes, as 'C:\\tmp'"},
      {item + "file = \"\\u007F\"\n", 4,
       "file holds a control character (U+007F), and a path or file name holds no control character; a DOS path "
       "is written in single quotes, as 'C:\\tmp'"},
      {item + "path = \"E:\\GAMES\"\n", 4, "not TOML: "},
  };
  for (const Case& c : cases) {
    MenuTextResult r = readMenuText(c.text);
    EXPECT_FALSE(r.menu) << c.text;
    // The checks below read errors[0], so an empty list has to stop the test here; the cases after
    // it are then not run.
    ASSERT_FALSE(r.errors.empty()) << c.text;
    EXPECT_EQ(r.errors[0].line, c.line) << c.text;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (c.message.back() == ' ')
      EXPECT_EQ(r.errors[0].message.rfind(c.message, 0), 0u) << r.errors[0].message;
    else
      EXPECT_EQ(r.errors[0].message, c.message) << c.text;
  }

  // The parser's own word for a backslash in double quotes, with the same hint.
  MenuTextResult r = readMenuText(item + "path = \"E:\\GAMES\"\n");
  // \G is no TOML escape, so the parser itself stops here. C:\tmp in the table is different: \t is
  // a valid escape for a tab, so that text parses and is refused afterwards for its control
  // character.
  ASSERT_EQ(r.errors.size(), 1u);
  const std::string& message = r.errors[0].message;
  EXPECT_NE(message.find("escape sequence"), std::string::npos) << message;
  EXPECT_NE(message.find("; a DOS path is written in single quotes, as 'C:\\tmp'"), std::string::npos) << message;
  // In single quotes the same path is taken as it is.
  r = readMenuText(item + "path = 'E:\\GAMES'\nfile = 'C:\\tmp'\n");
  // Single-quoted TOML texts take no escapes, so the \t of C:\tmp stays a backslash and a t.
  ASSERT_TRUE(r.menu);
  EXPECT_EQ(r.menu->item(1, 1).path, "E:\\GAMES");
  EXPECT_EQ(r.menu->item(1, 1).filename, "C:\\tmp");
}

// TOML needs quotes around a text value, so café is refused for its form, although é has a place
// in code page 437.
TEST(MenuText, LettersBeyondAsciiWhereTheParserLooksForBlanks) {
  const std::string item = "[[item]]\nrow = 1\ncolumn = 1\n";
  MenuTextResult r = readMenuText(item + "title = café\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].line, 4);
  EXPECT_EQ(r.errors[0].message.rfind("not TOML: ", 0), 0u);
  r = readMenuText(item + "ýý = 1\n");
  ASSERT_EQ(r.errors.size(), 1u);
  // The letter is two bytes in UTF-8, and the message must hold both together for the search to
  // find it.
  EXPECT_NE(r.errors[0].message.find("ý"), std::string::npos) << r.errors[0].message;

  // After a line-ending backslash the parser skips blanks up to the next character.
  r = readMenuText(item + "title = \"\"\"\\\n   § Ω ok\"\"\"\n");
  ASSERT_TRUE(r.menu) << r.errors[0].message;
  // The backslash, the line end and the three spaces vanish, so the title begins with §, byte
  // 0x15. The blanks between the later characters are kept, and Ω becomes byte 0xEA.
  EXPECT_EQ(r.menu->item(1, 1).title, "\x15 \xEA ok");

  // This private use character is refused even in a comment, unlike the characters of the next
  // test.
  r = readMenuText("border = 7\n# \U000F0001\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].line, 2);
}

// One character of each range the parser's whitespace table misses, where it looks for blanks (a bare
// value) and in a comment: refused, or taken, and never undefined behaviour (the sanitizer build checks).
TEST(MenuText, EveryRangeThatTheParsersBlankTableMissesIsShielded) {
  const std::string item = "[[item]]\nrow = 1\ncolumn = 1\n";
  for (const char* ch : {"\u00A1", "\u0499", "\u2C5E", "\u2FFF", "\u3001", "\u3057", "\uFB26", "\uFDFF", "\uFEFE"}) {
    // As a bare value the character makes its line invalid, and exactly one error may come of it.
    MenuTextResult r = readMenuText(item + "title = " + ch + "\n");
    ASSERT_EQ(r.errors.size(), 1u) << ch;
    EXPECT_EQ(r.errors[0].line, 4) << ch;
    // Behind # the same character is skipped, and the title before it must come out unchanged.
    r = readMenuText(item + "title = \"x\" # " + ch + "\n");
    ASSERT_TRUE(r.menu) << ch << ": " << (r.errors.empty() ? "" : r.errors[0].message);
    EXPECT_EQ(r.menu->item(1, 1).title, "x");
  }
}

// Checking goes on after the first error, so an unknown key, a colour out of range and a column
// out of range are all reported from one reading. Texts that do not parse are expected to give a
// single error in the tests above.
TEST(MenuText, EveryFaultIsReportedInLineOrder) {
  MenuTextResult r = readMenuText("zebra = 1\nborder = 0\n[[item]]\nrow = 1\ncolumn = 9\n");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].line, 1);
  EXPECT_EQ(r.errors[1].line, 2);
  EXPECT_EQ(r.errors[2].line, 5);
  // A title over the editor's field, as an export of a menu written elsewhere has it, is refused.
  Menu m;
  m.borderColor = m.normalColor = m.highlightSet = 1;
  // One character over the 38 of the title field. Writing keeps a long title whole, so a written
  // text cannot always be read back; with the colours in range, the title is what gets this one
  // refused.
  m.item(1, 1).title = std::string(39, 'T');
  EXPECT_FALSE(readMenuText(writeMenuText(m)).menu);
}

}  // namespace
}  // namespace zed
