#include "terminal/terminal_decoder.h"

#include <optional>

#include "basis/cp437.h"
#include "basis/key_codes.h"

namespace zed {

namespace {

constexpr unsigned char kEsc = 0x1b;
// No key's sequence has more parameter bytes than this; a longer one is dropped at its end.
constexpr size_t kMaxParameterBytes = 32;

DosKey extended(int scan, bool ctrl = false) { return {key::extended(scan), ctrl, false}; }
DosKey plain(int c, bool ctrl = false) { return {std::string(1, static_cast<char>(c)), ctrl, false}; }

// A character typed: the control codes as the PC's keys give them, any other character in code page 437.
std::optional<DosKey> characterKey(char32_t c) {
  switch (c) {
    case '\r':
    case '\n':
      return plain('\r');
    case '\t':
      return plain('\t');
    case 8:
    case 127:
      return plain(8);
    case 0:
      return plain(' ', true);  // Ctrl+Space
  }
  if (c < 32) return plain(static_cast<int>(c), true);  // Ctrl+letter and the other control codes
  auto code = unicodeToCp437(c);
  std::optional<DosKey> alt = eighthBitAltKey(c);
  if (!code && !alt) return std::nullopt;  // no such character on the PC
  DosKey k = code ? plain(*code) : DosKey{};
  if (alt) k.eighthBitAlt = alt->key;
  return k;
}

// The terminal's modifier parameter (1 none, then 1 + the sum of the modifier bits and 8 for Meta), with
// Meta taken as nothing and Alt added when the sequence came after an extra ESC.
int modifierBits(int parameter, bool alt) {
  int bits = parameter > 1 ? (parameter - 1) & (modbit::kShift | modbit::kAlt | modbit::kCtrl) : 0;
  return alt ? bits | modbit::kAlt : bits;
}

std::optional<DosKey> cursorKey(const char* base, int bits) { return modifiedCursorKey(base, bits + 1); }

// F1-F10; the PC has Shift, Ctrl and Alt forms of each.
std::optional<DosKey> functionKey(int n, int bits) {
  if (n < 1 || n > 10) return std::nullopt;
  if (bits & modbit::kCtrl) return extended(scan::kCtrlF1 + n - 1, true);
  if (bits & modbit::kAlt) return extended(scan::kAltF1 + n - 1);
  if (bits & modbit::kShift) return extended(scan::kShiftF1 + n - 1);
  return extended(scan::kF1 + n - 1);
}

// The key of `ESC [ n ~`.
std::optional<DosKey> tildeKey(int n, int bits) {
  switch (n) {
    case 1:
    case 7:
      return cursorKey("kHOM", bits);
    case 2:
      return cursorKey("kIC", bits);
    case 3:
      return cursorKey("kDC", bits);
    case 4:
    case 8:
      return cursorKey("kEND", bits);
    case 5:
      return cursorKey("kPRV", bits);
    case 6:
      return cursorKey("kNXT", bits);
  }
  if (n >= 11 && n <= 15) return functionKey(n - 10, bits);  // F1-F5
  if (n >= 17 && n <= 21) return functionKey(n - 11, bits);  // F6-F10
  return std::nullopt;                                       // F11 and above, and the keys the PC does not have
}

// The key a final byte names in either cursor-key mode: the cursor keys, Home, End, the keypad's middle
// and F1-F4.
std::optional<DosKey> letterKey(unsigned char final, int bits) {
  switch (final) {
    case 'A':
      return cursorKey("kUP", bits);
    case 'B':
      return cursorKey("kDN", bits);
    case 'C':
      return cursorKey("kRIT", bits);
    case 'D':
      return cursorKey("kLFT", bits);
    case 'H':
      return cursorKey("kHOM", bits);
    case 'F':
      return cursorKey("kEND", bits);
    case 'E':
    case 'G':
      return extended(scan::kKeypad5);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return functionKey(final - 'P' + 1, bits);
  }
  return std::nullopt;
}

// Parameters "n;m;..." as numbers (-1 for one left out); nullopt when they are not all digits.
std::optional<std::vector<int>> numbers(const std::string& params) {
  std::vector<int> values;
  if (params.empty()) return values;
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      values.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 99999);
    } else {
      return std::nullopt;
    }
  }
  values.push_back(value);
  return values;
}

}  // namespace

std::vector<TerminalEvent> TerminalDecoder::feed(std::string_view bytes) {
  std::vector<TerminalEvent> out;
  for (char c : bytes) byte(static_cast<unsigned char>(c), out);
  return out;
}

