#include "terminal/terminal_pc.h"

#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_mouse.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these would clash with ordinary names.
#undef lines
#undef columns
#undef buttons

namespace zed {

namespace {

// After this many reads in a row that found no key, a read that finds none may wait a little for input.
constexpr long kInstantEmptyReads = 16;
constexpr int kIdleWaitMs = 10;
constexpr int kEscapeDelayMs = 25;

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

void installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &sa, nullptr);
}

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

void setRestoreBytes(const std::string& bytes) {
  gRestoreLength = 0;
  size_t n = std::min(bytes.size(), sizeof gRestoreBytes);
  std::memcpy(gRestoreBytes, bytes.data(), n);
  gRestoreLength = static_cast<sig_atomic_t>(n);
}

bool present(const char* capability) { return capability && capability != reinterpret_cast<const char*>(-1); }

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return present(s) ? s : nullptr;
}

// Terminfo output into a string, with the terminal's padding.
std::string* gOutput = nullptr;
int putToOutput(int c) {
  gOutput->push_back(static_cast<char>(c));
  return c;
}
void emit(std::string& out, const char* text) {
  if (!present(text)) return;
  gOutput = &out;
  tputs(text, 1, putToOutput);
  gOutput = nullptr;
}

void writeAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

const char* const kModifiedKeyBases[] = {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"};

}  // namespace

struct TerminalPc::State {
  State(Dos d, std::array<uint8_t, kVideoBytes>& v) : dos(std::move(d)), video(v), pairs(ColourDepth::None, 0) {}

  Dos dos;
  std::array<uint8_t, kVideoBytes>& video;
  struct termios saved {};
  bool haveSaved = false;
  TERMINAL* lineTerminal = nullptr;
  SCREEN* screen = nullptr;
  bool fullScreen = false;
  bool restored = false;
  bool lineWritten = false;  // something was written over the terminal before full-screen mode

  std::array<uint8_t, kVideoBytes> shown{};  // what the terminal shows of the buffer
  bool redrawAll = true;
  bool tooSmall = false;
  int noticeLines = -1, noticeColumns = -1;
  PairTable pairs;

  KeyDecoder decoder;
  KeyboardFlags flags;
  std::deque<DosKey> keys;
  long emptyReads = 0;
  bool lockLeds = false;
  std::string utf8;  // a character still arriving, before full-screen mode

  bool mouse = false;
  int pointerLevel = -1;
  int buttons = 0;
  MouseQueue mouseQueue;

  void enterFullScreen();
  void render();
  void renderNotice();
  void renderBeforeFullScreen();
  void pump(int timeoutMs);
  void pumpBeforeFullScreen(int timeoutMs);
  void mouseEvent(const MEVENT& ev);
  void pollLocks();
  void feed(TerminalInput in) {
    for (const DosKey& k : decoder.feed(in)) keys.push_back(k);
  }
};

TerminalPc::TerminalPc(Dos dos) : s_(std::make_unique<State>(std::move(dos), video)) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  // Box drawing and the other code page 437 glyphs need a UTF-8 character type; nothing else of the
  // locale is used, and loading all of it is a good part of a start.
  setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");

  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw std::runtime_error("unknown terminal type; set TERM to the terminal in use");
  s_->lineTerminal = cur_term;
  s_->mouse = capability("kmous") != nullptr;

  if (::tcgetattr(STDIN_FILENO, &s_->saved) == 0) {
    s_->haveSaved = true;
    gSavedModes = s_->saved;
    gHaveSavedModes = 1;
  }
  installSignalHandlers();
  std::string sgr0;
  emit(sgr0, capability("sgr0"));
  setRestoreBytes(sgr0);

  // Keys are read one by one without echo from the start: the type-ahead flush and the return-to-menu
  // pause come before full-screen mode.
  if (s_->haveSaved) {
    struct termios raw = s_->saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }

  char leds = 0;
  if (::ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0) {
    s_->lockLeds = true;
    s_->flags.locksReported(lockBitsFromLeds(static_cast<uint8_t>(leds)));
  }
  s_->shown = video;
}

TerminalPc::~TerminalPc() { restore(); }

