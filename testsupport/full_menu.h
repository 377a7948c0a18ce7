// A menu with every item filled, for the tests of its text form: box-drawing characters (code page 437
// bytes 201, 205, 187, 186, 200, 188), an accented letter, each field at the longest the editor takes
// somewhere, the pause flag on every third item, and an item that is only its pause flag.
#pragma once

#include <string>

#include "menudata/menu.h"
#include "menudata/menu_text.h"

namespace zed {

inline Menu fullMenu() {
  Menu m;
  m.borderColor = 12;
  m.normalColor = 1;
  m.highlightSet = 15;
  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      const int n = itemNumber(row, column);
      MenuItem& item = m.item(row, column);
      item.title = "\xC9\xCD\xBB Item " + std::to_string(n) + " \xBA caf\x82 \xC8\xCD\xBC";
      item.path = "C:\\GAMES\\N" + std::to_string(n);
      item.filename = "GO" + std::to_string(n) + ".BAT";
      item.pauseAfter = n % 3 == 0 ? 1 : 0;
    }
  }
  m.item(4, 1).title = std::string(kTitleFieldLength, '\xDB');
  m.item(4, 1).path = "E:\\" + std::string(kPathFieldLength - 3, 'P');
  m.item(4, 1).filename = std::string(kFileFieldLength, 'F');
  m.item(5, 2) = MenuItem{"", "", "", 1};
  return m;
}

}  // namespace zed
