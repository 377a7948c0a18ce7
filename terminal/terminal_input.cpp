#include "terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "terminal/terminal_charset.h"
#include "terminal/terminal_decoder.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"

namespace zed {

namespace {

using Clock = std::chrono::steady_clock;

// Ctrl-C as the PC reads it.
const std::string kCtrlC = "\x03";

// How long the bytes of an escape sequence may take to arrive; a lone ESC is the ESC key after it.
constexpr auto kEscapeDelay = std::chrono::milliseconds(25);

// Mouse reports: presses, releases and moves with a button down (1000, 1002), in the SGR form (1006),
// which has no limit on the column and says which button went up.
constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";
// xterm's modes that send Alt+key (and Meta+key) as ESC + key instead of setting the eighth bit: saved,
// set, and put back as they were (XTSAVE, XTRESTORE).
constexpr const char* kAltEscapeOn = "\033[?1036s\033[?1039s\033[?1036h\033[?1039h";
constexpr const char* kAltEscapeOff = "\033[?1036r\033[?1039r";

// True when the terminal's other end has gone (the terminal window closed, the connection dropped):
// reads then fail at once, and a loop that waits on them would spin.
bool terminalHungUp() {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool xtermLike() {
  const char* term = std::getenv("TERM");
  return term && std::strncmp(term, "xterm", 5) == 0;
}

}  // namespace

struct TerminalInput::State {
  explicit State(TerminalSession& s) : session(s), decoder(TerminalCharset::localeCodeset()) {}

  TerminalSession& session;
  TerminalDecoder decoder;
  Clock::time_point lastByte;  // when the bytes the decoder holds last grew
  bool fullScreen = false;
  bool mouse = false;
  bool altEscape = false;
  bool restored = false;
  std::deque<DosKey> keys;
  MouseQueue mouseQueue;
  RowFold fold;
  bool blind = false;
  bool leaveRequested = false;
  bool hungUp = false;  // the terminal's other end has gone

  void take(const std::vector<TerminalEvent>& events, Pumped& result) {
    for (const TerminalEvent& e : events) {
      result.events = true;
      if (blind) {
        if (e.kind == TerminalEvent::Kind::Key && e.key.key == kCtrlC) leaveRequested = true;
      } else if (e.kind == TerminalEvent::Kind::Key) {
        keys.push_back(e.key);
      } else if (mouse) {
        mouseQueue.report(e.column, fold.pcRow(e.row), e.buttons);
      }
    }
  }
  // Reads what is there now; false when nothing was.
  bool readAvailable(Pumped& result);
};

TerminalInput::TerminalInput(TerminalSession& session) : s_(std::make_unique<State>(session)) {
  s_->mouse = capability("kmous") != nullptr;
  s_->altEscape = xtermLike();
}
TerminalInput::~TerminalInput() = default;

bool TerminalInput::fullScreen() const { return s_->fullScreen; }
bool TerminalInput::mouse() const { return s_->mouse; }
MouseQueue& TerminalInput::mouseQueue() { return s_->mouseQueue; }
bool TerminalInput::keysWaiting() const { return !s_->keys.empty(); }
void TerminalInput::setFold(const RowFold& fold) { s_->fold = fold; }
bool TerminalInput::leaveRequested() const { return s_->leaveRequested; }

void TerminalInput::setBlind(bool blind) {
  State& s = *s_;
  s.blind = blind;
  if (!blind) return;
  s.keys.clear();
  s.mouseQueue.dropWaiting();
}

std::optional<DosKey> TerminalInput::nextKey(bool typing) {
  while (!s_->keys.empty()) {
    DosKey key = s_->keys.front();
    s_->keys.pop_front();
    if (!typing && !key.eighthBitAlt.empty()) return DosKey{key.eighthBitAlt};
    if (!key.key.empty()) return key;  // else a character for Alt that the PC has no letter for: no text
  }
  return std::nullopt;
}

std::string TerminalInput::enterFullScreen() {
  State& s = *s_;
  std::string on;
  if (s.fullScreen) return on;
  s.fullScreen = true;
  if (s.mouse) on += kMouseOn;
  if (s.altEscape) on += kAltEscapeOn;
  return on;
}

std::string TerminalInput::restoreBytes() const {
  std::string back;
  if (!s_->fullScreen) return back;
  if (s_->mouse) back += kMouseOff;
  if (s_->altEscape) back += kAltEscapeOff;
  return back;
}

void TerminalInput::restore() {
  if (s_->restored) return;
  s_->restored = true;
  writeAll(restoreBytes());
}

bool TerminalInput::State::readAvailable(Pumped& result) {
  bool any = false;
  for (int n = 0; n < 64; ++n) {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0) break;
    if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp = true;
      break;
    }
    char buffer[4096];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      hungUp = hungUp || terminalHungUp() || got == 0;
      break;
    }
    any = true;
    lastByte = Clock::now();
    take(decoder.feed(std::string_view(buffer, static_cast<size_t>(got))), result);
  }
  return any;
}

bool TerminalInput::hungUp() const { return s_->hungUp || s_->session.hungUp(); }

TerminalInput::Pumped TerminalInput::pump(int waitMs) {
  State& s = *s_;
  Pumped result;
  if (hungUp()) return result;
  if (s.readAvailable(result)) waitMs = 0;
  if (s.decoder.holding()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(s.lastByte + kEscapeDelay - Clock::now()).count();
    waitMs = static_cast<int>(std::clamp<long>(left, 0, waitMs));
  }
  if (waitMs > 0) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {s.session.wakeDescriptor(), POLLIN, 0}};
    int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, waitMs);
    if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) s.hungUp = true;
    if (r > 0 && !s.hungUp && (fds[0].revents & POLLIN)) s.readAvailable(result);
  }
  if (s.decoder.holding() && Clock::now() - s.lastByte >= kEscapeDelay) s.take(s.decoder.timeout(), result);
  if (s.session.resized()) result.resized = true;
  return result;
}

}  // namespace zed
