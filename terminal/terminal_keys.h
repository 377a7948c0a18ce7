// Keys as the PC's keyboard gives them: the DOS key codes of the cursor keys with their modifiers and of Alt
// with a letter or digit, and the keyboard flag byte's Ctrl, Insert and lock bits as keys and lock lights change
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zed {

// The modifier bits of a terminal's key sequences: its modifier parameter less one.
namespace modbit {
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
}  // namespace modbit

// A key as the program reads it.
struct DosKey {
  std::string key;            // one character, or NUL + scan code
  bool ctrl = false;          // pressed with Ctrl: the Ctrl-held bit is set when it is read
  bool toggleInsert = false;  // the Insert key toggles the Insert bit
  // A character that a terminal sending Alt+key with the eighth bit set gives for an Alt key (Alt-E as "å"):
  // that Alt key, which it is wherever no text is typed. `key` is empty for such a character the PC lacks.
  std::string eighthBitAlt = {};

  bool operator==(const DosKey&) const = default;
};

// The cursor keys with a modifier, by their terminfo names (kUP5 is Ctrl+Up). `base` is one of "kUP", "kDN",
// "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"; `modifier` 1-8 as terminals count them
// (1 none, 2 Shift, 3 Alt, 5 Ctrl, ...). nullopt for another base or modifier.
std::optional<DosKey> modifiedCursorKey(const std::string& base, int modifier);

// Alt with a letter, a digit, '-' or '=' (the keys the PC has an Alt form of); nullopt for another character.
std::optional<DosKey> altKeyOf(unsigned char c);

// The Alt key that a terminal sending Alt+key as the key with its eighth bit set types as `c` (Alt-E as "å":
// Latin-1's upper half is ASCII with the eighth bit set); nullopt for any other character.
std::optional<DosKey> eighthBitAltKey(char32_t c);

// The keyboard flag byte as the keys change it.
class KeyboardFlags {
 public:
  explicit KeyboardFlags(uint8_t value = 0) : value_(value) {}
  uint8_t value() const { return value_; }
  void set(uint8_t value) { value_ = value; }

  // A key is read: a Ctrl bit that the last key set is let go (if still set), then this key's Ctrl and
  // Insert take effect.
  void keyRead(const DosKey& key);

  // The lock state the system reports, as flag bits (keyflag::kLocks). The first report
  // sets the bits; each later change toggles them, so the program's own writes stay its own.
  void locksReported(uint8_t lockBits);

 private:
  uint8_t value_;
  bool ctrlFromKey_ = false;
  std::optional<uint8_t> lastLocks_;
};

// Lock bits from the Linux console's keyboard LED flags (KDGETLED).
uint8_t lockBitsFromLeds(uint8_t leds);

}  // namespace zed
