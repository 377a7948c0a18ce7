// The bytes that change what a full-screen terminal shows, from its terminal description's own strings:
// cursor moves, colours and attributes, text, erasing. The writer keeps track of where the cursor is and
// which colours and attributes are in force, so that nothing the terminal already has is sent again, and
// picks the shortest of the moves the description offers.
#pragma once

#include <string>

#include "terminal/terminal_colours.h"

namespace zed {

class ScreenWriter {
 public:
  // Reads the strings it uses from the terminal description in use (setupterm must have run).
  ScreenWriter();

  // The colour depth the terminal's strings can show.
  ColourDepth depth() const { return depth_; }
  // Erasing (ech, el, clear) leaves the current background colour in the erased cells.
  bool erasesInColour() const { return erasesInColour_; }
  // A change of attributes takes a cell of its own on the screen (xmc, on some old terminals): none is sent.
  bool attributesTakeACell() const { return attributesTakeACell_; }
  // Writing the bottom right cell scrolls the screen, and the margins cannot be turned off around it.
  bool lastCellScrolls() const { return lastCellScrolls_; }

  // The terminal's size, for moves that depend on it (a line feed never goes past the bottom row).
  void setSize(int lines, int columns);

  // Moves the cursor to `row`, `column` (from 0), by the shortest of the moves the terminal has.
  void moveTo(int row, int column);
  // The bytes moveTo would send now (empty when the cursor is there).
  std::string moveBytes(int row, int column) const;
  int row() const { return row_; }
  int column() const { return column_; }

  // Sets the colours and attributes for what is written next, but for attributes the terminal cannot show
  // (with colours, or at all without taking a cell); only what differs goes out.
  void setStyle(const TerminalStyle& style);
  const TerminalStyle& style() const { return pen_; }

  // Writes one cell's text at the cursor (`lineDrawing`: a character of the line-drawing set), which moves
  // on by one; at the right margin its place is no longer known.
  void put(const std::string& text, bool lineDrawing);
  // Erases `cells` cells from the cursor on in the current colours (ech, or el when `toLineEnd` and the
  // terminal has it); the cursor stays. False when the terminal has no such string.
  bool erase(int cells, bool toLineEnd);
  // Clears the whole screen in `style`'s colours, the cursor at the top left; false when the terminal
  // cannot (nothing is sent then).
  bool clear(const TerminalStyle& style);

  // Sends the capability `name` as it stands (nothing when the terminal has none).
  void send(const char* name);
  // Sends bytes the writer does not interpret; where the cursor and the pen are is forgotten.
  void sendOpaque(const std::string& bytes);
  // Forgets where the cursor is and what the pen holds (after output the writer did not make).
  void forget();

  // The bytes so far, and empty again.
  std::string take();
  bool empty() const { return out_.empty(); }

 private:
  void resetPen();
  void setAlternate(bool on);
  // The bytes of `text` (setaf or setab, setf or setb) for a colour 0-15, made once into `made`.
  const std::string& colour(const char* text, std::string (&made)[16], int colour);

  std::string out_;
  int lines_ = 25, columns_ = 80;
  int row_ = -1, column_ = -1;  // -1: not known
  TerminalStyle pen_;
  bool penKnown_ = false;
  int alternate_ = -1;  // the line-drawing set: 1 on, 0 off, -1 not known
  ColourDepth depth_ = ColourDepth::None;
  int noColourVideo_ = 0;  // attributes not shown with colours (ncv)
  bool attributesTakeACell_ = false;
  bool erasesInColour_ = false;
  bool autoMargin_ = false;  // writing the last column wraps at once (am without xenl)
  bool lastCellScrolls_ = false;
  bool pcColourOrder_ = false;
  std::string foregrounds_[16], backgrounds_[16];  // colours through setf/setb, which number them as the PC does
  const char *cup_, *hpa_, *vpa_, *cuf_, *cuf1_, *cr_, *ech_, *el_, *ed_, *clear_, *sgr0_, *bold_, *blink_, *rev_,
      *foreground_, *background_, *smacs_, *rmacs_, *smam_, *rmam_;
};

}  // namespace zed
