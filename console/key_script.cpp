/*
 * Turns the text of a key script into events: keys, lock switches, mouse buttons and waits.
 * parseKeyScript cuts the text into lines for parseLine, which sends quoted text to textEvents,
 * Start to readStart, and other lines through lineEvent to a command's reader or to keyEvent. A
 * reader that fails fills in message; parseKeyScript adds the line number and stops at the first
 * error. Events collect in one list, which is split at Start.
 */
#include "console/key_script.h"

#include <string_view>

#include "basis/cp437.h"
#include "basis/dos_text.h"
#include "basis/key_codes.h"

namespace zed {

namespace {

using key::extended;

using dostext::sameIgnoringCase;
using dostext::startsWithIgnoringCase;
using dostext::upper;

std::string_view trim(std::string_view s) { return dostext::trim(s, dostext::kScriptBlanks); }
std::vector<std::string_view> words(std::string_view s) { return dostext::words(s, dostext::kScriptBlanks); }

bool isLetter(std::string_view s) { return s.size() == 1 && upper(s[0]) >= 'A' && upper(s[0]) <= 'Z'; }

// A whole number in [low, high], decimal digits only.
std::optional<long> number(std::string_view s, long low, long high) {
  // At most nine digits, leading zeros included, so n stays below 10^9 and fits even a 32-bit
  // long.
  if (s.empty() || s.size() > 9) return std::nullopt;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

// A key name, Alt-letter, or Ctrl- before either.
std::optional<ScriptEvent> keyEvent(std::string_view name, std::string& message) {
  ScriptEvent e;
  if (startsWithIgnoringCase(name, "Ctrl-")) {
    std::string_view rest = name.substr(5);
    if (isLetter(rest)) {
      // The control code of the letter, in either case: Ctrl-C gives 'C' - 'A' + 1 = 3.
      e.key = std::string(1, static_cast<char>(upper(rest[0]) - 'A' + 1));
    } else {
      // Other names recurse, so Ctrl-Alt-X gets its key from the Alt- branch. An inner result with
      // ctrl already set means a doubled prefix; an empty one has left its own message, which is
      // kept.
      auto inner = keyEvent(rest, message);
      if (!inner || inner->ctrl) {
        if (inner) message = "Ctrl- given twice: \"" + std::string(name) + "\"";
        return std::nullopt;
      }
      e = *inner;
    }
    e.ctrl = true;
    return e;
  }
  if (startsWithIgnoringCase(name, "Alt-")) {
    std::string_view rest = name.substr(4);
    // Exactly one letter may follow, so Alt-Ctrl-X is refused; Ctrl- has to come first.
    if (!isLetter(rest)) {
      message = "Alt- takes a letter: \"" + std::string(name) + "\"";
      return std::nullopt;
    }
    e.key = extended(key::letterScanCode(rest[0]));
    return e;
  }
  if (key::NamedKey k = key::byName(name); !k.key.empty()) {
    e.key = k.key;
    e.toggleFlags = k.toggles;
    return e;
  }
  message = "unknown key \"" + std::string(name) + "\"";
  return std::nullopt;
}

using Words = std::vector<std::string_view>;

// The closing quote of a text line: the first quote after which only blanks or a comment follow.
std::optional<size_t> closingQuote(std::string_view line) {
  // Quotes inside the text need no escape: in "a" b" the second quote is followed by b, so the
  // search goes on to the last one and the text is a" b. A quote with # after it does end the
  // text.
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string_view after = trim(line.substr(i + 1));
    if (after.empty() || after.front() == '#') return i;
  }
  return std::nullopt;
}

// A quoted text: one key for each character, in code page 437.
bool textEvents(std::string_view line, std::vector<ScriptEvent>& out, std::string& message) {
  std::optional<size_t> close = closingQuote(line);
  if (!close) {
    message = "text without its closing quote";
    return false;
  }
  std::string_view text = line.substr(1, *close - 1);
  size_t pos = 0;
  while (pos < text.size()) {
    // nextUtf8 moves pos past the character it decodes, which ends the loop. Events pushed before
    // a bad character stay in out, but parseKeyScript then drops the whole list.
    auto ch = nextUtf8(text, pos);
    if (!ch) {
      message = "text is not valid UTF-8";
      return false;
    }
    auto code = unicodeToCp437(*ch);
    if (!code) {
      std::string shown;
      appendUtf8(shown, *ch);
      message = "\"" + shown + "\" has no code page 437 code";
      return false;
    }
    ScriptEvent e;
    e.key = std::string(1, static_cast<char>(*code));
    out.push_back(e);
  }
  return true;
}

// "Start" ends the type-ahead, once.
bool readStart(const Words& w, bool& start, std::string& message) {
  if (w.size() != 1) {
    message = "Start takes nothing after it";
    return false;
  }
  if (start) {
    message = "a second Start";
    return false;
  }
  start = true;
  return true;
}

std::optional<ScriptEvent> charEvent(const Words& w, std::string& message) {
  std::optional<long> n;
  if (w.size() == 2) n = number(w[1], 0, 255);
  if (!n) {
    message = "Char takes a code 0-255";
    return std::nullopt;
  }
  ScriptEvent e;
  // The explicit length makes Char 0 a key of one NUL byte, not an empty string.
  e.key = std::string(1, static_cast<char>(*n));
  return e;
}

std::optional<ScriptEvent> lockEvent(const Words& w, std::string& message) {
  const std::string_view head = w[0];
  if (w.size() != 1) {
    message = std::string(head) + " takes nothing after it";
    return std::nullopt;
  }
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Lock;
  // Three commands share this reader. ScrollLock is whatever is left, so another name routed here
  // from kCommands would need its own test.
  e.toggleFlags = sameIgnoringCase(head, "NumLock")    ? keyflag::kNumLock
                  : sameIgnoringCase(head, "CapsLock") ? keyflag::kCapsLock
                                                       : keyflag::kScrollLock;
  return e;
}

std::optional<ScriptEvent> mouseEvent(const Words& w, std::string& message) {
  std::optional<long> column, row;
  if (w.size() == 4) {
    column = number(w[1], 1, 80);
    row = number(w[2], 1, 25);
  }
  // The size test comes first because w[3] exists only in a line of four words.
  bool up = w.size() == 4 && sameIgnoringCase(w[3], "up");
  bool down = w.size() == 4 && sameIgnoringCase(w[3], "down");
  if (!column || !row || !(up || down)) {
    message = "Mouse takes COLUMN (1-80) ROW (1-25) up|down";
    return std::nullopt;
  }
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Mouse;
  e.column = static_cast<int>(*column);
  e.row = static_cast<int>(*row);
  e.buttonDown = down;
  return e;
}

// Seconds with decimals, counted exactly in hundredths (a third decimal rounds): the keyboard reads of 10 ms.
std::optional<long> hundredths(std::string_view s) {
  // With at most 15 characters, the result stays below 10^17, within a 64-bit long.
  if (s.size() > 15) return std::nullopt;
  size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  auto digits = [](std::string_view d) {
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Accepts "5." and ".5" but not "." alone; a sign or a second point is refused as a non-digit.
  if (!digits(whole) || !digits(fraction) || (whole.empty() && fraction.empty())) return std::nullopt;
  long n = 0;
  for (char c : whole) n = n * 10 + (c - '0');
  // Takes exactly two decimals, padding with 0, so "1.5" becomes 150. The third decimal alone
  // decides the rounding: "0.125" gives 13, and "1.999" carries to 200.
  for (size_t i = 0; i < 2; ++i) n = n * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  if (fraction.size() > 2 && fraction[2] >= '5') ++n;
  return n;
}

std::optional<ScriptEvent> waitEvent(const Words& w, std::string& message) {
  std::optional<long> reads;
  if (w.size() == 2) reads = hundredths(w[1]);
  if (!reads) {
    message = "Wait takes a number of seconds";
    return std::nullopt;
  }
  ScriptEvent e;
  e.kind = ScriptEvent::Kind::Wait;
  e.reads = *reads;
  return e;
}

// The lines that begin with a word of their own; any other line is one key.
struct Command {
  const char* name;
  std::optional<ScriptEvent> (*read)(const Words& w, std::string& message);
};
constexpr Command kCommands[] = {
    {"Char", charEvent},       {"NumLock", lockEvent}, {"CapsLock", lockEvent},
    {"ScrollLock", lockEvent}, {"Mouse", mouseEvent},  {"Wait", waitEvent},
};

// The one event of a line that is no text and no Start.
std::optional<ScriptEvent> lineEvent(std::string_view line, const Words& w, std::string& message) {
  for (const Command& c : kCommands) {
    if (sameIgnoringCase(w[0], c.name)) return c.read(w, message);
  }
  if (w.size() != 1) {
    message = "one event per line: \"" + std::string(line) + "\"";
    return std::nullopt;
  }
  return keyEvent(w[0], message);
}

// One line's events; false with `message` on an error.
bool parseLine(std::string_view line, std::vector<ScriptEvent>& out, bool& start, std::string& message) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return true;
  // Must come before the search for #, which would cut a text such as "#1" short.
  if (line.front() == '"') return textEvents(line, out, message);

  size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = trim(line.substr(0, hash));
  // The line did not begin with #, so at least one word is left and w[0] exists. The # key itself
  // has to be quoted or given as Char 35.
  const Words w = words(line);
  if (sameIgnoringCase(w[0], "Start")) return readStart(w, start, message);
  std::optional<ScriptEvent> e = lineEvent(line, w, message);
  if (!e) return false;
  out.push_back(*e);
  return true;
}

}  // namespace

std::optional<KeyScript> parseKeyScript(const std::string& text, KeyScriptError* error) {
  KeyScript script;
  std::vector<ScriptEvent> lines;
  bool start = false;
  size_t typeAheadEnd = 0;
  int lineNumber = 0;
  size_t pos = 0;
  // With <=, empty text still counts as one blank line, and a final newline adds a harmless blank
  // one. The last line sets pos to size + 1, which ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    std::string message;
    bool hadStart = start;
    if (!parseLine(std::string_view(text).substr(pos, end - pos), lines, start, message)) {
      if (error) *error = KeyScriptError{lineNumber, message};
      return std::nullopt;
    }
    // Notes the list's length on the line where Start appears: "ab", Start, Wait 1 gives 2, so
    // both keys become type-ahead and the wait goes to events.
    if (start && !hadStart) typeAheadEnd = lines.size();
    pos = end + 1;
  }
  if (start) {
    script.typeAhead.assign(lines.begin(), lines.begin() + static_cast<long>(typeAheadEnd));
    script.events.assign(lines.begin() + static_cast<long>(typeAheadEnd), lines.end());
  } else {
    script.events = std::move(lines);
  }
  return script;
}

}  // namespace zed
