#include "launcher/sample_menu.h"

namespace zed {

Menu sampleMenu() {
  Menu menu = newMenu();
  // Everything that prints pauses, so its output can be read before the menu comes back.
  menu.item(1, 1) = {"A shell (type exit to come back)", "M:\\", "bash", 0};
  menu.item(1, 2) = {"List this directory", "M:\\", "ls -l", 1};
  menu.item(2, 1) = {"Today's date", "M:\\", "date", 1};
  menu.item(2, 2) = {"Help on the launcher zed", "M:\\", "zed --help", 1};
  return menu;
}

}  // namespace zed
