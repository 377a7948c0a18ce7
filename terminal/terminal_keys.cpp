/*
 * Turns terminal key names and characters into DOS keys by table and arithmetic, then folds each
 * key read into the flag byte. The lookups keep no state and return nullopt where there is no PC
 * form. The ctrl and toggleInsert marks they put on a DosKey take effect only when
 * KeyboardFlags::keyRead gets that key.
 */
#include "terminal/terminal_keys.h"

#include <linux/kd.h>

#include "basis/key_codes.h"

namespace zed {

namespace {

DosKey extended(int scan, bool ctrl = false) { return {key::extended(scan), ctrl, false}; }

struct CursorKey {
  const char* base;
  int plain, ctrl, alt;  // scan codes
};
constexpr CursorKey kCursorKeys[] = {
    {"kUP", scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {"kDN", scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {"kLFT", scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {"kRIT", scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {"kHOM", scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {"kEND", scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {"kPRV", scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {"kNXT", scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {"kIC", scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {"kDC", scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
};

}  // namespace

std::optional<DosKey> modifiedCursorKey(const std::string& base, int modifier) {
  if (modifier < 1 || modifier > 8) return std::nullopt;
  const int bits = modifier - 1;
  for (const CursorKey& k : kCursorKeys) {
    if (base != k.base) continue;
    // Ctrl is tested first, so it wins over Alt: modifier 7 gives bits 6 and the Ctrl code. Shift
    // alone falls through to the plain code.
    if (bits & modbit::kCtrl) return extended(k.ctrl, true);
    if (bits & modbit::kAlt) return extended(k.alt);
    DosKey key = extended(k.plain);
    key.toggleInsert = k.plain == scan::kInsert;
    return key;
  }
  return std::nullopt;
}

std::optional<DosKey> altKeyOf(unsigned char c) {
  if (int letter = key::letterScanCode(static_cast<char>(c))) return extended(letter);
  // '0' needs its own case: it sorts before '1' in ASCII, but its scan code follows that of '9'.
  if (c >= '1' && c <= '9') return extended(scan::kAlt1 + c - '1');
  if (c == '0') return extended(scan::kAlt0);
  if (c == '-') return extended(scan::kAltMinus);
  if (c == '=') return extended(scan::kAltEquals);
  return std::nullopt;
}

std::optional<DosKey> eighthBitAltKey(char32_t c) {
  if (c < 0xA0 || c > 0xFF) return std::nullopt;
  // 0xE5 less 0x80 is 0x65, 'e', hence Alt-E.
  return altKeyOf(static_cast<unsigned char>(c - 0x80));
}

void KeyboardFlags::keyRead(const DosKey& key) {
  // Letting go comes first, so a second Ctrl key in a row sets the bit again.
  if (ctrlFromKey_) value_ &= static_cast<uint8_t>(~keyflag::kCtrl);
  ctrlFromKey_ = false;
  if (key.ctrl) {
    value_ |= keyflag::kCtrl;
    ctrlFromKey_ = true;
  }
  if (key.toggleInsert) value_ ^= keyflag::kInsert;
}

void KeyboardFlags::locksReported(uint8_t lockBits) {
  lockBits &= keyflag::kLocks;
  if (!lastLocks_)
    value_ = static_cast<uint8_t>((value_ & ~keyflag::kLocks) | lockBits);
  else
    value_ ^= static_cast<uint8_t>(*lastLocks_ ^ lockBits);
  lastLocks_ = lockBits;
}

uint8_t lockBitsFromLeds(uint8_t leds) {
  return static_cast<uint8_t>(((leds & LED_SCR) ? keyflag::kScrollLock : 0) |
                              ((leds & LED_NUM) ? keyflag::kNumLock : 0) | ((leds & LED_CAP) ? keyflag::kCapsLock : 0));
}

}  // namespace zed
