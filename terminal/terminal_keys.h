// Keys from the terminal as the PC's keyboard gives them: what ncurses reads (a character or a key code)
// turned into DOS key codes, the Alt+letter the terminal sends as ESC + letter, and the keyboard flag
// byte's Ctrl, Insert and lock bits. Pure: fed one input at a time, so it can be tested byte by byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zed {

// One read of the terminal's keyboard.
struct KeyRead {
  enum class Kind { None, Char, Key };
  Kind kind = Kind::None;
  int code = 0;  // Char: the Unicode character; Key: the ncurses key code (KEY_UP, ...)

  static KeyRead none() { return {}; }
  static KeyRead character(int c) { return {Kind::Char, c}; }
  static KeyRead keyCode(int k) { return {Kind::Key, k}; }
};

// A key as the program reads it.
struct DosKey {
  std::string key;            // one character, or NUL + scan code
  bool ctrl = false;          // pressed with Ctrl: the Ctrl-held bit is set when it is read
  bool toggleInsert = false;  // the Insert key toggles the Insert bit

  bool operator==(const DosKey&) const = default;
};

// The cursor keys that terminfo names with a modifier (kUP5 is Ctrl+Up). `base` is one of "kUP", "kDN",
// "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"; `modifier` 2-8 as terminfo counts them
// (2 Shift, 3 Alt, 5 Ctrl, ...). nullopt for another base or modifier.
std::optional<DosKey> modifiedCursorKey(const std::string& base, int modifier);

class KeyDecoder {
 public:
  // `extraKeys`: key codes that this terminal's terminfo assigns at run time (modified cursor keys).
  explicit KeyDecoder(std::map<int, DosKey> extraKeys = {}) : extraKeys_(std::move(extraKeys)) {}

  // One read; returns the keys it completes. An ESC waits for the next read: a letter makes it Alt+letter,
  // anything else (or no key) makes it ESC.
  std::vector<DosKey> feed(KeyRead input);

 private:
  std::optional<DosKey> decode(KeyRead input) const;
  std::map<int, DosKey> extraKeys_;
  bool escapePending_ = false;
};

// The keyboard flag byte as the keys change it.
class KeyboardFlags {
 public:
  explicit KeyboardFlags(uint8_t value = 0) : value_(value) {}
  uint8_t value() const { return value_; }
  void set(uint8_t value) { value_ = value; }

  // A key is read: a Ctrl bit that the last key set is let go (if still set), then this key's Ctrl and
  // Insert take effect.
  void keyRead(const DosKey& key);

  // The lock state the system reports, as flag bits (16 Scroll, 32 Num, 64 Caps). The first report
  // sets the bits; each later change toggles them, so the program's own writes stay its own.
  void locksReported(uint8_t lockBits);

 private:
  uint8_t value_;
  bool ctrlFromKey_ = false;
  std::optional<uint8_t> lastLocks_;
};

// Lock bits from the Linux console's keyboard LED flags (1 Scroll, 2 Num, 4 Caps).
uint8_t lockBitsFromLeds(uint8_t leds);

}  // namespace zed
