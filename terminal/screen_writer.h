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
  // The bottom right cell can be written all the same: directly, or by inserting into the row (putCorner).
  bool lastCellWritable() const { return !lastCellScrolls_ || canInsert_; }
  // Cursor moves keep the attributes in force (msgr); without it they are turned off before each move.
  bool movesKeepAttributes() const { return movesKeepAttributes_; }
  // An erase now leaves blanks that look as the pen's blanks do: no attribute that shows in a blank (reverse)
  // is on, and the terminal erases in the colours in force (bce) or none are set.
  bool canErase() const;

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
  // What setStyle gives the terminal for `wanted`: without the attributes it cannot show (with colours, or
  // at all, or without taking a cell).
  TerminalStyle shownStyle(const TerminalStyle& wanted) const;
  const TerminalStyle& style() const { return pen_; }

  // Writes one cell's text at the cursor (`lineDrawing`: a character of the line-drawing set), which moves
  // on by one. At the right margin it stays there (no am), waits to wrap (xenl: only cursor addressing
  // leaves that state safely), or wraps to the next row.
  void put(const std::string& text, bool lineDrawing);
  // Writes the bottom right cell (`text` in `style`), with the cell before it (`beforeText` in
  // `beforeStyle`): where writing the last cell would scroll, the last cell is written one to the left and
  // pushed into place by inserting the one before it (ich, ich1 or insert mode). Needs lastCellWritable().
  void putCorner(const std::string& text, bool lineDrawing, const TerminalStyle& style, const std::string& beforeText,
                 bool beforeLineDrawing, const TerminalStyle& beforeStyle);
  // Erases `cells` cells from the cursor on in the current colours (ech, or el when `toLineEnd` and the
  // terminal has it); the cursor stays. False when the terminal has no such string.
  bool erase(int cells, bool toLineEnd);
  // Clears the whole screen in `style`'s colours, the cursor at the top left; false when the terminal
  // cannot (nothing is sent then).
  bool clear(const TerminalStyle& style);

  // The pen back to the terminal's own colours and attributes where the terminal fills cells it makes
  // (a resize, a scroll) with the colours in force (bce), before the program waits: what another program
  // or a resize brings is not coloured by the menu's last cell.
  void rest();
  // The terminal's own colours and attributes, the line-drawing set off: before another program writes.
  void normal();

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
  bool wrapWaits_ = false;   // writing the last column leaves the cursor waiting to wrap (am with xenl)
  bool noMargin_ = false;    // writing the last column leaves the cursor on it (no am)
  bool lastCellScrolls_ = false;
  bool canInsert_ = false;
  bool movesKeepAttributes_ = true;
  bool pcColourOrder_ = false;
  bool coloursKeepState_ = false;
  std::string foregrounds_[16], backgrounds_[16];  // colours through setf/setb, which number them as the PC does
  const char *cup_, *hpa_, *vpa_, *cuf_, *cuf1_, *cr_, *ech_, *el_, *ed_, *clear_, *sgr0_, *bold_, *blink_, *rev_,
      *foreground_, *background_, *smacs_, *rmacs_, *smam_, *rmam_, *ich_, *ich1_, *smir_, *rmir_;
};

}  // namespace zed
