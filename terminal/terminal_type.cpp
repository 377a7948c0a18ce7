#include "terminal/terminal_type.h"

#include <unistd.h>

#include <optional>

// ncurses' terminal description library (tinfo) alone: zed reads descriptions but never drives the screen.
#include <curses.h>
#include <term.h>

namespace zed {

namespace {

// The terminal description of `term`, found by ncurses where it always looks (TERMINFO, ~/.terminfo,
// TERMINFO_DIRS, the system's directories), current while it lives; the one current before comes back.
class Description {
 public:
  explicit Description(const std::string& term) {
    if (term.empty()) return;
    int found = 0;
    const int result = setupterm(term.c_str(), STDOUT_FILENO, &found);
    // A hardcopy terminal's description is refused but loaded all the same (found 1): it is there, and it
    // has no cursor addressing. A generic type (such as "unknown") is refused as no description.
    if ((result == OK || found == 1) && cur_term != before_) loaded_ = cur_term;
  }
  ~Description() {
    if (!loaded_) return;
    del_curterm(loaded_);
    set_curterm(before_);
  }
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  bool loaded() const { return loaded_ != nullptr; }
  // A string capability's text, "" when the description has none.
  std::string text(const char* name) const {
    const char* s = tigetstr(name);
    return s && s != reinterpret_cast<const char*>(-1) ? s : "";
  }

 private:
  TERMINAL* const before_ = cur_term;
  TERMINAL* loaded_ = nullptr;
};

// A capability's text without its padding (`$<5>`): these bytes go straight to the terminal, with no
// delays to make.
std::string withoutPadding(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      size_t end = text.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

TerminalTypeProblem terminalTypeProblem(const std::string& term) {
  if (term.empty()) return TerminalTypeProblem::Unset;
  Description d(term);
  if (!d.loaded()) return TerminalTypeProblem::Unknown;
  return d.text("cup").empty() ? TerminalTypeProblem::NoCursorAddressing : TerminalTypeProblem::None;
}

std::string terminalGiveBackBytes(const std::string& term) {
  Description d(term);
  if (!d.loaded()) return "";
  std::string bytes = withoutPadding(d.text("sgr0") + d.text("cnorm") + d.text("rmcup"));
  // The mouse reports a full-screen program may have asked for, on terminals that send them.
  if (!d.text("kmous").empty()) bytes += "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
  return bytes;
}

std::string terminalTypeRefusal(TerminalTypeProblem problem, const std::string& term) {
  switch (problem) {
    case TerminalTypeProblem::None:
      return "";
    case TerminalTypeProblem::Unset:
      return "TERM is not set; set it to the type of the terminal in use";
    case TerminalTypeProblem::Unknown:
      return "unknown terminal type \"" + term +
             "\" (no terminal description of that name); set TERM to the type of "
             "the terminal in use";
    case TerminalTypeProblem::NoCursorAddressing:
      return "the terminal type \"" + term + "\" cannot move the cursor, and the menu needs a full-screen terminal";
  }
  return "";
}

}  // namespace zed
