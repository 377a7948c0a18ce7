// The edit of one field: the edit-mode rows, the field line editor on row 24, and storing its result.
#include "editor/field_editor.h"

#include "editor/editor_io.h"
#include "menudata/menu.h"

namespace zed {

namespace {

using editor_io::writeAt;
using editor_io::writeLineAt;

constexpr int kEditRow = 24;

constexpr FieldLayout kLayouts[] = {
    {"Old Title", "Title >", 8, 45, 46, 38},
    {"Old Path", "Path >", 7, 79, 80, 73},
    {"Old Filename", "Filename >", 11, 79, 80, 73},
};

// The line editor's state: the cells of row 24 and where the next character goes.
struct LineEditor {
  Console& con;
  int first;
  int last;
  int cursor;
  CellBuffer cells;

  char shown(int column) const { return cells[column] == kEmptyCell ? ' ' : static_cast<char>(cells[column]); }
  // Writes the cell of `column` in the current colours.
  void show(int column) { writeAt(con, kEditRow, column, std::string(1, shown(column))); }
  // Normal look of the cursor cell: light grey on black; nothing past the last column.
  void normalLook() {
    if (cursor == last + 1) return;
    con.setColors(7, 0);
    show(cursor);
  }
  // The blinking cursor: reversed in even seconds, normal in odd ones, hidden past the last column.
  void cursorStep() {
    if (cursor == last + 1) return;
    if (editor_io::evenSecond(con)) {
      con.setColors(0, 7);
    } else {
      con.setColors(7, 0);
    }
    show(cursor);
  }

  void left() {
    if (cursor == first) return;
    normalLook();
    --cursor;
  }
  void right() {
    if (cursor >= last) return;
    normalLook();
    ++cursor;
  }
  void backspace() {
    if (cursor == first) return;
    normalLook();
    --cursor;
    cells[cursor] = kEmptyCell;
    con.setColors(7, 0);
    show(cursor);
  }
  // Shifts the cells from the cursor one column right (the last column's content is lost) and puts a
  // space into the cursor cell.
  void insert() {
    if (cursor == last + 1) return;
    con.setColors(7, 0);
    for (int c = last; c > cursor; --c) {
      cells[c] = cells[c - 1];
      show(c);
    }
    cells[cursor] = ' ';
    normalLook();
  }
  // Pulls the cells right of the cursor, up to the one past the last column, one column left.
  void remove() {
    con.setColors(7, 0);
    for (int c = cursor + 1; c <= last + 1; ++c) {
      cells[c - 1] = cells[c];
      show(c - 1);
    }
  }
  void type(unsigned char code) {
    if (cursor == last + 1) return;
    cells[cursor] = code;
    con.setColors(7, 0);
    show(cursor);
    ++cursor;
  }
};

}  // namespace

const FieldLayout& fieldLayout(FieldKind kind) { return kLayouts[static_cast<int>(kind)]; }

std::string committedText(const CellBuffer& cells, int first, int last) {
  int end = last;
  while (end >= first && cells[end] == kEmptyCell) --end;
  std::string text;
  for (int c = first; c <= end; ++c) text += cells[c] == kEmptyCell ? ' ' : static_cast<char>(cells[c]);
  return text;
}

std::string runLineEditor(Console& con, const std::string& oldText, int first, int last, bool forBatch) {
  writeAt(con, 25, 62, "Press ESC to abort.");
  con.setColors(7, 0);

  LineEditor ed{con, first, last, first, {}};
  ed.cells.fill(kEmptyCell);
  if (oldText.empty()) {
    writeAt(con, kEditRow, first, std::string(last - first + 1, ' '));
  } else {
    // A text from a menu file may be longer than the field: it fills the cells as far as they go.
    for (size_t i = 0; i < oldText.size() && first + static_cast<int>(i) <= kLastBufferColumn; ++i)
      ed.cells[first + i] = static_cast<unsigned char>(oldText[i]);
  }

  for (;;) {
    con.setFocus(kEditRow, std::min(ed.cursor, kScreenColumns), true);
    std::string key = con.readKeyNoWait();
    if (con.discardCtrlKey() || key.empty() || key == std::string(1, '\0')) {
      ed.cursorStep();
      continue;
    }
    if (editor_io::isExtended(key)) {
      if (key == key::kLeft) {
        ed.left();
      } else if (key == key::kRight) {
        ed.right();
      } else if (key == key::kInsert) {
        ed.insert();
        ed.cursorStep();
      } else if (key == key::kDelete) {
        ed.remove();
      }
      continue;
    }
    unsigned char code = static_cast<unsigned char>(key[0]);
    if (code == '\r') return committedText(ed.cells, first, last);
    if (code == 27) return oldText;
    if (code == '\b') {
      ed.backspace();
    } else if (!(forBatch && breaksBatchLine(code))) {
      ed.type(code);
    }
  }
}

void editCurrentField(Program& p) {
  Console& con = p.con;
  const FieldLayout& layout = fieldLayout(currentFieldKind(p));
  std::string oldText = currentFieldText(p);

  writeLineAt(con, 22, 1, layout.oldLabel);
  writeLineAt(con, 23, 1, oldText);
  con.setColors(12, 0);
  writeAt(con, kEditRow, 1, std::string(kScreenColumns, ' '));
  writeAt(con, kEditRow, layout.endMarkColumn, "<");
  writeAt(con, kEditRow, 1, layout.prompt);
  con.setColors(7, 0);
  writeLineAt(con, kEditRow, layout.firstColumn, oldText);

  std::string newText =
      runLineEditor(con, oldText, layout.firstColumn, layout.lastColumn, currentFieldKind(p) != FieldKind::Title);

  // After the edit: a text longer than the field's stored limit leaves the field as it was.
  if (newText.size() <= layout.longestStored) currentFieldText(p) = newText;
  p.editMode = 0;
}

}  // namespace zed
