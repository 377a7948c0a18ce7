#include <gtest/gtest.h>

#include <string>

#include "frame/frame.h"

namespace zed {
namespace {

// The notices are drawn into fixed places: row 23 from column 39 (a 42nd character would wrap the cursor and
// push the status header down to row 25) and the last 36 cells of the help screen's bottom bar.
TEST(Notices, FitTheirPlacesAndNameTheDocumentation) {
  EXPECT_LE(std::string(kMainScreenNotice).size(), 41u);
  EXPECT_EQ(std::string(kHelpBarNotice).size(), 36u);
  for (const std::string& text : {std::string(kMainScreenNotice), std::string(kHelpBarNotice)}) {
    EXPECT_NE(text.find("zed program menu 1.0"), std::string::npos) << text;
    EXPECT_NE(text.find("READ-ZED.TXT"), std::string::npos) << text;
  }
  std::string all;
  for (const char* line : kPublisherLines) {
    EXPECT_LE(std::string(line).size(), 76u) << line;
    all += line;
  }
  for (const char* part : {"zed program menu", "1.0", "READ-ZED.TXT", "zed(1)", "zd-menu(1)"})
    EXPECT_NE(all.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace zed
