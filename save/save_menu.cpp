// Saving: the menu file and the launch batch, side by side in the menu directory, then the end of the run.
//
// Both files are composed in full before anything is written: the new bytes laid over the old file's, so
// that an older, longer file keeps its tail behind the new data. DosFileCommit::replace reads the old files and
// puts both new ones in place as one, under a lock against other writers of the menu: a failed save leaves
// the previous files as they were, and a killed one leaves them for the next load to make whole.
#include <optional>
#include <string>
#include <vector>

#include "console/dos_file_commit.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "save/save.h"

namespace zed {

namespace {

std::string laidOver(const std::string& fresh, const std::optional<std::string>& old) {
  if (!old || old->size() <= fresh.size()) return fresh;
  return fresh + old->substr(fresh.size());
}

}  // namespace

Menu menuAsStored(const Program& p) {
  Menu menu = p.menu;
  menu.highlightSet = p.highlightFg;
  return menu;
}

void writeMenuFiles(Dos& dos, const std::string& menuFile, const std::string& launchBatch, const Menu& menu,
                    MenuFileBytes* written, const std::function<void(const FileContents& old)>& beforeReplace) {
  const std::string menuBytes = encodeMenuFile(menu);
  const std::string batchBytes = launchBatchText(menu);
  if (written) *written = {menuBytes, batchBytes};
  DosFileCommit(dos).replace({menuFile, launchBatch}, [&](const FileContents& old) {
    if (beforeReplace) beforeReplace(old);
    std::vector<std::string> bytes{laidOver(menuBytes, old[0]), laidOver(batchBytes, old[1])};
    if (written) *written = {bytes[0], bytes[1]};
    return bytes;
  });
}

void saveMenu(Program& p, bool keepReplaced) {
  // 1. The file names: the menu directory without one trailing backslash, so C:\ saves into the root.
  std::string dir = p.menuDir;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  const std::string menuFile = dir + "\\" + p.menuName + kMenuFileExtension;
  const std::string launchBatch = dir + "\\" + p.menuName + ".BAT";

  // 2-7. Compose both files, then replace them together; a Save As keeps the pair it replaces before it is
  // replaced. A save that fails keeps the edits aside before the error screen.
  MenuFileBytes bytes;
  EndReport report;
  auto keepReplacedPair = [&](const FileContents& old) {
    if (!keepReplaced || (!old[0] && !old[1])) return;
    report.replacedCopy = keepMenuPair(p, "replaced", old, kNewestCopiesKept);
    report.copyFailed = report.replacedCopy.empty();
  };
  try {
    writeMenuFiles(p.con.dos(), menuFile, launchBatch, menuAsStored(p), &bytes, keepReplacedPair);
  } catch (const RuntimeError&) {
    keepUnsavedMenu(p, bytes);
    throw;
  }
  report.menuFile = p.con.dos().view().hostPath(menuFile);
  report.saved = true;
  reportEnd(p, report);

  // 8-9. The launcher stops after a new menu and starts the menu again after an existing one.
  p.con.restoreNumLock(p.numLockMemory);
  p.con.endProgram(p.newMenuMode == 1 ? exitcode::kQuit : exitcode::kStartAgain);
}

}  // namespace zed
