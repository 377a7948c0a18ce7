/*
 * Finds the launch batch that belongs to the menu a command line names, and judges whether that
 * batch may be started. findLaunchBatch runs the menu program's own startup, command-line reading
 * and search on a virtual PC, so the answer follows the same rules as the program. settleMenuFiles
 * has DosFileCommit recover the menu file and its batch, and launchBatchRefusal compares a batch
 * with the text its menu would produce. The last two get the menu's path from
 * menuFileOfLaunchBatch.
 */
#include "launcher/launch_batch_locator.h"

#include <cstring>

#include "basis/dos_text.h"
#include "basis/errors.h"

#include "console/dos_file_commit.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "host/shared_directory_trust.h"
#include "menudata/menu.h"
#include "menuload/locate.h"
#include "save/save.h"

namespace zed {

namespace {

// Why the menu program's search found no menu file, by how it searched.
std::string notFound(const Program& p) {
  const std::string file = p.menuName + kMenuFileExtension;
  if (p.searchMode == 1) return "the menu file " + file + " is in no directory of the menu program's PATH";
  return "there is no menu file " + dostext::withoutTrailingBackslash(p.menuDir) + "\\" + file;
}

// Returns nullopt in every case, so that a caller can give its reason and leave in one statement;
// whyNot may be null.
std::optional<std::string> noBatch(std::string* whyNot, const std::string& why) {
  if (whyNot) *whyNot = why;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findLaunchBatch(const std::string& commandTail,
                                           const std::map<std::string, std::string>& environment,
                                           const std::map<char, std::string>& drives, const std::string& hostDirectory,
                                           std::string* whyNot, std::vector<std::string>* passedOver) {
  VirtualPcSetup setup;
  setup.drives = drives;
  setup.currentDirectory = HostDosView(drives, hostDirectory).currentDirectoryText();
  setup.environment = environment;
  // Replaces a value the given environment already holds; the changes are made to the setup's
  // copy, not to the caller's map.
  setup.environment.insert_or_assign("ZDCT", std::string(kLauncherMarker));
  setup.environment.erase("RTMS");
  setup.environment.erase(kReportVariable);  // its failure screens tell no one
  setup.commandTail = commandTail;
  std::unique_ptr<VirtualPc> pc;
  try {
    pc = makeVirtualPc(setup);
  } catch (const std::invalid_argument& e) {
    // Leaves before Tell exists, so passedOver is not touched on this path.
    return noBatch(whyNot, e.what());
  }
  Console console(*pc);
  Program p(console);
  // Whatever the search ends with, the files it passed over are told.
  struct Tell {
    VirtualPc& pc;
    std::vector<std::string>* lines;
    ~Tell() {
      // Runs on each return below, those from the catch blocks included. Tell is declared after pc
      // and so is destroyed before it, while the view can still be read.
      if (lines) *lines = pc.dos().view().passedOver();
    }
  } tell{*pc, passedOver};
  // The same exceptions can come from startup and from the search; this flag picks the message
  // that fits.
  bool searching = false;
  try {
    startUp(p);
    readCommandLine(p);
    if (p.newMenuMode == 1) return noBatch(whyNot, "a new menu (/N) has none yet");
    searching = true;
    locateMenuFile(p);
  } catch (const ProgramEnd&) {  // a failure screen ended the run
    return noBatch(whyNot, searching ? notFound(p) : "the menu program ended on an error screen before its search");
  } catch (const MachineStopped&) {  // a failure screen waited for a key
    return noBatch(whyNot, searching ? notFound(p) : "the menu program ended on an error screen before its search");
  } catch (const RuntimeError& e) {
    return noBatch(whyNot, e.hostErrno ? e.hostPath + ": " + std::strerror(e.hostErrno)
                                       : "DOS error " + std::to_string(e.number) + " in the menu program's search");
  }
  // Reached only when the search returned without throwing. The batch takes the menu's directory
  // and name: C:\MENUS and TASKS give C:\MENUS\TASKS.BAT.
  std::string batch = p.menuDirTrimmed;
  batch += '\\';
  batch += p.menuName;
  batch += ".BAT";
  return batch;
}

std::string menuFileOfLaunchBatch(const std::string& launchBatch) {
  std::string menuFile = launchBatch;
  size_t dot = menuFile.rfind('.');
  // A dot with a backslash after it belongs to a directory, so C:\A.B\TASKS keeps its dot and only
  // gains the extension.
  if (dot != std::string::npos && menuFile.find('\\', dot) == std::string::npos) menuFile.erase(dot);
  return menuFile + kMenuFileExtension;
}

bool settleMenuFiles(Dos& dos, const std::string& launchBatch, std::ostream* notices) {
  const std::string menuFile = menuFileOfLaunchBatch(launchBatch);
  try {
    for (const std::string& line : DosFileCommit(dos).recover({menuFile, launchBatch}))
      if (notices) *notices << "zed: " << line << '\n';
  } catch (const RuntimeError& e) {
    // An error with neither a reason nor a host errno prints nothing, but the result is still
    // false. A reason is preferred to the errno text.
    if (notices && (!e.reason.empty() || e.hostErrno))
      *notices << "zed: " << e.hostPath << ": " << (e.reason.empty() ? std::strerror(e.hostErrno) : e.reason) << '\n';
    return false;
  }
  return true;
}

std::optional<std::string> launchBatchRefusal(Dos& dos, const std::string& dosPath, const WholeFile& batch) {
  const std::string menuDosPath = menuFileOfLaunchBatch(dosPath);
  std::optional<WholeFile> menuFile;
  try {
    menuFile = dos.readTrustedFile(menuDosPath);
  } catch (const RuntimeError&) {
    // judged by its owner and place alone
  }
  const std::optional<Menu> menu = menuFile ? decodeMenuFile(menuFile->bytes) : std::nullopt;
  // A batch equal byte for byte to what its menu generates is accepted here, whoever owns it.
  if (menu && launchBatchText(*menu) == batch.bytes) return std::nullopt;
  const std::string dir = parentOf(batch.hostPath);
  std::string why = launchBatchWriters(batch.status, dir);
  // A differing batch alone is no ground for refusal: it is refused only when launchBatchWriters
  // names a reason, so one edited by hand can still pass.
  if (why.empty()) return std::nullopt;
  // The message needs the menu's host path even when the file could not be read, so it is then
  // worked out from the DOS path.
  const std::string menuHost = menuFile ? menuFile->hostPath : dos.view().hostPath(menuDosPath);
  const std::string what = menu ? "is not the launch batch a save of " + fileNameOf(menuHost) + " beside it writes"
                                : "has no menu file of its own beside it";
  return batch.hostPath + " (owned by uid " + std::to_string(batch.status.st_uid) + ") " + what +
         ", and someone else may have written it: " + why + "; the item was not started. zed --export " + menuHost +
         " | zed --import - " + menuHost + ", or a save in the editor, writes it anew.";
}

}  // namespace zed
