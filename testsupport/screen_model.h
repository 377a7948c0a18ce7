// A small model of an xterm-like terminal screen: enough of the VT100/xterm control sequences that
// ncurses programs emit on TERM=xterm-256color to know what each cell shows after any output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zed::bench {

constexpr int kDefaultColour = -1;

struct CellStyle {
  int foreground = kDefaultColour;  // 0-255, or the terminal's default
  int background = kDefaultColour;
  bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false, invisible = false;
  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  char32_t ch = U' ';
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
  // Rows and columns from 0.
  const Cell& at(int row, int column) const { return cells_[static_cast<size_t>(row * columns_ + column)]; }
  Cell& at(int row, int column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }
  // The characters of one row (or of `count` cells from `column`), as UTF-8.
  std::string text(int row, int column = 0, int count = -1) const;
  bool contains(std::string_view utf8) const;

  bool operator==(const Screen&) const = default;

 private:
  int rows_, columns_;
  std::vector<Cell> cells_;
};

// Feeds terminal output byte by byte, in pieces of any size; a sequence split between two pieces is
// carried over. Unknown sequences are consumed and ignored, as a terminal does.
class TerminalModel {
 public:
  TerminalModel(int rows, int columns);

  void feed(std::string_view bytes);

  // The screen on show now (the alternate one while it is active).
  const Screen& screen() const { return alternateActive_ ? alternate_ : normal_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorKeysApplication() const { return cursorKeysApplication_; }
  bool alternateActive() const { return alternateActive_; }

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, Osc, OscEscape, String, StringEscape, Charset };

  Screen& active() { return alternateActive_ ? alternate_ : normal_; }
  void byte(unsigned char b);
  void ground(unsigned char b);
  void print(char32_t ch);
  void control(unsigned char b);
  void escape(unsigned char b);
  void csi(unsigned char final);
  void sgr();
  void setMode(bool on);
  int param(size_t i, int fallback) const;

  void lineFeed();
  void reverseIndex();
  void scrollUp(int top, int bottom, int count);
  void scrollDown(int top, int bottom, int count);
  void eraseCells(int row, int from, int to);  // [from, to) on one row
  void eraseRows(int from, int to);            // [from, to)
  void moveTo(int row, int column);
  void saveCursor();
  void restoreCursor();
  void reset();
  Cell blank() const;

  int rows_, columns_;
  Screen normal_, alternate_;
  bool alternateActive_ = false;

  int row_ = 0, column_ = 0;
  bool pendingWrap_ = false;
  CellStyle style_;
  int top_ = 0, bottom_;  // scrolling region, rows [top_, bottom_]
  bool autoWrap_ = true, insertMode_ = false, originMode_ = false, cursorKeysApplication_ = false;
  bool lineDrawingG0_ = false, lineDrawingG1_ = false, shiftOut_ = false;
  char32_t lastPrinted_ = U' ';

  struct Saved {
    int row = 0, column = 0;
    CellStyle style;
    bool pendingWrap = false, originMode = false, lineDrawingG0 = false;
  } saved_;

  State state_ = State::Ground;
  char32_t utf8Code_ = 0;
  int utf8Remaining_ = 0;
  char privateMarker_ = 0;
  std::string intermediates_;
  std::vector<int> params_;
  bool paramStarted_ = false;
  unsigned char charsetTarget_ = 0;
};

}  // namespace zed::bench
