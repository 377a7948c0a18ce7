#include "terminal/terminal_mouse.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

struct Reading {
  int buttons, x, y;
  bool operator==(const Reading&) const = default;
};
Reading read(MouseQueue& q) {
  MouseRegisters r = q.read();
  return {r.buttons, r.x, r.y};
}

TEST(MouseQueue, EveryPressAndReleaseIsHeldForARead) {
  MouseQueue q;
  q.reset();
  EXPECT_EQ(read(q), (Reading{0, 320, 96}));
  // A double click that came between two reads: each state is read once, in order.
  q.report(4, 3, 1);
  q.report(4, 3, 0);
  q.report(4, 3, 1);
  q.report(4, 3, 0);
  EXPECT_EQ(read(q), (Reading{1, 32, 24}));
  EXPECT_EQ(read(q), (Reading{0, 32, 24}));
  EXPECT_EQ(read(q), (Reading{1, 32, 24}));
  EXPECT_EQ(read(q), (Reading{0, 32, 24}));
  EXPECT_EQ(read(q), (Reading{0, 32, 24}));
}

TEST(MouseQueue, MovesOnlyMoveAndStayOnTheScreen) {
  MouseQueue q;
  q.report(10, 10, 0);
  q.report(11, 12, 0);
  q.report(200, 90, 0);  // beyond the 80 x 25 cells of a larger terminal
  EXPECT_EQ(read(q), (Reading{0, 79 * 8, 24 * 8}));
  q.report(5, 5, 1);
  q.report(6, 7, 1);  // dragging with the button down
  q.report(-3, 2, 0);
  EXPECT_EQ(read(q), (Reading{1, 48, 56}));
  EXPECT_EQ(read(q), (Reading{0, 0, 16}));
  q.report(1, 1, 1);
  q.reset();  // a driver reset forgets what was waiting
  EXPECT_EQ(read(q), (Reading{0, 320, 96}));
}

}  // namespace
}  // namespace zed
