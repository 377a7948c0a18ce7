#include "launcher/zed_options.h"

#include <gtest/gtest.h>

namespace zed {
namespace {

TEST(ZedOptions, OwnOptionsAndSwitchesForTheMenu) {
  struct Case {
    std::vector<std::string> words;
    bool help, version, dryRun;
    std::vector<std::string> switches;
    std::string error;
  };
  const Case cases[] = {
      {{}, false, false, false, {}, ""},
      {{"/S", "WORK", "/z"}, false, false, false, {"/S", "WORK", "/z"}, ""},
      {{"--dry-run", "/Y", "\\menus"}, false, false, true, {"/Y", "\\menus"}, ""},
      {{"/S", "X", "--help"}, true, false, false, {"/S", "X"}, ""},
      {{"--version"}, false, true, false, {}, ""},
      {{"--", "--dry-run"}, false, false, false, {"--dry-run"}, ""},
      {{"--frobnicate", "--other"}, false, false, false, {}, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    ZedOptions o = parseZedOptions(c.words);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.dryRun, c.dryRun);
    EXPECT_EQ(o.switches, c.switches);
    EXPECT_EQ(o.error, c.error);
  }
}

TEST(ZedOptions, HelpNamesTheSwitchesDrivesAndFiles) {
  std::string help = zedHelpText("/usr/share/doc/zed");
  for (const char* word : {"/S NAME", "/Y DIR", "/E X", "/Z", "/N", "PATH", "ZED_DRIVE_C", "--dry-run",
                           "NAME.ZDL", "NAME.BAT", "READ-ZED.TXT in /usr/share/doc/zed tells"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // The sample menu shows it with the pause: it must fit the 80 x 25 screen above the prompt.
  int lines = 0;
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  EXPECT_LE(lines, 23);
}

}  // namespace
}  // namespace zed
