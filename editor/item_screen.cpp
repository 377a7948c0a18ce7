// The editor's item screen: entry, page redraw, the help rows, marking, and the navigation key loop.
#include "editor/item_screen.h"

#include <array>
#include <optional>
#include <string>

#include "colours/colours.h"
#include "editor/editor.h"
#include "editor/editor_io.h"
#include "editor/field_editor.h"
#include "editor/leave_dialog.h"
#include "save/save.h"

namespace zed {

namespace {

using editor_io::writeAt;

constexpr int kValueWidth = 27;
constexpr char kOverflowMark = static_cast<char>(175);  // »
constexpr char kSeparator = static_cast<char>(196);     // ─
constexpr char kBar = static_cast<char>(219);           // █

constexpr int kLabelColumn[] = {1, 40};  // by editColumn - 1
constexpr int kValueColumn[] = {12, 51};
constexpr int kLabelMarkCells = 9;

constexpr const char* kLabels[] = {"Title     :", "Path      :", "Filename  :"};

constexpr const char* kFieldHelp[] = {
    "Title is the selection which will appear on menu screen.       Pause after: ",
    "Path line consists of drive and directory. Example: E:\\MYDIR   Pause after: ",
    "Executable filename: .BAT .COM or .EXE Example: GO.BAT         Pause after: ",
};

constexpr char kScrollHelp[] = "Use Pg Up, and Pg Dn to scroll pages. Press Alt-C for menu colors. Page #";
constexpr char kMouseHelp[] = "Mouse is not active at this time. Press the asterik (*) key to Blank an entry.  ";
constexpr char kQuitHelp[] = "Press Alt-Q to quit. Press Alt-P to toggle a pause after running the item.      ";
constexpr char kEditHelp[] = "Press the Insert key to insert a space, press the delete key to delete a space.";

// Field f (0 title, 1 path, 2 filename) of an item.
template <typename Item>
auto& fieldOf(Item& item, int f) {
  if (f == 1) return item.path;
  if (f == 2) return item.filename;
  return item.title;
}

int screenRow(const Program& p) { return p.fieldRow + 1; }

// Step 1 of the page redraw: five item blocks of three field rows and a separator row.
void drawItemBlocks(Program& p) {
  Console& con = p.con;
  con.setColors(0, 7);
  for (int k = 0; k < 5; ++k) {
    int itemRow = 5 * (p.editPage - 1) + k + 1;
    const MenuItem& left = p.menu.item(itemRow, 1);
    const MenuItem& right = p.menu.item(itemRow, 2);
    for (int f = 0; f < 3; ++f) {
      int row = 4 * k + 1 + f;
      const std::string& l = fieldOf(left, f);
      const std::string& r = fieldOf(right, f);
      writeAt(con, row, kLabelColumn[0], std::string(kLabels[f]) + l.substr(0, kValueWidth));
      writeAt(con, row, kLabelColumn[1], std::string(kLabels[f]) + r.substr(0, kValueWidth));
      con.setColors(4, con.background());
      if (l.size() > kValueWidth) writeAt(con, row, 39, std::string(1, kOverflowMark));
      if (r.size() > kValueWidth) writeAt(con, row, 78, std::string(1, kOverflowMark));
      con.setColors(0, con.background());
    }
    writeAt(con, 4 * k + 4, 1, std::string(kScreenColumns, kSeparator));
  }
}

// Step 2 of the page redraw: the help rows 21-23 (navigation) or the Insert/Delete help on row 21 (editing).
void drawHelpRows(Program& p) {
  Console& con = p.con;
  con.setColors(15, 0);
  if (p.editMode == 0) {
    writeAt(con, 21, 1, std::string(kScrollHelp) + " " + std::to_string(p.editPage) + " " + "    ");
    writeAt(con, 22, 1, kMouseHelp);
    writeAt(con, 23, 1, kQuitHelp);
  } else {
    writeAt(con, 21, 1, kEditHelp);
  }
}

// Row 25: what the current field holds, and the current item's pause flag.
void drawFieldHelpRow(Program& p) {
  p.con.setColors(15, 0);
  int f = p.fieldRow % 4;
  writeAt(p.con, 25, 1, std::string(kFieldHelp[f]) + (currentItem(p).pauseAfter == 1 ? "Yes " : "No  "));
}

// Row 24: a light grey bar with the whole text of the current field over its start.
void drawCurrentFieldRow(Program& p) {
  Console& con = p.con;
  con.setColors(7, 0);
  writeAt(con, 24, 1, std::string(kScreenColumns, kBar));
  con.setColors(15, 0);
  writeAt(con, 24, 1, currentFieldText(p));
}

void drawPage(Program& p) {
  // A terminal one or two rows short leaves out the separators under the last and the middle item block.
  p.con.setSpareRows({20, 12});
  drawItemBlocks(p);
  drawHelpRows(p);
  drawFieldHelpRow(p);
  drawCurrentFieldRow(p);
  if (p.editMode == 0) {
    markLabelCells(p, kMarkAttribute);
  } else {
    markValueCells(p, kMarkAttribute);
  }
}

// Entry: page 1, the title of item block 0; editColumn and editMode are kept.
void entry(Program& p) {
  p.con.setColors(0, 7);
  p.con.clearScreen();
  if (p.colorEditorOpened != 1) p.highlightFg = p.menu.highlightSet;
  p.editPage = 1;
  p.fieldRow = 0;
  drawPage(p);
}

enum class NavAction { Down, Up, Left, Right, PageDown, PageUp, Edit, Blank, TogglePause, Colours, Leave };

// The navigation key table; keys not in it are ignored.
std::optional<NavAction> navigationAction(const std::string& key) {
  static const std::array<std::pair<std::string, NavAction>, 11> table{{
      {key::kDown, NavAction::Down},
      {key::kUp, NavAction::Up},
      {key::kLeft, NavAction::Left},
      {key::kRight, NavAction::Right},
      {key::kPgDn, NavAction::PageDown},
      {key::kPgUp, NavAction::PageUp},
      {key::kEnter, NavAction::Edit},
      {"*", NavAction::Blank},
      {key::kAltP, NavAction::TogglePause},
      {key::kAltC, NavAction::Colours},
      {key::kAltQ, NavAction::Leave},
  }};
  for (const auto& [k, action] : table)
    if (k == key) return action;
  return std::nullopt;
}

bool isSeparatorRow(int fieldRow) { return fieldRow % 4 == 3; }

// Move: unmark, change the position, mark, and rewrite rows 24 and 25 only.
template <typename Change>
void move(Program& p, Change change) {
  markLabelCells(p, kItemAreaAttribute);
  change();
  markLabelCells(p, kMarkAttribute);
  drawFieldHelpRow(p);
  drawCurrentFieldRow(p);
}

enum class Handover { Edit, Colours, Dialog };

// The navigation key loop: acts on keys until one hands over to the field editor, the colour editor or
// the leave-editor dialog.
Handover navigationKeyLoop(Program& p) {
  Console& con = p.con;
  for (;;) {
    con.setFocus(screenRow(p), kLabelColumn[p.editColumn - 1]);
    std::string key = con.readKeyNoWait();
    if (con.discardCtrlOrNumLockKey()) continue;
    std::optional<NavAction> action = navigationAction(key);
    if (!action) continue;
    switch (*action) {
      case NavAction::Down:
        if (p.fieldRow != 18) move(p, [&] { p.fieldRow += isSeparatorRow(p.fieldRow + 1) ? 2 : 1; });
        break;
      case NavAction::Up:
        if (p.fieldRow != 0) move(p, [&] { p.fieldRow -= isSeparatorRow(p.fieldRow - 1) ? 2 : 1; });
        break;
      case NavAction::Left:
        if (p.editColumn != 1) move(p, [&] { p.editColumn = 1; });
        break;
      case NavAction::Right:
        if (p.editColumn != 2) move(p, [&] { p.editColumn = 2; });
        break;
      case NavAction::PageDown:
        p.editPage = 2;
        pageRedraw(p);
        break;
      case NavAction::PageUp:
        p.editPage = 1;
        pageRedraw(p);
        break;
      case NavAction::Edit:
        p.editMode = 1;
        pageRedraw(p);
        return Handover::Edit;
      case NavAction::Blank:
        currentFieldText(p).clear();
        pageRedraw(p);
        break;
      case NavAction::TogglePause: {
        int& pause = currentItem(p).pauseAfter;
        pause = pause == 0 ? 1 : 0;
        drawHelpRows(p);
        drawFieldHelpRow(p);
        drawCurrentFieldRow(p);
        markLabelCells(p, kMarkAttribute);
        break;
      }
      case NavAction::Colours:
        return Handover::Colours;
      case NavAction::Leave:
        return Handover::Dialog;
    }
  }
}

// The item screen from a drawn page until Alt-Q: edits and colour-editor visits come back by a redraw.
void runItemScreen(Program& p) {
  for (;;) {
    if (p.editMode == 1) {
      editCurrentField(p);
      pageRedraw(p);
      continue;
    }
    switch (navigationKeyLoop(p)) {
      case Handover::Edit:
        break;
      case Handover::Colours:
        colourEditor(p);
        pageRedraw(p);
        break;
      case Handover::Dialog:
        return;
    }
  }
}

}  // namespace

MenuItem& currentItem(Program& p) { return p.menu.item(5 * (p.editPage - 1) + p.fieldRow / 4 + 1, p.editColumn); }

FieldKind currentFieldKind(const Program& p) { return static_cast<FieldKind>(p.fieldRow % 4); }

std::string& currentFieldText(Program& p) { return fieldOf(currentItem(p), p.fieldRow % 4); }

void pageRedraw(Program& p) {
  p.con.setColors(0, 7);
  p.con.clearScreen();
  drawPage(p);
}

void markLabelCells(Program& p, uint8_t attribute) {
  int first = kLabelColumn[p.editColumn - 1];
  for (int c = first; c < first + kLabelMarkCells; ++c) p.con.pokeAttribute(screenRow(p), c, attribute);
}

void markValueCells(Program& p, uint8_t attribute) {
  int first = kValueColumn[p.editColumn - 1];
  for (int c = first; c < first + kValueWidth; ++c) p.con.pokeAttribute(screenRow(p), c, attribute);
}

void enterEditor(Program& p) {
  p.menuAtEditorStart = p.menu;
  p.con.pc().setHangUpHook([&p] { keepHungUpEdits(p); });
  for (;;) {
    entry(p);
    runItemScreen(p);
    leaveEditorDialog(p);
  }
}

}  // namespace zed