std::vector<TerminalEvent> TerminalDecoder::timeout() {
  std::vector<TerminalEvent> out;
  if (state_ == State::Escape) {
    if (altEscape_) key(plain(kEsc), out);
    key(plain(kEsc), out);
  } else if (state_ == State::Ss3 && params_.empty()) {
    if (altEscape_) key(plain(kEsc), out);
    key(extended(key::letterScanCode('O')), out);  // ESC O alone: Alt-O
  }
  state_ = State::Ground;
  altEscape_ = false;
  held_.clear();
  return out;
}

void TerminalDecoder::key(DosKey k, std::vector<TerminalEvent>& out) {
  out.push_back(TerminalEvent::keyEvent(std::move(k)));
}

void TerminalDecoder::startSequence(State s) {
  state_ = s;
  params_.clear();
  intermediates_.clear();
  overlong_ = false;
  held_.clear();
}

void TerminalDecoder::byte(unsigned char b, std::vector<TerminalEvent>& out) {
  switch (state_) {
    case State::Ground:
      return ground(b, out);
    case State::Escape:
      return escape(b, out);
    case State::Csi:
      return csi(b, out);
    case State::Ss3:
      return ss3(b, out);
    case State::Character:
      held_.push_back(static_cast<char>(b));
      return character(out);
    case State::LinuxFunction: {
      // ESC [ [ A-E: the Linux console's F1-F5.
      state_ = State::Ground;
      bool alt = altEscape_;
      altEscape_ = false;
      if (b == kEsc) {
        state_ = State::Escape;
      } else if (b >= 'A' && b <= 'E') {
        if (auto k = functionKey(b - 'A' + 1, modifierBits(1, alt))) key(*k, out);
      } else if (b < 0x40 || b > 0x7e) {
        ground(b, out);
      }
      return;
    }
    case State::NormalMouse:
      // ESC [ M and three bytes: button + 32, column + 32, row + 32.
      held_.push_back(static_cast<char>(b));
      if (held_.size() == 3) {
        state_ = State::Ground;
        altEscape_ = false;
        auto at = [&](int i) { return static_cast<unsigned char>(held_[static_cast<size_t>(i)]) - 32; };
        mouse(at(0), at(1), at(2), false, out);
        held_.clear();
      }
      return;
  }
}

void TerminalDecoder::ground(unsigned char b, std::vector<TerminalEvent>& out) {
  if (b == kEsc) {
    state_ = State::Escape;
    altEscape_ = false;
    return;
  }
  if (b < 0x80) {
    if (auto k = characterKey(b)) key(*k, out);
    return;
  }
  startCharacter(b, false, out);
}

void TerminalDecoder::escape(unsigned char b, std::vector<TerminalEvent>& out) {
  if (b == '[' || b == 'O') {
    startSequence(b == '[' ? State::Csi : State::Ss3);
    return;
  }
  if (altEscape_) {
    // ESC ESC and no sequence: the first was the ESC key; the second begins again with this byte.
    key(plain(kEsc), out);
    if (b == kEsc) return;  // a third ESC: the second and the third wait as the first two did
    altEscape_ = false;
    return escape(b, out);
  }
  if (b == kEsc) {
    altEscape_ = true;
    return;
  }
  state_ = State::Ground;
  if (b == '\t') {
    key(extended(scan::kShiftTab), out);  // the Linux console's Shift+Tab
    return;
  }
  if (b >= 0x80) {
    startCharacter(b, true, out);  // Alt with a character beyond ASCII: the PC has no such key
    return;
  }
  if (auto k = altKeyOf(b)) key(*k, out);
}

