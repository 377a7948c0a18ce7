/*
 * Writes text into the PC's 80x25 video buffer, where a cell is a character byte followed by its
 * attribute byte, and passes key, mouse and clock requests on to Pc. Text runs from writeText
 * through putChar, one cell at a time, at the cursor and in the colours that Console keeps; the
 * cells and key flags themselves belong to Pc. Both putChar and lineBreak share pendingWrap_,
 * which puts off the scroll after the last cell. Out-of-range colours, positions and offsets throw
 * RuntimeError before anything is changed.
 */
#include "console/console.h"

#include "console/command_interpreter.h"

namespace zed {

Pc::Pc() {
  for (int i = 0; i < kVideoBytes; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

// The mode number is ignored: any mode blanks the cells to attribute 07h and forgets the focus and
// spare rows.
void Pc::setVideoMode(int) {
  focus_ = {};
  typing_ = false;
  spareRows_.clear();
  for (int i = 0; i < kVideoBytes; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

Console::Console(Pc& pc) : pc_(pc) {}

// Foreground 30 on background 9 gives 14 + 16 * 1 + 128 = 158: the background keeps three bits,
// and a foreground of 16 or more sets the top bit.
uint8_t Console::attributeOf(int foreground, int background) {
  int a = (foreground & 15) + 16 * (background & 7);
  if (foreground >= 16) a += 128;
  return static_cast<uint8_t>(a);
}

uint8_t Console::attribute() const { return attributeOf(fg_, bg_); }

void Console::setColors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    throw RuntimeError{err::kIllegalFunctionCall};
  fg_ = foreground;
  bg_ = background;
}

void Console::setCursor(int row, int column) {
  if (row != 0 && (row < 1 || row > kScreenRows)) throw RuntimeError{err::kIllegalFunctionCall};
  if (column != 0 && (column < 1 || column > kScreenColumns)) throw RuntimeError{err::kIllegalFunctionCall};
  if (row != 0) row_ = row;
  if (column != 0) column_ = column;
  // Even setCursor(0, 0) cancels a waiting scroll, so the next character overwrites the current
  // cell.
  pendingWrap_ = false;
}

// One row is 160 bytes. The forward copy may overlap because its target lies before its source.
// The cursor is left to the caller.
void Console::scrollUp() {
  auto& v = pc_.video;
  std::copy(v.begin() + 160, v.end(), v.begin());
  uint8_t a = attribute();
  for (int i = kVideoBytes - 160; i < kVideoBytes; i += 2) {
    v[i] = ' ';
    v[i + 1] = a;
  }
}

// After a write to row 25, column 80 the cursor stays there; only the next character scrolls,
// landing at row 25, column 1. Control bytes are stored like other characters.
void Console::putChar(uint8_t c) {
  if (pendingWrap_) {
    scrollUp();
    row_ = kScreenRows;
    column_ = 1;
    pendingWrap_ = false;
  }
  int off = Pc::offsetOf(row_, column_);
  pc_.video[off] = c;
  pc_.video[off + 1] = attribute();
  if (column_ < kScreenColumns) {
    ++column_;
  } else if (row_ < kScreenRows) {
    ++row_;
    column_ = 1;
  } else {
    pendingWrap_ = true;  // the last cell never scrolls by itself
  }
}

void Console::lineBreak() {
  if (pendingWrap_ || row_ == kScreenRows) {
    scrollUp();
    row_ = kScreenRows;
  } else {
    ++row_;
  }
  column_ = 1;
  pendingWrap_ = false;
}

void Console::writeText(std::string_view text, bool withLineBreak) {
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
  if (withLineBreak) lineBreak();
}

void Console::clearScreen() {
  uint8_t a = attribute();
  for (int i = 0; i < kVideoBytes; i += 2) {
    pc_.video[i] = ' ';
    pc_.video[i + 1] = a;
  }
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
  pc_.setFocus(0, 0);
  pc_.clearSpareRows();
}

void Console::resetVideo() {
  pc_.setVideoMode(6);
  pc_.setVideoMode(2);
  // The colours must be set before clearScreen, which fills the cells with the current attribute.
  fg_ = 7;
  bg_ = 0;
  clearScreen();
}

uint8_t Console::peekVideo(int offset) const {
  if (offset < 0 || offset >= kVideoBytes) throw RuntimeError{err::kIllegalFunctionCall};
  return pc_.video[offset];
}

void Console::pokeVideo(int offset, uint8_t value) {
  if (offset < 0 || offset >= kVideoBytes) throw RuntimeError{err::kIllegalFunctionCall};
  pc_.video[offset] = value;
}

void Console::pokeAttribute(int row, int column, uint8_t attr) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
    throw RuntimeError{err::kIllegalFunctionCall};
  // Row and column are checked separately because a column of 81 would still give an offset inside
  // the buffer, on the next row.
  pokeVideo(Pc::offsetOf(row, column) + 1, attr);
}

std::string Console::readKeyNoWait() { return pc_.readKey(); }
uint8_t Console::keyFlags() { return pc_.keyFlags(); }
void Console::setKeyFlags(uint8_t value) { pc_.setKeyFlags(value); }

bool Console::discardCtrlOrNumLockKey() {
  const uint8_t flags = keyFlags();
  // With both bits set, only Ctrl is handled and one key dropped; Num Lock stays set for the next
  // call.
  return discardCtrlKey(flags) || clearFlagAndDiscardKey(flags, keyflag::kNumLock);
}

bool Console::clearFlagAndDiscardKey(uint8_t flags, uint8_t bit) {
  if (!(flags & bit)) return false;
  setKeyFlags(static_cast<uint8_t>(flags & ~bit));
  // This read does not wait, so with no key pending nothing is lost.
  readKeyNoWait();
  return true;
}

void Console::waitKeyThenQuit() {
  while (readKeyNoWait().empty()) {
  }
  endProgram(1);
}

// Only a memory of 2 changes Num Lock, and only to on. A result above 250 clears all the flags.
void Console::restoreNumLock(int numLockMemory) {
  int f = keyFlags();
  if (!(f & keyflag::kNumLock) && numLockMemory == 2) f += keyflag::kNumLock;
  if (f > 250) f = 0;
  setKeyFlags(static_cast<uint8_t>(f));
}

void Console::resetMouse() {
  if (!pc_.mouseInstalled()) return;
  MouseRegisters r;
  pc_.mouseCall(MouseFunction::Reset, r);
  // A driver reset leaves the pointer hidden, so Show has to follow it.
  pc_.mouseCall(MouseFunction::Show, r);
}

void Console::hideMousePointer() {
  if (!pc_.mouseInstalled()) return;
  MouseRegisters r;
  pc_.mouseCall(MouseFunction::Hide, r);
}

void Console::showMousePointer() {
  if (!pc_.mouseInstalled()) return;
  MouseRegisters r;
  pc_.mouseCall(MouseFunction::Show, r);
}

MouseRegisters Console::readMouse() {
  MouseRegisters r;
  if (pc_.mouseInstalled()) pc_.mouseCall(MouseFunction::Read, r);
  return r;
}

namespace {
std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}
}  // namespace

std::string Console::timeText() {
  ClockReading c = pc_.clock();
  return twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(c.second);
}

std::string Console::dateText() {
  ClockReading c = pc_.clock();
  std::string year = std::to_string(c.year);
  while (year.size() < 4) year = "0" + year;
  return twoDigits(c.month) + "-" + twoDigits(c.day) + "-" + year;
}

float Console::secondsSinceMidnight() {
  ClockReading c = pc_.clock();
  // 01:02:03.50 gives 3723.5. Late in the day a float steps by about 0.008, so hundredths are
  // approximate.
  return static_cast<float>(c.hour * 3600 + c.minute * 60 + c.second) + static_cast<float>(c.hundredths) / 100.0f;
}

void Console::runCommand(const std::string& commandLine) { interpretCommand(*this, commandLine); }

bool Console::probeScreenMark() const { return pc_.video[0] == 'D'; }

void Console::endProgram(int exitCode) {
  // Files are closed before the throw, so they are shut whichever handler catches ProgramEnd.
  dos().closeAll();
  throw ProgramEnd{exitCode};
}

}  // namespace zed
