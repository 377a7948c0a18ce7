#include "terminal/terminal_display.h"

#include <locale.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "terminal/screen_writer.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these would clash with ordinary names.
#undef lines
#undef columns

namespace zed {

namespace {

// The light grey on black of blank PC cells: what lies beyond the 80 x 25 cells is black, as the PC's
// screen is, and the size notice is written in it.
constexpr uint8_t kBlankAttribute = 0x07;

// A run of at least this many blanks in one colour is erased rather than written, where the terminal erases
// in colour.
constexpr int kErasedRun = 8;

// A gap of unchanged cells this short, between changed ones of the same colours, is written over rather
// than moved across, when its bytes are fewer than the move's.
constexpr int kGapWritten = 6;

void readTerminalDescription(int output) {
  // The character type decides how characters are written (UTF-8 or the locale's own set); nothing else
  // of the locale is used, and loading all of it is a good part of a start.
  setlocale(LC_CTYPE, "");
  int found = 0;
  const int result = setupterm(nullptr, output, &found);
  // A hardcopy terminal's description is loaded all the same (found 1); it has no cursor addressing,
  // which the PC refuses with its own message.
  if (result != OK && found != 1) throw unknownTerminalType();
}

TerminalCharset terminalCharset() {
  // The line-drawing set needs a way in and a different way out.
  const char *smacs = capability("smacs"), *rmacs = capability("rmacs");
  const char* acsc = smacs && rmacs && std::strcmp(smacs, rmacs) != 0 ? capability("acsc") : nullptr;
  // Terminals set to draw the characters of ambiguous width two cells wide say so in ZED_AMBIGUOUS_WIDE:
  // the cursor's place is followed one cell a glyph.
  const char* wide = std::getenv("ZED_AMBIGUOUS_WIDE");
  return TerminalCharset(TerminalCharset::localeCodeset(), acsc, wide && *wide && std::strcmp(wide, "0") != 0);
}

bool blankCode(uint8_t code) { return code == 0 || code == ' '; }

// The terminal's size as the kernel has it, when it has one.
std::optional<std::pair<int, int>> windowSize(int output) {
  struct winsize ws;
  if (::ioctl(output, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return std::make_pair(static_cast<int>(ws.ws_row), static_cast<int>(ws.ws_col));
}

}  // namespace

struct TerminalDisplay::State {
  // The character set is made in place: its 256 glyphs are not moved.
  State(const std::array<uint8_t, kVideoBytes>& v, int fd)
      : video(v), shown(v), charset(terminalCharset()), output(fd) {}

  const std::array<uint8_t, kVideoBytes>& video;
  std::array<uint8_t, kVideoBytes> shown;  // what the terminal shows of the buffer
  bool shownKnown = false;                 // false: the terminal's cells are to be written whole
  TerminalCharset charset;
  const int output;
  std::optional<ScreenWriter> writer;
  bool fullScreen = false;
  bool restored = false;
  bool lineWritten = false;  // something was written over the terminal before full-screen mode
  bool redrawAll = true;
  bool tooSmall = false;
  int lines = kScreenRows, columns = kScreenColumns;
  int noticeLines = -1, noticeColumns = -1;
  RowFold fold;
  Pc::Cell focus;
  std::vector<int> spareRows;
  // How each attribute byte is drawn, worked out on its first use.
  std::optional<TerminalStyle> styles[256];

  // What is written for a code page 437 code, and whether in the line-drawing set.
  const std::string& textOf(uint8_t code) const { return charset.glyph(code).text; }
  bool alternateOf(uint8_t code) const { return charset.glyph(code).lineDrawing; }
  const TerminalStyle& styleOf(uint8_t attribute) {
    std::optional<TerminalStyle>& s = styles[attribute];
    if (!s) s = terminalStyle(attribute, writer->depth());
    return *s;
  }
  // The terminal shows the buffer's cell `i` already: the same character in the same look (of a blank, only
  // its background and reverse show).
  bool sameCell(int i) {
    if (!shownKnown) return false;
    if (blankCode(shown[i]) && blankCode(video[i])) {
      if (shown[i + 1] == video[i + 1]) return true;
      const TerminalStyle &was = styleOf(shown[i + 1]), &is = styleOf(video[i + 1]);
      return was.background == is.background && was.reverse == is.reverse;
    }
    return shown[i] == video[i] && (shown[i + 1] == video[i + 1] || styleOf(shown[i + 1]) == styleOf(video[i + 1]));
  }
  // Writes `bytes` out; where the terminal did not take them all, what it shows is no longer known, and the
  // next update draws it whole.
  bool send(const std::string& bytes);
  void readSize();
  void clearScreen(int rowsShown, int columnsShown);
  void render();
  void renderRow(int row, int terminalRow);
  void restCursor();
  void renderNotice();
  void renderLine();
  // Writes the buffer's cell `i`, shown at `terminalRow`: the bottom right cell with the one before it,
  // where it can be written at all.
  void putCell(int i, int terminalRow, int column);
};

bool TerminalDisplay::State::send(const std::string& bytes) {
  if (writeAll(bytes, output)) return true;
  shownKnown = false;
  redrawAll = true;
  noticeLines = -1;
  if (writer) writer->forget();
  return false;
}

void TerminalDisplay::State::readSize() {
  std::tie(lines, columns) =
      windowSize(output).value_or(std::make_pair(std::max(1, number("lines")), std::max(1, number("cols"))));
  writer->setSize(lines, columns);
}

TerminalDisplay::TerminalDisplay(const std::array<uint8_t, kVideoBytes>& video, int output) {
  readTerminalDescription(output);
  s_ = std::make_unique<State>(video, output);
  s_->writer.emplace();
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
    // What comes next starts at the left margin: of the bottom row where the terminal has no screen of its
    // own for full-screen programs, else of the row its own screen had the cursor on.
    s.writer->moveTo(s.lines - 1, 0);
    std::string back = s.writer->take() + restoreBytes();
    emit(back, capability("cr"));
    s.send(back);
  } else if (s.lineWritten) {
    s.writer->normal();
    s.send(s.writer->take());
  }
}

void TerminalDisplay::enterFullScreen(const std::string& modes) {
  State& s = *s_;
  if (s.fullScreen) return;
  s.writer->forget();
  s.fullScreen = true;
  if (s.lineWritten) s.send("\r\n");  // the prompt stays above what comes next on this screen
  // The terminal's screen for full-screen programs, its line-drawing set ready, the cursor hidden; the
  // cells follow with the first update.
  s.writer->send("smcup");
  if (s.charset.usesLineDrawing()) s.writer->send("enacs");
  // Where attributes cannot be shown, the cursor stays in sight on the selection.
  if (!s.writer->attributesTakeACell()) s.writer->send("civis");
  s.writer->sendOpaque(modes);
  s.redrawAll = true;
}

// The screen cleared to black. Where a clear leaves the terminal's own colours (no bce), or the terminal
// cannot clear, every cell is written after it: the buffer's by the update, those beyond its first
// `rowsShown` x `columnsShown` black here.
void TerminalDisplay::State::clearScreen(int rowsShown, int columnsShown) {
  const TerminalStyle& blank = styleOf(kBlankAttribute);
  // The clear is made in the blanks' colours where the terminal clears in the colours in force, else with
  // none; its cells are the blanks wanted then, or where there are no colours at all.
  const TerminalStyle wanted = writer->shownStyle(blank);
  const bool inColour = writer->erasesInColour() && !wanted.reverse;
  const bool cleared = writer->clear(inColour ? blank : TerminalStyle());
  shownKnown = cleared && (inColour || wanted == TerminalStyle());
  for (int i = 0; i < kVideoBytes; i += 2) {
    shown[i] = ' ';
    shown[i + 1] = kBlankAttribute;
  }
  if (shownKnown) return;
  // What lies beyond the buffer's cells is made black too.
  const std::string& blankText = textOf(' ');
  for (int row = 0; row < lines; ++row) {
    const int from = row < rowsShown ? columnsShown : 0;
    if (from >= columns) continue;
    writer->moveTo(row, from);
    writer->setStyle(blank);
    for (int column = from; column < columns; ++column) {
      if (row == lines - 1 && column == columns - 1) {
        if (writer->lastCellWritable()) writer->putCorner(blankText, false, blank, blankText, false, blank);
        break;
      }
      writer->moveTo(row, column);
      writer->setStyle(blank);
      writer->put(blankText, false);
    }
  }
}

void TerminalDisplay::State::renderNotice() {
  tooSmall = true;
  noticeLines = lines;
  noticeColumns = columns;
  clearScreen(0, 0);
  const TerminalStyle& blank = styleOf(kBlankAttribute);
  std::vector<std::string> text = sizeNoticeLines(columns, lines);
  int row = std::max(0, (lines - static_cast<int>(text.size())) / 2);
  for (const std::string& line : text) {
    int column = std::max(0, (columns - static_cast<int>(line.size())) / 2);
    writer->moveTo(row++, column);
    writer->setStyle(blank);
    for (char c : line.substr(0, static_cast<size_t>(std::max(0, columns - column)))) {
      if (writer->row() == lines - 1 && writer->column() == columns - 1 && writer->lastCellScrolls()) break;
      writer->put(std::string(1, c), false);
    }
  }
  writer->rest();
  send(writer->take());
}

void TerminalDisplay::State::render() {
  if (redrawAll) readSize();
  std::optional<RowFold> chosen;
  if (columns >= kScreenColumns) chosen = RowFold::choose(lines, video, spareRows, focus.row);
  if (!chosen) {
    if (!tooSmall || noticeLines != lines || noticeColumns != columns) renderNotice();
    redrawAll = false;
    return;
  }
  if (tooSmall || *chosen != fold) {
    // Another fold moves rows: all of them are drawn again, once.
    tooSmall = false;
    fold = *chosen;
    redrawAll = true;
  }
  if (redrawAll) clearScreen(kScreenRows - static_cast<int>(fold.leftOut().size()), kScreenColumns);
  redrawAll = false;
  for (int row = 0; row < kScreenRows; ++row)
    if (int terminalRow = fold.terminalRow(row); terminalRow >= 0) renderRow(row, terminalRow);
  shown = video;
  shownKnown = true;
  restCursor();
  writer->rest();
  if (!writer->empty()) send(writer->take());
}

// The changed cells of one row, left to right: a short gap of unchanged cells in the colours in force is
// written over where that takes fewer bytes than a move; a long run of blanks is erased.
void TerminalDisplay::State::renderRow(int row, int terminalRow) {
  const int base = row * kScreenColumns * 2;
  for (int column = 0; column < kScreenColumns; ++column) {
    const int i = base + column * 2;
    if (sameCell(i)) continue;
    if (terminalRow == lines - 1 && column == columns - 1) {
      putCell(i, terminalRow, column);
      continue;
    }
    // Write over a gap since the cursor, when it is short and in the colours in force.
    if (writer->row() == terminalRow && writer->column() >= 0 && writer->column() < column &&
        column - writer->column() <= kGapWritten) {
      std::string gap;
      bool fits = true;
      for (int c = writer->column(); c < column && fits; ++c) {
        const int j = base + c * 2;
        fits = styleOf(video[j + 1]) == writer->style() && !alternateOf(video[j]);
        gap += textOf(video[j]);
      }
      if (fits && gap.size() <= writer->moveBytes(terminalRow, column).size()) {
        for (int c = writer->column(); c < column; ++c) writer->put(textOf(video[base + c * 2]), false);
      }
    }
    writer->moveTo(terminalRow, column);
    const uint8_t attribute = video[i + 1];
    writer->setStyle(styleOf(attribute));
    if (blankCode(video[i]) && writer->canErase()) {
      int end = column;
      while (end < kScreenColumns && blankCode(video[base + end * 2]) && video[base + end * 2 + 1] == attribute) ++end;
      const bool toLineEnd = end == kScreenColumns && columns == kScreenColumns;
      if (end - column >= kErasedRun && writer->erase(end - column, toLineEnd)) {
        column = end - 1;
        continue;
      }
    }
    writer->put(textOf(video[i]), alternateOf(video[i]));
  }
}

void TerminalDisplay::State::putCell(int i, int terminalRow, int column) {
  if (terminalRow == lines - 1 && column == columns - 1) {
    if (writer->lastCellWritable() && column > 0)
      writer->putCorner(textOf(video[i]), alternateOf(video[i]), styleOf(video[i + 1]), textOf(video[i - 2]),
                        alternateOf(video[i - 2]), styleOf(video[i - 1]));
    return;
  }
  writer->moveTo(terminalRow, column);
  writer->setStyle(styleOf(video[i + 1]));
  writer->put(textOf(video[i]), alternateOf(video[i]));
}

// The hidden cursor goes to the focus after the update, where a screen reader looks; with none, or with
// the focus on no row shown, it stays where the update left it.
void TerminalDisplay::State::restCursor() {
  const int row = focus.row >= 1 && focus.row <= kScreenRows ? fold.terminalRow(focus.row - 1) : -1;
  if (row >= 0 && focus.column >= 1 && focus.column <= kScreenColumns) writer->moveTo(row, focus.column - 1);
}

void TerminalDisplay::State::renderLine() {
  // Only the cells that changed are written, over whatever the last program left; row 25 is the
  // terminal's bottom row.
  const auto [lineCount, columnCount] = windowSize(output).value_or(std::make_pair(kScreenRows, kScreenColumns));
  lines = lineCount;
  columns = columnCount;
  writer->setSize(lineCount, columnCount);
  const std::array<uint8_t, kVideoBytes> before = shown;
  auto same = [&](int cell) { return video[cell] == shown[cell] && video[cell + 1] == shown[cell + 1]; };
  for (int row = 0; row < kScreenRows; ++row) {
    const int terminalRow = lineCount - kScreenRows + row;
    const int base = row * kScreenColumns * 2;
    int column = 0;
    while (column < kScreenColumns) {
      if (same(base + column * 2)) {
        ++column;
        continue;
      }
      const uint8_t attribute = video[base + column * 2 + 1];
      const int start = column;
      while (column < kScreenColumns) {
        const int j = base + column * 2;
        if (video[j + 1] != attribute) break;
        if (same(j)) {
          // Cells alike in the buffer before and after, between two changed ones of the same colours (the
          // blanks of one text): written with them, since the terminal shows there what the last program
          // left, in its own colours.
          int k = column;
          while (k < kScreenColumns && same(base + k * 2) && video[base + k * 2 + 1] == attribute) ++k;
          if (k == kScreenColumns || same(base + k * 2) || video[base + k * 2 + 1] != attribute) break;
        }
        ++column;
      }
      if (terminalRow < 0 || start >= columnCount) continue;
      if (!lineWritten && writer->empty() && charset.usesLineDrawing()) writer->send("enacs");
      writer->moveTo(terminalRow, start);
      for (int c = start; c < std::min(column, columnCount); ++c) {
        putCell(base + c * 2, terminalRow, c);
      }
    }
    for (int c = 0; c < kScreenColumns; ++c) {
      shown[base + c * 2] = video[base + c * 2];
      shown[base + c * 2 + 1] = video[base + c * 2 + 1];
    }
  }
  if (writer->empty()) return;
  // The shell's own text comes after this in its own colours; the cursor's place is not kept between
  // updates.
  writer->normal();
  const bool sent = send(writer->take());
  writer->forget();
  if (!sent) shown = before;
  lineWritten = true;
}

}  // namespace zed
