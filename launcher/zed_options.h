// zed's own options (--help, --version, --dry-run, --export, --import) and the switches it passes on to the
// menu program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zed {

struct ZedOptions {
  bool help = false;
  bool version = false;
  bool dryRun = false;
  bool locked = false;                        // --locked: the menu cannot be edited or left for a shell
  bool log = false;                           // --log: every item's start and end go to the system log
  std::optional<std::string> command;         // -c COMMAND, as a login shell is asked to run one
  std::vector<std::string> commandArguments;  // the words after COMMAND
  bool exportMenu = false;                    // --export FILE.ZDL
  bool importMenu = false;                    // --import TEXT FILE.ZDL
  std::string menuText;                       // TEXT ("-": standard input)
  std::string menuFile;                       // FILE.ZDL
  std::vector<std::string> switches;          // for the menu program, in order
  std::string error;                          // an option zed does not know
};

// Words that begin with "--" are zed's own until a word "--"; every other word is a switch for the menu
// program. --export and --import take the words after them and stand alone. "-c COMMAND [WORDS]" (what sshd
// and su give a login shell) asks for a command line to be run instead of the menu; the words after it are
// the command's.
ZedOptions parseZedOptions(const std::vector<std::string>& words);

// The text of `zed --help`; `docDir` is where READ-ZED.TXT is installed.
std::string zedHelpText(const std::string& docDir);

}  // namespace zed
