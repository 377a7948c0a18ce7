// zed-sample-menu DIR: writes the sample menu (DEFLTMNU.ZDL) and its launch batch (DEFLTMNU.BAT) into DIR,
// as they are shipped in samples/.
#include <fstream>
#include <iostream>
#include <string>

#include "launcher/sample_menu.h"
#include "save/save.h"

int main(int argc, char** argv) {
  using namespace zed;
  if (argc != 2) {
    std::cerr << "usage: zed-sample-menu DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const Menu menu = sampleMenu();
  std::ofstream menuFile(dir + "/DEFLTMNU.ZDL", std::ios::binary);
  menuFile << encodeMenuFile(menu);
  std::ofstream batch(dir + "/DEFLTMNU.BAT", std::ios::binary);
  batch << launchBatchText(menu);
  if (!menuFile.flush() || !batch.flush()) {
    std::cerr << "zed-sample-menu: cannot write into " << dir << '\n';
    return 1;
  }
  return 0;
}
