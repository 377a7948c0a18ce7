#include "terminal/terminal_display.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZED_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZED_LEAK_CHECKER 1
#endif
#endif
#if ZED_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these would clash with ordinary names.
#undef lines
#undef columns

namespace zed {

struct TerminalDisplay::State {
  State(const std::array<uint8_t, kVideoBytes>& v, SCREEN* sc, TerminalCharset cs)
      : video(v), shown(v), screen(sc), charset(std::move(cs)), pairs(0) {
    for (int code = 0; code < 256; ++code) {
      const Glyph& g = charset.glyph(static_cast<uint8_t>(code));
      cellAlternate[code] = g.lineDrawing;
      if (charset.utf8()) {
        cellCharacter[code] = static_cast<wchar_t>(code == 0 ? U' ' : cp437ToUnicode(static_cast<uint8_t>(code)));
      } else if (g.lineDrawing) {
        cellCharacter[code] = static_cast<unsigned char>(g.text[0]);
      } else {
        DecodedChar d = charset.decode(g.text);
        cellCharacter[code] = static_cast<wchar_t>(d.status == DecodedChar::Complete ? d.ch : U'?');
      }
    }
  }

  const std::array<uint8_t, kVideoBytes>& video;
  std::array<uint8_t, kVideoBytes> shown;  // what the terminal shows of the buffer
  SCREEN* screen;
  TerminalCharset charset;
  wchar_t cellCharacter[256];  // what ncurses is given for each code page 437 code
  bool cellAlternate[256];     // ... in the line-drawing set
  bool fullScreen = false;
  bool restored = false;
  bool lineWritten = false;  // something was written over the terminal before full-screen mode
  bool redrawAll = true;
  bool tooSmall = false;
  int noticeLines = -1, noticeColumns = -1;
  RowFold fold;
  Pc::Cell focus;
  std::vector<int> spareRows;
  ColourDepth depth = ColourDepth::None;
  PairTable pairs;
  // How each attribute byte is drawn, worked out on its first use; a pair given new colours clears it.
  struct Look {
    bool known = false;
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  Look looks[256];

