// The mouse driver over the terminal's mouse reports: positions in pixels as the driver gives them (8 per
// text cell) and every press and release held for at least one read of the buttons.
#pragma once

#include <deque>

#include "console/pc.h"

namespace zed {

class MouseQueue {
 public:
  // Driver reset: the pointer at the centre of the screen, the buttons up, nothing waiting.
  void reset();
  // A report: the pointer at a text cell (0-based, kept on the 80 x 25 screen) with these buttons down
  // (1 left, 2 right, 4 middle). A change of the buttons waits for its own read; a move only moves.
  void report(int column, int row, int buttons);
  // One read of buttons and position (driver function 3).
  MouseRegisters read();
  // A change of the buttons waits for its read.
  bool waiting() const { return !waiting_.empty(); }
  // The changes waiting are dropped, and the buttons count as up.
  void dropWaiting();

 private:
  MouseRegisters current_{0, 320, 96};
  std::deque<MouseRegisters> waiting_;
};

}  // namespace zed
