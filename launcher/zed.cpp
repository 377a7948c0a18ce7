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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/menu_main.h"
#include "batch/batch_runner.h"
#include "batch/program_starter.h"
#include "console/dos.h"
#include "console/dos_file_commit.h"
#include "frame/end_report.h"
#include "frame/launcher.h"
#include "host/early_menu.h"
#include "host/host_file.h"
#include "host/root_placed.h"
#include "launcher/doc_dir.h"
#include "launcher/error_line.h"
#include "launcher/hang_up_note.h"
#include "launcher/item_log.h"
#include "launcher/launch_batch_locator.h"
#include "launcher/launch_loop.h"
#include "launcher/locked_mode.h"
#include "launcher/menu_home.h"
#include "launcher/menu_text_command.h"
#include "launcher/saved_line.h"
#include "launcher/submenu.h"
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

// A locked menu is never stopped by Ctrl+Z: there is no shell to resume it; the item running gets it.
void installSignalHandlers(bool locked) {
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
  if (locked)
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(sig, &sa, nullptr);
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

// The pipe through which the menu program reports an error screen: zed reads it once the program has ended.
struct ReportPipe {
  int read = -1, write = -1;
  bool open() const { return read >= 0; }
};

ReportPipe openReportPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return {};
  return {ends[0], ends[1]};
}

// What every start of the menu and every launch batch of one zed run share.
struct Session {
  const zed::ZedOptions& options;
  zed::Restrictions restrictions;
  std::map<std::string, std::string> environment;  // zed's own, read once at its start
  std::string menuProgram;
  std::string startDirectory;  // every menu start and every launch batch begins here
  zed::MenuStack menus;        // the menu shown now and the menus that opened it
  std::map<char, std::string> drives{};
  std::vector<std::string> menuEntries{};  // the menu program's environment before its own variables
  std::optional<zed::EndReport> lastReport{};
  std::optional<std::string> menuHome{};   // the user's menu directory, when the menu program sees it
  std::vector<std::string> itemEntries{};  // the environment of the items' programs
  // What zed says when it ends: each save and each kept copy of this run, once.
  std::vector<std::pair<std::string, std::string>> exitLines{};
  bool batchWaited = false;
  zed::EarlyMenu* early = nullptr;  // the first start's child, waiting
  ReportPipe firstReport{};         // its report pipe, made before it was forked
};

int usageError(const std::string& error) {
  std::cerr << "zed: " << error << "\nTry 'zed --help' for more information.\n";
  return 2;
}

int showHelpOrVersion(const zed::ZedOptions& options, const char* argv0) {
  if (options.help)
    std::cout << zed::zedHelpText(
        zed::installedDocDir(ownDirectory(argv0), ZED_INSTALL_BINDIR, ZED_INSTALL_DOCDIR, ZED_DOC_DIR));
  else
    std::cout << "zed " << ZED_VERSION << '\n';
  if (std::cout.flush()) return 0;
  std::cerr << "zed: cannot write to standard output: " << std::strerror(errno) << '\n';
  return 1;
}

int exportOrImport(const zed::ZedOptions& options) {
  using namespace zed;
  const HostPlace place{HostDosView::drivesFromHostEnvironment(), currentDirectory(),
                        environmentMap(hostEnvironmentEntries())};
  return options.exportMenu ? exportMenuText(options.menuFile, place, std::cout, std::cerr)
                            : importMenuText(options.menuText, options.menuFile, place, std::cin, std::cerr);
}

std::string termOf(const std::map<std::string, std::string>& environment) {
  auto term = environment.find("TERM");
  return term == environment.end() ? "" : term->second;
}

// Why this terminal cannot show the menu, or "" when it can.
std::string terminalRefusal(const std::map<std::string, std::string>& environment) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return "standard input and output must be a terminal";
  const std::string term = termOf(environment);
  zed::TerminalTypeProblem problem = zed::terminalTypeProblem(term);
  if (problem == zed::TerminalTypeProblem::None) return "";
  return zed::terminalTypeRefusal(problem, term);
}

