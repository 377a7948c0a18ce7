/*
 * Sorts the words of the command line into a ZedOptions value and builds the help text. One pass
 * from left to right fills the flags, texts and switches; combinations are checked after it, since
 * a clashing word may come later. Nothing is thrown: the first problem found stays in `error` and
 * the pass goes on, so a caller must look at `error` before it acts on the other fields.
 */
#include "launcher/zed_options.h"

#include <algorithm>

namespace zed {

ZedOptions parseZedOptions(const std::vector<std::string>& words) {
  ZedOptions o;
  bool ownOptions = true;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (ownOptions && w == "-c") {
      // As a shell takes it: the command, then its own words.
      if (i + 1 < words.size())
        o.command = words[i + 1];
      else if (o.error.empty())
        o.error = "-c needs a command";
      // The std::min keeps the start within the list when "-c" is the last word: for one word, i +
      // 2 is 2 but the start becomes 1, the end. Words after COMMAND are not parsed, so a "--log"
      // there belongs to the command.
      o.commandArguments.assign(words.begin() + std::min(i + 2, words.size()), words.end());
      break;
    }
    if (ownOptions && (w == "--export" || w == "--import")) {
      const size_t count = w == "--export" ? 1 : 2;
      if (o.exportMenu || o.importMenu) {
        if (o.error.empty()) o.error = "only one --export or --import at a time";
      } else if (words.size() - i - 1 < count) {
        if (o.error.empty()) o.error = w == "--export" ? "--export needs FILE.ZDL" : "--import needs TEXT and FILE.ZDL";
      }
      (w == "--export" ? o.exportMenu : o.importMenu) = true;
      // Both words are taken unread, so TEXT may be "-" or begin with "--". The bounds checks
      // matter because a missing word is only recorded above, not returned on.
      if (count == 2 && i + 1 < words.size()) o.menuText = words[++i];
      if (i + 1 < words.size()) o.menuFile = words[++i];
    } else if (ownOptions && w == "-h") {
      o.help = true;  // the short form users try first; no DOS switch begins with '-'
    } else if (ownOptions && w == "--") {
      // Has to be tested before the next branch, whose prefix "--" matches too.
      ownOptions = false;
    } else if (ownOptions && w.rfind("--", 0) == 0) {
      if (w == "--help")
        o.help = true;
      else if (w == "--version")
        o.version = true;
      else if (w == "--dry-run")
        o.dryRun = true;
      else if (w == "--locked")
        o.locked = true;
      else if (w == "--log")
        o.log = true;
      else if (o.error.empty())
        o.error = "unknown option " + w;
    } else {
      o.switches.push_back(w);
    }
  }
  if (o.command && (o.exportMenu || o.importMenu || o.dryRun || !o.switches.empty()) && o.error.empty())
    o.error = "-c takes no menu switches and no other option but --locked and --log";
  // Both flags can be set only when `error` already is, so the name chosen here is never
  // ambiguous.
  if ((o.exportMenu || o.importMenu) && (o.dryRun || !o.switches.empty()) && o.error.empty())
    o.error = std::string(o.exportMenu ? "--export" : "--import") + " takes no menu switches and no --dry-run";
  return o;
}

std::string zedHelpText(const std::string& docDir) {
  // A long documentation directory starts a line of its own, so that the text fits the screen.
  std::string files =
      "Files: NAME.ZDL the menu, NAME.BAT its launch batch (written beside it by\n"
      "every save in the editor); READ-ZED.TXT in " +
      docDir + " tells more.\n";
  // 43 characters stand before docDir on its line and 12 after it, so 25 more make exactly 80, the
  // screen width the help asks for.
  if (docDir.size() > 25) {
    files =
        "Files: NAME.ZDL the menu, NAME.BAT its launch batch (written by every save);\n"
        "READ-ZED.TXT in " +
        docDir + " tells more.\n";
  }
  return "Usage: zed [--dry-run] [--locked] [--log] [SWITCHES]    zed --help | --version\n"
         "Shows the program menu (zd-menu, beside zed) and runs the items chosen in it:\n"
         "the menu's launch batch changes to the item's drive and directory and runs it,\n"
         "then the menu comes back; ESC ends zed. Needs a terminal of 80 x 23 or larger.\n"
         "Switches, passed on to the menu program (upper or lower case):\n"
         "  /S NAME   use the menu NAME (the file NAME.ZDL; default DEFLTMNU)\n"
         "  /Y DIR    look for the menu file in the directory DIR\n"
         "  /E X      look for the menu file on drive X (with /Y: in X:DIR)\n"
         "  /Z        look for the menu file in the current directory\n"
         "  /N        make a new menu (only as the first switch)\n"
         "Without /Y, /E or /Z the menu file is looked for in your menu directory\n"
         "($ZED_MENUS, else ${XDG_DATA_HOME:-~/.local/share}/zed, where zed /N saves a\n"
         "new menu), then in each directory of PATH.\n"
         "  --dry-run  start nothing: only report what a chosen item would run\n"
         "  --log      log each item; --locked  the menu only: no editor, switches, -c\n"
         "  --export FILE.ZDL       write the menu to standard output as text (TOML)\n"
         "  --import TEXT FILE.ZDL  write FILE.ZDL and FILE.BAT from TEXT (-: stdin)\n"
         "\n"
         "Drives: C: is / unless ZED_DRIVE_C names another directory; ZED_DRIVE_D ...\n"
         "ZED_DRIVE_Z map further drives, e.g. ZED_DRIVE_M=$HOME/menus zed /E M /Y \\\n" +
         files + "Keys: arrows and Enter (or a double click) run an item, H help, Alt-E edit.\n";
}

}  // namespace zed
