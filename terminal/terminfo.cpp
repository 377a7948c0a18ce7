#include "terminal/terminfo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "host/descriptor_io.h"

#include "terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace zed {

namespace {

bool present(const char* text) { return text && text != reinterpret_cast<const char*>(-1); }

}  // namespace

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return present(s) && *s ? s : nullptr;  // an empty string does nothing: as good as none
}

// Compared with 0 because tigetflag answers -1 for a name that is no boolean capability, which
// would otherwise count as true.
bool flag(const char* name) { return tigetflag(name) > 0; }

// tigetnum's -2, for a name that is no numeric capability, becomes -1 as well.
int number(const char* name) {
  int n = tigetnum(name);
  return n >= 0 ? n : -1;
}

namespace {

bool gPadding = true;
long gBitsPerSecond = 0;  // the line speed of the terminal the description was read for; 0 when not known

// The pad characters for a delay of `ms` at the line's speed, as the terminfo library counts them: as many
// as the line sends in that time (nine bits each); none at an unknown speed or where the terminal has no
// pad character (npc), as nothing to send could make the delay.
std::string padding(double ms) {
  if (tigetflag("npc") > 0) return "";
  const char* pad = tigetstr("pad");
  const char fill = pad && pad != reinterpret_cast<const char*>(-1) && *pad ? *pad : '\0';
  const long count = static_cast<long>(ms * static_cast<double>(gBitsPerSecond) / 9000.0);
  return std::string(static_cast<size_t>(std::clamp(count, 0L, 100'000L)), fill);
}

}  // namespace

void decidePadding() {
  // The library's line speed of the terminal its description was read for (setupterm's descriptor).
  gBitsPerSecond = std::max(0, baudrate());
  const int pb = tigetnum("pb");
  gPadding = tigetflag("xon") <= 0 && !std::getenv("NCURSES_NO_PADDING") && pb != 0 && (pb < 0 || gBitsPerSecond >= pb);
}

void emit(std::string& out, const char* text) {
  if (!present(text)) return;
  // The delays ($<5>, $<5*>, $<5/>) are read here rather than by tputs, which sends a '$' made by a
  // parameter just before one as text, and pads whether or not the terminal wants it.
  for (const char* c = text; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end) {
        const std::string delay(c + 2, end);
        const bool mandatory = delay.find('/') != std::string::npos;
        if (mandatory || gPadding) out += padding(std::atof(delay.c_str()));
        c = end;
        continue;
      }
    }
    out.push_back(*c);
  }
}

// For an xterm, cup with 4 and 9 gives `ESC[5;10H`, as its text counts from one.
void emitWith(std::string& out, const char* name, int first, int second) {
  if (const char* text = capability(name)) emit(out, tiparm(text, first, second));
}

namespace {

std::string termName() {
  const char* term = std::getenv("TERM");
  return term ? term : "";
}

}  // namespace

TerminalRefused unknownTerminalType() {
  std::string term = termName();
  return TerminalRefused(
      terminalTypeRefusal(term.empty() ? TerminalTypeProblem::Unset : TerminalTypeProblem::Unknown, term));
}

void requireCursorAddressing() {
  const TerminalTypeProblem problem = currentDescriptionProblem();
  if (problem == TerminalTypeProblem::None) return;
  std::string term = termName();  // ncurses reads an unset TERM as the type "unknown"
  throw TerminalRefused(terminalTypeRefusal(term.empty() ? TerminalTypeProblem::Unset : problem, term));
}

bool writeAll(const std::string& bytes, int fd) {
  // A terminal that takes nothing for this long (stopped output, a stalled link, a descriptor left
  // non-blocking and full) is given up on for this update; the next one draws the screen whole.
  constexpr std::chrono::milliseconds kWritePatience{2000};
  return writeAllWaiting(fd, bytes, kWritePatience) == bytes.size();
}

}  // namespace zed
