#include "terminal/terminal_type.h"

#include <unistd.h>

#include <cstring>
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

// The strings the menu formats with numbers only.
constexpr const char* kFormatted[] = {"cup", "hpa", "vpa", "cuf", "ech", "ich", "setaf", "setab", "setf", "setb"};

// Whether `text` takes a parameter as text: %s or %l, with or without printf flags (%:-10s), as the
// terminfo library reads them; %'s' (a character constant) and %% are no such thing.
bool takesText(const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == '\0') break;
    if (*c == '%') continue;
    if (*c == '\'') {  // a character constant
      if (c[1] && c[2] == '\'') c += 2;
      continue;
    }
    if (*c == '{') {  // a number constant
      while (*c && *c != '}') ++c;
      if (!*c) break;
      continue;
    }
    if (*c == 'P' || *c == 'g') {  // a variable's name follows
      if (c[1]) ++c;
      continue;
    }
    if (*c == ':') ++c;
    while (*c && std::strchr("-+# .0123456789", *c)) ++c;
    if (*c == 's' || *c == 'l') return true;
    if (!*c) break;
  }
  return false;
}

// Whether `text` holds only bytes, %i, %p1, %p2, %d and %%: the usual strings, which always format.
bool plainNumbers(const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == 'p' && (c[1] == '1' || c[1] == '2'))
      ++c;
    else if (*c != 'i' && *c != 'd' && *c != '%')
      return false;
  }
  return true;
}

}  // namespace

TerminalTypeProblem currentDescriptionProblem() {
  auto text = [](const char* name) -> const char* {
    const char* s = tigetstr(name);
    return s && s != reinterpret_cast<const char*>(-1) ? s : nullptr;
  };
  if (!text("cup")) return TerminalTypeProblem::NoCursorAddressing;
  for (const char* name : kFormatted) {
    const char* s = text(name);
    if (!s) continue;
    // Checked before it is formatted: formatting takes the numbers given for text (and crashes).
    if (takesText(s)) return TerminalTypeProblem::UnusableStrings;
    if (!plainNumbers(s) && !tiparm(s, 1, 1, 1, 1, 1, 1, 1, 1, 1)) return TerminalTypeProblem::UnusableStrings;
  }
  return TerminalTypeProblem::None;
}

TerminalTypeProblem terminalTypeProblem(const std::string& term) {
  if (term.empty()) return TerminalTypeProblem::Unset;
  Description d(term);
  if (!d.loaded()) return TerminalTypeProblem::Unknown;
  return currentDescriptionProblem();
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
    case TerminalTypeProblem::UnusableStrings:
      return "the terminal description of \"" + term +
             "\" has strings the menu cannot use (cursor moves, erases or colours that take text parameters or "
             "cannot be formatted); set TERM to another type of the terminal in use";
  }
  return "";
}

}  // namespace zed
