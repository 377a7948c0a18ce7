/*
 * Feeds the decoder byte strings, cut into reads at chosen places, and compares the events that
 * come out with the PC keys and mouse reports expected. Small builders make the expected events,
 * and decode() runs a fresh decoder over a list of reads, ending with a timeout. Fixed tables
 * cover known sequences, sequences that must vanish and sequences that are cut off. The key
 * strings of the installed terminfo descriptions are then run through the same path, and random
 * bytes check the form of the events and that a timeout leaves nothing held.
 */
#include "terminal/terminal_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

// Must stand before curses.h, which reads it while being included.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names capabilities as macros; these would clash with ordinary names.
#undef timeout
#undef buttons

namespace zed {
namespace {

using Ev = TerminalEvent;

// An extended key is two characters, NUL and then the scan code, so Up is {0, 72}. The NUL comes
// from std::string(1, '\0') because a "\0" literal would convert to an empty string.
Ev ext(int scan, bool ctrl = false) {
  return Ev::keyEvent({std::string(1, '\0') + static_cast<char>(scan), ctrl, false});
}
Ev ch(int c, bool ctrl = false) { return Ev::keyEvent({std::string(1, static_cast<char>(c)), ctrl, false}); }
// A character that stands for an Alt key too, where the terminal sends Alt with the eighth bit (é for Alt-I);
// `c` 0 for one the PC has no character for.
Ev highHalf(int c, int altScan) {
  // With `c` 0 the key itself stays empty and only the Alt reading is set. The Alt key follows
  // from the low seven bits: 0xE3 less 0x80 is 0x63, 'c', hence highHalf(0, 46) for Alt-C.
  DosKey k = c ? DosKey{std::string(1, static_cast<char>(c))} : DosKey{};
  k.eighthBitAlt = std::string(1, '\0') + static_cast<char>(altScan);
  return Ev::keyEvent(k);
}
// Insert is the one key here with the third field, toggleInsert, set. The tables expect this same
// event for Shift+Insert.
Ev insertKey() { return Ev::keyEvent({std::string(1, '\0') + static_cast<char>(82), false, true}); }
Ev mouse(int column, int row, int buttons) { return Ev::mouseEvent(column, row, buttons); }
// ESC carries no Ctrl flag, unlike the other control codes such as ch(1, true), because the
// decoder makes it directly and not as a typed control character.
const Ev kEscKey = ch(27);

// Each read in turn; an empty read stands for the escape delay passing with nothing more. The decoder is
// timed out at the end, as a silent terminal would leave it.
std::vector<Ev> decode(const std::vector<std::string>& reads) {
  // A new decoder for each call, so that neither held bytes nor mouse buttons still down pass from
  // one case to the next.
  TerminalDecoder d;
  std::vector<Ev> events;
  auto add = [&](std::vector<Ev> more) { events.insert(events.end(), more.begin(), more.end()); };
  for (const std::string& r : reads) add(r.empty() ? d.timeout() : d.feed(r));
  // Needed for input that ends in a lone ESC or ESC O, which become keys only at a timeout. With
  // nothing held it adds no event.
  add(d.timeout());
  EXPECT_FALSE(d.holding());
  return events;
}

// Readable form for failure messages: Ctrl+Up is "[0 141 ctrl]", Insert "[0 82 ins]" and é "[130
// alt 23]". Bytes are read as unsigned, so codes above 127 do not print as negative numbers.
std::string describe(const std::vector<Ev>& events) {
  std::string s;
  for (const Ev& e : events) {
    if (e.kind == Ev::Kind::Mouse) {
      s += "[mouse " + std::to_string(e.column) + "," + std::to_string(e.row) + " b" + std::to_string(e.buttons) + "]";
    } else {
      s += "[";
      for (unsigned char c : e.key.key) s += std::to_string(c) + " ";
      s += (e.key.ctrl ? "ctrl" : "") + std::string(e.key.toggleInsert ? "ins" : "");
      if (!e.key.eighthBitAlt.empty())
        s += "alt " + std::to_string(static_cast<unsigned char>(e.key.eighthBitAlt.back()));
      s += "]";
    }
  }
  return s;
}

}  // namespace

// Stands in zed itself because GoogleTest finds it by argument-dependent lookup, which does not
// look into the unnamed namespace.
void PrintTo(const TerminalEvent& e, std::ostream* os) { *os << describe({e}); }

namespace {

// `reads` keeps the cuts between reads, with "" for a pause; `events` is what all the reads and
// the closing timeout give together.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::vector<Ev> events;
};

TEST(TerminalDecoder, BytesBecomeThePcsKeysAndMouseReports) {
  // Modifier parameters are 1 plus the modifier bits: in ESC [ 1;13 A, 13 - 1 is 12, and without
  // Meta's 8 the 4 for Ctrl remains, giving 141. Normal mouse bytes are offset by 32 and count
  // from 1: 0x4d is 77, column 45, reported as 44. Literals such as "\x1b" "e" are split because a
  // hex escape would take a following a-f or digit as part of itself.
  const Case cases[] = {
      // Characters and control keys.
      {"letters, digits and punctuation", {"aZ7 *"}, {ch('a'), ch('Z'), ch('7'), ch(' '), ch('*')}},
      {"carriage return and line feed are Enter", {"\r\n"}, {ch(13), ch(13)}},
      {"Backspace in both its forms", {"\x7f\x08"}, {ch(8), ch(8)}},
      {"Tab", {"\t"}, {ch(9)}},
      {"Ctrl+letter is its control code with Ctrl", {"\x01\x03\x1a"}, {ch(1, true), ch(3, true), ch(26, true)}},
      {"Ctrl+Space arrives as NUL", {std::string(1, '\0')}, {ch(' ', true)}},
      {"UTF-8 characters in code page 437",
       {"\xc3\xa9\xe2\x96\x88\xe2\x95\x94"},
       {highHalf(130, 23), ch(219), ch(201)}},
      {"a Nordic keyboard's a-ring, or Alt-E with the eighth bit", {"\xc3\xa5"}, {highHalf(0x86, 18)}},
      {"Alt-C with the eighth bit: an a with a tilde, which the PC lacks", {"\xc3\xa3"}, {highHalf(0, 46)}},
      {"a character beyond Latin-1 the PC lacks", {"\xe2\x82\xac"}, {}},
      {"characters code page 437 lacks are dropped", {"\xe2\x82\xac\xf0\x9f\x98\x80x"}, {ch('x')}},
      {"bytes that are no UTF-8 are dropped", {"\xff\x80\xc3x\xe2\x95"}, {ch('x')}},
      {"a character split across reads", {"\xe2", "\x95", "\x94"}, {ch(201)}},
      // ESC, Alt.
      {"ESC alone, after the escape delay", {"\x1b"}, {kEscKey}},
      {"ESC e in one burst is Alt-E",
       {"\x1b"
        "e"},
       {ext(18)}},
      {"Alt in either case, split across reads", {"\x1b", "C", "\x1bq"}, {ext(46), ext(16)}},
      {"ESC, a pause, then a letter", {"\x1b", "", "e"}, {kEscKey, ch('e')}},
      {"Alt with the top row's keys",
       {"\x1b"
        "1\x1b"
        "0\x1b-\x1b="},
       {ext(120), ext(129), ext(130), ext(131)}},
      {"ESC ESC", {"\x1b\x1b"}, {kEscKey, kEscKey}},
      {"three ESCs", {"\x1b\x1b\x1b"}, {kEscKey, kEscKey, kEscKey}},
      {"ESC ESC e",
       {"\x1b\x1b"
        "e"},
       {kEscKey, ext(18)}},
      {"ESC O alone is Alt-O", {"\x1bO"}, {ext(24)}},
      {"Alt with a key the PC has no Alt form of", {"\x1b[", "", "\x1b\r\x1b\xc3\xa5\x1b!"}, {}},
      {"ESC ESC and a sequence: Alt with the key", {"\x1b\x1b[A\x1b\x1bOB"}, {ext(152), ext(160)}},
      // Cursor keys, both cursor-key modes.
      {"cursor keys", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {ext(72), ext(80), ext(77), ext(75)}},
      {"cursor keys in the application mode", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {ext(72), ext(80), ext(77), ext(75)}},
      {"Home and End", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {ext(71), ext(79), ext(71), ext(79)}},
      {"the keypad's 5", {"\x1b[E\x1bOE\x1b[G"}, {ext(76), ext(76), ext(76)}},
      {"Ctrl, Alt and Shift with cursor keys",
       {"\x1b[1;5A\x1b[1;3D\x1b[1;2B\x1b[1;7C\x1b[1;5H\x1b[1;6F"},
       {ext(141, true), ext(155), ext(80), ext(116, true), ext(119, true), ext(117, true)}},
      {"Meta counts as nothing", {"\x1b[1;9A\x1b[1;13A"}, {ext(72), ext(141, true)}},
      {"the older modifier forms", {"\x1b[5A\x1bO5D\x1bO1;3C"}, {ext(141, true), ext(115, true), ext(157)}},
      {"rxvt's Shift and Ctrl cursor keys", {"\x1b[a\x1bOd"}, {ext(72), ext(115, true)}},
      {"a sequence split across reads", {"\x1b", "[1;", "5", "A"}, {ext(141, true)}},
      // The editing keys.
      {"Insert, Delete, PgUp, PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {insertKey(), ext(83), ext(73), ext(81)}},
      {"Home and End of the vt220 and rxvt", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {ext(71), ext(79), ext(71), ext(79)}},
      {"editing keys with modifiers",
       {"\x1b[3;5~\x1b[5;5~\x1b[6;3~\x1b[2;2~\x1b[5^\x1b[6@"},
       {ext(147, true), ext(132, true), ext(161), insertKey(), ext(132, true), ext(118, true)}},
      // Function keys.
      {"F1-F4 in SS3 form", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {ext(59), ext(60), ext(61), ext(62)}},
      {"F1-F10 in CSI n ~ form",
       {"\x1b[11~\x1b[14~\x1b[15~\x1b[17~\x1b[21~"},
       {ext(59), ext(62), ext(63), ext(64), ext(68)}},
      {"the Linux console's F1-F5", {"\x1b[[A\x1b[[E"}, {ext(59), ext(63)}},
      {"function keys with modifiers",
       {"\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1bO2S"},
       {ext(84), ext(98, true), ext(113), ext(87)}},
      {"Shift+Tab", {"\x1b[Z"}, {ext(15)}},
      {"the keypad in its own mode", {"\x1bOj\x1bOp\x1bOy\x1bOM\x1bOn"}, {ch('*'), ch('0'), ch('9'), ch(13), ch('.')}},
      // Mouse reports.
      {"SGR press, drag and release",
       {"\x1b[<0;45;2M\x1b[<32;46;3M\x1b[<0;46;3m"},
       {mouse(44, 1, 1), mouse(45, 2, 1), mouse(45, 2, 0)}},
      {"SGR right and middle buttons",
       {"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m\x1b[<1;1;1m"},
       {mouse(0, 0, 2), mouse(0, 0, 6), mouse(0, 0, 4), mouse(0, 0, 0)}},
      {"the wheel is dropped", {"\x1b[<64;10;10M\x1b[<65;10;10M"}, {}},
      {"normal encoding press and release",
       {"\x1b[M\x20\x4d\x22\x1b[M\x23\x4d\x22"},
       {mouse(44, 1, 1), mouse(44, 1, 0)}},
      {"a report split across reads",
       {"\x1b[<0;4", "5;2", "M\x1b[M", "\x20\x4d", "\x22"},
       {mouse(44, 1, 1), mouse(44, 1, 1)}},
      // Keys among others.
      {"keys and sequences in one read",
       {"ab\x1b[Acd\x1bOPe"},
       {ch('a'), ch('b'), ext(72), ch('c'), ch('d'), ext(59), ch('e')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ev> got = decode(c.reads);
    EXPECT_EQ(got, c.events) << describe(got);
  }
}

// A terminal that is not UTF-8 types in the locale's own set: Latin-1's a-ring is one byte.
TEST(TerminalDecoder, CharactersComeInTheLocalesSet) {
  TerminalDecoder latin1("ISO-8859-1");
  // No timeout is needed: in this set 0xE5 is a whole character, where UTF-8 would hold it as a
  // lead byte, and ESC e is complete at its second byte.
  std::vector<Ev> got = latin1.feed(
      "\xe5\xe9"
      "a\x1b"
      "e");
  EXPECT_EQ(got, (std::vector<Ev>{highHalf(0x86, 18), highHalf(130, 23), ch('a'), ext(18)})) << describe(got);
}

// Complete sequences that mean no PC key: each is dropped whole, and the key after it is that key alone.
TEST(TerminalDecoder, SequencesOfNoPcKeyAreDroppedWhole) {
  // Several of these end in a letter that does name a key, so the parameters must rule them out: R
  // is F3, but the 24 in ESC [ 24;80 R is not the 1 that comes before a modifier. The colon in 1:5
  // is no digit, and the long run of nines passes the limit of 32 parameter bytes.
  const char* const sequences[] = {
      "\x1b[23~",
      "\x1b[24~",
      "\x1b[25~",
      "\x1b[34;2~",
      "\x1b[1;2X",  // F11 and above, unknown keys
      "\x1b[I",
      "\x1b[O",  // focus reports
      "\x1b[?64;1;2c",
      "\x1b[>1;2;3c",
      "\x1b[=1u",
      "\x1b[?1;2$y",  // answer-backs, private sequences
      "\x1b[24;80R",
      "\x1b[1;2;3A",
      "\x1b[1:5A",
      "\x1b[200~",
      "\x1b[201~",  // reports, sub-parameters, paste marks
      "\x1b[2 q",
      "\x1b[1$~",
      "\x1bOz",
      "\x1bO;;;;P",
      "\x1b[[Z",
      "\x1b[99999999999999999999999999999999999999999999999999999999999999~",  // longer than any key's
      "\x1b[<0;1M",
      "\x1b[<1;2;3;4M",
      "\x1b[<0;1;1X",  // malformed mouse reports
  };
  for (const char* s : sequences) {
    // s + 1 leaves the leading ESC out of the message, so that a terminal showing it does not act
    // on the sequence.
    SCOPED_TRACE(describe(decode({s})) + " from " + std::string(s + 1));
    EXPECT_EQ(decode({s}), std::vector<Ev>{});
    // The 'a' catches both errors: a sequence ended too early would leave extra keys before it,
    // and one ended too late would swallow it.
    EXPECT_EQ(decode({std::string(s) + "a"}), std::vector<Ev>{ch('a')});
    std::string bytes = s;
    // Cut in the middle, ESC [ 23~ arrives as ESC [ and then 23~a, so the decoder has to keep its
    // state between two feeds.
    EXPECT_EQ(decode({bytes.substr(0, bytes.size() / 2), bytes.substr(bytes.size() / 2) + "a"}),
              std::vector<Ev>{ch('a')});
  }
}

// A sequence cut off by ESC or a control code is dropped; what cut it off counts.
TEST(TerminalDecoder, ACutOffSequenceIsDroppedAndWhatCutItOffCounts) {
  // The second ESC opens a new sequence, so the [B after it is Down and not two typed characters.
  EXPECT_EQ(decode({"\x1b[1;\x1b[B"}), std::vector<Ev>{ext(80)});
  EXPECT_EQ(decode({"\x1bO\x1b"
                    "e"}),
            std::vector<Ev>{ext(18)});
  EXPECT_EQ(decode({"\x1b[12\r"}), std::vector<Ev>{ch(13)});
  EXPECT_EQ(decode({"\x1b[1;5", ""}), std::vector<Ev>{});  // silence: an unfinished sequence is dropped
  // After the pause the decoder is back at its start, so A is a letter and no longer the end of
  // Ctrl+Up.
  EXPECT_EQ(decode({"\x1b[1;5", "", "A"}), std::vector<Ev>{ch('A')});
}

// Every key string of the terminal descriptions in use gives its PC key; F11 and above give nothing.
TEST(TerminalDecoder, TheKeysOfEachTerminalDescription) {
  struct Key {
    const char* capability;
    Ev event;
  };
  // The digit ending a name is the modifier parameter again: 5 is Ctrl, 3 is Alt.
  const Key keys[] = {
      {"kcuu1", ext(72)},        {"kcud1", ext(80)},        {"kcub1", ext(75)},        {"kcuf1", ext(77)},
      {"khome", ext(71)},        {"kend", ext(79)},         {"kich1", insertKey()},    {"kdch1", ext(83)},
      {"kpp", ext(73)},          {"knp", ext(81)},          {"kcbt", ext(15)},         {"kf1", ext(59)},
      {"kf2", ext(60)},          {"kf3", ext(61)},          {"kf4", ext(62)},          {"kf5", ext(63)},
      {"kf6", ext(64)},          {"kf7", ext(65)},          {"kf8", ext(66)},          {"kf9", ext(67)},
      {"kf10", ext(68)},         {"kUP5", ext(141, true)},  {"kDN3", ext(160)},        {"kLFT5", ext(115, true)},
      {"kRIT3", ext(157)},       {"kHOM5", ext(119, true)}, {"kEND5", ext(117, true)}, {"kPRV5", ext(132, true)},
      {"kNXT5", ext(118, true)}, {"kDC5", ext(147, true)},
  };
  // setupterm takes a descriptor for the terminal's output; the null device serves, so the test
  // needs no terminal of its own.
  int null = ::open("/dev/null", O_WRONLY);
  int tried = 0;
  for (const char* term : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux-256color", "linux", "vt220",
                           "rxvt-unicode", "putty", "konsole", "gnome"}) {
    int error = 0;
    // With a place for the error code, setupterm returns on failure; given a null pointer it would
    // print a message and exit the program. A description that is not installed is passed over.
    if (setupterm(const_cast<char*>(term), null, &error) != OK) continue;
    ++tried;
    for (const Key& k : keys) {
      const char* s = tigetstr(const_cast<char*>(k.capability));
      // tigetstr gives null for a key the terminal lacks and -1 for a name that is no string
      // capability; neither can be decoded.
      if (!s || s == reinterpret_cast<const char*>(-1)) continue;
      SCOPED_TRACE(std::string(term) + " " + k.capability + " " + (s + 1));
      EXPECT_EQ(decode({s}), std::vector<Ev>{k.event});
    }
    // F11 and above give nothing, except where they are F1-F10 with Shift, Ctrl or Alt (xterm's kf13-kf60).
    for (int n = 11; n <= 63; ++n) {
      std::string name = "kf" + std::to_string(n);
      const char* s = tigetstr(name.data());
      if (!s || s == reinterpret_cast<const char*>(-1)) continue;
      SCOPED_TRACE(std::string(term) + " " + name + " " + (s + 1));
      std::vector<Ev> got = decode({s, "a"});
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back(), ch('a'));
      if (n <= 12) {
        EXPECT_EQ(got.size(), 1u) << describe(got);
      }
      if (got.size() == 2) {
        ASSERT_EQ(got[0].key.key.size(), 2u) << describe(got);
        // Shift+F1 to F10 are 84-93, Ctrl 94-103 and Alt 104-113. ESC [ 1;2 P, Shift+F1, gives 84,
        // the lowest allowed.
        int scan = static_cast<unsigned char>(got[0].key.key[1]);
        EXPECT_TRUE(scan >= 84 && scan <= 113) << describe(got);
      }
      EXPECT_LE(got.size(), 2u) << describe(got);
    }
    // Frees the description setupterm made current. The strings from tigetstr belong to it, so
    // this comes after their last use.
    del_curterm(cur_term);
  }
  ::close(null);
  // Without this the test would pass having checked nothing where no descriptions are installed.
  EXPECT_GT(tried, 2) << "too few terminal descriptions installed";
}

// Any bytes at all: the events are well formed and nothing is held after the escape delay.
TEST(TerminalDecoder, AnyBytesGiveWellFormedEvents) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(11);
  // Parts of real sequences, picked two times in three; purely random bytes would seldom get far
  // into a sequence.
  const std::string pieces[] = {"\x1b", "[", "O", "<", ";",    "1",    "5",    "~",
                                "M",    "m", "A", "?", "\xc3", "\xa5", "\x80", " "};
  // One decoder serves all rounds, and only one round in seven times out, so unfinished sequences
  // and buttons still down carry over into later feeds.
  TerminalDecoder d;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i)
      bytes += random() % 3 ? pieces[random() % std::size(pieces)] : std::string(1, static_cast<char>(random()));
    std::vector<Ev> events = d.feed(bytes);
    if (round % 7 == 0) {
      std::vector<Ev> more = d.timeout();
      events.insert(events.end(), more.begin(), more.end());
      ASSERT_FALSE(d.holding());
    }
    for (const Ev& e : events) {
      if (e.kind == Ev::Kind::Key)
        ASSERT_TRUE(e.key.key.size() == 1 || (e.key.key.size() == 2 && e.key.key[0] == '\0') ||
                    (e.key.key.empty() && e.key.eighthBitAlt.size() == 2))
            << describe(events);
      else
        ASSERT_TRUE(e.buttons >= 0 && e.buttons <= 7) << describe(events);
    }
  }
}

}  // namespace
}  // namespace zed
