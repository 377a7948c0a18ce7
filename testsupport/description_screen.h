// A second model of a terminal's screen, read from the terminal description in use instead of one
// terminal's behaviour: each byte sequence of the output is matched to the capability string that makes it
// (a move, an erase, an insert, an attribute, a colour) and applied to a grid by that capability's meaning,
// with the description's own rules: how the cursor wraps at the margin (am, xenl), whether erasing takes
// the colours in force (bce), whether moves keep attributes (msgr). What no careful writer does is noted as
// a fault: an erase with reverse on or in colours the terminal does not erase in, a move with attributes,
// colours or the line-drawing set on where moves do not keep them, a write that scrolls the screen, a move
// in insert mode, bytes that are no capability and no character.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zed::test {

struct DescriptionCell {
  std::string text = " ";                // the bytes written for it
  bool lineDrawing = false;              // written in the line-drawing set
  int foreground = -1, background = -1;  // the terminal's colour numbers (ANSI order); -1 its own
  bool bold = false, blink = false, reverse = false;
  bool operator==(const DescriptionCell&) const = default;
};

class DescriptionScreen {
 public:
  // For the description current now (setupterm has run), a screen of rows x columns; `utf8`: characters
  // are UTF-8, else one byte each.
  DescriptionScreen(int rows, int columns, bool utf8);

  void feed(std::string_view bytes);
  // A change of size: the cells that stay keep what they show, new ones take the colours in force where the
  // terminal erases in them (bce), as some terminals fill them.
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const DescriptionCell& at(int row, int column) const { return cells_[static_cast<size_t>(row * columns_ + column)]; }
  // No attribute and no colour in force (plain), nor the line-drawing set (normal).
  bool penPlain() const;
  bool penNormal() const;
  // The colour the model reads where the writer sets colour `colour` (as foreground or background): the
  // first of the colours whose strings are the same bytes, which the terminal cannot tell apart either.
  int foregroundAsRead(int colour) const;
  int backgroundAsRead(int colour) const;
  // Likewise the attributes the model reads where the writer sends those of `cell` (the bytes of two
  // attributes may be the same).
  void attributesAsRead(DescriptionCell& cell) const;
  // Its colour strings keep values in the library's variables (%P, %g): their bytes depend on what was
  // set before, which this model does not follow.
  bool coloursKeepState() const { return coloursKeepState_; }
  // Cursor addressing gives every cell of the screen bytes of its own (some descriptions' reach fewer
  // columns or rows than the screen has).
  bool addressesEveryCell() const { return everyCell_; }
  // The faults seen so far, each with the offset of its bytes in all that was fed.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  enum class Act {
    Move,
    Column,
    Row,
    Right,
    Right1,
    Return,
    EraseLine,
    EraseCells,
    EraseBelow,
    Clear,
    Insert,
    Insert1,
    Reset,
    Attributes,
    Foreground,
    Background,
    AltOn,
    AltOff,
    MarginsOn,
    MarginsOff,
    InsertOn,
    InsertOff,
    Nothing
  };
  struct Action {
    Act act;
    int first = 0, second = 0;  // Attributes: 1 bold, 2 blink, 4 reverse
  };
  void add(const char* capability, Act act, int first = 0);
  void addFormatted(const char* capability, Act act, int count, int offset = 0);
  void apply(const Action& a, size_t at);
  void write(std::string_view text, size_t at);
  void fault(const std::string& what, size_t at);
  void blank(int row, int from, int to);  // columns [from, to) erased
  void scrollUp(size_t at);
  void beforeMove(size_t at);
  DescriptionCell& cell(int row, int column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }

  int rows_, columns_;
  bool utf8_;
  std::vector<DescriptionCell> cells_;
  std::map<std::string, Action, std::less<>> patterns_;
  bool startsPattern_[256] = {};
  std::vector<size_t> lengths_;  // of the patterns, longest first
  int row_ = 0, column_ = 0;
  bool waiting_ = false;  // on the last column, waiting to wrap (xenl)
  DescriptionCell pen_;
  bool alternate_ = false, insertMode_ = false, marginsOff_ = false;
  bool am_, xenl_, bce_, msgr_, mir_;
  bool coloursKeepState_ = false;
  bool everyCell_ = true;
  int foregroundRead_[16], backgroundRead_[16];
  int attributesRead_[3] = {1, 2, 4};  // of bold, blink, reverse
  std::string resetBytes_, altOffBytes_;
  char padChar_ = '\0';
  size_t fed_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace zed::test
