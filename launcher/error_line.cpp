/*
 * Turns the report of a menu program that ended on an error screen into one line of text.
 * `errorLine` picks the wording by the screen's name, and the helpers add the cause and, where
 * edits were kept, shell commands that install them. Those commands copy a pair, the menu file and
 * its batch, so both names go through `batchBeside` and then `shellWord`.
 */
#include "launcher/error_line.h"

namespace zed {

namespace {

// Joins the directories with commas in their order and leaves out repeats: /a, /b, /a gives "/a,
// /b".
std::string list(const std::vector<std::string>& dirs) {
  std::string text;
  for (size_t i = 0; i < dirs.size(); ++i) {
    bool repeated = false;
    for (size_t j = 0; j < i; ++j) repeated = repeated || dirs[j] == dirs[i];
    if (repeated) continue;
    text += (text.empty() ? "" : ", ") + dirs[i];
  }
  return text;
}

// "; the edits are kept in ..." and the commands that put the kept pair over `target` and its batch.
std::string keptEdits(const EndReport& r, const std::string& target) {
  const std::string copyBatch = batchBeside(r.unsavedMenuFile);
  return "; the edits are kept in " + r.unsavedMenuFile + " and " + copyBatch + "; to install them: cp " +
         shellWord(r.unsavedMenuFile) + " " + shellWord(target) + " && cp " + shellWord(copyBatch) + " " +
         shellWord(batchBeside(target));
}

// A written reason goes before the error number; the number 0 means there is none to show.
std::string becauseOf(const EndReport& r) {
  if (!r.reason.empty()) return r.failedFile.empty() ? r.reason : r.failedFile + ": " + r.reason;
  return r.error ? "run-time error " + std::to_string(r.error) : "an error";
}

}  // namespace

std::string batchBeside(const std::string& menuFile) {
  size_t dot = menuFile.rfind('.');
  // A dot before the last slash belongs to a directory: /a.d/MENU becomes /a.d/MENU.BAT, while
  // /a/TEAM.ZDL becomes /a/TEAM.BAT. Without a slash npos + 1 is 0, so a dot anywhere counts.
  if (dot == std::string::npos || dot < menuFile.rfind('/') + 1) return menuFile + ".BAT";
  return menuFile.substr(0, dot) + ".BAT";
}

std::string shellWord(const std::string& text) {
  // An empty text is quoted too, as '' is the only way to keep it as a word.
  if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "/._-+,:@%=") == std::string::npos)
    return text;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string errorLine(const EndReport& r) {
  const std::string newMenu = "'zed /N' makes a new menu";
  std::string s = r.screen;
  if (s == endscreen::kNotInPath) {
    return "zed: no menu file " + r.menuFile + " in " + (r.looked.empty() ? "PATH" : list(r.looked)) + "; " + newMenu +
           ", or /Y, /E or /Z say where one is";
  }
  if (s == endscreen::kNotAsGiven) return "zed: no menu file " + r.menuFile + " where the switches say; " + newMenu;
  if (s == endscreen::kNotAMenuFile)
    return "zed: " + r.menuFile + " is not a menu file; move it away, or name another menu with /S NAME";
  if (s == endscreen::kNoNewMenuDirectory)
    return "zed: no directory for the new menu: the current directory's DOS name is too long to read back; "
           "start 'zed /N' from another directory";
  if (s == endscreen::kHungUp)
    return "zed: the terminal went away while " + r.menuFile + " was being edited" + keptEdits(r, r.menuFile);
  if (s == endscreen::kMenuFileError) {
    // A kept copy means that a save was refused; without one the same screen is reported as a
    // plain menu file error further down.
    if (!r.unsavedMenuFile.empty()) {
      // The refused file may be the batch: with menu TEAM.ZDL and failed file /srv/m/TEAM.BAT, the
      // copy commands must aim at /srv/m/TEAM.ZDL.
      const std::string file = r.failedFile.empty() ? r.menuFile : r.failedFile;
      // A menu file named without a directory is the one in the directory of the file that was refused.
      std::string target = r.menuFile.find('/') != std::string::npos ? r.menuFile : parentOf(file) + "/" + r.menuFile;
      return "zed: cannot save " + file + ": " +
             (r.reason.empty() ? "run-time error " + std::to_string(r.error) : r.reason) + keptEdits(r, target);
    }
    if (!r.failedFile.empty() && !r.reason.empty()) return "zed: menu file error: " + becauseOf(r);
    return "zed: menu file error in " + r.menuFile + " (" + becauseOf(r) + ")";
  }
  if (s == endscreen::kEarlyError) return "zed: the menu program stopped at start on " + becauseOf(r);
  if (s == endscreen::kAbnormal) return "zed: the menu program ended abnormally on " + becauseOf(r);
  // A screen name not matched above is quoted as it is, so the line still tells something.
  return "zed: the menu program ended on an error screen (" + s + ")";
}

}  // namespace zed
