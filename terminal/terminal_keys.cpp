#include "terminal/terminal_keys.h"

#include "console/dos_text.h"

namespace zed {

namespace {

DosKey extended(int scan, bool ctrl = false) { return {key::extended(scan), ctrl, false}; }

struct CursorKey {
  const char* base;
  int plain, ctrl, alt;  // scan codes
};
constexpr CursorKey kCursorKeys[] = {
    {"kUP", 72, 141, 152},  {"kDN", 80, 145, 160},  {"kLFT", 75, 115, 155}, {"kRIT", 77, 116, 157},
    {"kHOM", 71, 119, 151}, {"kEND", 79, 117, 159}, {"kPRV", 73, 132, 153}, {"kNXT", 81, 118, 161},
    {"kIC", 82, 146, 162},  {"kDC", 83, 147, 163},
};

}  // namespace

std::optional<DosKey> modifiedCursorKey(const std::string& base, int modifier) {
  if (modifier < 1 || modifier > 8) return std::nullopt;
  int bits = modifier - 1;  // 1 Shift, 2 Alt, 4 Ctrl
  for (const CursorKey& k : kCursorKeys) {
    if (base != k.base) continue;
    if (bits & 4) return extended(k.ctrl, true);
    if (bits & 2) return extended(k.alt);
    DosKey key = extended(k.plain);
    key.toggleInsert = k.plain == 82;
    return key;
  }
  return std::nullopt;
}

void KeyboardFlags::keyRead(const DosKey& key) {
  if (ctrlFromKey_) value_ &= static_cast<uint8_t>(~4);
  ctrlFromKey_ = false;
  if (key.ctrl) {
    value_ |= 4;
    ctrlFromKey_ = true;
  }
  if (key.toggleInsert) value_ ^= 128;
}

void KeyboardFlags::locksReported(uint8_t lockBits) {
  lockBits &= 16 | 32 | 64;
  if (!lastLocks_)
    value_ = static_cast<uint8_t>((value_ & ~(16 | 32 | 64)) | lockBits);
  else
    value_ ^= static_cast<uint8_t>(*lastLocks_ ^ lockBits);
  lastLocks_ = lockBits;
}

uint8_t lockBitsFromLeds(uint8_t leds) {
  return static_cast<uint8_t>(((leds & 1) ? 16 : 0) | ((leds & 2) ? 32 : 0) | ((leds & 4) ? 64 : 0));
}

}  // namespace zed
