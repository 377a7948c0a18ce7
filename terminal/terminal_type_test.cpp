#include "terminal/terminal_type.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/child_process.h"
#include "testsupport/pty_session.h"
#include "testsupport/scratch_dir.h"

// After every other header: its capability names are macros.
#include <curses.h>
#include <term.h>

namespace zed {
namespace {

using P = TerminalTypeProblem;

// Low byte first, as the compiled format stores its 16-bit values on every machine. Negative
// offsets come out in two's complement: -1 becomes ff ff and -2 becomes fe ff.
void putShort(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// A compiled terminal description with one boolean, one number and `strings` string capabilities, of
// which cup (the eleventh) has the offset `cup` (-1 absent, -2 cancelled).
std::string description(int strings, int cup, bool wideNumbers = false) {
  // The NUL is added as a separate character because a std::string made from a literal stops at
  // the first NUL. The sizes in the header count it: 21 bytes for these names.
  const std::string names = std::string("test|a test terminal") + '\0';
  const std::string table = std::string("\x1b[%i%p1%d;%p2%dH") + '\0';
  std::string d;
  // The first header word tells ncurses how wide the numbers are: 01036 for 32-bit ones, 0432 for
  // 16-bit ones. It must agree with the width of the cols entry written below.
  putShort(d, wideNumbers ? 01036 : 0432);
  // The rest of the header, in the format's fixed order: bytes of names, booleans, numbers, string
  // offsets, bytes of the string table.
  for (int v : {static_cast<int>(names.size()), 1, 1, strings, static_cast<int>(table.size())}) putShort(d, v);
  d += names;
  d.push_back(1);  // am
  // The numbers must start at an even position. Here 12 header bytes, 21 of names and 1 boolean
  // make 34, so no filler is added; names one byte longer would need it.
  if (d.size() % 2) d.push_back(0);
  d += wideNumbers ? std::string("\x50\0\0\0", 4) : std::string("\x50\0", 2);  // cols#80
  // With fewer than eleven strings the loop ends before cup's place, so the description lacks it
  // whatever `cup` says.
  for (int i = 0; i < strings; ++i) putShort(d, i == 10 ? cup : -1);
  return d + table;
}

// A compiled description with `count` string capabilities, those of `strings` (by index) present, and
// eight booleans, those of `booleans` (by index: 6 gn, a generic type; 7 hc, hardcopy) set.
std::string descriptionWith(int count, const std::map<int, std::string>& strings,
                            std::initializer_list<int> booleans = {}) {
  // The texts are laid out in index order, each ended by a NUL, and each offset is the table's
  // size before its text is added. For the mouse description below, cup takes 14 bytes and a NUL,
  // so cup is at 0 and the next text, cnorm, at 15.
  const std::string names = std::string("test|a test terminal") + '\0';
  std::string table;
  std::map<int, int> offsets;
  for (const auto& [index, text] : strings) {
    offsets[index] = static_cast<int>(table.size());
    table += text + '\0';
  }
  std::string d;
  putShort(d, 0432);
  for (int v : {static_cast<int>(names.size()), 8, 0, count, static_cast<int>(table.size())}) putShort(d, v);
  d += names;
  for (int i = 0; i < 8; ++i) d.push_back(std::find(booleans.begin(), booleans.end(), i) != booleans.end() ? 1 : 0);
  // 12 header bytes, 21 of names and 8 booleans make 41, so one filler byte brings the offsets to
  // an even position. There are no numbers between them.
  if (d.size() % 2) d.push_back(0);
  for (int i = 0; i < count; ++i) putShort(d, offsets.count(i) ? offsets[i] : -1);
  return d + table;
}

// Runs `check` with TERM taken from `env` and the search path of descriptions (TERMINFO, TERMINFO_DIRS,
// HOME) set as `env` gives it, unset where it does not; the process's own values come back afterwards.
template <typename Check>
auto withEnvironment(const std::map<std::string, std::string>& env, Check check) {
  // TERM is not among these: the functions under test take it as an argument, so the process's own
  // TERM is never touched.
  const char* const kSearch[] = {"TERMINFO", "TERMINFO_DIRS", "HOME"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : kSearch) {
    const char* value = std::getenv(name);
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // the variable is changed. No value is kept apart from an empty one, so that an unset variable
    // is unset again at the end.
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    auto it = env.find(name);
    if (it == env.end())
      ::unsetenv(name);
    else
      ::setenv(name, it->second.c_str(), 1);
  }
  auto term = env.find("TERM");
  // Must run before the old values return, since ncurses reads the variables during the call. A
  // missing TERM reaches the check as "".
  auto result = check(term == env.end() ? std::string() : term->second);
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  return result;
}

std::string giveBackBytes(const std::map<std::string, std::string>& env) {
  return withEnvironment(env, [](const std::string& term) { return terminalGiveBackBytes(term); });
}

P problemOf(const std::map<std::string, std::string>& env) {
  return withEnvironment(env, [](const std::string& term) { return terminalTypeProblem(term); });
}

// The expected bytes follow the order sgr0, cnorm, rmcup, not the order of the string table, and
// the `$<2>` after sgr0 is gone. The mouse description needs 400 strings so that kmous, index 355,
// fits in.
TEST(TerminalType, BytesThatGiveTheTerminalBack) {
  ScratchDir dir;
  // cup, cnorm, sgr0 (with padding), rmcup, kmous
  dir.write(
      "info/m/mouse",
      descriptionWith(
          400,
          {{10, "\x1b[%p1%d;%p2%dH"}, {16, "\x1b[?25h"}, {39, "\x1b[m$<2>"}, {40, "\x1b[?1049l"}, {355, "\x1b[M"}}));
  // Without kmous the mouse resets must be left out, and the missing cnorm and rmcup add nothing.
  dir.write("info/p/plain", descriptionWith(100, {{10, "\x1b[%p1%d;%p2%dH"}, {39, "\x1b[m"}}));
  const std::string info = dir.str() + "/info";
  EXPECT_EQ(giveBackBytes({{"TERM", "mouse"}, {"TERMINFO", info}}),
            "\x1b[m\x1b[?25h\x1b[?1049l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  EXPECT_EQ(giveBackBytes({{"TERM", "plain"}, {"TERMINFO", info}}), "\x1b[m");
  EXPECT_EQ(giveBackBytes({{"TERM", "no-such-terminal"}, {"TERMINFO", info}}), "");
  // Only parts are looked for, since the system's xterm description may differ from one machine to
  // another.
  const std::string xterm = giveBackBytes({{"TERM", "xterm"}});
  EXPECT_NE(xterm.find("\x1b[?1049l"), std::string::npos) << xterm;
  EXPECT_NE(xterm.find("\x1b[?1000l"), std::string::npos) << xterm;
}

TEST(TerminalType, CursorAddressingAndTheDescriptionsFound) {
  ScratchDir dir;
  dir.write("info/g/good", description(20, 0));
  dir.write("info/w/wide", description(20, 0, true));
  dir.write("info/n/nocup", description(20, -1));
  dir.write("info/c/cancelled", description(20, -2));
  dir.write("info/s/short", description(5, 0));
  // Cut inside the names: the header takes 12 bytes and promises 21 of names, but only 18 follow.
  dir.write("info/t/truncated", description(20, 0).substr(0, 30));
  dir.write("info/g/garbage", "not a terminal description at all");
  dir.write("other/s/second", description(20, 0));
  dir.write("home/.terminfo/m/mine", description(20, 0));
  dir.write("info/d/dumb", description(20, 0));  // found before the system's own
  // This one and the generic one below differ in a single boolean and both lack cup, yet ncurses
  // loads the hardcopy one while refusing it and does not load the generic one. Hence
  // NoCursorAddressing for the first and Unknown for the second.
  dir.write("info/h/hardcopy", descriptionWith(20, {}, {7}));
  dir.write("info/g/generic", descriptionWith(20, {}, {6}));
  const std::string info = dir.str() + "/info";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    P problem;
  };
  // Search variables a case does not name are unset while it runs, so the user's own settings
  // cannot change the outcome. The two dumb cases show the order of the search: the scratch dumb
  // has cup and gives None, the system's has none and gives NoCursorAddressing.
  const Case cases[] = {
      {"TERM not set", {}, P::Unset},
      {"TERM empty", {{"TERM", ""}}, P::Unset},
      {"a description with cursor addressing", {{"TERM", "good"}, {"TERMINFO", info}}, P::None},
      {"with 32-bit numbers", {{"TERM", "wide"}, {"TERMINFO", info}}, P::None},
      {"without cursor addressing", {{"TERM", "nocup"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"with cursor addressing cancelled", {{"TERM", "cancelled"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"with too few strings to have it", {{"TERM", "short"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"a cut-off description", {{"TERM", "truncated"}, {"TERMINFO", info}, {"TERMINFO_DIRS", ""}}, P::Unknown},
      {"a hardcopy terminal: there, but without cursor addressing",
       {{"TERM", "hardcopy"}, {"TERMINFO", info}},
       P::NoCursorAddressing},
      {"a generic type without cursor addressing: no description to use",
       {{"TERM", "generic"}, {"TERMINFO", info}},
       P::Unknown},
      {"a file that is no description", {{"TERM", "garbage"}, {"TERMINFO", info}}, P::Unknown},
      {"no description of the name", {{"TERM", "no-such-terminal"}, {"TERMINFO", info}}, P::Unknown},
      {"a name that is a path", {{"TERM", "../info/g/good"}, {"TERMINFO", info + "/g"}}, P::Unknown},
      {"TERMINFO_DIRS, in order", {{"TERM", "second"}, {"TERMINFO_DIRS", info + ":" + dir.str() + "/other"}}, P::None},
      // As the menu program's ncurses does: the system's directories come after TERMINFO_DIRS all the same.
      {"TERMINFO_DIRS, then the system's directories", {{"TERM", "xterm"}, {"TERMINFO_DIRS", info}}, P::None},
      {"~/.terminfo", {{"TERM", "mine"}, {"HOME", dir.str() + "/home"}}, P::None},
      {"TERMINFO before the system's directories", {{"TERM", "dumb"}, {"TERMINFO", info}}, P::None},
      {"the system's dumb terminal", {{"TERM", "dumb"}}, P::NoCursorAddressing},
      {"the system's xterm", {{"TERM", "xterm"}, {"TERMINFO_DIRS", info + ":"}}, P::None},
  };
  for (const Case& c : cases) {
    // Names the case in a failure's message, as all of them share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problemOf(c.env), c.problem);
  }
}

// Descriptions compiled by tic from `source` (terminfo source text) into `dir`/info.
void compile(const ScratchDir& dir, const std::string& source) {
  dir.write("source.ti", source);
  ChildOptions options;
  options.env = {"TERMINFO=" + dir.str() + "/info"};
  const ChildResult r = runChild({"/usr/bin/tic", "-x", "-o", dir.str() + "/info", dir.str() + "/source.ti"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
}

// Strings the menu fills with numbers must take numbers only: one that reads a parameter as text would
// read it from a number (and the terminfo library crashes doing so).
TEST(TerminalType, StringsThatTakeTextParametersAreRefused) {
  ScratchDir dir;
  struct Case {
    const char* name;
    const char* strings;
    P problem;
  } const cases[] = {
      {"numbers", "cup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%dm,", P::None},
      {"a character constant s", "cup=\\E=%p1%'s'%+%c%p2%' '%+%c,", P::None},
      {"a literal %s", "cup=\\E[%i%p1%d;%p2%dH%%s,", P::None},
      {"a move taking text", "cup=\\E[%p1%s;%p2%sH,", P::UnusableStrings},
      {"text with printf flags", "cup=\\E[%p1%:-3s;%p2%dH,", P::UnusableStrings},
      {"the length of a text", "cup=\\E[%p1%l%d;%p2%dH,", P::UnusableStrings},
      {"a column move taking text", "cup=\\E[%i%p1%d;%p2%dH, hpa=\\E[%p1%sG,", P::UnusableStrings},
      {"an erase taking text", "cup=\\E[%i%p1%d;%p2%dH, ech=\\E[%p1%sX,", P::UnusableStrings},
      {"a colour taking text", "cup=\\E[%i%p1%d;%p2%dH, setab=\\E[4%p1%sm,", P::UnusableStrings},
  };
  std::string source;
  int n = 0;
  for (const Case& c : cases) source += "t" + std::to_string(n++) + "|" + c.name + ", " + c.strings + "\n";
  compile(dir, source);
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problemOf({{"TERM", "t" + std::to_string(n++)}, {"TERMINFO", dir.str() + "/info"}}), c.problem);
  }
  EXPECT_NE(terminalTypeRefusal(P::UnusableStrings, "t3").find("\"t3\""), std::string::npos);
}

// The menu program refuses such a terminal with the terminal's line, before it draws anything, and ends
// with the code of a refused terminal instead of a crash.
TEST(TerminalType, TheMenuProgramRefusesADescriptionWhoseMovesTakeText) {
  ScratchDir dir;
  compile(dir, "textmoves|moves that take text, am, cols#80, lines#25, cup=\\E[%p1%s;%p2%sH, clear=\\E[H\\E[J,\n");
  bench::PtySession session(
      {std::string(ZED_BINARY_DIR) + "/bin/zd-menu", "/Z"},
      {"TERM=textmoves", "TERMINFO=" + dir.str() + "/info", "HOME=" + dir.str(), "PATH=/usr/bin:/bin", "ZDCT=Z"},
      dir.str(), 25, 80);
  std::string output;
  const auto deadline = bench::Clock::now() + std::chrono::seconds(20);
  while (auto piece = session.read(deadline)) output += piece->bytes;
  const int status = session.finish(std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(output.find("\"textmoves\" has strings the menu cannot use"), std::string::npos) << output;
}

// zed reads descriptions while a description of its own may be current: that one stays current.
TEST(TerminalType, TheDescriptionCurrentBeforeStaysCurrent) {
  int found = 0;
  // Makes xterm's description current, as a program using ncurses would have it before asking
  // about another type.
  ASSERT_EQ(setupterm("xterm", STDOUT_FILENO, &found), OK);
  TERMINAL* const mine = cur_term;
  EXPECT_EQ(problemOf({{"TERM", "dumb"}}), P::NoCursorAddressing);
  // The system's dumb is found but has none of the capabilities asked for, so the result is empty
  // here too.
  EXPECT_EQ(giveBackBytes({{"TERM", "dumb"}}), "");
  EXPECT_EQ(cur_term, mine);
  // An equal pointer alone would not show that the description is still usable, so a capability is
  // read from it as well.
  const char* cup = tigetstr("cup");
  EXPECT_TRUE(cup && cup != reinterpret_cast<const char*>(-1));
  del_curterm(mine);
}

}  // namespace
}  // namespace zed
