// The text form of a menu, in TOML: the three colours, then one [[item]] table for each item that is not
// empty. Texts are UTF-8 in the text form and code page 437 in the menu.
//
//   border = 7
//   normal = 3
//   highlight = 14
//
//   [[item]]
//   row = 1
//   column = 1
//   title = "A shell (type exit to come back)"
//   path = 'M:\'
//   file = "bash"
//   pause = false
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menudata/menu.h"

namespace zed {

// The longest texts the editor's fields take: a title, a path and a file name.
constexpr int kTitleFieldLength = 38;
constexpr int kPathFieldLength = 73;
constexpr int kFileFieldLength = 69;

// The text of a menu as stored (highlightSet holding the set number): every key of every item that is
// not empty, in row, then column order. A colour outside 1-15 is written as the colour editor takes it
// up, brought into 1-15.
std::string writeMenuText(const Menu& menu);

struct MenuTextError {
  int line = 0;  // 1-based line of the text
  std::string message;
};

struct MenuTextResult {
  std::optional<Menu> menu;           // when the text is good
  std::vector<MenuTextError> errors;  // otherwise what is wrong, in line order
};

// The menu a text describes. Colours left out are those of a new menu (7, 3, 14); items left out are
// empty; an item needs its row and column, its other keys may be left out (empty texts, no pause). A text
// without a single key (empty, or only comments) is refused.
MenuTextResult readMenuText(std::string_view text);

}  // namespace zed
