// The editor's item screen: two pages of ten items, the current field and its marking, navigation.
#pragma once

#include <cstdint>
#include <string>

#include "frame/program.h"

namespace zed {

enum class FieldKind { Title = 0, Path = 1, Filename = 2 };

// Attribute bytes written straight into the text buffer.
constexpr uint8_t kMarkAttribute = 3;        // cyan on black: the current field
constexpr uint8_t kItemAreaAttribute = 112;  // black on light grey: the item area

// The current item: item row 5 * (editPage - 1) + fieldRow div 4 + 1, column editColumn.
MenuItem& currentItem(Program& p);
FieldKind currentFieldKind(const Program& p);
std::string& currentFieldText(Program& p);

// Clears the screen and draws the current page in the mode editMode gives, with the current field marked.
void pageRedraw(Program& p);

// Writes `attribute` into the label marking cells (9 cells) or the value marking cells (27 cells) of the
// current field, leaving the characters as they are.
void markLabelCells(Program& p, uint8_t attribute);
void markValueCells(Program& p, uint8_t attribute);

}  // namespace zed
