// Any bytes as the menu file, found along PATH, loaded and drawn. With no key the program must still be
// waiting on one of three screens: the main screen, the open-failure screen or the menu-file error screen.
// Nothing may be written to disk.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "basis/errors.h"
#include "console/virtual_pc.h"
#include "testsupport/scratch_dir.h"

using namespace zed;

namespace {

bool startsWith(const std::string& row, const std::string& text) { return row.compare(0, text.size(), text) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDir dir;
  dir.write("DEFLTMNU.ZDL", std::string(reinterpret_cast<const char*>(data), size));

  VirtualPcSetup setup;
  setup.drives['C'] = dir.str();
  setup.currentDirectory = "C:\\";
  setup.environment = {{"ZDCT", "Z"}, {"PATH", "C:\\"}};
  auto pc = makeVirtualPc(setup);

  bool stopped = false;
  try {
    runMenuProgram(*pc);
  } catch (const MachineStopped&) {
    stopped = true;
  }
  if (!stopped) abort();  // nothing but a key may end any of the three screens

  const std::string row1 = pc->rowText(1);
  bool mainScreen = pc->charAt(1, 1) == 201 && startsWith(pc->rowText(24), "Time       Weekday");
  bool openFailure = startsWith(row1, "ERROR. Unable to open menu file.");
  bool menuFileError = startsWith(row1, "Menu file error.");
  if (mainScreen + openFailure + menuFileError != 1) abort();
  if (!pc->dos().writtenHostPaths().empty()) abort();
  return 0;
}
