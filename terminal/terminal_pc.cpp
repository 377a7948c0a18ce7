#include "terminal/terminal_pc.h"

#include <time.h>

#include "terminal/terminal_display.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_session.h"

namespace zed {

namespace {

// After this many reads in a row that found no key, a read that finds none may wait a little for input.
constexpr long kInstantEmptyReads = 16;
constexpr int kIdleWaitMs = 10;

}  // namespace

struct TerminalPc::State {
  explicit State(Dos d, const std::array<uint8_t, kVideoBytes>& video) : dos(std::move(d)), display(video) {}

  Dos dos;
  TerminalSession session;
  TerminalDisplay display;
  TerminalInput input;
  KeyboardFlags flags;
  bool lockLights = false;
  long emptyReads = 0;
  int pointerLevel = -1;

  void restoreBytesChanged() { session.setRestoreBytes(display.restoreBytes() + input.restoreBytes()); }
  void pollLocks() {
    if (!lockLights) return;
    if (auto bits = session.lockBits()) flags.locksReported(*bits);
  }
};

TerminalPc::TerminalPc(Dos dos) : s_(std::make_unique<State>(std::move(dos), video)) {
  s_->restoreBytesChanged();
  s_->lockLights = s_->session.lockBits().has_value();
  s_->pollLocks();
}

TerminalPc::~TerminalPc() { restore(); }

void TerminalPc::restore() {
  s_->display.restore();
  s_->session.restore();
}

void TerminalPc::setVideoMode(int mode) {
  Pc::setVideoMode(mode);
  State& s = *s_;
  if (!s.display.fullScreen()) {
    s.display.enterFullScreen(s.session);
    s.input.enterFullScreen();
    s.restoreBytesChanged();
  }
  s.display.markAllChanged();
}

std::string TerminalPc::readKey() {
  State& s = *s_;
  s.pollLocks();
  s.display.update();
  // A program that polls without pause would keep a processor busy; after a run of empty reads each
  // further one waits up to 10 ms for input, which still leaves a hundred reads a second.
  if (!s.input.keysWaiting() && s.input.pump(s.emptyReads >= kInstantEmptyReads ? kIdleWaitMs : 0)) {
    s.display.markAllChanged();
    s.display.update();
  }
  std::optional<DosKey> key = s.input.nextKey();
  if (!key) {
    ++s.emptyReads;
    return "";
  }
  s.emptyReads = 0;
  s.flags.keyRead(*key);
  return key->key;
}

uint8_t TerminalPc::keyFlags() { return s_->flags.value(); }
void TerminalPc::setKeyFlags(uint8_t value) { s_->flags.set(value); }
bool TerminalPc::mouseInstalled() { return s_->input.mouse(); }

void TerminalPc::mouseCall(MouseFunction function, MouseRegisters& regs) {
  State& s = *s_;
  if (!s.input.mouse()) return;
  switch (function) {
    case MouseFunction::Reset:
      s.input.mouseQueue().reset();
      s.pointerLevel = -1;
      break;
    case MouseFunction::Show:
      s.pointerLevel = std::min(s.pointerLevel + 1, 0);
      break;
    case MouseFunction::Hide:
      --s.pointerLevel;
      break;
    case MouseFunction::Read:
      regs = s.input.mouseQueue().read();
      break;
  }
}

ClockReading TerminalPc::clock() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  ::localtime_r(&ts.tv_sec, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
          static_cast<int>(ts.tv_nsec / 10000000)};
}

Dos& TerminalPc::dos() { return s_->dos; }

}  // namespace zed
