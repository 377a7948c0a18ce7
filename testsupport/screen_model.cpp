#include "testsupport/screen_model.h"

#include <algorithm>

#include "console/cp437.h"

namespace zed::bench {

namespace {

// The DEC special graphics set, characters 0x5f-0x7e, as the terminal shows them.
constexpr char32_t kLineDrawing[32] = {U' ',      U'\u25c6', U'\u2592', U'\u2409', U'\u240c', U'\u240d', U'\u240a',
                                       U'\u00b0', U'\u00b1', U'\u2424', U'\u240b', U'\u2518', U'\u2510', U'\u250c',
                                       U'\u2514', U'\u253c', U'\u23ba', U'\u23bb', U'\u2500', U'\u23bc', U'\u23bd',
                                       U'\u251c', U'\u2524', U'\u2534', U'\u252c', U'\u2502', U'\u2264', U'\u2265',
                                       U'\u03c0', U'\u2260', U'\u00a3', U'\u00b7'};

// Colours as they show: the defaults kept apart from every numbered colour, reverse applied.
struct Shown {
  int foreground, background;
};
Shown shown(const CellStyle& s) {
  Shown v{s.foreground == kDefaultColour ? -1 : s.foreground, s.background == kDefaultColour ? -2 : s.background};
  if (s.reverse) std::swap(v.foreground, v.background);
  return v;
}

}  // namespace

bool sameLook(const Cell& a, const Cell& b) {
  Shown x = shown(a.style), y = shown(b.style);
  bool blankA = (a.ch == U' ' || a.style.invisible) && !a.style.underline;
  bool blankB = (b.ch == U' ' || b.style.invisible) && !b.style.underline;
  if (blankA || blankB) return blankA == blankB && x.background == y.background;
  return a.ch == b.ch && x.foreground == y.foreground && x.background == y.background && a.style.bold == b.style.bold &&
         a.style.dim == b.style.dim && a.style.italic == b.style.italic && a.style.underline == b.style.underline &&
         a.style.blink == b.style.blink;
}

Screen::Screen(int rows, int columns) : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

std::string Screen::text(int row, int column, int count) const {
  std::string out;
  int end = count < 0 ? columns_ : std::min(columns_, column + count);
  for (int c = std::max(0, column); c < end; ++c) appendUtf8(out, at(row, c).ch);
  return out;
}

bool Screen::contains(std::string_view utf8) const {
  for (int r = 0; r < rows_; ++r)
    if (text(r).find(utf8) != std::string::npos) return true;
  return false;
}

TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows), columns_(columns), normal_(rows, columns), alternate_(rows, columns), bottom_(rows - 1) {}

void TerminalModel::feed(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<unsigned char>(c));
}

void TerminalModel::byte(unsigned char b) {
  // CAN and SUB abandon a sequence; ESC starts a new one anywhere but inside a string.
  if (state_ != State::Osc && state_ != State::String && state_ != State::OscEscape && state_ != State::StringEscape) {
    if (b == 0x18 || b == 0x1a) {
      state_ = State::Ground;
      return;
    }
    if (b == 0x1b) {
      state_ = State::Escape;
      intermediates_.clear();
      utf8Remaining_ = 0;
      return;
    }
  }
  switch (state_) {
    case State::Ground:
      ground(b);
      return;
    case State::Escape:
      escape(b);
      return;
    case State::EscapeIntermediate:
      if (b >= 0x30 && b <= 0x7e) state_ = State::Ground;  // e.g. ESC # 8, ESC % G: ignored
      return;
    case State::Charset:
      if (charsetTarget_ == '(') lineDrawingG0_ = b == '0';
      if (charsetTarget_ == ')') lineDrawingG1_ = b == '0';
      state_ = State::Ground;
      return;
    case State::Csi:
      if (b < 0x20) {
        control(b);  // C0 controls act inside a sequence
      } else if (b >= '0' && b <= '9') {
        if (!paramStarted_) params_.push_back(0);
        paramStarted_ = true;
        params_.back() = std::min(params_.back() * 10 + (b - '0'), 100000);
      } else if (b == ';' || b == ':') {
        if (!paramStarted_) params_.push_back(0);
        params_.push_back(0);
        paramStarted_ = true;
      } else if (b >= '<' && b <= '?') {
        privateMarker_ = static_cast<char>(b);
      } else if (b >= 0x20 && b <= 0x2f) {
        intermediates_.push_back(static_cast<char>(b));
      } else if (b >= 0x40 && b <= 0x7e) {
        state_ = State::Ground;
        csi(b);
      }
      return;
    case State::Osc:
      if (b == 0x07)
        state_ = State::Ground;
      else if (b == 0x1b)
        state_ = State::OscEscape;
      return;
    case State::String:
      if (b == 0x1b) state_ = State::StringEscape;
      return;
    case State::OscEscape:
    case State::StringEscape:
      state_ = b == '\\' ? State::Ground : (state_ == State::OscEscape ? State::Osc : State::String);
      return;
  }
}

