// Editing one field of the current item on row 24: the edit-mode rows, the field line editor and the
// storing of its result.
#pragma once

#include <array>
#include <string>

#include "console/console.h"
#include "editor/item_screen.h"
#include "frame/program.h"

namespace zed {

// The row-24 layout of each kind of field.
struct FieldLayout {
  const char* oldLabel;  // row 22
  const char* prompt;    // row 24, column 1
  int firstColumn;
  int lastColumn;
  int endMarkColumn;
  size_t longestStored;  // a longer result leaves the field as it was
};

const FieldLayout& fieldLayout(FieldKind kind);

// The cell buffer of row 24, columns 0-100: a character code 0-255, or kEmptyCell.
constexpr int kEmptyCell = -2;
constexpr int kLastBufferColumn = 100;
using CellBuffer = std::array<int, kLastBufferColumn + 1>;

// The text a commit returns: the cells from `first` up to the rightmost non-empty cell not beyond `last`,
// empty cells among them taken as spaces.
std::string committedText(const CellBuffer& cells, int first, int last);

// The field line editor on row 24: returns the committed text on Enter, `oldText` on ESC. A field that goes
// into the launch batch (`forBatch`: a path or file name) drops a key whose byte would break its line there.
std::string runLineEditor(Console& con, const std::string& oldText, int first, int last, bool forBatch = false);

// Starts the edit of the current field on the screen pageRedraw has drawn in editing mode, runs the line
// editor, stores its result by the length rule and goes back to navigation (editMode 0). The caller redraws.
void editCurrentField(Program& p);

}  // namespace zed
