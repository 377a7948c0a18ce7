/*
 * Checks the letter scan codes and the script names against literal numbers, so a wrong constant
 * in the header shows up here. Unknown letters and names must give the empty result.
 */
#include "basis/key_codes.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

TEST(KeyCodes, LetterScanCodes) {
  // The named Alt keys the screens use are the same scan codes.
  EXPECT_EQ(key::extended(key::letterScanCode('e')), key::kAltE);
  EXPECT_EQ(key::extended(key::letterScanCode('Q')), key::kAltQ);
  EXPECT_EQ(key::extended(key::letterScanCode('p')), key::kAltP);
  EXPECT_EQ(key::extended(key::letterScanCode('C')), key::kAltC);
  EXPECT_EQ(key::extended(key::letterScanCode('v')), key::kAltV);
  // The first and last letters and both sides of the M/N middle guard against a shifted table.
  const std::pair<char, int> rows[] = {{'a', 30}, {'z', 44}, {'M', 50}, {'n', 49}, {'w', 17}};
  for (auto [letter, scan] : rows) EXPECT_EQ(key::letterScanCode(letter), scan) << letter;
  for (char c : {'@', '[', '`', '{', '0', ' ', '\xe1'}) EXPECT_EQ(key::letterScanCode(c), 0) << int(c);
  // 59 is the code of ';'. The length 2 is needed to keep the leading NUL.
  EXPECT_EQ(key::extended(59), std::string("\0;", 2));
}

TEST(KeyCodes, KeyScriptNames) {
  struct Case {
    const char* name;
    std::string key;  // empty: no such name
    uint8_t toggles;
  };
  // Names must match in full: a trailing blank or the longer "Insert" is refused. F10 is 59 + 9 =
  // 68, and of these keys only Ins toggles a flag bit.
  const Case cases[] = {
      {"Up", key::extended(72), 0},
      {"pgdn", key::extended(81), 0},
      {"INS", key::extended(82), 128},
      {"Del", key::extended(83), 0},
      {"F1", key::extended(59), 0},
      {"f10", key::extended(68), 0},
      {"Backspace", "\b", 0},
      {"Tab", "\t", 0},
      {"Esc", "\x1b", 0},
      {"F11", "", 0},
      {"F0", "", 0},
      {"Up ", "", 0},
      {"", "", 0},
      {"Insert", "", 0},
  };
  for (const Case& c : cases) {
    key::NamedKey k = key::byName(c.name);
    EXPECT_EQ(k.key, c.key) << c.name;
    EXPECT_EQ(k.toggles, c.toggles) << c.name;
  }
}

}  // namespace
}  // namespace zed