void TerminalModel::ground(unsigned char b) {
  if (utf8Remaining_ > 0) {
    if ((b & 0xc0) == 0x80) {
      utf8Code_ = (utf8Code_ << 6) | (b & 0x3f);
      if (--utf8Remaining_ == 0) print(utf8Code_);
      return;
    }
    utf8Remaining_ = 0;
    print(U'\ufffd');  // a broken sequence shows as one replacement character
  }
  if (b < 0x20 || b == 0x7f) {
    control(b);
  } else if (b < 0x80) {
    bool lineDrawing = shiftOut_ ? lineDrawingG1_ : lineDrawingG0_;
    print(lineDrawing && b >= 0x5f && b <= 0x7e ? kLineDrawing[b - 0x5f] : static_cast<char32_t>(b));
  } else if ((b & 0xe0) == 0xc0) {
    utf8Code_ = b & 0x1f;
    utf8Remaining_ = 1;
  } else if ((b & 0xf0) == 0xe0) {
    utf8Code_ = b & 0x0f;
    utf8Remaining_ = 2;
  } else if ((b & 0xf8) == 0xf0) {
    utf8Code_ = b & 0x07;
    utf8Remaining_ = 3;
  } else {
    print(U'\ufffd');
  }
}

Cell TerminalModel::blank() const {
  Cell c;
  c.style.foreground = style_.foreground;
  c.style.background = style_.background;
  return c;
}

void TerminalModel::print(char32_t ch) {
  Screen& s = active();
  if (pendingWrap_ && autoWrap_) {
    column_ = 0;
    lineFeed();
  }
  pendingWrap_ = false;
  if (insertMode_)
    for (int c = columns_ - 1; c > column_; --c) s.at(row_, c) = s.at(row_, c - 1);
  s.at(row_, column_) = Cell{ch, style_};
  lastPrinted_ = ch;
  if (column_ + 1 < columns_)
    ++column_;
  else
    pendingWrap_ = true;
}

void TerminalModel::control(unsigned char b) {
  switch (b) {
    case '\b':
      if (column_ > 0) --column_;
      pendingWrap_ = false;
      break;
    case '\t':
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      pendingWrap_ = false;
      break;
    case '\n':
    case 0x0b:
    case 0x0c:
      lineFeed();
      break;
    case '\r':
      column_ = 0;
      pendingWrap_ = false;
      break;
    case 0x0e:
      shiftOut_ = true;
      break;
    case 0x0f:
      shiftOut_ = false;
      break;
    default:
      break;  // BEL, NUL and the rest show nothing
  }
}

void TerminalModel::escape(unsigned char b) {
  state_ = State::Ground;
  switch (b) {
    case '[':
      state_ = State::Csi;
      params_.clear();
      paramStarted_ = false;
      privateMarker_ = 0;
      intermediates_.clear();
      return;
    case ']':
      state_ = State::Osc;
      return;
    case 'P':
    case 'X':
    case '^':
    case '_':
      state_ = State::String;
      return;
    case '(':
    case ')':
    case '*':
    case '+':
      charsetTarget_ = b;
      state_ = State::Charset;
      return;
    case '7':
      saveCursor();
      return;
    case '8':
      restoreCursor();
      return;
    case 'D':
      lineFeed();
      return;
    case 'E':
      column_ = 0;
      lineFeed();
      return;
    case 'M':
      reverseIndex();
      return;
    case 'c':
      reset();
      return;
    default:
      if (b >= 0x20 && b <= 0x2f) state_ = State::EscapeIntermediate;
      return;  // ESC = and ESC > (keypad modes) and the rest change nothing on the screen
  }
}

int TerminalModel::param(size_t i, int fallback) const {
  return i < params_.size() && params_[i] != 0 ? params_[i] : fallback;
}

void TerminalModel::moveTo(int row, int column) {
  int top = originMode_ ? top_ : 0, bottom = originMode_ ? bottom_ : rows_ - 1;
  row_ = std::clamp(row + top, top, bottom);
  column_ = std::clamp(column, 0, columns_ - 1);
  pendingWrap_ = false;
}

