#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "terminal/terminal_keys.h"
#include "terminal/terminfo.h"

namespace zed {

namespace {

// What the signal handler writes and sets to give the terminal back; only async-signal-safe calls use it.
char gRestoreBytes[512];
volatile sig_atomic_t gRestoreLength = 0;
struct termios gSavedModes;
volatile sig_atomic_t gHaveSavedModes = 0;

void onFatalSignal(int sig) {
  if (gRestoreLength > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, gRestoreBytes, static_cast<size_t>(gRestoreLength));
    (void)ignored;
  }
  if (gHaveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  ::raise(sig);  // the handler was reset to the default on entry
}

// SIGWINCH writes a byte here (the self-pipe), so a poll on the terminal and this pipe wakes at once.
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gResized = 0;

void onSizeChange(int) {
  gResized = 1;
  int saved = errno;
  char b = 1;
  ssize_t ignored = ::write(gWakePipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

// SIGHUP (the terminal closed) is noted and wakes the wait for input, so that the program can keep what it
// would lose before it ends; one that does not read the terminal again soon is ended by the alarm.
volatile sig_atomic_t gHungUp = 0;
constexpr unsigned kHangUpGraceSeconds = 5;

void onHangUp(int) {
  gHungUp = 1;
  ::alarm(kHangUpGraceSeconds);
  int saved = errno;
  char b = 1;
  ssize_t ignored = ::write(gWakePipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

void installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  const bool noted = gWakePipe[0] >= 0 || ::pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) == 0;
  if (!noted) gWakePipe[0] = gWakePipe[1] = -1;
  sigaction(SIGHUP, &sa, nullptr);  // without a wake pipe, a hang-up ends the program at once
  if (noted) {
    sa.sa_flags = 0;
    sa.sa_handler = onHangUp;
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = onSizeChange;
    sigaction(SIGWINCH, &sa, nullptr);
  }
}

}  // namespace

TerminalSession::TerminalSession() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw TerminalRefused("standard input and output must be a terminal");
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
    gSavedModes = saved;
    gHaveSavedModes = 1;
  }
  installSignalHandlers();

  // Keys are read one by one without echo from the start: the type-ahead flush and the return-to-menu
  // pause come before full-screen mode.
  if (gHaveSavedModes) {
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::setRestoreBytes(const std::string& bytes) {
  gRestoreLength = 0;
  size_t n = std::min(bytes.size(), sizeof gRestoreBytes);
  std::memcpy(gRestoreBytes, bytes.data(), n);
  gRestoreLength = static_cast<sig_atomic_t>(n);
}

void TerminalSession::userModes() {
  if (gHaveSavedModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedModes);
}

void TerminalSession::restore() {
  if (restored_) return;
  restored_ = true;
  gRestoreLength = 0;
  userModes();
  gHaveSavedModes = 0;
}

int TerminalSession::wakeDescriptor() const { return gWakePipe[0]; }

bool TerminalSession::hungUp() const { return gHungUp != 0; }

bool TerminalSession::resized() {
  if (!gResized) return false;
  gResized = 0;
  char buffer[64];
  while (::read(gWakePipe[0], buffer, sizeof buffer) > 0) {
  }
  return true;
}

std::optional<uint8_t> TerminalSession::lockBits() const {
  char leds = 0;
  if (::ioctl(STDIN_FILENO, KDGKBLED, &leds) != 0) return std::nullopt;
  return lockBitsFromLeds(static_cast<uint8_t>(leds));
}

}  // namespace zed
