// Terminfo output for the terminal front end: capabilities of the terminal description in use, turned into
// bytes with the terminal's padding, and written out whole.
#pragma once

#include <stdexcept>
#include <string>

namespace zed {

// The terminal cannot show the menu: standard input or output is no terminal, or TERM names no terminal
// description, or one that cannot move the cursor. what() says so, for the user.
struct TerminalRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The refusal for the terminal type in TERM when it has no description.
TerminalRefused unknownTerminalType();
// Raises TerminalRefused when the description in use cannot move the cursor, or has strings that cannot
// be used (currentDescriptionProblem).
void requireCursorAddressing();

// The string capability `name` of the current terminal description, or nullptr when it has none (or an
// empty one).
const char* capability(const char* name);

// The boolean capability `name` of the current terminal description.
bool flag(const char* name);
// The numeric capability `name`, or -1 when the description has none.
int number(const char* name);

// Decides, for the description current now, whether the delays its strings ask for ($<5>) are made, as a
// full-screen screen of the terminfo library decides: not where the terminal has flow control (xon), nor
// where the line is slower than its padding speed (pb), nor with NCURSES_NO_PADDING set. Delays marked
// mandatory ($<5/>) are always made.
void decidePadding();

// Appends `text` (a capability, possibly with padding) to `out`, its delays as decidePadding decided;
// nothing for nullptr.
void emit(std::string& out, const char* text);

// The capability `name` with its parameters filled in, appended to `out`; nothing when it is missing.
void emitWith(std::string& out, const char* name, int first, int second = 0);

// Writes all of `bytes` to the terminal (standard output, or `fd`), waiting for it where it takes them
// slowly or will not block. False when it took not all of them, having failed or taken nothing for two
// seconds: what it shows is then not known.
bool writeAll(const std::string& bytes, int fd = 1);

}  // namespace zed