void TerminalPc::restore() {
  State& s = *s_;
  if (s.restored) return;
  s.restored = true;
  if (s.fullScreen) {
    s.render();
    endwin();
    delscreen(s.screen);
    s.screen = nullptr;
  } else if (s.lineWritten) {
    std::string out;
    emit(out, capability("sgr0"));
    writeAll(out);
  }
  gRestoreLength = 0;
  if (s.haveSaved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
  gHaveSavedModes = 0;
}

void TerminalPc::State::enterFullScreen() {
  // ncurses keeps the modes it finds as the ones to give back: let it find the user's own.
  if (haveSaved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  if (lineWritten) writeAll("\r\n");  // the prompt stays above what comes next on this screen
  screen = newterm(nullptr, stdout, stdin);
  if (!screen) throw std::runtime_error("the terminal cannot be used full screen");
  set_term(screen);
  // Leaving curses mode once at once makes ncurses buffer its output from here on: the first screen goes out
  // in a few writes instead of one per cursor move.
  endwin();
  if (lineTerminal && lineTerminal != cur_term) del_curterm(lineTerminal);
  lineTerminal = nullptr;
  fullScreen = true;

  raw();
  noecho();
  nonl();  // carriage return and line feed both arrive as themselves
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  leaveok(stdscr, TRUE);
  scrollok(stdscr, FALSE);

  if (has_colors() && start_color() == OK) {
    ColourDepth depth = COLORS >= 16 && COLOR_PAIRS >= 16 * 8 ? ColourDepth::Sixteen : ColourDepth::Eight;
    pairs = PairTable(depth, COLOR_PAIRS);
    // Where no cell uses pair 0, leave it the terminal's own colours: the reset after every update is then
    // one short sequence instead of an explicit white on black.
    if (pairs.defaultPairIsGrey) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    else use_default_colors();
    int foregrounds = depth == ColourDepth::Sixteen ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = pairs.pairOf(fg, bg);
        if (pair > 0) init_pair(static_cast<short>(pair), static_cast<short>(terminalColour(fg)),
                                static_cast<short>(terminalColour(bg)));
      }
    // Whatever lies beyond the 80 x 25 cells is black, as the PC's screen is.
    wbkgdset(stdscr, COLOR_PAIR(pairs.pairOf(7, 0)) | ' ');
  }

  if (mouse) {
    mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED | BUTTON3_PRESSED |
                     BUTTON3_RELEASED | REPORT_MOUSE_POSITION;
    mouse = mousemask(wanted, nullptr) != 0;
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
  decoder = KeyDecoder(std::move(extra));

  std::string back;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) emit(back, capability(name));
  if (mouse) {
    if (const char* xm = capability("XM")) emit(back, tiparm(xm, 0));
    else back += "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
  }
  setRestoreBytes(back);

  erase();
  redrawAll = true;
}

void TerminalPc::State::renderNotice() {
  tooSmall = true;
  noticeLines = LINES;
  noticeColumns = COLS;
  erase();
  std::string first = "This menu needs a terminal of at least 80 columns and 25 rows.";
  std::string second = "This one has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) +
                       " rows: please make it larger.";
  int row = std::max(0, LINES / 2 - 1);
  for (const std::string& text : {first, second}) {
    int column = std::max(0, (COLS - static_cast<int>(text.size())) / 2);
    mvwaddnstr(stdscr, row++, column, text.c_str(), std::max(0, COLS - column));
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalPc::State::render() {
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!tooSmall || noticeLines != LINES || noticeColumns != COLS) renderNotice();
    return;
  }
  if (tooSmall) {
    tooSmall = false;
    redrawAll = true;
    erase();
  }
  bool changed = false;
  for (int i = 0; i < kVideoBytes; i += 2) {
    if (!redrawAll && video[i] == shown[i] && video[i + 1] == shown[i + 1]) continue;
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(video[i])), 0};
    TerminalStyle style = terminalStyle(video[i + 1], pairs);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.reverse) attrs |= A_REVERSE;
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(style.pair), nullptr);
    mvwadd_wch(stdscr, i / 160, (i % 160) / 2, &cell);
    shown[i] = video[i];
    shown[i + 1] = video[i + 1];
    changed = true;
  }
  redrawAll = false;
  if (changed) {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void TerminalPc::State::renderBeforeFullScreen() {
  // Only the cells that changed are written, over whatever the last program left; row 25 is the
  // terminal's bottom row.
  int lines = kScreenRows, columns = kScreenColumns;
  struct winsize ws;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    lines = ws.ws_row;
    columns = ws.ws_col;
  }
  const char* cup = capability("cup");
  if (!cup) return;
  int colours = tigetnum("colors");
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    int terminalRow = lines - kScreenRows + row;
    int column = 0;
    while (column < kScreenColumns) {
      int i = row * 160 + column * 2;
      if (video[i] == shown[i] && video[i + 1] == shown[i + 1]) {
        ++column;
        continue;
      }
      uint8_t attribute = video[i + 1];
      std::string text;
      int start = column;
      while (column < kScreenColumns) {
        int j = row * 160 + column * 2;
        if ((video[j] == shown[j] && video[j + 1] == shown[j + 1]) || video[j + 1] != attribute) break;
        text.push_back(static_cast<char>(video[j]));
        shown[j] = video[j];
        shown[j + 1] = video[j + 1];
        ++column;
      }
      if (terminalRow < 0 || start >= columns) continue;
      text = text.substr(0, static_cast<size_t>(columns - start));
      emit(out, tiparm(cup, terminalRow, start));
      emit(out, capability("sgr0"));
      if (attribute != 0x07 && colours >= 8) {
        int fg = attribute & 15, bg = (attribute >> 4) & 7;
        if (const char* setaf = capability("setaf")) emit(out, tiparm(setaf, terminalColour(colours >= 16 ? fg : fg & 7)));
        if (const char* setab = capability("setab")) emit(out, tiparm(setab, terminalColour(bg)));
        if (fg >= 8 && colours < 16) emit(out, capability("bold"));
      }
      if (attribute & 128) emit(out, capability("blink"));
      out += cp437ToUtf8(text);
    }
  }
  if (out.empty()) return;
  emit(out, capability("sgr0"));
  writeAll(out);
  lineWritten = true;
}

