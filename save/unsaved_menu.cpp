// Pairs kept where the user can find them, in $XDG_STATE_HOME/zed: the edits of a save that failed
// (unsaved/), the pair a Save As replaced (replaced/) and the edits the editor's Quit discarded (discarded/).
#include <string>

#include "console/dos_file_commit.h"
#include "frame/end_report.h"
#include "host/kept_copies.h"
#include "save/save.h"

namespace zed {

std::string keepMenuPair(Program& p, const std::string& subdirectory, const FileContents& pair, size_t newest) {
  // "mm-dd-yyyy" and "hh:mm:ss" as NAME-yyyymmdd-hhmmss.
  const std::string date = p.con.dateText();
  std::string time = p.con.timeText();
  std::erase(time, ':');
  const std::string stem = p.menuName + "-" + date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "-" + time;
  std::vector<std::pair<std::string, std::string>> files;
  if (pair[0]) files.emplace_back(kMenuFileExtension, *pair[0]);
  if (pair[1]) files.emplace_back(".BAT", *pair[1]);
  if (files.empty()) return "";
  const std::vector<std::string> kept = DosFileCommit(p.con.dos()).keepCopies(subdirectory, stem, files);
  const std::string& first = kept.front();
  if (first.empty()) return "";
  const std::string dir = first.substr(0, first.rfind('/'));
  if (newest) pruneCopies(dir, p.menuName, newest);
  // The menu file copy's name, also when only the launch batch was there to keep.
  return pair[0] ? first : first.substr(0, first.size() - 4) + kMenuFileExtension;
}

void keepUnsavedMenu(Program& p, const MenuFileBytes& bytes) {
  p.unsavedMenuFile = keepMenuPair(p, "unsaved", {bytes.menuFile, bytes.launchBatch}, 0);
}

void keepDiscardedEdits(Program& p) {
  const Menu edited = menuAsStored(p);
  if (edited == p.menuAtEditorStart) return;
  EndReport report = endReportFor(p, "");
  report.discardedCopy =
      keepMenuPair(p, "discarded", {encodeMenuFile(edited), launchBatchText(edited)}, kNewestCopiesKept);
  report.copyFailed = report.discardedCopy.empty();
  reportEnd(p, report);
}

void keepHungUpEdits(Program& p) {
  const Menu edited = menuAsStored(p);
  if (edited == p.menuAtEditorStart) return;
  EndReport note = endReportFor(p, endscreen::kHungUp);
  note.unsavedMenuFile = keepMenuPair(p, "unsaved", {encodeMenuFile(edited), launchBatchText(edited)}, 0);
  if (note.unsavedMenuFile.empty()) return;
  const std::string name = note.unsavedMenuFile.substr(note.unsavedMenuFile.rfind('/') + 1);
  DosFileCommit(p.con.dos()).keepCopies("notes", name.substr(0, name.size() - 4), {{".TXT", encodeEndReport(note)}});
}

}  // namespace zed
