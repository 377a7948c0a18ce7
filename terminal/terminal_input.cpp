#include "terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef buttons

namespace zed {

namespace {

constexpr int kEscapeDelayMs = 25;

const char* const kModifiedKeyBases[] = {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"};

// True when the terminal's other end has gone (the terminal window closed, the connection dropped):
// reads then fail at once, and a loop that waits on them would spin.
bool terminalHungUp() {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Nothing can be shown or read any more: end as a hang-up of the terminal does.
[[noreturn]] void endOnHangUp() {
  ::raise(SIGHUP);
  ::_exit(128 + SIGHUP);
}

}  // namespace

struct TerminalInput::State {
  bool fullScreen = false;
  KeyDecoder decoder;
  std::deque<DosKey> keys;
  std::string utf8;  // a character still arriving, before full-screen mode

  bool mouse = false;
  int buttons = 0;
  MouseQueue mouseQueue;

  bool pumpFullScreen(int timeoutMs);
  void pumpLine(int timeoutMs);
  void mouseEvent(const MEVENT& ev);
  void feed(KeyRead in) {
    for (const DosKey& k : decoder.feed(in)) keys.push_back(k);
  }
};

TerminalInput::TerminalInput() : s_(std::make_unique<State>()) { s_->mouse = capability("kmous") != nullptr; }
TerminalInput::~TerminalInput() = default;

bool TerminalInput::fullScreen() const { return s_->fullScreen; }
bool TerminalInput::mouse() const { return s_->mouse; }
MouseQueue& TerminalInput::mouseQueue() { return s_->mouseQueue; }
bool TerminalInput::keysWaiting() const { return !s_->keys.empty(); }

std::optional<DosKey> TerminalInput::nextKey() {
  if (s_->keys.empty()) return std::nullopt;
  DosKey key = s_->keys.front();
  s_->keys.pop_front();
  return key;
}

void TerminalInput::enterFullScreen() {
  State& s = *s_;
  s.fullScreen = true;
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);

  if (s.mouse) {
    mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED | BUTTON3_PRESSED |
                     BUTTON3_RELEASED | REPORT_MOUSE_POSITION;
    s.mouse = mousemask(wanted, nullptr) != 0;
    mouseinterval(0);  // presses and releases as they come, never merged into clicks
  }

  std::map<int, DosKey> extra;
  for (const char* base : kModifiedKeyBases)
    for (int modifier = 2; modifier <= 8; ++modifier) {
      std::string name = base + std::to_string(modifier);
      const char* sequence = capability(name.c_str());
      if (!sequence) continue;
      int code = key_defined(sequence);
      auto key = modifiedCursorKey(base, modifier);
      if (code > 0 && key) extra[code] = *key;
    }
  s.decoder = KeyDecoder(std::move(extra));
}

std::string TerminalInput::restoreBytes() const {
  std::string back;
  if (!s_->fullScreen || !s_->mouse) return back;
  if (const char* xm = capability("XM")) emit(back, tiparm(xm, 0));
  else back += "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
  return back;
}

bool TerminalInput::pump(int timeoutMs) {
  if (s_->fullScreen) return s_->pumpFullScreen(timeoutMs);
  s_->pumpLine(timeoutMs);
  return false;
}

void TerminalInput::State::mouseEvent(const MEVENT& ev) {
  if (ev.bstate & BUTTON1_PRESSED) buttons |= 1;
  if (ev.bstate & BUTTON1_RELEASED) buttons &= ~1;
  if (ev.bstate & BUTTON3_PRESSED) buttons |= 2;
  if (ev.bstate & BUTTON3_RELEASED) buttons &= ~2;
  if (ev.bstate & BUTTON2_PRESSED) buttons |= 4;
  if (ev.bstate & BUTTON2_RELEASED) buttons &= ~4;
  mouseQueue.report(ev.x, ev.y, buttons);
}

bool TerminalInput::State::pumpFullScreen(int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  const size_t keysBefore = keys.size();
  bool resized = false;
  wtimeout(stdscr, timeoutMs);
  for (int n = 0; n < 256; ++n) {
    wint_t ch = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) break;
    wtimeout(stdscr, 0);
    if (r == KEY_CODE_YES && ch == KEY_MOUSE) {
      // ncurses hands out the reports it has gathered newest first: take them all, then oldest first.
      std::vector<MEVENT> reports;
      MEVENT ev;
      while (reports.size() < 256 && getmouse(&ev) == OK) reports.push_back(ev);
      for (auto it = reports.rbegin(); it != reports.rend(); ++it) mouseEvent(*it);
    } else if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
      resized = true;
    } else {
      feed(r == KEY_CODE_YES ? KeyRead::keyCode(static_cast<int>(ch)) : KeyRead::character(static_cast<int>(ch)));
    }
  }
  feed(KeyRead::none());
  // A wait that came back early with nothing: a signal, or a terminal that is gone.
  if (timeoutMs > 0 && keys.size() == keysBefore &&
      std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs) / 2 && terminalHungUp())
    endOnHangUp();
  return resized;
}

void TerminalInput::State::pumpLine(int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (timeoutMs > 0 && ::poll(&p, 1, timeoutMs) <= 0) {
    feed(KeyRead::none());
    return;
  }
  unsigned char buffer[256];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0 && terminalHungUp()) endOnHangUp();  // 0 is also "nothing yet" in the raw modes used here
  for (ssize_t i = 0; i < n; ++i) {
    unsigned char b = buffer[i];
    if (b < 0x80) {
      utf8.clear();
      feed(KeyRead::character(b));
      continue;
    }
    utf8.push_back(static_cast<char>(b));
    size_t pos = 0;
    if (auto ch = nextUtf8(utf8, pos)) {
      feed(KeyRead::character(static_cast<int>(*ch)));
      utf8.clear();
    } else if (utf8.size() >= 4) {
      utf8.clear();  // not UTF-8: dropped
    }
  }
  feed(KeyRead::none());
}

}  // namespace zed
