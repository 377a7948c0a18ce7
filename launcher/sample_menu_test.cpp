#include "launcher/sample_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "save/save.h"

namespace zed {
namespace {

std::string shipped(const std::string& name) {
  std::ifstream in(std::string(ZED_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SampleMenu, TheShippedFilesAreTheSampleMenuAndItsLaunchBatch) {
  // samples/DEFLTMNU.* are written by zed-sample-menu; they must not drift from it.
  EXPECT_EQ(shipped("DEFLTMNU.ZDL"), encodeMenuFile(sampleMenu()));
  EXPECT_EQ(shipped("DEFLTMNU.BAT"), launchBatchText(sampleMenu()));
}

}  // namespace
}  // namespace zed