// A menu program killed outright (SIGKILL) leaves the terminal in its own modes, on its own screen, with
// mouse reports on: all are put back.
void giveTerminalBack(const termios* modes, const std::map<std::string, std::string>& environment) {
  if (modes) ::tcsetattr(STDIN_FILENO, TCSANOW, modes);
  const std::string giveBack = zed::terminalGiveBackBytes(termOf(environment));
  if (::write(STDOUT_FILENO, giveBack.data(), giveBack.size()) < 0) {
    // nothing more can be done for a terminal that takes no output
  }
}

// Runs the menu program with `args` and `env` and waits for it: the first time in the child forked at zed's
// start (when it was made for these switches), else as the program beside zed.
std::optional<int> startMenuProgram(Session& session, const std::vector<std::string>& args,
                                    const std::vector<std::string>& env, const ReportPipe& report, std::string& error) {
  if (session.early && session.early->waiting()) {
    if (session.early->arguments() == session.menus.switches()) return session.early->run(env, error);
    session.early->cancel();
  }
  if (report.open()) ::fcntl(report.write, F_SETFD, 0);
  return zed::runHostProgram(session.menuProgram, args, session.startDirectory, &env, error);
}

std::optional<std::string> findMenuLaunchBatch(Session& session, bool sayWhyNot = true);

// Starts the menu program once and waits for it; its exit code, or nullopt when it could not be started.
// What it reports through the report pipe is kept in the session.
std::optional<int> runMenu(Session& session, bool pause) {
  using namespace zed;
  std::vector<std::string> env = menuEnvironment(session.menuEntries, pause);
  std::vector<std::string> args{"zd-menu"};
  args.insert(args.end(), session.menus.switches().begin(), session.menus.switches().end());
  // The report pipe: its write end alone is inherited, by the menu program alone.
  ReportPipe report = std::exchange(session.firstReport, ReportPipe{});
  if (!report.open()) report = openReportPipe();
  if (report.open()) env.push_back(std::string(kReportVariable) + "=" + std::to_string(report.write));
  if (session.restrictions.locked) env.push_back(std::string(kLockedVariable) + "=1");
  if (std::optional<std::string> from = session.menus.openedFrom())
    env.push_back(std::string(kSubmenuVariable) + "=" + *from);
  if (session.restrictions.idleLogoutSeconds > 0)
    env.push_back(std::string(kIdleLogoutVariable) + "=" + std::to_string(session.restrictions.idleLogoutSeconds));
  std::string error;
  termios modes;
  const bool haveModes = ::tcgetattr(STDIN_FILENO, &modes) == 0;
  std::optional<int> code = startMenuProgram(session, args, env, report, error);
  if (code && *code > 128) giveTerminalBack(haveModes ? &modes : nullptr, session.environment);
  session.lastReport.reset();
  if (report.open()) {
    ::close(report.write);
    session.lastReport = takeReport(report.read);
    ::close(report.read);
  }
  if (!code)
    std::cerr << "zed: cannot start " << session.menuProgram << ": " << error << '\n';
  else if (session.lastReport && session.lastReport->onErrorScreen())
    std::cerr << errorLine(*session.lastReport) << '\n';
  if (session.lastReport && session.lastReport->onErrorScreen())
    findMenuLaunchBatch(session, false);  // what it passed over
  if (session.lastReport) addSavedLines(session.exitLines, savedLines(*session.lastReport, session.menuHome));
  if (session.lastReport && session.lastReport->idleLogout > 0) {
    const std::string seconds = std::to_string(session.lastReport->idleLogout);
    const Identity& who = session.restrictions.who;
    SyslogSink sink;
    sink.write(kLogInfo, logRecord({{"event", "idle logout"},
                                    {"user", who.account ? who.account->name : ""},
                                    {"uid", std::to_string(who.uid)},
                                    {"seconds", seconds}}));
    std::cerr << "zed: no key on the menu for " << seconds << " seconds: the session has ended\n";
  }
  return code;
}

