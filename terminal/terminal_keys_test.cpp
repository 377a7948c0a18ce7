#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

DosKey ext(int scan, bool ctrl = false) { return {std::string(1, '\0') + static_cast<char>(scan), ctrl, false}; }
DosKey ch(int c, bool ctrl = false) { return {std::string(1, static_cast<char>(c)), ctrl, false}; }

TEST(ModifiedCursorKey, CtrlAndAltGiveTheirOwnScanCodes) {
  struct Case {
    const char* base;
    int modifier;
    std::optional<DosKey> key;
  };
  DosKey shiftInsert = ext(82);
  shiftInsert.toggleInsert = true;
  const Case cases[] = {
      {"kUP", 5, ext(141, true)},  {"kDN", 6, ext(145, true)},  {"kLFT", 7, ext(115, true)},
      {"kRIT", 5, ext(116, true)}, {"kHOM", 5, ext(119, true)}, {"kEND", 5, ext(117, true)},
      {"kPRV", 5, ext(132, true)}, {"kNXT", 5, ext(118, true)}, {"kLFT", 3, ext(155)},
      {"kUP", 2, ext(72)},         {"kIC", 2, shiftInsert},     {"kUP", 1, ext(72)},
      {"kDC", 1, ext(83)},         {"kUP", 0, std::nullopt},    {"kUP", 9, std::nullopt},
      {"kF1", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + std::to_string(c.modifier));
    EXPECT_EQ(modifiedCursorKey(c.base, c.modifier), c.key);
  }
}

// A terminal that sends Alt+key as the key with its eighth bit set types Latin-1's upper half: each
// character there whose lower seven bits are a key with an Alt form stands for that Alt key.
TEST(EighthBitAltKey, TheUpperHalfOfLatin1StandsForAltWithTheKeyBelowIt) {
  struct Case {
    const char* what;
    char32_t typed;
    std::optional<DosKey> alt;
  };
  const Case cases[] = {
      {"å, Alt-e", U'å', ext(18)},
      {"Å, Alt-E with Shift", U'Å', ext(18)},
      {"ñ, Alt-q", U'ñ', ext(16)},
      {"é, Alt-i", U'é', ext(23)},
      {"ã, Alt-c, which the PC has no character for", U'ã', ext(46)},
      {"ð, Alt-p, which the PC has no character for", U'ð', ext(25)},
      {"±, Alt-1", U'±', ext(120)},
      {"°, Alt-0", U'°', ext(129)},
      {"½, Alt-=", U'½', ext(131)},
      {"the soft hyphen, Alt--", U'\u00AD', ext(130)},
      {"¡, Alt-! has no PC key", U'¡', std::nullopt},
      {"ª, Alt-* has no PC key", U'ª', std::nullopt},
      {"ÿ, Alt-DEL has no PC key", U'ÿ', std::nullopt},
      {"the last control character", U'\u009F', std::nullopt},
      {"a box-drawing character is no Latin-1", U'│', std::nullopt},
      {"a plain letter", U'e', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(eighthBitAltKey(c.typed), c.alt);
  }
  EXPECT_EQ(altKeyOf('e'), ext(18));
  EXPECT_EQ(altKeyOf('E'), ext(18));
  EXPECT_EQ(altKeyOf('!'), std::nullopt);
}

TEST(KeyboardFlags, CtrlIsLetGoAtTheNextKeyAndInsertToggles) {
  DosKey insert = ext(82);
  insert.toggleInsert = true;
  KeyboardFlags flags(1);
  flags.keyRead(ch(3, true));
  EXPECT_EQ(flags.value(), 1 | 4);
  flags.keyRead(ch(3, true));
  EXPECT_EQ(flags.value(), 1 | 4);  // a second Ctrl key keeps it held
  flags.keyRead(ch('a'));
  EXPECT_EQ(flags.value(), 1);
  flags.keyRead(insert);
  EXPECT_EQ(flags.value(), 1 | 128);
  flags.keyRead(insert);
  EXPECT_EQ(flags.value(), 1);
  // The program's own Ctrl bit is not the key's to let go.
  flags.set(1 | 4);
  flags.keyRead(ch('a'));
  EXPECT_EQ(flags.value(), 1 | 4);
}

TEST(KeyboardFlags, LockChangesToggleTheBitsTheProgramKeeps) {
  KeyboardFlags flags(128);
  flags.locksReported(lockBitsFromLeds(2));  // Num Lock on at start
  EXPECT_EQ(flags.value(), 128 | 32);
  flags.set(128);  // the program switches Num Lock off for itself
  flags.locksReported(lockBitsFromLeds(2));
  EXPECT_EQ(flags.value(), 128);
  flags.locksReported(lockBitsFromLeds(2 | 4));  // the user presses Caps Lock
  EXPECT_EQ(flags.value(), 128 | 64);
  flags.locksReported(lockBitsFromLeds(4 | 1));  // Num Lock off, Scroll Lock on
  EXPECT_EQ(flags.value(), 128 | 64 | 32 | 16);
}

}  // namespace
}  // namespace zed