  const Look& lookOf(uint8_t attribute);
  short pairFor(const TerminalStyle& style);
  bool coloursShown(int foreground, int background) const;
  void render();
  void renderCells();
  void restCursor();
  void renderNotice();
  void renderLine();
  void appendLineText(std::string& out, const std::string& codes) const;
};

namespace {

SCREEN* openTerminal() {
  // The character type decides how characters are written (UTF-8 or the locale's own set); nothing else
  // of the locale is used, and loading all of it is a good part of a start.
  setlocale(LC_CTYPE, "");
  // The terminal description is read once, here: line mode uses it through terminfo until full-screen mode.
  // newterm writes nothing until the first update or endwin, but sets modes of its own: the session's
  // stay until full-screen mode.
  struct termios modes;
  bool haveModes = ::tcgetattr(STDIN_FILENO, &modes) == 0;
  // For a terminal type it has no description of, ncurses keeps what it set up before it looked; the
  // program ends at once then, and the leak checker of a sanitizer build is not to count it.
#if ZED_LEAK_CHECKER
  __lsan_disable();
#endif
  SCREEN* screen = newterm(nullptr, stdout, stdin);
#if ZED_LEAK_CHECKER
  __lsan_enable();
#endif
  if (haveModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  if (!screen) throw unknownTerminalType();
  set_term(screen);
  return screen;
}

TerminalCharset terminalCharset() {
  const char* acsc = capability("smacs") && capability("rmacs") ? capability("acsc") : nullptr;
  return TerminalCharset(TerminalCharset::localeCodeset(), acsc);
}

// The light grey on black of blank PC cells, in terminal colours.
constexpr int kBlankForeground = 7, kBlankBackground = 0;

}  // namespace

TerminalDisplay::TerminalDisplay(const std::array<uint8_t, kVideoBytes>& video) {
  SCREEN* screen = openTerminal();
  s_ = std::make_unique<State>(video, screen, terminalCharset());
}

TerminalDisplay::~TerminalDisplay() { restore(); }

bool TerminalDisplay::fullScreen() const { return s_->fullScreen; }
void TerminalDisplay::markAllChanged() { s_->redrawAll = true; }
const TerminalCharset& TerminalDisplay::charset() const { return s_->charset; }

bool TerminalDisplay::noticeShown() const { return s_->fullScreen && s_->tooSmall; }
const RowFold& TerminalDisplay::fold() const { return s_->fold; }

void TerminalDisplay::update(Pc::Cell focus, const std::vector<int>& spareRows) {
  s_->focus = focus;
  s_->spareRows = spareRows;
  if (s_->fullScreen)
    s_->render();
  else
    s_->renderLine();
}

std::string TerminalDisplay::restoreBytes() const {
  std::string back;
  if (s_->fullScreen)
    for (const char* name : {"sgr0", "rmacs", "cnorm", "rmkx", "rmcup"}) emit(back, capability(name));
  else
    for (const char* name : {"sgr0", "rmacs"}) emit(back, capability(name));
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
    // The screen ncurses opened stays as it is: freeing it would write the full-screen set-up it holds.
    std::string out;
    emit(out, capability("sgr0"));
    if (!s.charset.utf8()) emit(out, capability("rmacs"));
    writeAll(out);
  }
}

void TerminalDisplay::enterFullScreen(TerminalSession& session) {
  State& s = *s_;
  if (s.fullScreen) return;
  // ncurses keeps the modes it is told of as the ones to give back: the user's own.
  session.userModes();
  def_shell_mode();
  if (s.lineWritten) writeAll("\r\n");  // the prompt stays above what comes next on this screen
  // Leaving curses mode once at once makes ncurses buffer its output from here on: the first screen goes out
  // in a few writes instead of one per cursor move.
  endwin();
  s.fullScreen = true;

  raw();
  noecho();
  nonl();  // carriage return and line feed both arrive as themselves
  intrflush(stdscr, FALSE);
  curs_set(0);
  leaveok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  typeahead(-1);  // an update goes out whole, without a look at the input between its lines

  if (has_colors() && start_color() == OK && COLOR_PAIRS > 1) {
    s.depth = colourDepth(COLORS);
    // Pair 0, the terminal's own colours, is no cell's: after an update it is one short reset sequence.
    use_default_colors();
    s.pairs = PairTable(std::min(COLOR_PAIRS, 256));
    // Whatever lies beyond the 80 x 25 cells is black, as the PC's screen is.
    TerminalStyle blank;
    blank.foreground = kBlankForeground;
    blank.background = kBlankBackground;
    wbkgdset(stdscr, static_cast<chtype>(COLOR_PAIR(s.pairFor(blank))) | ' ');
  }
  erase();
  s.redrawAll = true;
}

short TerminalDisplay::State::pairFor(const TerminalStyle& style) {
  if (style.foreground < 0) return 0;
  PairTable::Assignment a =
      pairs.pairFor(style.foreground, style.background, [this](int fg, int bg) { return coloursShown(fg, bg); });
  if (a.setUp) {
    init_pair(static_cast<short>(a.pair), static_cast<short>(style.foreground), static_cast<short>(style.background));
    for (Look& look : looks) look.known = false;
  }
  return static_cast<short>(a.pair);
}

const TerminalDisplay::State::Look& TerminalDisplay::State::lookOf(uint8_t attribute) {
  Look& look = looks[attribute];
  if (look.known) return look;
  TerminalStyle style = terminalStyle(attribute, depth);
  look.pair = pairFor(style);
  look.attrs = A_NORMAL;
  if (style.bold) look.attrs |= A_BOLD;
  if (style.blink) look.attrs |= A_BLINK;
  if (style.reverse) look.attrs |= A_REVERSE;
  look.known = true;
  return look;
}

bool TerminalDisplay::State::coloursShown(int foreground, int background) const {
  if (foreground == kBlankForeground && background == kBlankBackground) return true;
  for (int i = 1; i < kVideoBytes; i += 2) {
    TerminalStyle style = terminalStyle(video[i], depth);
    if (style.foreground == foreground && style.background == background) return true;
  }
  return false;
}

void TerminalDisplay::State::renderNotice() {
  tooSmall = true;
  leaveok(stdscr, TRUE);
  noticeLines = LINES;
  noticeColumns = COLS;
  erase();
  std::vector<std::string> lines = sizeNoticeLines(COLS, LINES);
  int row = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (const std::string& text : lines) {
    int column = std::max(0, (COLS - static_cast<int>(text.size())) / 2);
    mvwaddnstr(stdscr, row++, column, text.c_str(), std::max(0, COLS - column));
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::State::render() {
  std::optional<RowFold> chosen;
  if (COLS >= kScreenColumns) chosen = RowFold::choose(LINES, video, spareRows, focus.row);
  if (!chosen) {
    if (!tooSmall || noticeLines != LINES || noticeColumns != COLS) renderNotice();
    return;
  }
  if (tooSmall || *chosen != fold) {
    // Another fold moves rows: all of them are drawn again, once.
    tooSmall = false;
    fold = *chosen;
    redrawAll = true;
    erase();
  }
  renderCells();
  restCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalDisplay::State::renderCells() {
  for (int i = 0; i < kVideoBytes; i += 2) {
    if (!redrawAll && video[i] == shown[i] && video[i + 1] == shown[i + 1]) continue;
    shown[i] = video[i];
    shown[i + 1] = video[i + 1];
    const int row = fold.terminalRow(i / 160);
    if (row < 0) continue;
    wchar_t text[2] = {cellCharacter[video[i]], 0};
    const Look& look = lookOf(video[i + 1]);
    cchar_t cell;
    setcchar(&cell, text, cellAlternate[video[i]] ? look.attrs | A_ALTCHARSET : look.attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, row, (i % 160) / 2, &cell);
  }
  redrawAll = false;
}

// The hidden cursor goes to the focus after the update, where a screen reader looks; with none, or with
// the focus on no row shown, it stays where the update left it.
void TerminalDisplay::State::restCursor() {
  const int row = focus.row >= 1 && focus.row <= kScreenRows ? fold.terminalRow(focus.row - 1) : -1;
  const bool placed = row >= 0 && focus.column >= 1 && focus.column <= kScreenColumns;
  leaveok(stdscr, placed ? FALSE : TRUE);
  if (placed) wmove(stdscr, row, focus.column - 1);
}

void TerminalDisplay::State::appendLineText(std::string& out, const std::string& codes) const {
  bool alternate = false;
  for (char c : codes) {
    const Glyph& g = charset.glyph(static_cast<uint8_t>(c));
    if (g.lineDrawing != alternate) {
      alternate = g.lineDrawing;
      emit(out, capability(alternate ? "smacs" : "rmacs"));
    }
    out += g.text;
  }
  if (alternate) emit(out, capability("rmacs"));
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
  ColourDepth lineDepth =
      capability("setaf") && capability("setab") ? colourDepth(tigetnum("colors")) : ColourDepth::None;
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
      std::string codes;
      int start = column;
      auto same = [&](int cell) { return video[cell] == shown[cell] && video[cell + 1] == shown[cell + 1]; };
      while (column < kScreenColumns) {
        int j = row * 160 + column * 2;
        if (video[j + 1] != attribute) break;
        if (same(j)) {
          // Cells alike in the buffer before and after, between two changed ones of the same colours (the
          // blanks of one text): written with them, since the terminal shows there what the last program
          // left, in its own colours.
          int k = column;
          while (k < kScreenColumns && same(row * 160 + k * 2) && video[row * 160 + k * 2 + 1] == attribute) ++k;
          if (k == kScreenColumns || same(row * 160 + k * 2) || video[row * 160 + k * 2 + 1] != attribute) break;
        }
        codes.push_back(static_cast<char>(video[j]));
        shown[j] = video[j];
        shown[j + 1] = video[j + 1];
        ++column;
      }
      if (terminalRow < 0 || start >= columns) continue;
      codes.resize(std::min(codes.size(), static_cast<size_t>(columns - start)));
      if (!lineWritten && out.empty() && !charset.utf8()) emit(out, capability("enacs"));
      emit(out, tiparm(cup, terminalRow, start));
      emit(out, capability("sgr0"));
      TerminalStyle style = terminalStyle(attribute, lineDepth);
      if (style.foreground >= 0) {
        emitWith(out, "setaf", style.foreground);
        emitWith(out, "setab", style.background);
      }
      if (style.bold) emit(out, capability("bold"));
      if (style.blink) emit(out, capability("blink"));
      if (style.reverse) emit(out, capability("rev"));
      appendLineText(out, codes);
    }
  }
  if (out.empty()) return;
  emit(out, capability("sgr0"));
  writeAll(out);
  lineWritten = true;
}

}  // namespace zed
