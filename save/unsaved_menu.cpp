// The edits of a save that failed, kept where the user can find them: $XDG_STATE_HOME/zed/unsaved/.
#include <string>

#include "console/dos_file_commit.h"
#include "save/save.h"

namespace zed {

void keepUnsavedMenu(Program& p, const MenuFileBytes& bytes) {
  // "mm-dd-yyyy" and "hh:mm:ss" as NAME-yyyymmdd-hhmmss.
  const std::string date = p.con.dateText();
  std::string time = p.con.timeText();
  std::erase(time, ':');
  const std::string stem = p.menuName + "-" + date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "-" + time;
  const std::vector<std::string> kept =
      DosFileCommit(p.con.dos())
          .keepCopies("unsaved", stem, {{kMenuFileExtension, bytes.menuFile}, {".BAT", bytes.launchBatch}});
  p.unsavedMenuFile = kept.front();
}

}  // namespace zed