void TerminalModel::csi(unsigned char final) {
  if (!intermediates_.empty()) return;  // e.g. CSI ! p, CSI SP q: nothing on the screen
  if (privateMarker_ == '?' && (final == 'h' || final == 'l')) {
    setMode(final == 'h');
    return;
  }
  if (privateMarker_ != 0) return;  // CSI > c and the like: queries and settings, nothing shown
  Screen& s = active();
  const int n = param(0, 1);
  switch (final) {
    case '@': {
      int count = std::min(n, columns_ - column_);
      for (int c = columns_ - 1; c >= column_ + count; --c) s.at(row_, c) = s.at(row_, c - count);
      eraseCells(row_, column_, column_ + count);
      pendingWrap_ = false;
      break;
    }
    case 'A':
      row_ = std::max(row_ >= top_ ? top_ : 0, row_ - n);
      pendingWrap_ = false;
      break;
    case 'B':
    case 'e':
      row_ = std::min(row_ <= bottom_ ? bottom_ : rows_ - 1, row_ + n);
      pendingWrap_ = false;
      break;
    case 'C':
    case 'a':
      column_ = std::min(columns_ - 1, column_ + n);
      pendingWrap_ = false;
      break;
    case 'D':
      column_ = std::max(0, column_ - n);
      pendingWrap_ = false;
      break;
    case 'E':
      row_ = std::min(bottom_, row_ + n);
      column_ = 0;
      pendingWrap_ = false;
      break;
    case 'F':
      row_ = std::max(top_, row_ - n);
      column_ = 0;
      pendingWrap_ = false;
      break;
    case 'G':
    case '`':
      column_ = std::clamp(n - 1, 0, columns_ - 1);
      pendingWrap_ = false;
      break;
    case 'H':
    case 'f':
      moveTo(param(0, 1) - 1, param(1, 1) - 1);
      break;
    case 'I':
      for (int i = 0; i < n; ++i) column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      pendingWrap_ = false;
      break;
    case 'Z':
      for (int i = 0; i < n; ++i) column_ = std::max(0, (column_ - 1) / 8 * 8);
      pendingWrap_ = false;
      break;
    case 'J': {
      int mode = params_.empty() ? 0 : params_[0];
      if (mode == 0) {
        eraseCells(row_, column_, columns_);
        eraseRows(row_ + 1, rows_);
      } else if (mode == 1) {
        eraseRows(0, row_);
        eraseCells(row_, 0, column_ + 1);
      } else {
        eraseRows(0, rows_);
      }
      pendingWrap_ = false;
      break;
    }
    case 'K': {
      int mode = params_.empty() ? 0 : params_[0];
      if (mode == 0)
        eraseCells(row_, column_, columns_);
      else if (mode == 1)
        eraseCells(row_, 0, column_ + 1);
      else
        eraseCells(row_, 0, columns_);
      pendingWrap_ = false;
      break;
    }
    case 'L':
      if (row_ >= top_ && row_ <= bottom_) scrollDown(row_, bottom_, n);
      column_ = 0;
      pendingWrap_ = false;
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scrollUp(row_, bottom_, n);
      column_ = 0;
      pendingWrap_ = false;
      break;
    case 'P': {
      int count = std::min(n, columns_ - column_);
      for (int c = column_; c + count < columns_; ++c) s.at(row_, c) = s.at(row_, c + count);
      eraseCells(row_, columns_ - count, columns_);
      pendingWrap_ = false;
      break;
    }
    case 'S':
      scrollUp(top_, bottom_, n);
      break;
    case 'T':
      scrollDown(top_, bottom_, n);
      break;
    case 'X':
      eraseCells(row_, column_, std::min(columns_, column_ + n));
      pendingWrap_ = false;
      break;
    case 'b':
      for (int i = 0; i < std::min(n, rows_ * columns_); ++i) print(lastPrinted_);
      break;
    case 'd':
      moveTo(n - 1, column_);
      break;
    case 'h':
    case 'l':
      for (int p : params_)
        if (p == 4) insertMode_ = final == 'h';
      break;
    case 'm':
      sgr();
      break;
    case 'r': {
      int top = param(0, 1) - 1, bottom = param(1, rows_) - 1;
      if (top < bottom && bottom < rows_) {
        top_ = top;
        bottom_ = bottom;
        moveTo(0, 0);
      }
      break;
    }
    case 's':
      saveCursor();
      break;
    case 'u':
      restoreCursor();
      break;
    default:
      break;  // window operations, reports and the rest
  }
}

