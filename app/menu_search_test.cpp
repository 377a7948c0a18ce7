// Finding the menu file, as a user of zd-sim sees it: which directory along PATH wins, the root probe of an
// empty element, the directory kept for the editor, and the two failure screens word for word.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "menudata/menu.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/zd_sim_run.h"

namespace zed {
namespace {

// A menu file whose first title names where it lies.
std::string menuTitled(const std::string& title) { return encodeMenuFile(menuOf({{1, 1, {title, "", "", 0}}})); }

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

struct SearchCase {
  const char* what;
  std::vector<std::string> menusIn;    // directories below C: holding DEFLTMNU.ZDL ("" the root)
  std::optional<std::string> path;     // PATH, DOS form; "@" stands for the scratch directory on the host
  std::string tail;                    // command tail
  std::vector<std::string> screenTop;  // the first rows of the screen the program waits on
};

class MenuSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(MenuSearch, EndsOnTheRightScreen) {
  const SearchCase& c = GetParam();
  ScratchDir root;
  for (const char* d : {"DOS", "MENUS", "A", "B", "X", "Y", "WORK"}) root.mkdir(d);
  for (const std::string& d : c.menusIn)
    root.write((d.empty() ? "" : d + "/") + "DEFLTMNU.ZDL", menuTitled(d.empty() ? "Root" : d));

  std::vector<std::string> args = {"--drive", "C=" + root.str(), "--cd", "C:\\WORK", "--env", "ZDCT=Z", "--screen"};
  if (c.path) {
    std::string path = *c.path;
    for (size_t at; (at = path.find('@')) != std::string::npos;) path.replace(at, 1, root.str());
    args.insert(args.end(), {"--env", "PATH=" + path});
  }
  args.push_back("--");
  if (!c.tail.empty()) args.push_back(c.tail);

  ZdSimResult r = zdSim(args);
  EXPECT_EQ(r.status, 124) << r.err;  // no key: still waiting on that screen
  std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 25u);
  for (size_t i = 0; i < c.screenTop.size(); ++i) EXPECT_EQ(trimmed(rows[i]), c.screenTop[i]) << "row " << i + 1;
}

const std::vector<std::string> kPathFailure = {
    "Unable to find menu file in path.",
    "Please read the file READ-ZED.TXT for information on how to include the",
    "the menu's drive and directory in the systems path.",
    "",
    "The READ-ZED text file also contains instructions on how to use the menu",
    "without including the menu's drive directory in the systems path.",
    "",
    "Press any key to exit.",
};

std::vector<std::string> found(const std::string& title) {
  return {"╔══════════════════════════════════════╦══════════════════════════════════════╗",
          "║" + title + std::string(38 - title.size(), ' ') + "║                                      ║"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuSearch,
    ::testing::Values(SearchCase{"the second directory, written with a final backslash",
                                 {"MENUS"},
                                 "C:\\DOS;C:\\MENUS\\",
                                 "",
                                 found("MENUS")},
                      SearchCase{"the first matching directory wins", {"A", "B"}, "C:\\A;C:\\B", "", found("A")},
                      SearchCase{"an empty element probes the root", {""}, "C:\\X;;C:\\Y", "", found("Root")},
                      SearchCase{"no PATH probes the root", {""}, std::nullopt, "", found("Root")},
                      SearchCase{"a host PATH is searched in its DOS form", {"B"}, "@/X:@/B", "", found("B")},
                      SearchCase{"the current directory is not searched", {"WORK"}, "C:\\X", "", kPathFailure},
                      SearchCase{"/Y \\ shows two backslashes",
                                 {"MENUS"},
                                 "C:\\MENUS",
                                 "/Y \\",
                                 {"Unable to find menu file as specified on command line.", ">->\\\\DEFLTMNU<-<",
                                  "DEFLTMNU", "><", ">\\<", "Press any key to exit."}},
                      SearchCase{
                          "/E and /Y name another directory", {"MENUS"}, "C:\\DOS", "/E C /Y \\MENUS", found("MENUS")},
                      SearchCase{"/Z finds the menu in the current directory", {"WORK"}, "C:\\X", "/Z", found("WORK")}),
    [](const ::testing::TestParamInfo<SearchCase>& param) {
      std::string name;
      for (char ch : std::string(param.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(MenuSearchEnd, AnyKeyEndsTheFailureScreenWithExitCode1) {
  ScratchDir root;
  ZdSimResult r = zdSim({"--drive", "C=" + root.str(), "--cd", "C:\\", "--env", "ZDCT=Z", "--keys", "-"}, "Char 120\n");
  EXPECT_EQ(r.status, 1) << r.err;
}

// The directory is kept as PATH wrote it, final backslash and all: the editor's leave dialog shows it.
TEST(MenuSearchEnd, MenuDirKeepsTheFinalBackslashWhileTheFileOpensWithout) {
  ScratchDir root;
  root.write("MENUS/DEFLTMNU.ZDL", menuTitled("Here"));
  ZdSimResult r = zdSim({"--drive", "C=" + root.str(), "--cd", "C:\\", "--env", "ZDCT=Z", "--env", "PATH=C:\\MENUS\\",
                         "--keys", "-", "--screen"},
                        "Alt-E\nAlt-Q\n");
  std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 25u) << r.err;
  EXPECT_EQ(trimmed(rows[21]).substr(28), "MenuPath=C:\\MENUS\\");
  EXPECT_NE(rows[0].find("Here"), std::string::npos);  // the editor's page shows the loaded title
}

}  // namespace
}  // namespace zed
