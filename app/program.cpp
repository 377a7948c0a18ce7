/*
 * Takes one Program through start-up, then the command line, whose newMenuMode decides between a
 * new menu in the editor and locating one.
 */
#include "app/program.h"

#include "editor/editor.h"
#include "frame/frame.h"
#include "menuload/locate.h"
#include "menuscreen/menuscreen.h"
#include "save/save.h"

namespace zed {

int runMenuProgram(Pc& pc) {
  return runProgram(pc, [](Program& p) {
    startUp(p);
    readCommandLine(p);
    if (p.newMenuMode == 1) {
      startNewMenu(p);
      enterEditor(p);
    }
    locateMenuFile(p);
    showMainScreen(p);
    selectionLoop(p);
  });
}

}  // namespace zed
