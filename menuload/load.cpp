#include "menuload/load.h"

#include <string>

#include "console/dos_file_commit.h"
#include "frame/frame.h"

namespace zed {

namespace {

// With /Z the files are named by their bare names in the current directory.
std::string menuFileName(const Program& p, const char* extension) {
  if (p.searchMode == -1) return p.menuName + extension;
  return p.menuDirTrimmed + "\\" + p.menuName + extension;
}

}  // namespace

void loadMenu(Program& p) {
  Console& con = p.con;
  Dos& dos = con.dos();
  // A save killed while it put the menu file and its launch batch in place is finished or undone first.
  DosFileCommit(dos).recover({menuFileName(p, kMenuFileExtension), menuFileName(p, ".BAT")});
  const int file = dos.openForReading(menuFileName(p, kMenuFileExtension));
  MenuFileReader reader([&dos, file](long offset, int count) { return dos.readAt(file, offset, count); });

  if (!reader.signatureMatches()) {
    dos.close(file);
    openFailureScreen(p);
  }
  reader.readColours(p.menu);
  if (isHighlightSet(p.menu.highlightSet)) {
    HighlightColors h = highlightColors(p.menu.highlightSet);
    p.highlightFg = h.foreground;
    p.highlightBg = h.background;
  }
  con.setColors(p.menu.normalColor, 0);

  for (int row = 1; row <= kItemRows; ++row) {
    reader.readRow(row, p.menu, [&con](int r, int column, const std::string& title) {
      con.setCursor(2 * r, column == 1 ? 2 : 41);
      con.writeText(title, true);
    });
  }
  dos.close(file);
}

}  // namespace zed