void TerminalModel::sgr() {
  if (params_.empty()) params_.push_back(0);
  for (size_t i = 0; i < params_.size(); ++i) {
    int p = params_[i];
    if (p == 0)
      style_ = CellStyle{};
    else if (p == 1)
      style_.bold = true;
    else if (p == 2)
      style_.dim = true;
    else if (p == 3)
      style_.italic = true;
    else if (p == 4)
      style_.underline = true;
    else if (p == 5 || p == 6)
      style_.blink = true;
    else if (p == 7)
      style_.reverse = true;
    else if (p == 8)
      style_.invisible = true;
    else if (p == 21 || p == 22)
      style_.bold = style_.dim = false;
    else if (p == 23)
      style_.italic = false;
    else if (p == 24)
      style_.underline = false;
    else if (p == 25)
      style_.blink = false;
    else if (p == 27)
      style_.reverse = false;
    else if (p == 28)
      style_.invisible = false;
    else if (p >= 30 && p <= 37)
      style_.foreground = p - 30;
    else if (p == 39)
      style_.foreground = kDefaultColour;
    else if (p >= 40 && p <= 47)
      style_.background = p - 40;
    else if (p == 49)
      style_.background = kDefaultColour;
    else if (p >= 90 && p <= 97)
      style_.foreground = p - 90 + 8;
    else if (p >= 100 && p <= 107)
      style_.background = p - 100 + 8;
    else if (p == 38 || p == 48) {
      int& target = p == 38 ? style_.foreground : style_.background;
      if (i + 2 < params_.size() && params_[i + 1] == 5) {
        target = std::clamp(params_[i + 2], 0, 255);
        i += 2;
      } else if (i + 4 < params_.size() && params_[i + 1] == 2) {
        target = 256 + ((params_[i + 2] & 255) << 16 | (params_[i + 3] & 255) << 8 | (params_[i + 4] & 255));
        i += 4;
      } else {
        i = params_.size();
      }
    }
  }
}

void TerminalModel::setMode(bool on) {
  for (int p : params_) {
    switch (p) {
      case 1:
        cursorKeysApplication_ = on;
        break;
      case 6:
        originMode_ = on;
        moveTo(0, 0);
        break;
      case 7:
        autoWrap_ = on;
        break;
      case 47:
      case 1047:
        if (on == alternateActive_) break;
        if (on && p == 1047) alternate_ = Screen(rows_, columns_);
        alternateActive_ = on;
        break;
      case 1048:
        if (on)
          saveCursor();
        else
          restoreCursor();
        break;
      case 1049:
        if (on == alternateActive_) break;
        if (on) {
          saveCursor();
          alternateActive_ = true;
          alternate_ = Screen(rows_, columns_);
          for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < columns_; ++c) alternate_.at(r, c) = blank();
        } else {
          alternateActive_ = false;
          restoreCursor();
        }
        break;
      default:
        break;  // cursor visibility, mouse reports, bracketed paste and the rest
    }
  }
}

void TerminalModel::lineFeed() {
  pendingWrap_ = false;
  if (row_ == bottom_)
    scrollUp(top_, bottom_, 1);
  else if (row_ < rows_ - 1)
    ++row_;
}

void TerminalModel::reverseIndex() {
  pendingWrap_ = false;
  if (row_ == top_)
    scrollDown(top_, bottom_, 1);
  else if (row_ > 0)
    --row_;
}

void TerminalModel::scrollUp(int top, int bottom, int count) {
  Screen& s = active();
  count = std::min(count, bottom - top + 1);
  for (int r = top; r + count <= bottom; ++r)
    for (int c = 0; c < columns_; ++c) s.at(r, c) = s.at(r + count, c);
  eraseRows(bottom - count + 1, bottom + 1);
}

void TerminalModel::scrollDown(int top, int bottom, int count) {
  Screen& s = active();
  count = std::min(count, bottom - top + 1);
  for (int r = bottom; r - count >= top; --r)
    for (int c = 0; c < columns_; ++c) s.at(r, c) = s.at(r - count, c);
  eraseRows(top, top + count);
}

void TerminalModel::eraseCells(int row, int from, int to) {
  Screen& s = active();
  for (int c = std::max(0, from); c < std::min(columns_, to); ++c) s.at(row, c) = blank();
}

void TerminalModel::eraseRows(int from, int to) {
  for (int r = std::max(0, from); r < std::min(rows_, to); ++r) eraseCells(r, 0, columns_);
}

void TerminalModel::saveCursor() { saved_ = Saved{row_, column_, style_, pendingWrap_, originMode_, lineDrawingG0_}; }

void TerminalModel::restoreCursor() {
  row_ = saved_.row;
  column_ = saved_.column;
  style_ = saved_.style;
  pendingWrap_ = saved_.pendingWrap;
  originMode_ = saved_.originMode;
  lineDrawingG0_ = saved_.lineDrawingG0;
}

void TerminalModel::reset() { *this = TerminalModel(rows_, columns_); }

}  // namespace zed::bench
