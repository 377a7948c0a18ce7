// Key scripts: the events a headless run delivers to the keyboard, the mouse, the lock keys and the clock.
//
// One event per line, '#' starts a comment. Key names: Up Down Left Right PgUp PgDn Home End Ins Del Enter
// Esc Space Backspace Tab F1..F10; Alt-X for a letter X; Ctrl- before a key name or a letter; "text" typed
// character by character (UTF-8, no escapes); Char N; NumLock, CapsLock, ScrollLock; Mouse COL ROW up|down;
// Wait SECONDS. Lines before a line "Start" are type-ahead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zed {

struct ScriptEvent {
  enum class Kind { Key, Mouse, Lock, Wait };
  Kind kind = Kind::Key;
  std::string key;          // Key: "" never; one character or NUL + scan code
  bool ctrl = false;        // Key: the Ctrl-held bit is set while it is delivered
  uint8_t toggleFlags = 0;  // Key (Ins: the Insert bit) or Lock: flag bits toggled at delivery
  int column = 0, row = 0;  // Mouse: text cell
  bool buttonDown = false;  // Mouse
  long reads = 0;           // Wait: reads that find no key (10 ms each)

  bool operator==(const ScriptEvent&) const = default;
};

struct KeyScript {
  std::vector<ScriptEvent> typeAhead;  // lines before "Start"
  std::vector<ScriptEvent> events;     // delivered one per keyboard read
};

struct KeyScriptError {
  int line;
  std::string message;
};

// Parses a key script; on failure returns nullopt and fills `error`.
std::optional<KeyScript> parseKeyScript(const std::string& text, KeyScriptError* error = nullptr);

}  // namespace zed
