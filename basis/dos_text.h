// The text rules DOS applies to names, commands, batch lines and key names, in one place: upper case and
// case-insensitive compare (ASCII letters only, whatever the host's locale), blanks and words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zed {

namespace dostext {

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upperCase(std::string_view s);
bool sameIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix);
bool endsWithIgnoringCase(std::string_view s, std::string_view tail);

// The characters that separate words. A command line and a batch line take blanks and tabs; a key script
// also takes a carriage return, so that a script written with CR LF line ends reads the same.
struct Blanks {
  std::string_view chars;
  constexpr bool operator()(char c) const { return chars.find(c) != std::string_view::npos; }
};
inline constexpr Blanks kCommandBlanks{" \t"};
inline constexpr Blanks kScriptBlanks{" \t\r"};
// The words of an IF condition are also separated by "=", "," and ";", as DOS reads "IF ERRORLEVEL==31" in
// a batch file. The menu program's own command lines ("IF EXIST <path> ECHO <text>", run by the console's
// interpreter) are read at kCommandBlanks only: their path is the DOS form of a host directory, whose names
// may hold those characters, and cutting it there would miss a menu file that is there.
inline constexpr Blanks kConditionSeparators{" \t=,;"};

std::string_view trimLeft(std::string_view s, Blanks blank = kCommandBlanks);
std::string_view trim(std::string_view s, Blanks blank = kCommandBlanks);
// A directory without its one trailing backslash: C:\MENUS\ and C:\MENUS both give C:\MENUS.
std::string withoutTrailingBackslash(std::string_view dir);
// The words of `s`, split at runs of blanks.
std::vector<std::string_view> words(std::string_view s, Blanks blank = kCommandBlanks);
// The first word of `s` (up to its first blank; empty when `s` starts with one), and `s` moved past it.
std::string_view takeWord(std::string_view& s, Blanks blank = kCommandBlanks);

}  // namespace dostext

}  // namespace zed
