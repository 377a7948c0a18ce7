// Whether the terminal type that TERM names can show a full-screen program: a terminal description of that
// name, as ncurses finds it, with cursor addressing. For a program that does not drive the screen itself
// (zed, before it starts the menu program), and the refusal texts both programs print.
#pragma once

#include <string>

namespace zed {

// UnusableStrings: a string the menu fills with numbers (a cursor move, an erase, an insert, a colour) takes
// text parameters (%s, %l), which would be read from those numbers, or cannot be formatted at all.
enum class TerminalTypeProblem { None, Unset, Unknown, NoCursorAddressing, UnusableStrings };

// `term` is TERM ("" when unset); ncurses looks for its description along TERMINFO, ~/.terminfo and
// TERMINFO_DIRS of the process's environment, then in the system's directories.
TerminalTypeProblem terminalTypeProblem(const std::string& term);

// The problem of the description current now (setupterm has run): NoCursorAddressing, UnusableStrings or None.
TerminalTypeProblem currentDescriptionProblem();

// The bytes that give the terminal back after a full-screen program ended without doing so itself (killed
// outright): ordinary colours, a visible cursor, the normal screen, no mouse reports. "" without a description.
std::string terminalGiveBackBytes(const std::string& term);

// What the user is told, without a program name; "" for None.
std::string terminalTypeRefusal(TerminalTypeProblem problem, const std::string& term);

}  // namespace zed
