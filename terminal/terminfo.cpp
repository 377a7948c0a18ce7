#include "terminal/terminfo.h"

#include <chrono>
#include <cstdlib>

#include "host/descriptor_io.h"

#include "terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace zed {

namespace {

bool present(const char* text) { return text && text != reinterpret_cast<const char*>(-1); }

std::string* gOutput = nullptr;
int putToOutput(int c) {
  gOutput->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return present(s) ? s : nullptr;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

int number(const char* name) {
  int n = tigetnum(name);
  return n >= 0 ? n : -1;
}

void emit(std::string& out, const char* text) {
  if (!present(text)) return;
  gOutput = &out;
  tputs(text, 1, putToOutput);
  gOutput = nullptr;
}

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
