/*
 * Feeds lists of command-line words to parseZedOptions and compares the returned ZedOptions field
 * by field, then checks the text zedHelpText builds for two directories. A table row holds one
 * command line without the program name, next to the values it must give. A bad command line is
 * reported in the error field while other fields may still be filled, so the rows pin both down
 * together. The help is checked as a screen page too, with limits on its width and height.
 */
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
  // An ordinary word does not end zed's own options: "/S X --help" still sets help. The word "--"
  // does end them and is itself dropped, so "-- -h" passes on just "-h". Of two unknown options
  // the first is the one reported.
  const Case cases[] = {
      {{}, false, false, false, {}, ""},
      {{"/S", "WORK", "/z"}, false, false, false, {"/S", "WORK", "/z"}, ""},
      {{"--dry-run", "/Y", "\\menus"}, false, false, true, {"/Y", "\\menus"}, ""},
      {{"/S", "X", "--help"}, true, false, false, {"/S", "X"}, ""},
      {{"-h"}, true, false, false, {}, ""},
      {{"--", "-h"}, false, false, false, {"-h"}, ""},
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

// What a login shell is given: "-c COMMAND", the command's own words after it; --locked and --log anywhere
// among zed's own options.
TEST(ZedOptions, ACommandLineLockedAndLog) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> command;
    std::vector<std::string> arguments;
    bool locked, log;
    std::string error;
  };
  // Whatever follows COMMAND is the command's, so in "--locked -c ls -l --log" locked is set but
  // log stays false. An error does not clear the command: "/S X -c ls" still gives "ls".
  const Case cases[] = {
      {{"-c", "scp -t /tmp"}, "scp -t /tmp", {}, false, false, ""},
      {{"--locked", "-c", "ls", "-l", "--log"}, "ls", {"-l", "--log"}, true, false, ""},
      {{"--log", "/S", "X"}, std::nullopt, {}, false, true, ""},
      {{"--locked"}, std::nullopt, {}, true, false, ""},
      {{"-c"}, std::nullopt, {}, false, false, "-c needs a command"},
      {{"/S", "X", "-c", "ls"},
       "ls",
       {},
       false,
       false,
       "-c takes no menu switches and no other option but --locked and --log"},
      {{"--", "-c", "ls"}, std::nullopt, {}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    ZedOptions o = parseZedOptions(c.words);
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.commandArguments, c.arguments);
    EXPECT_EQ(o.locked, c.locked);
    EXPECT_EQ(o.log, c.log);
    EXPECT_EQ(o.error, c.error);
  }
}

TEST(ZedOptions, ExportAndImportTakeTheirWordsAndStandAlone) {
  struct Case {
    std::vector<std::string> words;
    bool exportMenu, importMenu;
    std::string text, file, error;
  };
  // Fields read before an error keep their values. After "--export A.ZDL --import t B.ZDL" both
  // flags are set and the file is B.ZDL, the later one.
  const Case cases[] = {
      {{"--export", "M.ZDL"}, true, false, "", "M.ZDL", ""},
      {{"--import", "-", "M.ZDL"}, false, true, "-", "M.ZDL", ""},
      {{"--import", "--odd.toml", "/S"}, false, true, "--odd.toml", "/S", ""},  // the words are taken as they are
      {{"--export"}, true, false, "", "", "--export needs FILE.ZDL"},
      {{"--import", "menu.toml"}, false, true, "menu.toml", "", "--import needs TEXT and FILE.ZDL"},
      {{"--export", "A.ZDL", "--import", "t", "B.ZDL"},
       true,
       true,
       "t",
       "B.ZDL",
       "only one --export or --import at a time"},
      {{"/S", "X", "--export", "M.ZDL"}, true, false, "", "M.ZDL", "--export takes no menu switches and no --dry-run"},
      {{"--import", "t", "M.ZDL", "--dry-run"},
       false,
       true,
       "t",
       "M.ZDL",
       "--import takes no menu switches and no --dry-run"},
      {{"--", "--export", "M.ZDL"}, false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    ZedOptions o = parseZedOptions(c.words);
    // The first word labels a failing row, so a row added here needs at least one word.
    EXPECT_EQ(o.exportMenu, c.exportMenu) << c.words[0];
    EXPECT_EQ(o.importMenu, c.importMenu) << c.words[0];
    EXPECT_EQ(o.menuText, c.text) << c.words[0];
    EXPECT_EQ(o.menuFile, c.file) << c.words[0];
    EXPECT_EQ(o.error, c.error) << c.words[0];
  }
}

TEST(ZedOptions, HelpNamesTheSwitchesDrivesAndFiles) {
  const std::string longDir = "/home/someone/.local/opt/zed-1.0/share/doc/zed";
  struct Case {
    std::string docDir, readMe;
  };
  // With the long directory the sentence takes 16 + 46 + 12 = 74 columns, so it fits 80 only on a
  // line of its own.
  const Case cases[] = {
      {"/usr/local/share/doc/zed", "READ-ZED.TXT in /usr/local/share/doc/zed tells more."},
      {longDir, "\nREAD-ZED.TXT in " + longDir + " tells more.\n"},  // at the start of a line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.docDir);
    std::string help = zedHelpText(c.docDir);
    for (const char* word : {"/S NAME", "/Y DIR", "/E X", "/Z", "/N", "PATH", "ZED_DRIVE_C", "--dry-run", "NAME.ZDL",
                             "NAME.BAT", "--export FILE.ZDL", "--import TEXT FILE.ZDL", "80 x 23"})
      EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_NE(help.find(c.readMe), std::string::npos);
    // The sample menu shows it with the pause: it must fit the 80 x 25 screen above the prompt.
    int lines = 0;
    // Measures each line without its line feed, in bytes. Text after the last line feed would be
    // neither measured nor counted.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
      EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    EXPECT_LE(lines, 23);
  }
}

}  // namespace
}  // namespace zed