// The launch batch of the menu shown now; its menu file is noted, so that an item opening it again is known.
// Each file the search passed over is told, and, with `sayWhyNot`, why none was found.
std::optional<std::string> findMenuLaunchBatch(Session& session, bool sayWhyNot) {
  using namespace zed;
  std::string tail;
  for (const std::string& s : session.menus.switches()) tail += (tail.empty() ? "" : " ") + s;
  std::string whyNot;
  std::vector<std::string> passedOver;
  auto batch = findLaunchBatch(tail, environmentMap(session.menuEntries), session.drives, session.startDirectory,
                               &whyNot, &passedOver);
  for (const std::string& line : passedOver) std::cout << "zed: " << line << '\n';
  if (!batch) {
    if (sayWhyNot) std::cout << "zed: found no launch batch: " << whyNot << '\n';
  } else {
    session.menus.identify(HostDosView(session.drives, session.startDirectory).hostPath(menuFileOfLaunchBatch(*batch)));
  }
  return batch;
}

// The menu file whose item the log names, within the limit of every file read whole; none when it cannot be
// read (the record then has no title).
std::optional<std::string> fileBytes(const std::string& path) {
  try {
    return zed::readWholeRegularFile(path, {}, zed::kWholeFileLimit);
  } catch (const zed::RuntimeError&) {
    return std::nullopt;
  }
}

// A refusal of the locked menu goes to the system log, with the owner and mode of the file it concerns.
void refuse(const zed::Restrictions& restrictions, const zed::UntrustedFile& file) {
  zed::SyslogSink sink;
  const zed::Identity& who = restrictions.who;
  zed::logRefusal(sink, who.account ? who.account->name : "", static_cast<unsigned>(who.uid), file.why,
                  file.offender.path, file.offender.owner, file.offender.mode);
}

// A locked session: nothing the user set steers it. Its drives are the setting's (else C: is /), with the
// menu's directory as a drive of its own and the only directory on the menu program's PATH; the items get
// the login's basics and the setting's environment; the menu program gets theirs without HOME, so that it
// reads terminal descriptions from the system's directories only.
void lockedSession(Session& session) {
  using namespace zed;
  const Restrictions& r = session.restrictions;
  session.drives = r.drives;
  session.itemEntries = lockedItemEnvironment(session.environment, r.who.account, r.environment);
  const std::string dir = parentOf(r.menu);
  std::optional<char> drive = menuHomeDrive(dir, session.drives);
  if (drive) session.drives[*drive] = dir;
  std::vector<std::string> entries;
  for (const std::string& entry : session.itemEntries)
    if (entry.rfind("HOME=", 0) != 0) entries.push_back(entry);
  for (const auto& [letter, root] : session.drives) entries.push_back(std::string("ZED_DRIVE_") + letter + "=" + root);
  session.menuEntries = withVariable(entries, "PATH", dir);
}

// Why a locked menu does not run the launch batch `hostBatch`, or nullopt.
std::optional<zed::UntrustedFile> untrustedLaunchBatch(const Session& session, const std::string& hostBatch) {
  if (!session.restrictions.locked) return std::nullopt;
  return zed::untrustedMenuFile(hostBatch);
}

// A locked menu shows only a menu file root placed: the first menu's is checked before it is shown (a
// submenu's as it is opened; the menu program checks each again as it reads it). False when it is not to be
// shown.
bool firstMenuMayBeShown(Session& session) {
  using namespace zed;
  if (!session.restrictions.locked) return true;
  session.menus.requireTrusted([&restrictions = session.restrictions](const std::string& hostFile) {
    std::optional<UntrustedFile> file = untrustedMenuFile(hostFile);
    if (file) refuse(restrictions, *file);
    return file ? std::optional<std::string>(file->why) : std::nullopt;
  });
  // The menu the setting names, and its launch batch beside it.
  const std::string& menu = session.restrictions.menu;
  std::optional<UntrustedFile> why = untrustedMenuFile(menu);
  if (!why) why = untrustedMenuFile(menu.substr(0, menu.size() - 4) + ".BAT");
  if (!why) {
    if (!findMenuLaunchBatch(session)) return false;
    return true;
  }
  refuse(session.restrictions, *why);
  std::cout << notUsedLine(why->why) << "\nPress any key to end." << std::endl;
  waitForAnyKey();
  return false;
}

