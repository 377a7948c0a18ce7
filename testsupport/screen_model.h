// A model of an xterm-like terminal screen, for the bench and the terminal tests: libvterm runs the
// control sequences that ncurses programs emit on TERM=xterm-256color, and this takes what each cell shows
// from it. Of our own are only the cells as values to compare and the rule of when two cells look the same.
// libvterm (Debian's 0.1.4) keeps no faint (SGR 2) and no concealed (SGR 8) rendition: such text shows
// as plain text here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zed::bench {

constexpr int kDefaultColour = -1;

struct CellStyle {
  int foreground = kDefaultColour;  // 0-255, 256 + 0xRRGGBB for a direct colour, or the terminal's default
  int background = kDefaultColour;
  bool bold = false, italic = false, underline = false, blink = false, reverse = false;
  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  char32_t ch = U' ';  // 0 in the second cell of a double-width character
  CellStyle style;
  bool operator==(const Cell&) const = default;
};

// True when the two cells look the same: a blank shows only its background (after reverse), and
// attributes that change nothing on a blank are ignored there.
bool sameLook(const Cell& a, const Cell& b);

class Screen {
 public:
  Screen(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns from 1, as on the program's own screen.
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  Cell& at(int row, int column) { return cells_[index(row, column)]; }
  // The characters of columns `first` to `last` (0: the last column) of a row, as UTF-8.
  std::string text(int row, int first = 1, int last = 0) const;
  bool contains(std::string_view utf8) const;
  // Rows `first` to `last` (0: the last row) as a picture: one line for each, without its trailing blanks.
  std::string picture(int first = 1, int last = 0) const;

  bool operator==(const Screen&) const = default;

 private:
  size_t index(int row, int column) const { return static_cast<size_t>((row - 1) * columns_ + column - 1); }

  int rows_, columns_;
  std::vector<Cell> cells_;
};

// Feeds terminal output in pieces of any size; a sequence split between two pieces is carried over.
// What the terminal would answer (device reports and the like) is dropped: nobody reads it.
class TerminalModel {
 public:
  TerminalModel(int rows, int columns);
  ~TerminalModel();
  TerminalModel(const TerminalModel&) = delete;
  TerminalModel& operator=(const TerminalModel&) = delete;

  void feed(std::string_view bytes);

  // The screen on show now (the alternate one while it is active), and the cursor on it (from 1).
  const Screen& screen() const;
  int cursorRow() const;
  int cursorColumn() const;
  // Whether the program asked for application cursor keys: the terminal would send ESC O A for Up.
  bool cursorKeysApplication() const;
  bool alternateActive() const { return alternateActive_; }

 private:
  struct Terminal;

  std::unique_ptr<Terminal> vt_;
  bool alternateActive_ = false;
  mutable Screen shown_;
  mutable bool stale_ = true;  // shown_ is behind what was fed
};

}  // namespace zed::bench
