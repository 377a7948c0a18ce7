#include <optional>
#include <string>

#include "frame/frame.h"

namespace zed {

namespace {

constexpr int kTypeAheadReads = 15;

// 79 characters: the left tee, 38 double lines, the cross, 38 double lines, the right tee.
std::string separatorLine() {
  std::string line(1, static_cast<char>(204));
  line += std::string(38, static_cast<char>(205));
  line += static_cast<char>(206);
  line += std::string(38, static_cast<char>(205));
  line += static_cast<char>(185);
  return line;
}

// The launcher sets RTMS to "1" after an item that asked for a pause: the user first sees what the item
// left on the screen, with this prompt on row 25, until the space bar.
void returnToMenuPause(Program& p) {
  Console& con = p.con;
  con.setCursor(25, 1);
  con.setColors(7, 0);
  con.writeText("Press space bar to return to menu.");
  for (;;) {
    std::string k = con.readKeyNoWait();
    if (con.discardCtrlKey()) continue;
    if (k == key::kSpace) return;
  }
}

}  // namespace

// The record is new (runProgram makes one for every start), so every value is already its start value.
void startUp(Program& p) {
  Console& con = p.con;
  for (int i = 0; i < 3; ++i) p.publisherLines[i] = kPublisherLines[i];

  p.trapStage = 1;
  for (int i = 0; i < kTypeAheadReads; ++i) con.readKeyNoWait();
  if (con.dos().getEnv("RTMS") == "1") returnToMenuPause(p);
  p.trapStage = 4;

  p.separatorLine = separatorLine();
  con.resetVideo();
  p.menuName = "DEFLTMNU";
  p.searchMode = 1;

  if (con.dos().getEnv("ZDCT") != kLauncherMarker) {
    con.setColors(7, 0);
    con.writeText("Please run this .exe with ZED.BAT", true);
    con.waitKeyThenQuit();
  }
}

}  // namespace zed