// Runs the menu's launch batch `batch` with `exitCode` as its errorlevel, once the last save of the menu has
// been finished or undone.
void runLaunchBatch(Session& session, const std::string& batch, int exitCode) {
  using namespace zed;
  const bool dryRun = session.options.dryRun;
  Dos dos(HostDosView(session.drives, session.startDirectory), environmentMap(session.itemEntries), "");
  if (session.restrictions.locked) dos.readOnlyWhatRootPlaced();
  HostProgramStarter host(std::cerr, session.restrictions.locked ? &session.itemEntries : nullptr);
  DryRunStarter dry(std::cout);
  std::optional<SyslogSink> sink;
  std::optional<LoggingStarter> logged;
  if (session.restrictions.log && !dryRun) {
    const std::string menuFile = dos.view().hostPath(menuFileOfLaunchBatch(batch));
    const Identity& who = session.restrictions.who;
    std::string why;
    std::optional<std::string> bytes =
        session.restrictions.locked ? readRootPlaced(menuFile, why) : fileBytes(menuFile);
    logged.emplace(host, sink.emplace(),
                   ItemRecord{who.account ? who.account->name : "", static_cast<unsigned>(who.uid), menuFile,
                              bytes ? itemTitle(*bytes, exitCode) : ""});
  }
  ProgramStarter& starter = dryRun   ? static_cast<ProgramStarter&>(dry)
                            : logged ? static_cast<ProgramStarter&>(*logged)
                                     : host;
  BatchRunner runner(dos, starter, std::cout);
  if (!settleMenuFiles(dos, batch, &std::cerr)) {
    std::cerr << "zed: " << dos.view().hostPath(batch)
              << ": the last save of this menu can be neither finished nor undone; the launch batch is not run\n";
    return;
  }
  if (std::optional<UntrustedFile> why = untrustedLaunchBatch(session, dos.view().hostPath(batch))) {
    refuse(session.restrictions, *why);
    std::cout << notUsedLine(why->why) << '\n' << kPressAnyKey << std::endl;
    waitForAnyKey();
    session.batchWaited = true;
    return;
  }
  interruptedBatch = 0;
  runner.interrupted = [] { return interruptedBatch != 0; };
  runner.dryRun = dryRun;
  runner.openMenu = menuOpener(session.menus, dryRun ? &std::cout : nullptr);
  runner.checkLaunchBatch = [&dos](const std::string& dosPath, const WholeFile& file) {
    return launchBatchRefusal(dos, dosPath, file);
  };
  session.batchWaited = false;
  if (!dryRun)
    runner.waitForKey = [&session] {
      zed::waitForAnyKey();
      session.batchWaited = true;
    };
  runner.runLaunchBatch(batch, exitCode);
  std::cout.flush();
}

// Edits kept when the terminal went away during an earlier run are told of before the menu covers the
// screen, and wait for a key to be read.
void showHangUpNotes(const Session& session) {
  zed::Dos dos(zed::HostDosView(session.drives, session.startDirectory), session.environment, "");
  std::optional<std::string> state = zed::DosFileCommit(dos).stateDirectory();
  if (!state) return;
  const std::vector<std::string> lines = zed::takeHangUpNotes(*state);
  if (lines.empty()) return;
  for (const std::string& line : lines) std::cout << line << '\n';
  std::cout << "Press any key for the menu." << std::flush;
  zed::waitForAnyKey();
  std::cout << std::endl;
}

