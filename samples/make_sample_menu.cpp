// zed-sample-menu DIR DRIVE: writes the sample menu (DEFLTMNU.ZDL) and its launch batch (DEFLTMNU.BAT)
// into DIR. Every item runs in the root of DRIVE, the drive letter under which the launcher is to see DIR.
#include <fstream>
#include <iostream>
#include <string>

#include "menudata/menu.h"
#include "save/save.h"

int main(int argc, char** argv) {
  using namespace zed;
  if (argc != 3 || std::string(argv[2]).size() != 1) {
    std::cerr << "usage: zed-sample-menu DIR DRIVE\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::string root = std::string(argv[2]) + ":\\";
  Menu menu;
  menu.borderColor = 7;
  menu.normalColor = 3;
  menu.highlightSet = 14;
  struct Item {
    int row, column;
    const char* title;
    const char* filename;
    int pause;
  };
  const Item items[] = {
      {1, 1, "A shell (type exit to come back)", "bash", 0},
      {1, 2, "List this directory", "ls -l", 1},
      {2, 1, "Today's date", "date", 1},
      {2, 2, "Help on the launcher zed", "zed --help", 1},
  };
  for (const Item& i : items) {
    MenuItem& item = menu.item(i.row, i.column);
    item.title = i.title;
    item.path = root;
    item.filename = i.filename;
    item.pauseAfter = i.pause;
  }
  std::ofstream(dir + "/DEFLTMNU.ZDL", std::ios::binary) << encodeMenuFile(menu);
  std::ofstream(dir + "/DEFLTMNU.BAT", std::ios::binary) << launchBatchText(menu);
  std::ifstream check(dir + "/DEFLTMNU.BAT");
  if (!check) {
    std::cerr << "zed-sample-menu: cannot write into " << dir << '\n';
    return 1;
  }
  return 0;
}
