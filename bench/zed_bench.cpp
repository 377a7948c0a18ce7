// zed-bench: runs the menu program (directly and through its launcher zed) and the peers `dialog --menu`
// and `whiptail --menu` with the same twenty titles, each in a pseudo-terminal of 80 x 25, and prints one
// table of what each writes to the terminal, how soon its first screen is complete, what it costs while
// idle, and how fast an item is started and the menu is back, against a bash loop around dialog.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/report_table.h"
#include "bench/session_probe.h"
#include "console/dos.h"
#include "menudata/menu.h"
#include "save/save.h"

namespace {

using namespace zed::bench;
using std::chrono::milliseconds;

const char* const kTitles[20] = {"Text editor",  "File manager", "Mail",          "News reader", "Spreadsheet",
                                 "Database",     "Calendar",     "Address book",  "Calculator",  "Terminal session",
                                 "Backup",       "Disk check",   "Print queue",   "Chess",       "Paint",
                                 "Music player", "Notes",        "System status", "Compiler",    "Shell"};

const char kUsage[] =
    "usage: zed-bench [--runs N] [--idle SECONDS] [--zed PATH] [--dialog PATH] [--whiptail PATH] [--dump DIR]\n"
    "  --runs N          start-up and relaunch runs per program (default 11)\n"
    "  --idle SECONDS    idle stretch watched (default 10)\n"
    "  --zed PATH        the launcher (default: zed beside zed-bench; zd-menu is beside it)\n"
    "  --dialog PATH     the first peer (default: dialog on PATH)\n"
    "  --whiptail PATH   the second peer (default: whiptail on PATH)\n"
    "  --dump DIR        write the bytes of each step of the full runs into DIR\n";

struct Options {
  int runs = 11;
  int idleSeconds = 10;
  std::string zed, dialog = "dialog", whiptail = "whiptail";
  std::string dump;  // a directory for the bytes of each step, or empty
};

std::string ownDirectory() {
  std::string self(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return ".";
  self.resize(static_cast<size_t>(n));
  return std::filesystem::path(self).parent_path().string();
}

int positive(const char* option, const std::string& value) {
  size_t end = 0;
  int n = 0;
  try {
    n = std::stoi(value, &end);
  } catch (const std::exception&) {
    end = 0;
  }
  if (end != value.size() || n < 1)
    throw std::runtime_error(std::string(option) + " takes a whole number of at least 1");
  return n;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  o.zed = ownDirectory() + "/zed";
  enum { kRuns = 256, kIdle, kZed, kDialog, kWhiptail, kDump, kHelp };
  static const option longOptions[] = {{"runs", required_argument, nullptr, kRuns},
                                       {"idle", required_argument, nullptr, kIdle},
                                       {"zed", required_argument, nullptr, kZed},
                                       {"dialog", required_argument, nullptr, kDialog},
                                       {"whiptail", required_argument, nullptr, kWhiptail},
                                       {"dump", required_argument, nullptr, kDump},
                                       {"help", no_argument, nullptr, kHelp},
                                       {nullptr, 0, nullptr, 0}};
  ::opterr = 0;
  int id;
  while ((id = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1) {
    switch (id) {
      case kRuns:
        o.runs = positive("--runs", ::optarg);
        break;
      case kIdle:
        o.idleSeconds = positive("--idle", ::optarg);
        break;
      case kZed:
        o.zed = ::optarg;
        break;
      case kDialog:
        o.dialog = ::optarg;
        break;
      case kWhiptail:
        o.whiptail = ::optarg;
        break;
      case kDump:
        o.dump = ::optarg;
        break;
      case kHelp:
        std::cout << kUsage;
        std::exit(0);
      case ':':
        throw std::runtime_error(std::string(argv[::optind - 1]) + " needs a value");
      default:
        throw std::runtime_error(std::string("unknown option ") + argv[::optind - 1] + " (try --help)");
    }
  }
  if (::optind < argc) throw std::runtime_error(std::string("unexpected ") + argv[::optind] + " (try --help)");
  return o;
}

// The menu of twenty items and its launch batch in `dir`; every item runs the item program in its own
// directory.
void writeMenu(const std::string& dir, const std::string& itemDirectory) {
  zed::Menu menu;
  menu.borderColor = 7;
  menu.normalColor = 3;
  menu.highlightSet = 14;
  const std::string itemPath = zed::HostDosView({}, "/").dosNameOf(itemDirectory);
  for (int row = 1; row <= zed::kItemRows; ++row)
    for (int column = 1; column <= zed::kItemColumns; ++column) {
      zed::MenuItem& item = menu.item(row, column);
      item.title = kTitles[zed::itemNumber(row, column) - 1];
      item.path = itemPath;
      item.filename = kItemProgram;
    }
  std::ofstream(dir + "/DEFLTMNU.ZDL", std::ios::binary) << zed::encodeMenuFile(menu);
  std::ofstream(dir + "/DEFLTMNU.BAT", std::ios::binary) << zed::launchBatchText(menu);
  if (!std::filesystem::exists(dir + "/DEFLTMNU.BAT")) throw std::runtime_error("cannot write the menu files");
}

std::vector<std::string> environment(const std::string& scratch) {
  const char* path = std::getenv("PATH");
  return {"TERM=xterm-256color",
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8",
          "ESCDELAY=25",
          "HOME=" + scratch,
          std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
          std::string(kItemLogVariable) + "=" + scratch + "/item.log"};
}

bool allTitles(const Screen& s) {
  return std::all_of(std::begin(kTitles), std::end(kTitles), [&](const char* t) { return s.contains(t); });
}

// The menu's first screen is complete when the frame's last corner and the status line's clock are on
// show with every title.
bool menuComplete(const Screen& s) {
  if (s.at(21, 79).ch != U'\u255d') return false;
  const std::string half = s.text(25, 9, 10);
  return (half == "AM" || half == "PM") && allTitles(s);
}

// dialog draws its buttons last; whiptail its frame's last corner.
bool dialogComplete(const Screen& s) { return s.contains(kTitles[0]) && s.contains("<Cancel>"); }
bool whiptailComplete(const Screen& s) { return dialogComplete(s) && s.at(25, 80).ch == U'\u2518'; }

struct Samples {
  std::vector<double> seconds, bytes;
  void add(const FirstScreen& f) {
    seconds.push_back(f.seconds);
    bytes.push_back(static_cast<double>(f.bytes));
  }
};

// One run with everything: first screen, one Down key between two updates of the program's own, an
// idle stretch, the peak memory.
Figures fullRun(const Subject& subject, int idleSeconds, Samples& samples, const std::string& dump) {
  SessionProbe probe(subject);
  FirstScreen first = probe.firstScreen(milliseconds(10000));
  samples.add(first);
  Figures f;
  for (int attempt = 0;; ++attempt) {
    probe.settle();
    f.down = probe.press(probe.downKey(), milliseconds(500));
    if (f.down.floor.changedCells == 0) throw std::runtime_error(subject.label + ": Down changed nothing");
    if (f.down.bursts == 1) break;
    if (attempt == 4) throw std::runtime_error(subject.label + ": the Down key kept meeting other updates");
  }
  probe.settle();
  f.idle = probe.idle(milliseconds(idleSeconds * 1000));
  f.peakKb = probe.peakResidentKb();
  probe.quit();
  if (!dump.empty()) {
    std::filesystem::create_directories(dump);
    std::string name = subject.label;
    std::replace(name.begin(), name.end(), ' ', '-');
    for (auto [step, bytes] : {std::pair{"first-screen", &first.output}, std::pair{"down", &f.down.output},
                               std::pair{"idle", &f.idle.output}})
      std::ofstream(dump + "/" + name + "-" + step + ".out", std::ios::binary) << *bytes;
  }
  return f;
}

std::string today() {
  std::time_t now = std::time(nullptr);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return buffer;
}

// The first screens of zd-menu, zd-menu through zed and the peers (`programs`, in the table's order) and of the
// floor, taking turns, and the full run of each.
Report startUpFigures(const Subject* const programs[4], const Options& o, const std::string& item,
                      const std::string& scratch, const std::vector<std::string>& env) {
  // The floor of a first screen: a static program that only writes zd-menu's bytes, in one write; the bytes
  // are those of a first run of zd-menu, which also warms the caches for all.
  std::string menuBytes;
  {
    SessionProbe probe(*programs[0]);
    menuBytes = probe.firstScreen(milliseconds(10000)).output;
    probe.quit();
  }
  const std::string bytesFile = scratch + "/first-screen.out";
  std::ofstream(bytesFile, std::ios::binary) << menuBytes;
  const Subject oneWrite{"one write", {item, "--show", bytesFile}, env, scratch, "", menuComplete};

  const Subject* subjects[5] = {programs[0], programs[1], programs[2], programs[3], &oneWrite};
  Samples samples[5];
  std::cerr << "zed-bench: " << o.runs << " start-up runs of each program and of the floor, a full run of each with "
            << o.idleSeconds << " idle seconds, then " << o.runs << " relaunches through zed and through the loop\n";
  // Start-up runs, the programs and the floor taking turns so that a busy moment of the machine hits all of them.
  for (int i = 0; i + 1 < o.runs; ++i)
    for (int s = 0; s < 5; ++s) {
      SessionProbe probe(*subjects[s]);
      samples[s].add(probe.firstScreen(milliseconds(10000)));
      probe.quit();
    }
  Report report;
  Figures* figures[4] = {&report.menu, &report.zed, &report.dialog, &report.whiptail};
  for (int s = 0; s < 4; ++s) {
    *figures[s] = fullRun(*subjects[s], o.idleSeconds, samples[s], o.dump);
    figures[s]->start = spreadOf(samples[s].seconds);
    std::vector<double> bytes = samples[s].bytes;
    figures[s]->firstScreenBytes = static_cast<long>(spreadOf(bytes).median);
  }
  {
    SessionProbe probe(oneWrite);
    samples[4].add(probe.firstScreen(milliseconds(10000)));
    probe.quit();
  }
  report.floor = spreadOf(samples[4].seconds);
  return report;
}

int run(const Options& o) {
  char scratchTemplate[] = "/tmp/zed-bench-XXXXXX";
  if (!::mkdtemp(scratchTemplate)) throw std::runtime_error("cannot make a scratch directory");
  const std::string scratch = scratchTemplate;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(dir, e);
    }
  } cleanup{scratch};
  const std::string item = ownDirectory() + "/" + kItemProgram;
  if (::access(item.c_str(), X_OK) != 0) throw std::runtime_error("no " + item + " (build the zed-bench-item target)");
  writeMenu(scratch, ownDirectory());
  const std::string itemLog = scratch + "/item.log";
  const std::vector<std::string> env = environment(scratch);

  std::vector<std::string> dialogArgs = {o.dialog, "--no-tags", "--menu", "Choose a program", "25", "80", "20"};
  std::vector<std::string> whiptailArgs = {o.whiptail, "--notags", "--menu", "Choose a program", "25", "80", "17"};
  std::vector<std::string> tagsAndTitles;
  for (int i = 0; i < 20; ++i) {
    tagsAndTitles.push_back(std::to_string(i + 1));
    tagsAndTitles.push_back(kTitles[i]);
  }
  dialogArgs.insert(dialogArgs.end(), tagsAndTitles.begin(), tagsAndTitles.end());
  whiptailArgs.insert(whiptailArgs.end(), tagsAndTitles.begin(), tagsAndTitles.end());

  // The menu program without its launcher, with the marker the launcher would set.
  std::vector<std::string> directEnvironment = env;
  directEnvironment.push_back("ZDCT=Z");
  const std::string zdMenu = std::filesystem::path(o.zed).parent_path().string() + "/zd-menu";
  const Subject menu{"zd-menu", {zdMenu, "/Z"}, directEnvironment, scratch, "", menuComplete};
  const Subject zed{"zd-menu through zed", {o.zed, "/Z"}, env, scratch, "zd-menu", menuComplete};
  const Subject dialog{"dialog", dialogArgs, env, scratch, "", dialogComplete};
  const Subject whiptail{"whiptail", whiptailArgs, env, scratch, "", whiptailComplete};
  // The peer's relaunch: a shell loop that shows the menu, runs the item chosen, and shows the menu again.
  std::vector<std::string> loopArgs = {
      "bash", "-c",
      "item=$1; shift; while \"$@\" 2>\"$HOME/choice\"; do read -r _ <\"$HOME/choice\"; "
      "\"$item\"; done",
      "bench-loop", item};
  loopArgs.insert(loopArgs.end(), dialogArgs.begin(), dialogArgs.end());
  const Subject loop{"bash loop around dialog", loopArgs, env, scratch, "", dialogComplete};

  const Subject* programs[4] = {&menu, &zed, &dialog, &whiptail};
  Report report = startUpFigures(programs, o, item, scratch, env);
  const Spread& floor = report.floor;

  // Relaunches, zed and the loop taking turns.
  SessionProbe zedProbe(zed), loopProbe(loop);
  zedProbe.firstScreen(milliseconds(10000));
  loopProbe.firstScreen(milliseconds(10000));
  std::vector<double> enter[2], back[2];
  for (int i = 0; i < o.runs; ++i)
    for (int p = 0; p < 2; ++p) {
      SessionProbe& probe = p == 0 ? zedProbe : loopProbe;
      probe.drain(milliseconds(100));
      Relaunch r = probe.relaunch(itemLog, milliseconds(10000));
      enter[p].push_back(r.enterToStart);
      back[p].push_back(r.endToMenu);
    }
  zedProbe.quit();
  loopProbe.quit();
  report.zed.enterToItem = spreadOf(enter[0]);
  report.zed.itemToMenu = spreadOf(back[0]);
  report.dialog.enterToItem = spreadOf(enter[1]);
  report.dialog.itemToMenu = spreadOf(back[1]);

  std::cout
      << "Taken " << today() << " on a machine with " << std::thread::hardware_concurrency()
      << " cores (nproc); terminal 80 x 25, TERM=xterm-256color, LANG=C.UTF-8.\n\n"
      << markdownTable(tableRows(report)) << "\n"
      << "The floor, a static program that writes zd-menu's first-screen bytes in one write and does nothing else, "
         "measured the same way in turn with the others: "
      << spreadText(floor) << " ms, " << std::fixed << std::setprecision(2) << floor.median / report.dialog.start.median
      << " × dialog's median.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parseOptions(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "\nzed-bench: " << e.what() << '\n';
    return 1;
  }
}