// The menu, its items and the menu again until the user leaves; zed's exit code.
int runMenuLoop(const zed::ZedOptions& options, const zed::Restrictions& restrictions,
                std::map<std::string, std::string> environment, const std::vector<std::string>& switches,
                const char* argv0, zed::EarlyMenu& early, ReportPipe firstReport) {
  using namespace zed;
  installSignalHandlers(restrictions.locked);
  Session session{options,
                  restrictions,
                  std::move(environment),
                  ownDirectory(argv0) + "/zd-menu",
                  currentDirectory(),
                  MenuStack(switches)};
  session.early = &early;
  session.firstReport = firstReport;
  std::ostringstream atExit;
  if (restrictions.locked) {
    lockedSession(session);
  } else {
    session.drives = HostDosView::drivesFromHostEnvironment();
    session.itemEntries = hostEnvironmentEntries();
    // The menu program and the search for its launch batch see the user's menu directory as a drive of its
    // own, first on PATH; the programs of the menu's items see zed's own PATH. What there is to say about it
    // is said when zed ends: the menu's screen would cover it at once.
    session.menuEntries =
        withMenuHome(hostEnvironmentEntries(), session.drives, session.menuProgram, atExit, &session.menuHome);
  }

  if (!firstMenuMayBeShown(session)) return 1;
  if (!restrictions.locked) showHangUpNotes(session);

  LauncherSteps steps;
  steps.runMenu = [&](bool pause) { return runMenu(session, pause); };
  steps.findLaunchBatch = [&] { return findMenuLaunchBatch(session); };
  steps.runLaunchBatch = [&](const std::string& batch, int exitCode) { runLaunchBatch(session, batch, exitCode); };
  steps.say = [](const std::string& line) { std::cout << line << std::endl; };
  steps.menuEndedOnErrorScreen = [&] { return session.lastReport && session.lastReport->onErrorScreen(); };
  steps.batchWaitedForKey = [&] { return session.batchWaited; };
  steps.stopRequested = [] { return stopSignal != 0; };
  steps.leaveSubmenu = [&] { return session.menus.leave(); };
  steps.menuOpened = [&] { return session.menus.takeOpened(); };
  int code = runLauncher(steps, options.dryRun);
  for (const auto& [key, line] : session.exitLines) std::cout << line << '\n';
  std::cout.flush();
  std::cerr << atExit.str();
  return stopSignal ? 128 + stopSignal : code;
}

}  // namespace

// The locked zed reads terminal descriptions from the system's directories only: the variables that name
// others (and HOME, for ~/.terminfo) are not in its own environment once it has kept the login's.
void forgetTerminalDescriptionsOfTheUser() {
  for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) ::unsetenv(name);
}

int main(int argc, char** argv) {
  const zed::ZedOptions options = zed::parseZedOptions(std::vector<std::string>(argv + 1, argv + argc));
  // The system setting is read at every start, as a login shell ("-zed") and for -c as well, and before any
  // word is acted on: a locked user's words are refused, whatever they are.
  std::string stopped;
  const std::optional<zed::Restrictions> restrictions =
      zed::restrictionsOfThisRun(options, zed::kSystemSettingPath, zed::systemAccounts(), std::cerr, &stopped);
  if (!restrictions) {
    // On record too: a setting that cannot be used stops every user, and someone may be behind that.
    zed::SyslogSink sink;
    zed::logRefusal(sink, "", static_cast<unsigned>(zed::processUser()), stopped);
    return 1;
  }
  std::map<std::string, std::string> environment = zed::environmentMap(zed::hostEnvironmentEntries());
  std::vector<std::string> switches = options.switches;
  if (restrictions->locked) {
    const std::string self = ownDirectory(argv[0]) + "/zed";
    if (std::optional<std::string> refusal = zed::lockedRefusal(options, environment, self)) {
      zed::SyslogSink sink;
      const zed::Identity& who = restrictions->who;
      zed::logRefusal(sink, who.account ? who.account->name : "", static_cast<unsigned>(who.uid), *refusal);
      std::cerr << "zed: " << *refusal << "; use the menu\n";
      return 1;
    }
    switches = zed::lockedMenuSwitches(restrictions->menu);
    forgetTerminalDescriptionsOfTheUser();
  } else {
    if (!options.error.empty()) return usageError(options.error);
    if (options.help || options.version) return showHelpOrVersion(options, argv[0]);
    if (options.command) return zed::runCommandLine(options, std::cerr);
    if (options.exportMenu || options.importMenu) return exportOrImport(options);
  }
  // The menu's first start is forked now, before zed has done anything else; it waits to be told to start.
  const ReportPipe firstReport = openReportPipe();
  zed::EarlyMenu early(zed::runMenuOnTerminal, switches, "zd-menu", {firstReport.read});
  // A terminal that cannot show the menu is refused before anything starts.
  if (std::string refusal = terminalRefusal(environment); !refusal.empty()) {
    std::cerr << "zed: " << refusal << '\n';
    return 2;
  }
  return runMenuLoop(options, *restrictions, std::move(environment), switches, argv[0], early, firstReport);
}
