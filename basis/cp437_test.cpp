/*
 * Checks the code page tables and the UTF-8 routines against fixed samples, then by round trips
 * over the whole byte range. Code 0 is the exception that runs through the tests: it shows as a
 * space, and a space converts back to 32. The malformed sequences are tried both through the
 * string conversion and through the reader beneath it.
 */
#include "basis/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zed {
namespace {

TEST(Cp437, GlyphsOfSampleCodes) {
  struct Case {
    int code;
    char32_t glyph;
  };
  // The samples include both sides of each range boundary: 31 and 32, 126 to 128, and the ends 0
  // and 255.
  const Case cases[] = {
      {0, U' '},   {1, U'☺'},   {2, U'☻'},   {7, U'•'},   {10, U'◙'},       {13, U'♪'},  {26, U'→'},
      {27, U'←'},  {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'},      {127, U'⌂'}, {128, U'Ç'},
      {130, U'é'}, {158, U'₧'}, {176, U'░'}, {179, U'│'}, {185, U'╣'},      {186, U'║'}, {187, U'╗'},
      {188, U'╝'}, {200, U'╚'}, {201, U'╔'}, {204, U'╠'}, {205, U'═'},      {206, U'╬'}, {219, U'█'},
      {224, U'α'}, {225, U'ß'}, {230, U'µ'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(c.code)), c.glyph) << c.code;
}

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares its glyph with 32 and would fail the uniqueness check.
  for (int code = 1; code < 256; ++code) {
    char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " shares its glyph";
    EXPECT_EQ(unicodeToCp437(glyph), code) << code;
  }
  // 0 shows as a space, and a space always means 32.
  EXPECT_EQ(unicodeToCp437(cp437ToUnicode(0)), 32);
}

TEST(Cp437, CharactersWithoutACode) {
  // Tab and newline are refused although codes 9 and 10 exist: those codes stand for the glyphs
  // the PC shows, not for the control characters.
  for (char32_t ch : {U'\0', U'\t', U'\n', U'€', U'Ā', U'😀', U'\u00A9'})
    EXPECT_FALSE(unicodeToCp437(ch).has_value()) << static_cast<uint32_t>(ch);
}

TEST(Cp437, Utf8OutAndIn) {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  std::string utf8 = cp437ToUtf8(all);
  auto back = utf8ToCp437(utf8);
  ASSERT_TRUE(back.has_value());
  std::string expected = all;
  // Byte 0 went out as a space and comes back as 32; the other 255 bytes return unchanged.
  expected[0] = ' ';
  EXPECT_EQ(*back, expected);

  EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(utf8ToCp437("Café ░"), std::string("Caf\x82 \xB0"));
}

TEST(Cp437, MalformedUtf8IsRefused) {
  const char* cases[] = {
      "\x80",              // continuation byte alone
      "\xC3",              // cut short
      "\xE2\x95",          // cut short
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "A\xC3(",  // bad continuation
  };
  for (const char* c : cases) {
    EXPECT_FALSE(utf8ToCp437(c).has_value()) << c;
    size_t pos = 0;
    std::string_view text(c);
    // The reader leaves pos where the bad sequence starts, so for "A\xC3(" the loop ends at 1,
    // after the A.
    while (pos < text.size() && nextUtf8(text, pos)) {
    }
    EXPECT_LT(pos, text.size()) << "the bad sequence stops the reading: " << c;
  }
  // This text is valid UTF-8, so the refusal comes from the code lookup.
  EXPECT_FALSE(utf8ToCp437("price 5€").has_value());
}

TEST(Cp437, AppendUtf8EncodesEveryLength) {
  // One character for each encoded length, from one byte to four.
  for (char32_t ch : {U'A', U'é', U'═', U'😀'}) {
    std::string s;
    appendUtf8(s, ch);
    size_t pos = 0;
    EXPECT_EQ(nextUtf8(s, pos), ch);
    EXPECT_EQ(pos, s.size());
  }
}

}  // namespace
}  // namespace zed
