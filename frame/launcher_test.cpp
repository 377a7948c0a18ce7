#include "frame/launcher.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

// The labels a save writes are the ones the launcher's batch runner takes for an item's block.
TEST(LaunchBatchLabels, EveryItemsLabelIsRecognisedAndNothingElse) {
  EXPECT_EQ(itemLabel(1), "Y11");
  EXPECT_EQ(itemLabel(20), "Y30");
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(isItemLabel(itemLabel(n)));
    EXPECT_EQ(itemExitCode(n, true) - itemExitCode(n, false), exitcode::kFirstPausedItem - exitcode::kFirstItem);
  }
  EXPECT_EQ(itemExitCode(20, true), exitcode::kLastPausedItem);
  EXPECT_TRUE(isItemLabel("y12"));
  for (const char* other : {"Y10", "Y31", "Y1", "Y011", "X11", "Y1A", "", kNoItemLabel, kEndLabel}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(isItemLabel(other));
  }
}

}  // namespace
}  // namespace zed
