/*
 * Turns one end report into lines for the user, each paired with a key, and merges lists of such
 * lines. savedLines goes through the report in a fixed order: replaced copy, discarded copy,
 * failed copy, save. Lines about kept copies get their cp commands from copiesAndCommands, and the
 * save's line gets its command from openCommand. addSavedLines then relies on the keys to let a
 * newer line replace an older one.
 */
#include "launcher/saved_line.h"

#include <algorithm>

#include "host/host_file.h"
#include "launcher/error_line.h"

namespace zed {

namespace {

// The file name without its extension.
std::string menuNameOf(const std::string& menuFile) {
  const std::string name = fileNameOf(menuFile);
  const size_t dot = name.rfind('.');
  // A dot at the very start is part of the name: WORK.ZDL gives WORK, but .ZDL stays .ZDL.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool isDefaultMenu(const std::string& name) {
  std::string upper = name;
  // Only a to z change, whatever the locale, so defltmnu also counts as the default menu.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper == "DEFLTMNU";
}

// The command that opens the menu `menuFile` again.
std::string openCommand(const std::string& menuFile, const std::optional<std::string>& menuHome) {
  const std::string dir = normalDirectory(parentOf(menuFile));
  const std::string name = menuNameOf(menuFile);
  const std::string switches = isDefaultMenu(name) ? "" : " /S " + name;
  // In the menu home, WORK gives "zed /S WORK" and DEFLTMNU plain "zed". Elsewhere, or without a
  // menu home, the command changes to the menu's directory first and adds /Z.
  if (menuHome && normalDirectory(*menuHome) == dir) return "zed" + switches;
  return "cd " + shellWord(dir) + " && zed /Z" + switches;
}

// "FILE.ZDL and FILE.BAT" and the commands that copy them over `target` and its launch batch, of the two
// files the ones that are there.
std::pair<std::string, std::string> copiesAndCommands(const std::string& copy, const std::string& target) {
  std::vector<std::pair<std::string, std::string>> files;
  // A missing file is left out, since its cp would fail and stop the commands joined after it with
  // &&.
  for (const auto& [from, to] : {std::pair{copy, target}, std::pair{batchBeside(copy), batchBeside(target)}})
    if (exists(from)) files.emplace_back(from, to);
  std::string names, commands;
  for (const auto& [from, to] : files) {
    names += (names.empty() ? "" : " and ") + from;
    commands += (commands.empty() ? "cp " : " && cp ") + shellWord(from) + " " + shellWord(to);
  }
  return {names, commands};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> savedLines(const EndReport& r,
                                                            const std::optional<std::string>& menuHome) {
  std::vector<std::pair<std::string, std::string>> lines;
  const std::string name = menuNameOf(r.menuFile);
  if (!r.replacedCopy.empty()) {
    auto [names, commands] = copiesAndCommands(r.replacedCopy, r.menuFile);
    lines.emplace_back(r.replacedCopy, "zed: the " + name + " that Save As replaced is kept in " + names +
                                           "; to put it back: " + commands);
  }
  if (!r.discardedCopy.empty()) {
    auto [names, commands] = copiesAndCommands(r.discardedCopy, r.menuFile);
    lines.emplace_back(r.discardedCopy, "zed: the edits to " + name + " that Quit discarded are kept in " + names +
                                            "; to save them as the menu: " + commands);
  }
  // The prefix keeps this key apart from the save's, which is the menu file alone. With one key
  // for both, addSavedLines would drop this line when the save's follows.
  if (r.copyFailed)
    lines.emplace_back("copy-failed " + r.menuFile,
                       std::string("zed: the ") + (r.saved ? name + " that Save As replaced" : "edits to " + name) +
                           " could not be kept: the state directory ($XDG_STATE_HOME/zed, ~/.local/state/zed) "
                           "takes no copy");
  if (r.saved)
    lines.emplace_back(r.menuFile, "zed: saved " + name + " in " + parentOf(r.menuFile) +
                                       "; open it with: " + openCommand(r.menuFile, menuHome));
  return lines;
}

void addSavedLines(std::vector<std::pair<std::string, std::string>>& lines,
                   const std::vector<std::pair<std::string, std::string>>& more) {
  for (const auto& line : more) {
    // Erasing before appending keeps one line for each key, even when `more` repeats one.
    std::erase_if(lines, [&](const auto& earlier) { return earlier.first == line.first; });
    lines.push_back(line);
  }
}

}  // namespace zed