void TerminalDecoder::csi(unsigned char b, std::vector<TerminalEvent>& out) {
  bool first = params_.empty() && intermediates_.empty() && !overlong_;
  if (first && b == '[') {
    state_ = State::LinuxFunction;
    return;
  }
  if (first && b == 'M') {
    state_ = State::NormalMouse;
    held_.clear();
    return;
  }
  if (b >= 0x30 && b <= 0x3f) {
    if (!intermediates_.empty() || params_.size() >= kMaxParameterBytes)
      overlong_ = true;
    else
      params_.push_back(static_cast<char>(b));
    return;
  }
  if (b >= 0x20 && b <= 0x2f) {
    if (intermediates_.size() >= kMaxParameterBytes)
      overlong_ = true;
    else
      intermediates_.push_back(static_cast<char>(b));
    return;
  }
  if (b == 0x7f) return;
  bool alt = altEscape_;
  altEscape_ = false;
  state_ = State::Ground;
  if (b >= 0x40 && b <= 0x7e) {
    if (overlong_) return;
    char marker = params_.empty() ? 0 : params_[0];
    if (marker == '<' && intermediates_.empty() && (b == 'M' || b == 'm')) {
      // SGR mouse report: ESC [ < button ; column ; row M (press, move) or m (release).
      auto values = numbers(params_.substr(1));
      if (values && values->size() == 3 && (*values)[0] >= 0 && (*values)[1] >= 0 && (*values)[2] >= 0)
        mouse((*values)[0], (*values)[1], (*values)[2], b == 'm', out);
      return;
    }
    if (!intermediates_.empty()) return;
    auto values = numbers(params_);
    if (!values) return;  // private sequences (answer-backs and the like) and sub-parameters
    const std::vector<int>& p = *values;
    auto param = [&](size_t i) { return i < p.size() ? p[i] : -1; };
    std::optional<DosKey> k;
    if (b == '~' || b == '^' || b == '@') {
      // ESC [ n ~ and ESC [ n ; m ~; rxvt's ESC [ n ^ (Ctrl) and ESC [ n @ (Ctrl+Shift).
      if (p.size() > 2) return;
      int modifier = b == '^' ? 5 : b == '@' ? 6 : param(1);
      k = tildeKey(param(0), modifierBits(modifier, alt));
    } else if (b == 'Z') {
      if (p.empty()) k = extended(scan::kShiftTab);
    } else if (b >= 'a' && b <= 'd') {
      if (p.empty()) k = letterKey(static_cast<unsigned char>(b - 'a' + 'A'), modifierBits(1, alt));  // rxvt's Shift
    } else {
      // ESC [ X, ESC [ 1 ; m X, and the older ESC [ m X.
      int modifier = 1;
      if (p.size() == 2) {
        if (param(0) != 1 && param(0) != -1) return;  // a report such as the cursor position
        modifier = param(1);
      } else if (p.size() == 1) {
        modifier = param(0);
      } else if (p.size() > 2) {
        return;
      }
      k = letterKey(b, modifierBits(modifier, alt));
    }
    if (k) key(*k, out);
    return;
  }
  if (b == kEsc) {
    state_ = State::Escape;  // the sequence is cut off: dropped
    return;
  }
  ground(b, out);  // a control code or a byte beyond ASCII ends the sequence, which is dropped
}

void TerminalDecoder::ss3(unsigned char b, std::vector<TerminalEvent>& out) {
  if (b >= 0x30 && b <= 0x3f) {
    if (params_.size() >= kMaxParameterBytes)
      overlong_ = true;
    else
      params_.push_back(static_cast<char>(b));
    return;
  }
  bool alt = altEscape_;
  altEscape_ = false;
  state_ = State::Ground;
  if (b >= 0x40 && b <= 0x7e) {
    auto values = numbers(params_);
    if (overlong_ || !values || values->size() > 2) return;
    int modifier = values->empty() ? 1 : values->back();
    int bits = modifierBits(modifier, alt);
    std::optional<DosKey> k;
    if (b >= 'a' && b <= 'd')
      k = letterKey(static_cast<unsigned char>(b - 'a' + 'A'), bits | modbit::kCtrl);  // rxvt's Ctrl
    else if (b == 'M')
      k = plain('\r');  // the keypad's Enter
    else if (b == 'X')
      k = plain('=');
    else if (b >= 'j' && b <= 'y')
      k = plain("*+,-./0123456789"[b - 'j']);  // the keypad in its own mode
    else
      k = letterKey(b, bits);
    if (k) key(*k, out);
    return;
  }
  if (b == kEsc) {
    state_ = State::Escape;
    return;
  }
  ground(b, out);
}

void TerminalDecoder::startCharacter(unsigned char b, bool drop, std::vector<TerminalEvent>& out) {
  state_ = State::Character;
  dropCharacter_ = drop;
  held_.assign(1, static_cast<char>(b));
  character(out);
}

void TerminalDecoder::character(std::vector<TerminalEvent>& out) {
  DecodedChar d = charset_.decode(held_);
  if (d.status == DecodedChar::Incomplete && held_.size() < 4) return;
  state_ = State::Ground;
  std::string rest;
  if (d.status == DecodedChar::Complete) {
    if (!dropCharacter_)
      if (auto k = characterKey(d.ch)) key(*k, out);
    rest = held_.substr(d.length);
  } else {
    rest = held_.substr(1);  // the first byte is no character: dropped, and the others begin anew
  }
  held_.clear();
  for (char c : rest) byte(static_cast<unsigned char>(c), out);
}

void TerminalDecoder::mouse(int code, int column, int row, bool release, std::vector<TerminalEvent>& out) {
  if (code & (64 | 128)) return;  // the wheel and the buttons beyond the third
  bool motion = (code & 32) != 0;
  int button = code & 3;
  int bit = button == 0 ? 1 : button == 1 ? 4 : button == 2 ? 2 : 0;
  if (!motion) {
    if (release)
      buttons_ &= ~bit;
    else if (button == 3)
      buttons_ = 0;  // the normal encoding's release names no button
    else
      buttons_ |= bit;
  }
  out.push_back(TerminalEvent::mouseEvent(column - 1, row - 1, buttons_));
}

}  // namespace zed
