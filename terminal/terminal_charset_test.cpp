#include "terminal/terminal_charset.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

// xterm's line-drawing pairs (each key shown by itself).
constexpr const char* kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TerminalCharset, CodePage437InTheTerminalsSet) {
  struct Case {
    const char* codeset;
    const char* acsc;
    uint8_t code;
    // Text and flag are compared together: {"q", true} is a piece of line, {"q", false} would be
    // the letter q.
    Glyph shown;
  };
  // An acsc string is read in pairs, the key first and then what this terminal sends for it. In
  // "llqqCZ", l and q stand for themselves, while C, the double corner's key, is sent as Z.
  const Case cases[] = {
      {"UTF-8", kXtermAcsc, 0xC9, {"╔", false}},
      {"UTF-8", nullptr, 0x82, {"é", false}},
      {"UTF-8", nullptr, 0x00, {" ", false}},
      {"ANSI_X3.4-1968", kXtermAcsc, 'A', {"A", false}},
      {"ANSI_X3.4-1968", kXtermAcsc, 0xC9, {"l", true}},  // double corner as the single one
      {"ANSI_X3.4-1968", kXtermAcsc, 0xCD, {"q", true}},
      {"ANSI_X3.4-1968", kXtermAcsc, 0xBA, {"x", true}},
      {"ANSI_X3.4-1968", kXtermAcsc, 0xB1, {"a", true}},  // medium shade: the checker board
      {"ANSI_X3.4-1968", kXtermAcsc, 0xF8, {"f", true}},  // degree sign
      {"ANSI_X3.4-1968", kXtermAcsc, 0x82, {"?", false}},
      {"ANSI_X3.4-1968", kXtermAcsc, 0x01, {"?", false}},
      {"ANSI_X3.4-1968", kXtermAcsc, 0xFF, {" ", false}},
      {"ANSI_X3.4-1968", nullptr, 0xC9, {"+", false}},  // no line-drawing set: ASCII stands in
      {"ANSI_X3.4-1968", nullptr, 0xCD, {"-", false}},
      {"ANSI_X3.4-1968", nullptr, 0xB1, {":", false}},     // shade: ncurses' stand-in
      {"ANSI_X3.4-1968", kXtermAcsc, 0xDB, {"#", false}},  // full block: xterm has no solid block
      {"ANSI_X3.4-1968", kXtermAcsc, 0x10, {">", false}},  // the colour editor's markers
      {"ANSI_X3.4-1968", kXtermAcsc, 0x11, {"<", false}},
      {"ANSI_X3.4-1968", "++,,", 0x10, {"+", true}},         // a terminal with arrows
      {"ANSI_X3.4-1968", "llqqCZ", 0xC9, {"Z", true}},       // a terminal with double corners
      {"ANSI_X3.4-1968", "ll\x9b\x9b", 0xC4, {"-", false}},  // a line-drawing byte that is a control code
      {"ISO-8859-1", kXtermAcsc, 0x82, {"\xE9", false}},     // é in the locale's own set
      {"ISO-8859-1", kXtermAcsc, 0xF8, {"\xB0", false}},     // ° too
      {"ISO-8859-1", kXtermAcsc, 0xC9, {"l", true}},
      {"KOI8-R", kXtermAcsc, 0xC4, {"q", true}},      // KOI8-R's ─ is 0x80, a control code elsewhere
      {"KOI8-R", kXtermAcsc, 0xCD, {"\xA0", false}},  // its ═ is 0xA0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " code " + std::to_string(c.code));
    TerminalCharset charset(c.codeset, c.acsc);
    EXPECT_EQ(charset.glyph(c.code), c.shown);
  }
}

// A terminal that draws the characters of ambiguous width two cells wide: in UTF-8 every glyph is still one
// cell (ASCII, the line-drawing set, a stand-in or "?"), and typed UTF-8 still reads as UTF-8.
TEST(TerminalCharset, WhereAmbiguousCharactersAreWideEveryGlyphIsOneCell) {
  struct Case {
    uint8_t code;
    Glyph shown;
  } const cases[] = {
      {'A', {"A", false}},  {0xC9, {"l", true}},  {0xCD, {"q", true}},  {0xB1, {"a", true}},
      {0x82, {"?", false}}, {0xDB, {"#", false}}, {0x00, {" ", false}},
  };
  TerminalCharset wide("UTF-8", kXtermAcsc, true);
  EXPECT_TRUE(wide.utf8());
  EXPECT_TRUE(wide.usesLineDrawing());
  for (const Case& c : cases) EXPECT_EQ(wide.glyph(c.code), c.shown) << int(c.code);
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = wide.glyph(static_cast<uint8_t>(code));
    ASSERT_EQ(g.text.size(), 1u) << code;
    EXPECT_LT(static_cast<unsigned char>(g.text[0]), 0x80) << code;
  }
  const DecodedChar e = wide.decode("\xC3\xA9");
  EXPECT_EQ(e.status, DecodedChar::Complete);
  EXPECT_EQ(e.ch, U'é');
  EXPECT_FALSE(TerminalCharset("UTF-8", kXtermAcsc).usesLineDrawing());
}

