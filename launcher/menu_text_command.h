// zed --export FILE.ZDL and zed --import TEXT FILE.ZDL: a menu file as text on standard output, and a text
// made into a menu file and its launch batch, written as a save in the editor writes them.
#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace zed {

// Where host paths are: zed's drive letters, the directory relative host paths start from, and the
// environment (the state directory of a save's commit).
struct HostPlace {
  std::map<char, std::string> drives;
  std::string currentDirectory;
  std::map<std::string, std::string> environment;
};

// Writes the text of the menu file `menuFile` (a host path ending in .ZDL) to `out`, once a save of it that
// was killed is finished or undone. Returns 0; 1 with a message on `err`; 2 when `menuFile` does not name a
// menu file.
int exportMenuText(const std::string& menuFile, const HostPlace& place, std::ostream& out, std::ostream& err);

// Reads the text at the host path `textFile` ("-": `in`) and writes `menuFile` (a host path ending in .ZDL)
// and the launch batch beside it (the same name with .BAT) through the save's commit. Returns 0; 1 with
// messages on `err` and nothing written; 2 when `menuFile` does not name a menu file.
int importMenuText(const std::string& textFile, const std::string& menuFile, const HostPlace& place, std::istream& in,
                   std::ostream& err);

}  // namespace zed
