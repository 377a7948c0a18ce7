/*
 * A report with unchanged buttons overwrites the newest state and a change is queued, so moves
 * merge while presses and releases keep their order.
 */
#include "terminal/terminal_mouse.h"

#include <algorithm>

namespace zed {

void MouseQueue::reset() {
  current_ = {0, 320, 96};
  waiting_.clear();
}

void MouseQueue::report(int column, int row, int buttons) {
  // Column 200 clamps to 79, so x is 632.
  MouseRegisters r{buttons, std::clamp(column, 0, kScreenColumns - 1) * 8, std::clamp(row, 0, kScreenRows - 1) * 8};
  MouseRegisters& last = waiting_.empty() ? current_ : waiting_.back();
  if (last.buttons == r.buttons)
    last = r;
  else
    waiting_.push_back(r);
}

void MouseQueue::dropWaiting() {
  waiting_.clear();
  current_.buttons = 0;
}

MouseRegisters MouseQueue::read() {
  if (!waiting_.empty()) {
    current_ = waiting_.front();
    waiting_.pop_front();
  }
  return current_;
}

}  // namespace zed
