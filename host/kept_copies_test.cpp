#include "host/kept_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(PruneCopies, KeepsTheNewestCopiesOfOneMenuAndNothingElseGoes) {
  ScratchDir s;
  s.mkdir("kept");
  // Copies of WORK, oldest first: by time, then by the number keepCopies added for a name taken.
  const std::vector<std::string> work = {
      "WORK-20261224-235959",    "WORK-20261225-100000", "work-20261225-100000-2",
      "WORK-20261225-100000-10", "WORK-20261225-100001",
  };
  for (const std::string& stem : work) {
    s.write("kept/" + stem + ".ZDL", stem);
    s.write("kept/" + stem + ".BAT", stem);
  }
  // Files that are no copy of WORK: another menu whose name begins the same way, other names.
  const std::set<std::string> others = {"WORK-B-20200101-000000.ZDL",
                                        "WORKS-20200101-000000.ZDL",
                                        "WORK.ZDL",
                                        "WORK-2020.ZDL",
                                        "WORK-20200101-000000-0.ZDL",
                                        "WORK-20200101-000000-x.ZDL",
                                        "WORK-20200101-000000",
                                        ".tmp-WORK-1"};
  for (const std::string& other : others) s.write("kept/" + other, "other");

  std::vector<std::string> removed = pruneCopies(s.str() + "/kept", "WORK", 3);
  const std::string dir = s.str() + "/kept/";
  EXPECT_EQ(removed, (std::vector<std::string>{dir + "WORK-20261224-235959.BAT", dir + "WORK-20261224-235959.ZDL",
                                               dir + "WORK-20261225-100000.BAT", dir + "WORK-20261225-100000.ZDL"}));
  std::set<std::string> left = others;
  for (const std::string& stem : {work[2], work[3], work[4]}) {
    left.insert(stem + ".ZDL");
    left.insert(stem + ".BAT");
  }
  EXPECT_EQ(namesIn(s.path() / "kept"), left);

  // As many as are kept, or fewer: nothing goes; a directory that is not there is no error.
  EXPECT_EQ(pruneCopies(s.str() + "/kept", "WORK", 3), std::vector<std::string>{});
  EXPECT_EQ(pruneCopies(s.str() + "/kept", "WORK-B", 1), std::vector<std::string>{});
  EXPECT_EQ(pruneCopies(s.str() + "/absent", "WORK", 0), std::vector<std::string>{});
  EXPECT_EQ(namesIn(s.path() / "kept"), left);
}

}  // namespace
}  // namespace zed
