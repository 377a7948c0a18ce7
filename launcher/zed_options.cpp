#include "launcher/zed_options.h"

namespace zed {

ZedOptions parseZedOptions(const std::vector<std::string>& words) {
  ZedOptions o;
  bool ownOptions = true;
  for (const std::string& w : words) {
    if (ownOptions && w == "--") {
      ownOptions = false;
    } else if (ownOptions && w.rfind("--", 0) == 0) {
      if (w == "--help") o.help = true;
      else if (w == "--version") o.version = true;
      else if (w == "--dry-run") o.dryRun = true;
      else if (o.error.empty()) o.error = "unknown option " + w;
    } else {
      o.switches.push_back(w);
    }
  }
  return o;
}

std::string zedHelpText(const std::string& docDir) {
  return
      "Usage: zed [--dry-run] [SWITCHES]\n"
      "       zed --help | --version\n"
      "\n"
      "Shows the program menu and runs the programs chosen in it. zed starts the menu\n"
      "program zd-menu (found beside zed); when an item is chosen, zed runs the menu's\n"
      "launch batch, which changes to the item's drive and directory and runs the item,\n"
      "and then starts the menu again. ESC in the menu ends zed.\n"
      "\n"
      "Switches, passed on to the menu program (upper or lower case):\n"
      "  /S NAME   use the menu NAME (the file NAME.ZDL; default DEFLTMNU)\n"
      "  /Y DIR    look for the menu file in the directory DIR\n"
      "  /E X      look for the menu file on drive X (with /Y: in X:DIR)\n"
      "  /Z        look for the menu file in the current directory\n"
      "  /N        make a new menu (only as the first switch)\n"
      "Without /Y, /E or /Z the menu file is looked for in each directory of PATH.\n"
      "\n"
      "Options:\n"
      "  --dry-run  show the menu, but when an item is chosen only report what would\n"
      "             run (drive, directory, program line) and start nothing; each report\n"
      "             waits for the space bar\n"
      "  --help     show this text\n"
      "  --version  show the version\n"
      "\n"
      "Drives: the menu speaks DOS paths, and each drive letter stands for a host\n"
      "directory. C: is the root directory / unless ZED_DRIVE_C names another one;\n"
      "ZED_DRIVE_D ... ZED_DRIVE_Z map further drives, for example\n"
      "  ZED_DRIVE_M=$HOME/menus zed /E M /Y \\\n"
      "Names are matched exactly first, then without regard to case; a program named\n"
      "X.EXE or X.COM in a menu is the host program x.\n"
      "\n"
      "Files:\n"
      "  NAME.ZDL      the menu file\n"
      "  NAME.BAT      its launch batch, written beside it by every save in the editor\n"
      "  READ-ZED.TXT  how to set up and use the menu, in " + docDir + "\n"
      "\n"
      "Keys in the menu: the arrows move, Enter runs the highlighted item (as does a\n"
      "double click), H shows help, Alt-E opens the menu editor, ESC leaves.\n";
}

}  // namespace zed
