/*
 * Checks terminalTypeProblem against compiled descriptions that the test builds byte by byte in a
 * scratch directory. putShort and description produce the binary layout that the parser reads,
 * with the string count and the cup offset as the variables. A table of environments then steers
 * the search through TERMINFO, HOME and TERMINFO_DIRS. The last two cases use the host's own
 * descriptions of dumb and xterm, so these must be installed.
 */
#include "console/terminal_type.h"

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

using P = TerminalTypeProblem;

// Writes the low byte first. Negative values come out in two's complement: -1 as FF FF, -2 as FE
// FF.
void putShort(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// A compiled terminal description with one boolean, one number and `strings` string capabilities, of
// which cup (the eleventh) has the offset `cup` (-1 absent, -2 cancelled).
std::string description(int strings, int cup, bool wideNumbers = false) {
  const std::string names = std::string("test|a test terminal") + '\0';
  const std::string table = std::string("\x1b[%i%p1%d;%p2%dH") + '\0';
  std::string d;
  putShort(d, wideNumbers ? 01036 : 0432);
  // The header's five counts, in the order the parser takes them; the name's size includes its
  // closing NUL.
  for (int v : {static_cast<int>(names.size()), 1, 1, strings, static_cast<int>(table.size())}) putShort(d, v);
  d += names;
  d.push_back(1);                   // am
  if (d.size() % 2) d.push_back(0);
  // The explicit lengths matter: built from a plain literal, the string would end at the first
  // NUL.
  d += wideNumbers ? std::string("\x50\0\0\0", 4) : std::string("\x50\0", 2);  // cols#80
  for (int i = 0; i < strings; ++i) putShort(d, i == 10 ? cup : -1);
  return d + table;
}

TEST(TerminalType, CursorAddressingAndTheDescriptionsFound) {
  ScratchDir dir;
  dir.write("info/g/good", description(20, 0));
  dir.write("info/68/hexdir", description(20, 0));
  dir.write("info/w/wide", description(20, 0, true));
  dir.write("info/n/nocup", description(20, -1));
  dir.write("info/c/cancelled", description(20, -2));
  dir.write("info/s/short", description(5, 0));
  // 30 bytes keep the whole header but end inside the names, so the string offsets announced by
  // the header lie past the end and the parser gives nullopt.
  dir.write("info/t/truncated", description(20, 0).substr(0, 30));
  dir.write("info/g/garbage", "not a terminal description at all");
  // The info directory has an s subdirectory too, but no file of this name, so the search has to
  // go on to the next entry.
  dir.write("other/s/second", description(20, 0));
  dir.write("home/.terminfo/m/mine", description(20, 0));
  dir.write("info/d/dumb", description(20, 0));  // found before the system's own
  const std::string info = dir.str() + "/info";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    P problem;
  };
  const Case cases[] = {
      {"TERM not set", {}, P::Unset},
      {"TERM empty", {{"TERM", ""}}, P::Unset},
      {"a description with cursor addressing", {{"TERM", "good"}, {"TERMINFO", info}}, P::None},
      {"in a directory named by the first letter in hex", {{"TERM", "hexdir"}, {"TERMINFO", info}}, P::None},
      {"with 32-bit numbers", {{"TERM", "wide"}, {"TERMINFO", info}}, P::None},
      {"without cursor addressing", {{"TERM", "nocup"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"with cursor addressing cancelled", {{"TERM", "cancelled"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"with too few strings to have it", {{"TERM", "short"}, {"TERMINFO", info}}, P::NoCursorAddressing},
      {"a cut-off description", {{"TERM", "truncated"}, {"TERMINFO", info}, {"TERMINFO_DIRS", ""}}, P::Unknown},
      {"a file that is no description", {{"TERM", "garbage"}, {"TERMINFO", info}}, P::Unknown},
      {"no description of the name", {{"TERM", "no-such-terminal"}, {"TERMINFO", info}}, P::Unknown},
      {"a name that is a path", {{"TERM", "../info/g/good"}, {"TERMINFO", info + "/g"}}, P::Unknown},
      {"TERMINFO_DIRS, in order", {{"TERM", "second"}, {"TERMINFO_DIRS", info + ":" + dir.str() + "/other"}}, P::None},
      {"TERMINFO_DIRS without the system's directories", {{"TERM", "xterm"}, {"TERMINFO_DIRS", info}}, P::Unknown},
      {"~/.terminfo", {{"TERM", "mine"}, {"HOME", dir.str() + "/home"}}, P::None},
      {"TERMINFO before the system's directories", {{"TERM", "dumb"}, {"TERMINFO", info}}, P::None},
      {"the system's dumb terminal", {{"TERM", "dumb"}}, P::NoCursorAddressing},
      {"the system's xterm", {{"TERM", "xterm"}, {"TERMINFO_DIRS", info + ":"}}, P::None},
  };
  // The trace names the failing case, since the EXPECT line is the same for them all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminalTypeProblem(c.env), c.problem);
  }
}

}  // namespace
}  // namespace zed
