/*
 * Checks the key script parser from text to event records: which key code, flag bits, mouse cell
 * or read count a line turns into, and which line number a bad script reports. Small builders make
 * the expected events by changing a few fields of a default ScriptEvent. The defaulted operator==
 * then compares whole records, so a stray Ctrl bit or a leftover column fails as well. Single-line
 * cases go through eventsOf; the tests of Start, of errors and of arbitrary bytes call
 * parseKeyScript directly, because they need the type-ahead or the error record.
 */
#include "console/key_script.h"

#include <gtest/gtest.h>

#include "basis/key_codes.h"

namespace zed {
namespace {

std::string ext(int scan) { return key::extended(scan); }

// The kind stays at its default, Key. The toggle is for Ins, whose delivery flips the Insert bit,
// 128.
ScriptEvent key(std::string k, bool ctrl = false, uint8_t toggle = 0) {
  ScriptEvent e;
  e.key = std::move(k);
  e.ctrl = ctrl;
  e.toggleFlags = toggle;
  return e;
}
ScriptEvent lock(uint8_t bit) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Lock;
  e.toggleFlags = bit;
  return e;
}
ScriptEvent mouse(int column, int row, bool down) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Mouse;
  e.column = column;
  e.row = row;
  e.buttonDown = down;
  return e;
}
ScriptEvent wait(long reads) {
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Wait;
  e.reads = reads;
  return e;
}

// Without a "Start" line the parser files the events under `events`, so that list is returned. A
// line that does not parse records a test failure with the parser's message and yields an empty
// list, so the caller's loop goes on to the remaining cases.
std::vector<ScriptEvent> eventsOf(const std::string& line) {
  KeyScriptError error;
  auto script = parseKeyScript(line, &error);
  EXPECT_TRUE(script.has_value()) << line << ": " << error.message;
  return script ? script->events : std::vector<ScriptEvent>{};
}

TEST(KeyScript, KeyNamesAndTheirCodes) {
  struct Case {
    std::string line;
    ScriptEvent event;
  };
  // The Wait rows pin rounding half up on the decimal value: 2.345 s is 234.5 reads and becomes
  // 235. In binary floating point 0.29 * 100 falls just under 29 and 1.005 * 100 just under 100.5,
  // so truncating the one or rounding the other would give 28 and 100. Char 0 is built with the
  // count constructor because a literal would end at the NUL.
  const Case cases[] = {
      {"Up", key(ext(72))},
      {"Down", key(ext(80))},
      {"Left", key(ext(75))},
      {"Right", key(ext(77))},
      {"PgUp", key(ext(73))},
      {"PgDn", key(ext(81))},
      {"Home", key(ext(71))},
      {"End", key(ext(79))},
      {"Ins", key(ext(82), false, 128)},
      {"Del", key(ext(83))},
      {"Enter", key("\r")},
      {"Esc", key("\x1b")},
      {"Space", key(" ")},
      {"Backspace", key("\b")},
      {"Tab", key("\t")},
      {"F1", key(ext(59))},
      {"F2", key(ext(60))},
      {"F5", key(ext(63))},
      {"F9", key(ext(67))},
      {"F10", key(ext(68))},
      {"enter", key("\r")},
      {"  PGDN  # a comment", key(ext(81))},
      // Alt with a letter: the letter key's scan code.
      {"Alt-Q", key(ext(16))},
      {"Alt-W", key(ext(17))},
      {"Alt-E", key(ext(18))},
      {"Alt-R", key(ext(19))},
      {"Alt-T", key(ext(20))},
      {"Alt-Y", key(ext(21))},
      {"Alt-U", key(ext(22))},
      {"Alt-I", key(ext(23))},
      {"Alt-O", key(ext(24))},
      {"Alt-P", key(ext(25))},
      {"Alt-A", key(ext(30))},
      {"Alt-S", key(ext(31))},
      {"Alt-D", key(ext(32))},
      {"Alt-F", key(ext(33))},
      {"Alt-G", key(ext(34))},
      {"Alt-H", key(ext(35))},
      {"Alt-J", key(ext(36))},
      {"Alt-K", key(ext(37))},
      {"Alt-L", key(ext(38))},
      {"Alt-Z", key(ext(44))},
      {"Alt-X", key(ext(45))},
      {"Alt-C", key(ext(46))},
      {"Alt-V", key(ext(47))},
      {"Alt-B", key(ext(48))},
      {"Alt-N", key(ext(49))},
      {"Alt-M", key(ext(50))},
      {"alt-e", key(ext(18))},
      // Ctrl: a letter gives its control code; other keys keep theirs.
      {"Ctrl-A", key("\x01", true)},
      {"Ctrl-z", key("\x1a", true)},
      {"Ctrl-M", key("\r", true)},
      {"Ctrl-Space", key(" ", true)},
      {"Ctrl-Enter", key("\r", true)},
      {"Ctrl-Up", key(ext(72), true)},
      {"Ctrl-Alt-E", key(ext(18), true)},
      {"Ctrl-Ins", key(ext(82), true, 128)},
      // Codes, lock keys, the mouse and the clock.
      {"Char 0", key(std::string(1, '\0'))},
      {"Char 65", key("A")},
      {"Char 255", key("\xFF")},
      {"NumLock", lock(32)},
      {"CapsLock", lock(64)},
      {"ScrollLock", lock(16)},
      {"Mouse 1 1 up", mouse(1, 1, false)},
      {"Mouse 80 25 down", mouse(80, 25, true)},
      {"Mouse 41 13 DOWN", mouse(41, 13, true)},
      {"Wait 1", wait(100)},
      {"Wait 0.5", wait(50)},
      {"Wait 0.01", wait(1)},
      {"Wait 2.345", wait(235)},
      {"Wait 0", wait(0)},
      {"Wait .25", wait(25)},
      {"Wait 0.29", wait(29)},
      {"Wait 1.005", wait(101)},
      {"Wait 3.", wait(300)},
  };
  // Comparing with a list of one also rules out extra events from the same line.
  for (const Case& c : cases) EXPECT_EQ(eventsOf(c.line), std::vector<ScriptEvent>{c.event}) << c.line;
}

