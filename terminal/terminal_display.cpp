#include "terminal/terminal_display.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "console/cp437.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these would clash with ordinary names.
#undef lines
#undef columns

namespace zed {

struct TerminalDisplay::State {
  explicit State(const std::array<uint8_t, kVideoBytes>& v) : video(v), shown(v), pairs(ColourDepth::None, 0) {}

  const std::array<uint8_t, kVideoBytes>& video;
  std::array<uint8_t, kVideoBytes> shown;  // what the terminal shows of the buffer
  TERMINAL* lineTerminal = nullptr;
  SCREEN* screen = nullptr;
  bool fullScreen = false;
  bool restored = false;
  bool lineWritten = false;  // something was written over the terminal before full-screen mode
  bool redrawAll = true;
  bool tooSmall = false;
  int noticeLines = -1, noticeColumns = -1;
  PairTable pairs;

  void render();
  void renderNotice();
  void renderLine();
};

TerminalDisplay::TerminalDisplay(const std::array<uint8_t, kVideoBytes>& video)
    : s_(std::make_unique<State>(video)) {
  // Box drawing and the other code page 437 glyphs need a UTF-8 character type; nothing else of the
  // locale is used, and loading all of it is a good part of a start.
  setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");

  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw unknownTerminalType();
  s_->lineTerminal = cur_term;
}

TerminalDisplay::~TerminalDisplay() { restore(); }

bool TerminalDisplay::fullScreen() const { return s_->fullScreen; }
void TerminalDisplay::markAllChanged() { s_->redrawAll = true; }

void TerminalDisplay::update() {
  if (s_->fullScreen) s_->render();
  else s_->renderLine();
}

std::string TerminalDisplay::restoreBytes() const {
  std::string back;
  if (s_->fullScreen)
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) emit(back, capability(name));
  else
    emit(back, capability("sgr0"));
  return back;
}

void TerminalDisplay::restore() {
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
}

void TerminalDisplay::enterFullScreen(TerminalSession& session) {
  State& s = *s_;
  if (s.fullScreen) return;
  // ncurses keeps the modes it finds as the ones to give back: let it find the user's own.
  session.userModes();
  if (s.lineWritten) writeAll("\r\n");  // the prompt stays above what comes next on this screen
  s.screen = newterm(nullptr, stdout, stdin);
  if (!s.screen) throw std::runtime_error("the terminal cannot be used full screen");
  set_term(s.screen);
  // Leaving curses mode once at once makes ncurses buffer its output from here on: the first screen goes out
  // in a few writes instead of one per cursor move.
  endwin();
  if (s.lineTerminal && s.lineTerminal != cur_term) del_curterm(s.lineTerminal);
  s.lineTerminal = nullptr;
  s.fullScreen = true;

  raw();
  noecho();
  nonl();  // carriage return and line feed both arrive as themselves
  intrflush(stdscr, FALSE);
  curs_set(0);
  leaveok(stdscr, TRUE);
  scrollok(stdscr, FALSE);

  if (has_colors() && start_color() == OK) {
    ColourDepth depth = COLORS >= 16 && COLOR_PAIRS >= 16 * 8 ? ColourDepth::Sixteen : ColourDepth::Eight;
    s.pairs = PairTable(depth, COLOR_PAIRS);
    // Where no cell uses pair 0, leave it the terminal's own colours: the reset after every update is then
    // one short sequence instead of an explicit white on black.
    if (s.pairs.defaultPairIsGrey) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    else use_default_colors();
    int foregrounds = depth == ColourDepth::Sixteen ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = s.pairs.pairOf(fg, bg);
        if (pair > 0) init_pair(static_cast<short>(pair), static_cast<short>(terminalColour(fg)),
                                static_cast<short>(terminalColour(bg)));
      }
    // Whatever lies beyond the 80 x 25 cells is black, as the PC's screen is.
    wbkgdset(stdscr, COLOR_PAIR(s.pairs.pairOf(7, 0)) | ' ');
  }
  erase();
  s.redrawAll = true;
}

void TerminalDisplay::State::renderNotice() {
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

void TerminalDisplay::State::render() {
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

void TerminalDisplay::State::renderLine() {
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
        emitWith(out, "setaf", terminalColour(colours >= 16 ? fg : fg & 7));
        emitWith(out, "setab", terminalColour(bg));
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

}  // namespace zed