// CP1252 matters here because it has printable characters at 0x80 to 0x9F, and EUC-JP because its
// characters can take several bytes, while a glyph must be one byte outside the two control
// ranges.
TEST(TerminalCharset, NoGlyphHoldsAControlCodeOutsideUtf8) {
  for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252", "EUC-JP"}) {
    SCOPED_TRACE(codeset);
    TerminalCharset charset(codeset, kXtermAcsc);
    EXPECT_FALSE(charset.utf8());
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
      const Glyph& g = charset.glyph(static_cast<uint8_t>(code));
      ASSERT_EQ(g.text.size(), 1u) << code;
      // Where char is signed, 0xE9 would read as -23 and fall outside both ranges.
      unsigned char b = static_cast<unsigned char>(g.text[0]);
      EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b >= 0xA0) << code << " as " << static_cast<int>(b);
      if (std::string(codeset) == "ANSI_X3.4-1968") {
        EXPECT_LT(b, 0x80) << code;
      }
    }
  }
}

// The codeset decides what a byte means: 0xE5 is å in ISO-8859-1, the start of a longer character
// in UTF-8 and no character in ASCII. A lone 0xC3 may still be completed, so it is Incomplete, but
// 0xC3 followed by a letter cannot be and is Invalid.
TEST(TerminalCharset, TypedBytesBecomeCharacters) {
  struct Case {
    const char* codeset;
    std::string bytes;
    DecodedChar::Status status;
    char32_t ch;
    size_t length;
  };
  const Case cases[] = {
      {"UTF-8", "a", DecodedChar::Complete, U'a', 1},
      {"UTF-8", "\x1b[A", DecodedChar::Complete, 0x1B, 1},
      {"UTF-8", "\xC3\xA5x", DecodedChar::Complete, U'å', 2},
      {"UTF-8", "\xE2\x95\x94", DecodedChar::Complete, U'╔', 3},
      {"UTF-8", "\xE2\x95", DecodedChar::Incomplete, 0, 0},
      {"UTF-8", "\xC3", DecodedChar::Incomplete, 0, 0},
      {"UTF-8",
       "\xC3"
       "a",
       DecodedChar::Invalid, 0, 0},
      {"UTF-8", "\xE5", DecodedChar::Incomplete, 0, 0},  // eighth-bit å: a lead byte, waiting for more
      {"UTF-8", "\xFF", DecodedChar::Invalid, 0, 0},
      {"UTF-8", "\xE0\x80\x80", DecodedChar::Invalid, 0, 0},  // overlong
      {"UTF-8", "", DecodedChar::Incomplete, 0, 0},
      {"ISO-8859-1", "\xE5", DecodedChar::Complete, U'å', 1},
      {"ISO-8859-15", "\xA4", DecodedChar::Complete, U'€', 1},
      {"KOI8-R", "\xC1", DecodedChar::Complete, U'а', 1},
      {"ANSI_X3.4-1968", "\xE5", DecodedChar::Invalid, 0, 0},
      {"ANSI_X3.4-1968", "q", DecodedChar::Complete, U'q', 1},
      {"EUC-JP", "\xA4\xA2", DecodedChar::Complete, U'あ', 2},
      {"EUC-JP", "\xA4", DecodedChar::Incomplete, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + testing::PrintToString(c.bytes));
    DecodedChar d = TerminalCharset(c.codeset).decode(c.bytes);
    EXPECT_EQ(d.status, c.status);
    // The character and the length have a meaning only with Complete, so other rows check the
    // status alone.
    if (c.status == DecodedChar::Complete) {
      EXPECT_EQ(d.ch, c.ch);
      EXPECT_EQ(d.length, c.length);
    }
  }
}

}  // namespace
}  // namespace zed