void TerminalPc::State::mouseEvent(const MEVENT& ev) {
  if (ev.bstate & BUTTON1_PRESSED) buttons |= 1;
  if (ev.bstate & BUTTON1_RELEASED) buttons &= ~1;
  if (ev.bstate & BUTTON3_PRESSED) buttons |= 2;
  if (ev.bstate & BUTTON3_RELEASED) buttons &= ~2;
  if (ev.bstate & BUTTON2_PRESSED) buttons |= 4;
  if (ev.bstate & BUTTON2_RELEASED) buttons &= ~4;
  mouseQueue.report(ev.x, ev.y, buttons);
}

void TerminalPc::State::pump(int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  const size_t keysBefore = keys.size();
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
      redrawAll = true;
      render();
    } else {
      feed(r == KEY_CODE_YES ? TerminalInput::keyCode(static_cast<int>(ch))
                             : TerminalInput::character(static_cast<int>(ch)));
    }
  }
  feed(TerminalInput::none());
  // A wait that came back early with nothing: a signal, or a terminal that is gone.
  if (timeoutMs > 0 && keys.size() == keysBefore &&
      std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs) / 2 && terminalHungUp())
    endOnHangUp();
}

void TerminalPc::State::pumpBeforeFullScreen(int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (timeoutMs > 0 && ::poll(&p, 1, timeoutMs) <= 0) {
    feed(TerminalInput::none());
    return;
  }
  unsigned char buffer[256];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0 && terminalHungUp()) endOnHangUp();  // 0 is also "nothing yet" in the raw modes used here
  for (ssize_t i = 0; i < n; ++i) {
    unsigned char b = buffer[i];
    if (b < 0x80) {
      utf8.clear();
      feed(TerminalInput::character(b));
      continue;
    }
    utf8.push_back(static_cast<char>(b));
    size_t pos = 0;
    if (auto ch = nextUtf8(utf8, pos)) {
      feed(TerminalInput::character(static_cast<int>(*ch)));
      utf8.clear();
    } else if (utf8.size() >= 4) {
      utf8.clear();  // not UTF-8: dropped
    }
  }
  feed(TerminalInput::none());
}

void TerminalPc::State::pollLocks() {
  if (!lockLeds) return;
  char leds = 0;
  if (::ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0) flags.locksReported(lockBitsFromLeds(static_cast<uint8_t>(leds)));
}

void TerminalPc::setVideoMode(int mode) {
  Pc::setVideoMode(mode);
  if (!s_->fullScreen) s_->enterFullScreen();
  s_->redrawAll = true;
}

std::string TerminalPc::readKey() {
  State& s = *s_;
  s.pollLocks();
  if (s.fullScreen) s.render();
  else s.renderBeforeFullScreen();
  auto pump = [&](int timeoutMs) {
    if (s.fullScreen) s.pump(timeoutMs);
    else s.pumpBeforeFullScreen(timeoutMs);
  };
  // A program that polls without pause would keep a processor busy; after a run of empty reads each
  // further one waits up to 10 ms for input, which still leaves a hundred reads a second.
  if (s.keys.empty()) pump(s.emptyReads >= kInstantEmptyReads ? kIdleWaitMs : 0);
  if (s.keys.empty()) ++s.emptyReads;
  if (s.keys.empty()) return "";
  s.emptyReads = 0;
  DosKey key = s.keys.front();
  s.keys.pop_front();
  s.flags.keyRead(key);
  return key.key;
}

uint8_t TerminalPc::keyFlags() { return s_->flags.value(); }
void TerminalPc::setKeyFlags(uint8_t value) { s_->flags.set(value); }
bool TerminalPc::mouseInstalled() { return s_->mouse; }

void TerminalPc::mouseCall(MouseFunction function, MouseRegisters& regs) {
  State& s = *s_;
  if (!s.mouse) return;
  switch (function) {
    case MouseFunction::Reset:
      s.mouseQueue.reset();
      s.pointerLevel = -1;
      break;
    case MouseFunction::Show:
      s.pointerLevel = std::min(s.pointerLevel + 1, 0);
      break;
    case MouseFunction::Hide:
      --s.pointerLevel;
      break;
    case MouseFunction::Read:
      regs = s.mouseQueue.read();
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
