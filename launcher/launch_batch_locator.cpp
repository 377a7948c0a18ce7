#include "launcher/launch_batch_locator.h"

#include "console/dos_file_commit.h"
#include "console/virtual_pc.h"
#include "frame/frame.h"
#include "menuload/locate.h"

namespace zed {

std::optional<std::string> findLaunchBatch(const std::string& commandTail,
                                           const std::map<std::string, std::string>& environment,
                                           const std::map<char, std::string>& drives,
                                           const std::string& hostDirectory) {
  VirtualPcSetup setup;
  setup.drives = drives;
  setup.currentDirectory = HostDosView(drives, hostDirectory).currentDirectoryText();
  setup.environment = environment;
  setup.environment.insert_or_assign("ZDCT", std::string(kLauncherMarker));
  setup.environment.erase("RTMS");
  setup.environment.erase(kReportVariable);  // its failure screens tell no one
  setup.commandTail = commandTail;
  std::unique_ptr<VirtualPc> pc;
  try {
    pc = makeVirtualPc(setup);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  Console console(*pc);
  Program p(console);
  try {
    startUp(p);
    readCommandLine(p);
    if (p.newMenuMode == 1) return std::nullopt;
    locateMenuFile(p);
  } catch (const ProgramEnd&) {
    return std::nullopt;  // a failure screen ended the run
  } catch (const MachineStopped&) {
    return std::nullopt;  // a failure screen waited for a key
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
  std::string batch = p.menuDirTrimmed;
  batch += '\\';
  batch += p.menuName;
  batch += ".BAT";
  return batch;
}

std::string menuFileOfLaunchBatch(const std::string& launchBatch) {
  std::string menuFile = launchBatch;
  size_t dot = menuFile.rfind('.');
  if (dot != std::string::npos && menuFile.find('\\', dot) == std::string::npos) menuFile.erase(dot);
  return menuFile + kMenuFileExtension;
}

bool settleMenuFiles(Dos& dos, const std::string& launchBatch) {
  const std::string menuFile = menuFileOfLaunchBatch(launchBatch);
  try {
    DosFileCommit(dos).recover({menuFile, launchBatch});
  } catch (const RuntimeError&) {
    return false;
  }
  return true;
}

}  // namespace zed
