// zed: the launcher. Starts the menu program zd-menu, acts on its exit code, runs the launch batch of the
// chosen item and starts the menu again.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/dos.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "launcher/batch_runner.h"
#include "launcher/doc_dir.h"
#include "launcher/error_line.h"
#include "launcher/launch_batch_locator.h"
#include "launcher/launch_loop.h"
#include "launcher/menu_home.h"
#include "launcher/menu_text_command.h"
#include "launcher/program_starter.h"
#include "launcher/zed_options.h"
#include "terminal/terminal_type.h"

#ifndef ZED_VERSION
#define ZED_VERSION "1.0"
#endif
#ifndef ZED_DOC_DIR
#define ZED_DOC_DIR "/usr/local/share/doc/zed"
#endif
#ifndef ZED_INSTALL_BINDIR
#define ZED_INSTALL_BINDIR "bin"
#endif
#ifndef ZED_INSTALL_DOCDIR
#define ZED_INSTALL_DOCDIR "share/doc/zed"
#endif

namespace {

volatile sig_atomic_t interruptedBatch = 0;
volatile sig_atomic_t stopSignal = 0;

// Ctrl+C ends a running batch (the program it started gets the signal itself); zed goes on.
void onInterrupt(int) { interruptedBatch = 1; }

// SIGTERM and SIGHUP end zed once the program running now has been told.
void onStop(int sig) {
  stopSignal = sig;
  interruptedBatch = 1;
  zed::forwardSignalToRunningProgram(sig);
}

void installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onInterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = onStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGQUIT, &sa, nullptr);
}

// The directory of this executable: the menu program is installed beside it.
std::string ownDirectory(const char* argv0) {
  std::string self(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self = n > 0 ? self.substr(0, static_cast<size_t>(n)) : std::string(argv0);
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash == 0 ? 1 : slash);
}

// The report the menu program left in the pipe's read end, once it has ended.
std::optional<zed::EndReport> takeReport(int readEnd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  return zed::decodeEndReport(text);
}