TEST(KeyScript, QuotedTextIsOneKeyPerCharacterInCodePage437) {
  struct Case {
    std::string line;
    std::string keys;  // one event per byte
  };
  // A quote inside the text stays text while more text follows it; the closing one is followed by
  // nothing but blanks or a comment. The last row shows that glyphs for control codes are
  // accepted: the note sign gives 0x0D, the same byte as Enter.
  const Case cases[] = {
      {"\"abc\"", "abc"},
      {"\"\"", ""},
      {"\"C:\\GAMES\"", "C:\\GAMES"},              // no escapes
      {"\"#1 # no comment\"", "#1 # no comment"},  // '#' inside the quotes stands for itself
      {"\"say \"hi\"\"", "say \"hi\""},
      {"\"a\" # comment \"b\"", "a"},
      {"  \" x \"  ", " x "},
      {"\"Café ░▒\"", "Caf\x82 \xB0\xB1"},
      {"\"☺♪\"", "\x01\x0D"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> expected;
    // For an empty pair of quotes this loop adds nothing, so the line must give no event at all
    // rather than one with an empty key.
    for (char ch : c.keys) expected.push_back(key(std::string(1, ch)));
    EXPECT_EQ(eventsOf(c.line), expected) << c.line;
  }
}

TEST(KeyScript, StartSplitsTypeAheadFromEvents) {
  // Mixes the line forms: a comment, an empty line, a CR LF ending, an indented comment and a last
  // line without a newline.
  auto script = parseKeyScript("# keys typed early\n\"ab\"\n\nStart\nEnter\r\n  # done\nEsc");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->typeAhead, (std::vector<ScriptEvent>{key("a"), key("b")}));
  EXPECT_EQ(script->events, (std::vector<ScriptEvent>{key("\r"), key("\x1b")}));

  auto noStart = parseKeyScript("Enter\nEsc\n");
  ASSERT_TRUE(noStart.has_value());
  EXPECT_TRUE(noStart->typeAhead.empty());
  EXPECT_EQ(noStart->events.size(), 2u);

  auto startFirst = parseKeyScript("Start\n");
  ASSERT_TRUE(startFirst.has_value());
  EXPECT_TRUE(startFirst->typeAhead.empty());
  EXPECT_TRUE(startFirst->events.empty());
  // Empty text is a valid script with no events, not an error.
  EXPECT_TRUE(parseKeyScript("")->events.empty());
}

TEST(KeyScript, ErrorsNameTheLine) {
  struct Case {
    std::string script;
    int line;
  };
  const Case cases[] = {
      {"Enterr", 1},
      {"Enter\nF11", 2},
      {"Up Down", 1},
      {"Alt-1", 1},
      {"Alt-", 1},
      {"Alt-EE", 1},
      {"Ctrl-", 1},
      {"Ctrl-Ctrl-A", 1},
      {"Ctrl-Ctrl-Up", 1},
      {"Char 256", 1},
      {"Char -1", 1},
      {"Char x", 1},
      {"Char", 1},
      {"Char 1 2", 1},
      {"Mouse 0 1 up", 1},
      {"Mouse 81 1 up", 1},
      {"Mouse 1 26 up", 1},
      {"Mouse 1 0 up", 1},
      {"Mouse 1 1", 1},
      {"Mouse 1 1 left", 1},
      {"Wait", 1},
      {"Wait -1", 1},
      {"Wait 1e3", 1},
      {"Wait 1.2.3", 1},
      {"Wait .", 1},
      {"NumLock on", 1},
      {"\"open", 1},
      {"\"abc\" Enter", 1},
      {"\"€\"", 1},         // no code page 437 code
      {"\"\t\"", 1},        // a tab has none either
      {"\"\xC3\x28\"", 1},  // not UTF-8
      {"a", 1},
      {"\n\nStart\nStart", 4},
      {"Start now", 1},
  };
  for (const Case& c : cases) {
    KeyScriptError error{0, ""};
    EXPECT_FALSE(parseKeyScript(c.script, &error).has_value()) << c.script;
    EXPECT_EQ(error.line, c.line) << c.script;
    EXPECT_FALSE(error.message.empty()) << c.script;
  }
  EXPECT_FALSE(parseKeyScript("Oops").has_value());  // no error record asked for
}

TEST(KeyScript, ArbitraryBytesNeverCrash) {
  std::string bytes;
  // A fixed formula instead of a random source, so a failing window can be reproduced.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + i / 3) % 256);
  // Takes overlapping windows of up to 300 bytes, 97 apart, so that lines are cut at many
  // different places. Parsing may succeed or fail; a failure must still name a line counted from
  // 1.
  for (size_t cut = 0; cut < bytes.size(); cut += 97) {
    KeyScriptError error;
    auto script = parseKeyScript(bytes.substr(cut, 300), &error);
    if (!script) {
      EXPECT_GT(error.line, 0);
    }
  }
}

}  // namespace
}  // namespace zed
