#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/key_script.h"

namespace zed {
namespace {

using In = KeyRead;

DosKey ext(int scan, bool ctrl = false) { return {std::string(1, '\0') + static_cast<char>(scan), ctrl, false}; }
DosKey ch(int c, bool ctrl = false) { return {std::string(1, static_cast<char>(c)), ctrl, false}; }

std::vector<DosKey> decodeAll(const std::vector<In>& inputs, std::map<int, DosKey> extra = {}) {
  KeyDecoder decoder(std::move(extra));
  std::vector<DosKey> keys;
  for (const In& in : inputs)
    for (const DosKey& k : decoder.feed(in)) keys.push_back(k);
  for (const DosKey& k : decoder.feed(In::none())) keys.push_back(k);
  return keys;
}

TEST(KeyDecoder, TurnsTerminalInputIntoDosKeys) {
  DosKey insert = ext(82);
  insert.toggleInsert = true;
  struct Case {
    const char* name;
    std::vector<In> inputs;
    std::vector<DosKey> keys;
  };
  const Case cases[] = {
      {"letters and digits", {In::character('a'), In::character('Z'), In::character('7')}, {ch('a'), ch('Z'), ch('7')}},
      {"carriage return, line feed and keypad Enter are Enter",
       {In::character('\r'), In::character('\n'), In::keyCode(KEY_ENTER)}, {ch(13), ch(13), ch(13)}},
      {"Backspace in both its forms", {In::character(127), In::character(8), In::keyCode(KEY_BACKSPACE)},
       {ch(8), ch(8), ch(8)}},
      {"Tab", {In::character('\t')}, {ch(9)}},
      {"ESC alone", {In::character(27)}, {ch(27)}},
      {"ESC + letter is Alt+letter, in either case", {In::character(27), In::character('e'), In::character(27),
        In::character('C')}, {ext(18), ext(46)}},
      {"ESC ESC", {In::character(27), In::character(27)}, {ch(27), ch(27)}},
      {"ESC + another character is both", {In::character(27), In::character('[')}, {ch(27), ch('[')}},
      {"ESC + a key is both", {In::character(27), In::keyCode(KEY_UP)}, {ch(27), ext(72)}},
      {"ESC ended by an empty read", {In::character(27), In::none(), In::character('e')}, {ch(27), ch('e')}},
      {"Ctrl+letter is its control code with Ctrl", {In::character(1), In::character(3), In::character(26)},
       {ch(1, true), ch(3, true), ch(26, true)}},
      {"Ctrl+Space arrives as NUL", {In::character(0)}, {ch(' ', true)}},
      {"cursor keys",
       {In::keyCode(KEY_UP), In::keyCode(KEY_DOWN), In::keyCode(KEY_LEFT), In::keyCode(KEY_RIGHT),
        In::keyCode(KEY_PPAGE), In::keyCode(KEY_NPAGE), In::keyCode(KEY_HOME), In::keyCode(KEY_END),
        In::keyCode(KEY_DC)},
       {ext(72), ext(80), ext(75), ext(77), ext(73), ext(81), ext(71), ext(79), ext(83)}},
      {"the keypad's corners", {In::keyCode(KEY_A1), In::keyCode(KEY_A3), In::keyCode(KEY_C1), In::keyCode(KEY_C3)},
       {ext(71), ext(73), ext(79), ext(81)}},
      {"Insert toggles the Insert bit", {In::keyCode(KEY_IC)}, {insert}},
      {"function keys", {In::keyCode(KEY_F(1)), In::keyCode(KEY_F(10)), In::keyCode(KEY_F(12))},
       {ext(59), ext(68), ext(134)}},
      {"characters in code page 437", {In::character(0xE9), In::character(0x2588), In::character(0x2554)},
       {ch(130), ch(219), ch(201)}},
      {"characters code page 437 lacks are ignored", {In::character(0x20AC), In::character(0x1F600), In::character(-5)},
       {}},
      {"keys that mean nothing here", {In::keyCode(KEY_SUSPEND), In::keyCode(KEY_MAX + 50)}, {}},
      {"a key code terminfo assigned", {In::keyCode(600)}, {ext(141, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.inputs, {{600, ext(141, true)}}), c.keys);
  }
}

TEST(KeyDecoder, AltLettersGiveTheScanCodesOfTheKeyScripts) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(letter);
    auto script = parseKeyScript(std::string("Alt-") + letter + "\n");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->events.size(), 1u);
    EXPECT_EQ(decodeAll({In::character(27), In::character(letter + 32)}), std::vector<DosKey>{ext(script->events[0].key[1])});
  }
}

TEST(KeyDecoder, AnyInputGivesWellFormedKeys) {
  KeyDecoder decoder;
  for (int c = -2; c <= 0x110000; c += (c < 0x3000 ? 1 : 97)) {
    for (In in : {In::character(c), In::keyCode(c)}) {
      for (const DosKey& k : decoder.feed(in)) {
        ASSERT_TRUE(k.key.size() == 1 || (k.key.size() == 2 && k.key[0] == '\0')) << c;
      }
    }
  }
}

TEST(ModifiedCursorKey, CtrlAndAltGiveTheirOwnScanCodes) {
  struct Case {
    const char* base;
    int modifier;
    std::optional<DosKey> key;
  };
  DosKey shiftInsert = ext(82);
  shiftInsert.toggleInsert = true;
  const Case cases[] = {
      {"kUP", 5, ext(141, true)},  {"kDN", 6, ext(145, true)}, {"kLFT", 7, ext(115, true)},
      {"kRIT", 5, ext(116, true)}, {"kHOM", 5, ext(119, true)}, {"kEND", 5, ext(117, true)},
      {"kPRV", 5, ext(132, true)}, {"kNXT", 5, ext(118, true)}, {"kLFT", 3, ext(155)},
      {"kUP", 2, ext(72)},         {"kIC", 2, shiftInsert},     {"kUP", 1, std::nullopt},
      {"kUP", 9, std::nullopt},    {"kF1", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + std::to_string(c.modifier));
    EXPECT_EQ(modifiedCursorKey(c.base, c.modifier), c.key);
  }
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
