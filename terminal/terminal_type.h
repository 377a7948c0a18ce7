// Whether the terminal type that TERM names can show a full-screen program: a compiled terminal description
// of that name where ncurses looks for one, with cursor addressing. For a program that does not read the
// description itself (zed, before it starts the menu program), and the refusal texts both programs print.
#pragma once

#include <map>
#include <string>

namespace zed {

enum class TerminalTypeProblem { None, Unset, Unknown, NoCursorAddressing };

// `environment` gives TERM, TERMINFO, TERMINFO_DIRS and HOME.
TerminalTypeProblem terminalTypeProblem(const std::map<std::string, std::string>& environment);

// The bytes that give the terminal back after a full-screen program ended without doing so itself (killed
// outright): ordinary colours, a visible cursor, the normal screen, no mouse reports. "" without a description.
std::string terminalGiveBackBytes(const std::map<std::string, std::string>& environment);

// What the user is told, without a program name; "" for None.
std::string terminalTypeRefusal(TerminalTypeProblem problem, const std::string& term);

}  // namespace zed
