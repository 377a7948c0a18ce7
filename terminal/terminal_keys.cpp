#include "terminal/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/cp437.h"
#include "console/dos_text.h"

namespace zed {

namespace {

DosKey extended(int scan, bool ctrl = false) { return {key::extended(scan), ctrl, false}; }
DosKey plain(int c, bool ctrl = false) { return {std::string(1, static_cast<char>(c)), ctrl, false}; }

std::optional<int> letterIndex(int c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return std::nullopt;
}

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
  if (modifier < 2 || modifier > 8) return std::nullopt;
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

std::optional<DosKey> KeyDecoder::decode(KeyRead in) const {
  if (in.kind == KeyRead::Kind::Char) {
    int c = in.code;
    switch (c) {
      case '\r':
      case '\n':
        return plain('\r');
      case '\t':
        return plain('\t');
      case 8:
      case 127:
        return plain(8);
      case 27:
        return plain(27);
      case 0:
        return plain(' ', true);  // Ctrl+Space
    }
    if (c > 0 && c < 32) return plain(c, true);  // Ctrl+letter and the other control codes
    if (c < 0) return std::nullopt;
    auto code = unicodeToCp437(static_cast<char32_t>(c));
    if (!code) return std::nullopt;  // no such character on the PC
    return plain(*code);
  }
  if (in.kind != KeyRead::Kind::Key) return std::nullopt;
  int k = in.code;
  if (k >= KEY_F(1) && k <= KEY_F(10)) return extended(59 + k - KEY_F(1));
  if (k == KEY_F(11) || k == KEY_F(12)) return extended(133 + k - KEY_F(11));
  if (k >= KEY_F(13) && k <= KEY_F(22)) return extended(84 + k - KEY_F(13));        // Shift+F1-F10
  if (k >= KEY_F(25) && k <= KEY_F(34)) return extended(94 + k - KEY_F(25), true);  // Ctrl+F1-F10
  switch (k) {
    case KEY_UP:
    case KEY_SR:
      return extended(72);
    case KEY_DOWN:
    case KEY_SF:
      return extended(80);
    case KEY_LEFT:
    case KEY_SLEFT:
      return extended(75);
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return extended(77);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
      return extended(73);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
      return extended(81);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
      return extended(71);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
      return extended(79);
    case KEY_B2:
      return extended(76);
    case KEY_IC:
    case KEY_SIC: {
      DosKey key = extended(82);
      key.toggleInsert = true;
      return key;
    }
    case KEY_DC:
    case KEY_SDC:
      return extended(83);
    case KEY_BTAB:
      return extended(15);
    case KEY_ENTER:
      return plain('\r');
    case KEY_BACKSPACE:
      return plain(8);
  }
  auto it = extraKeys_.find(k);
  if (it != extraKeys_.end()) return it->second;
  return std::nullopt;
}

std::vector<DosKey> KeyDecoder::feed(KeyRead in) {
  std::vector<DosKey> keys;
  bool isEscape = in.kind == KeyRead::Kind::Char && in.code == 27;
  if (escapePending_) {
    escapePending_ = false;
    if (in.kind == KeyRead::Kind::Char) {
      if (auto letter = letterIndex(in.code)) {
        keys.push_back(extended(key::letterScanCode(static_cast<char>(in.code))));  // Alt+letter
        return keys;
      }
    }
    keys.push_back(plain(27));
  }
  if (isEscape) {
    escapePending_ = true;
    return keys;
  }
  if (auto key = decode(in)) keys.push_back(*key);
  return keys;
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
  if (!lastLocks_) value_ = static_cast<uint8_t>((value_ & ~(16 | 32 | 64)) | lockBits);
  else value_ ^= static_cast<uint8_t>(*lastLocks_ ^ lockBits);
  lastLocks_ = lockBits;
}

uint8_t lockBitsFromLeds(uint8_t leds) {
  return static_cast<uint8_t>(((leds & 1) ? 16 : 0) | ((leds & 2) ? 32 : 0) | ((leds & 4) ? 64 : 0));
}

}  // namespace zed
