// zed's own options (--help, --version, --dry-run) and the switches it passes on to the menu program.
#pragma once

#include <string>
#include <vector>

namespace zed {

struct ZedOptions {
  bool help = false;
  bool version = false;
  bool dryRun = false;
  std::vector<std::string> switches;  // for the menu program, in order
  std::string error;                  // an option zed does not know
};

// Words that begin with "--" are zed's own until a word "--"; every other word is a switch for the menu
// program.
ZedOptions parseZedOptions(const std::vector<std::string>& words);

// The text of `zed --help`; `docDir` is where READ-ZED.TXT is installed.
std::string zedHelpText(const std::string& docDir);

}  // namespace zed