std::string currentDirectory() {
  std::string cwd(PATH_MAX, '\0');
  if (!::getcwd(cwd.data(), cwd.size())) return "/";
  return cwd.c_str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zed;
  ZedOptions options = parseZedOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::cerr << "zed: " << options.error << "\nTry 'zed --help' for more information.\n";
    return 2;
  }
  if (options.help || options.version) {
    if (options.help)
      std::cout << zedHelpText(
          installedDocDir(ownDirectory(argv[0]), ZED_INSTALL_BINDIR, ZED_INSTALL_DOCDIR, ZED_DOC_DIR));
    else
      std::cout << "zed " << ZED_VERSION << '\n';
    if (std::cout.flush()) return 0;
    std::cerr << "zed: cannot write to standard output: " << std::strerror(errno) << '\n';
    return 1;
  }
  if (options.exportMenu || options.importMenu) {
    const HostPlace place{HostDosView::drivesFromHostEnvironment(), currentDirectory(),
                          environmentMap(hostEnvironmentEntries())};
    return options.exportMenu ? exportMenuText(options.menuFile, place, std::cout, std::cerr)
                              : importMenuText(options.menuText, options.menuFile, place, std::cin, std::cerr);
  }

  // A terminal that cannot show the menu is refused before anything starts.
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::cerr << "zed: standard input and output must be a terminal\n";
    return 2;
  }
  const std::map<std::string, std::string> environment = environmentMap(hostEnvironmentEntries());
  if (TerminalTypeProblem problem = terminalTypeProblem(environment); problem != TerminalTypeProblem::None) {
    auto term = environment.find("TERM");
    std::cerr << "zed: " << terminalTypeRefusal(problem, term == environment.end() ? "" : term->second) << '\n';
    return 2;
  }

  installSignalHandlers();
  const std::string menuProgram = ownDirectory(argv[0]) + "/zd-menu";
  // Every start of the menu, and every launch batch, begins in the directory zed was started in.
  const std::string startDirectory = currentDirectory();
  std::string tail;
  for (const std::string& s : options.switches) tail += (tail.empty() ? "" : " ") + s;
  const std::map<char, std::string> drives = HostDosView::drivesFromHostEnvironment();

  // The menu program and the search for its launch batch see the user's menu directory first on PATH;
  // the programs of the menu's items see zed's own PATH.
  const std::vector<std::string> menuEntries =
      withMenuHome(hostEnvironmentEntries(), startDirectory, drives, menuProgram, std::cerr);

  LauncherSteps steps;
  std::optional<EndReport> lastReport;
  bool batchWaited = false;
  steps.runMenu = [&](bool pause) -> std::optional<int> {
    std::vector<std::string> env = menuEnvironment(menuEntries, pause);
    std::vector<std::string> args{"zd-menu"};
    args.insert(args.end(), options.switches.begin(), options.switches.end());
    // The report pipe: its write end alone is inherited, by the menu program alone.
    int report[2];
    bool channel = ::pipe2(report, O_CLOEXEC | O_NONBLOCK) == 0;
    if (channel) {
      ::fcntl(report[1], F_SETFD, 0);
      env.push_back(std::string(kReportVariable) + "=" + std::to_string(report[1]));
    }
    std::string error;
    // A menu program killed outright (SIGKILL) leaves the terminal in its own modes, on its own screen, with
    // mouse reports on: all are put back.
    termios modes;
    const bool haveModes = ::tcgetattr(STDIN_FILENO, &modes) == 0;
    auto code = runHostProgram(menuProgram, args, startDirectory, &env, error);
    if (code && *code > 128) {
      if (haveModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      const std::string giveBack = terminalGiveBackBytes(environment);
      if (::write(STDOUT_FILENO, giveBack.data(), giveBack.size()) < 0) {
        // nothing more can be done for a terminal that takes no output
      }
    }
    lastReport.reset();
    if (channel) {
      ::close(report[1]);
      lastReport = takeReport(report[0]);
      ::close(report[0]);
    }
    if (!code)
      std::cerr << "zed: cannot start " << menuProgram << ": " << error << '\n';
    else if (lastReport)
      std::cerr << errorLine(*lastReport) << '\n';
    return code;
  };
  steps.findLaunchBatch = [&] { return findLaunchBatch(tail, environmentMap(menuEntries), drives, startDirectory); };
  steps.runLaunchBatch = [&](const std::string& batch, int exitCode) {
    Dos dos(HostDosView(drives, startDirectory), environmentMap(hostEnvironmentEntries()), "");
    HostProgramStarter host(std::cerr);
    DryRunStarter dry(std::cout);
    ProgramStarter& starter = options.dryRun ? static_cast<ProgramStarter&>(dry) : host;
    BatchRunner runner(dos, starter, std::cout);
    if (!settleMenuFiles(dos, batch)) {
      std::cerr << "zed: " << dos.view().hostPath(batch)
                << ": the last save of this menu can be neither finished nor undone; the launch batch is not run\n";
      return;
    }
    interruptedBatch = 0;
    runner.interrupted = [] { return interruptedBatch != 0; };
    runner.dryRun = options.dryRun;
    batchWaited = false;
    if (!options.dryRun)
      runner.waitForKey = [&] {
        waitForAnyKey();
        batchWaited = true;
      };
    runner.runLaunchBatch(batch, exitCode);
    std::cout.flush();
  };
  steps.say = [](const std::string& line) { std::cout << line << std::endl; };
  steps.menuEndedOnErrorScreen = [&] { return lastReport.has_value(); };
  steps.batchWaitedForKey = [&] { return batchWaited; };
  steps.stopRequested = [] { return stopSignal != 0; };

  int code = runLauncher(steps, options.dryRun);
  if (stopSignal) return 128 + stopSignal;
  return code;
}
