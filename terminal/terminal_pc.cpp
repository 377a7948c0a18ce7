#include "terminal/terminal_pc.h"

#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "basis/errors.h"
#include "console/console.h"
#include "frame/launcher.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"

namespace zed {

namespace {

// After this many reads in a row that found no key or mouse report, a read that finds none waits for input;
// in full-screen mode, after two once a read finds the screen as the one before it left it.
constexpr long kInstantEmptyReads = 16;
constexpr long kSettledEmptyReads = 2;
// The exit code of a quit: the launcher stops.
constexpr int kLeaveExitCode = 1;
// Where the lock lights can be read (they change without input), a wait ends after this at the latest.
constexpr int kLockLightsWaitMs = 250;

// Until the next second of the wall clock begins, and a little past it, so that the time shown changes.
int msToNextSecond() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  long ms = (1'000'000'000L - ts.tv_nsec + 999'999) / 1'000'000 + 1;
  return static_cast<int>(std::min(ms, 1000L));
}

}  // namespace

struct TerminalPc::State {
  explicit State(Dos d, const std::array<uint8_t, kVideoBytes>& v)
      : dos(std::move(d)), video(v), shown(v), display(v), input(session) {}

  Dos dos;
  const std::array<uint8_t, kVideoBytes>& video;
  std::array<uint8_t, kVideoBytes> shown;  // the buffer as the last update left it
  Pc::Cell shownFocus;
  std::vector<int> shownSpareRows;
  bool allChanged = false;
  TerminalSession session;
  TerminalDisplay display;
  TerminalInput input;
  KeyboardFlags flags;
  bool lockLights = false;
  // Reads in a row that found no key or mouse report, since the last one that did or since the video mode
  // was set: the reads of the type-ahead at start never make the first screen wait.
  long emptyReads = 0;
  // The buffer, focus and spare rows as the last read that found nothing left them.
  std::array<uint8_t, kVideoBytes> atEmptyRead;
  Pc::Cell focusAtEmptyRead;
  std::vector<int> spareRowsAtEmptyRead;
  int pointerLevel = -1;
  bool noEditor = false;  // the launcher's menu is locked: Alt-E is dropped

  // Shows the buffer when it, the focus or the spare rows changed since the last update; a read that
  // changed nothing costs nothing. While the size notice shows, input is dropped.
  void update(const Pc& pc) {
    if (!allChanged && pc.focus() == shownFocus && pc.spareRows() == shownSpareRows &&
        std::memcmp(video.data(), shown.data(), kVideoBytes) == 0)
      return;
    if (allChanged) display.markAllChanged();
    allChanged = false;
    display.update(pc.focus(), pc.spareRows());
    shown = video;
    shownFocus = pc.focus();
    shownSpareRows = pc.spareRows();
    input.setFold(display.fold());
    input.setBlind(display.noticeShown());
  }
  // Nothing was drawn since the last read that found nothing: the program is polling, and its screen is whole.
  bool settled(const Pc& pc) const {
    return display.fullScreen() && emptyReads >= kSettledEmptyReads && pc.focus() == focusAtEmptyRead &&
           pc.spareRows() == spareRowsAtEmptyRead && std::memcmp(video.data(), atEmptyRead.data(), kVideoBytes) == 0;
  }
  void noteEmptyRead(const Pc& pc) {
    ++emptyReads;
    atEmptyRead = video;
    focusAtEmptyRead = pc.focus();
    spareRowsAtEmptyRead = pc.spareRows();
  }
  // How long a read that finds nothing waits for input: until the next second, when the status line
  // and the blinking cursors change.
  int idleWaitMs() const {
    int ms = msToNextSecond();
    return lockLights ? std::min(ms, kLockLightsWaitMs) : ms;
  }

  void restoreBytesChanged() { session.setRestoreBytes(display.restoreBytes() + input.restoreBytes()); }
  void pollLocks() {
    if (!lockLights) return;
    if (auto bits = session.lockBits()) flags.locksReported(*bits);
  }
};

TerminalPc::TerminalPc(Dos dos) : s_(std::make_unique<State>(std::move(dos), video)) {
  requireCursorAddressing();
  s_->restoreBytesChanged();
  s_->lockLights = s_->session.lockBits().has_value();
  s_->noEditor = s_->dos.getEnv(kLockedVariable) == std::optional<std::string>("1");
  s_->pollLocks();
}

TerminalPc::~TerminalPc() { restore(); }

void TerminalPc::restore() {
  s_->display.restore();
  s_->input.restore();
  s_->session.restore();
}

void TerminalPc::setVideoMode(int mode) {
  Pc::setVideoMode(mode);
  State& s = *s_;
  if (!s.display.fullScreen()) {
    s.display.enterFullScreen(s.input.enterFullScreen());
    s.restoreBytesChanged();
  }
  s.allChanged = true;
  s.emptyReads = 0;
}

std::string TerminalPc::readKey() {
  State& s = *s_;
  s.pollLocks();
  // A program that polls without pause would keep a processor busy. After a run of empty reads, or once a
  // pass of the program's loop drew nothing, a read waits until input comes, the terminal changes its size
  // or the next second begins; never while keys or a change of the mouse buttons are still to be read.
  const bool wait = !s.input.keysWaiting() && (s.emptyReads >= kInstantEmptyReads || s.settled(*this)) &&
                    !s.input.mouseQueue().waiting();
  // The screen goes out when the program is about to wait: whatever it drew since (a whole first screen,
  // status line included) is one update.
  if (wait) s.update(*this);
  if (!s.input.keysWaiting()) {
    TerminalInput::Pumped p = s.input.pump(wait ? s.idleWaitMs() : 0);
    if (p.events) s.emptyReads = 0;
    if (p.resized) {
      s.allChanged = true;
      s.update(*this);
    }
  }
  // The terminal has gone: the program keeps what it would lose, then ends as a hang-up ends it.
  if (s.input.hungUp()) {
    runHangUpHook();
    ::signal(SIGHUP, SIG_DFL);
    ::raise(SIGHUP);
    ::_exit(128 + SIGHUP);
  }
  // Ctrl-C under the size notice: the program ends as on ESC from the menu, and nothing is saved.
  if (s.input.leaveRequested()) {
    s.dos.closeAll();
    throw ProgramEnd{kLeaveExitCode};
  }
  std::optional<DosKey> key = s.input.nextKey(typing());
  if (key && s.noEditor && key->key == key::kAltE) key.reset();
  if (!key) {
    s.noteEmptyRead(*this);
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
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec,
          static_cast<int>(ts.tv_nsec / 10000000)};
}

Dos& TerminalPc::dos() { return s_->dos; }

}  // namespace zed
