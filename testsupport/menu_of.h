// Menus for tests: the colours a new menu gets and just the items a test names.
#pragma once

#include <initializer_list>

#include "menudata/menu.h"

namespace zed {

struct PlacedItem {
  int row;
  int column;
  MenuItem item;
};

// A new menu (border colour 7, normal colour 3, highlight set 14) holding `items` and no others.
inline Menu menuOf(std::initializer_list<PlacedItem> items) {
  Menu m = newMenu();
  for (const PlacedItem& p : items) m.item(p.row, p.column) = p.item;
  return m;
}

}  // namespace zed
