// zed-bench: runs the menu program (through its launcher zed) and the peer `dialog --menu` with the same
// twenty titles, each in a pseudo-terminal of 80 x 25, and prints one table of what each writes to the
// terminal, how soon its first screen is complete, and what it costs while idle.
#include <poll.h>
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
#include "menudata/menu.h"

namespace {

using namespace zed::bench;
using std::chrono::milliseconds;

const char* const kTitles[20] = {
    "Text editor",     "File manager",       "Mail",          "News reader",      "Spreadsheet",
    "Database",        "Calendar",           "Address book",  "Calculator",       "Terminal session",
    "Backup",          "Disk check",         "Print queue",   "Chess",            "Paint",
    "Music player",    "Notes",              "System status", "Compiler",         "Shell"};

struct Options {
  int runs = 11;
  int idleSeconds = 10;
  std::string zed, dialog = "dialog";
  std::string dump;  // a directory for the bytes of each step, or empty
  bool waitLoop = false;  // be the reference loop (see waitLoop below)
};

std::string ownDirectory() {
  std::string self(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0) return ".";
  self.resize(static_cast<size_t>(n));
  return std::filesystem::path(self).parent_path().string();
}

Options parseOptions(int argc, char** argv) {
  Options o;
  o.zed = ownDirectory() + "/zed";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--runs") o.runs = std::stoi(value());
    else if (a == "--idle") o.idleSeconds = std::stoi(value());
    else if (a == "--zed") o.zed = value();
    else if (a == "--dialog") o.dialog = value();
    else if (a == "--dump") o.dump = value();
    else if (a == "--wait-loop") o.waitLoop = true;
    else if (a == "--help") {
      std::cout << "usage: zed-bench [--runs N] [--idle SECONDS] [--zed PATH] [--dialog PATH] [--dump DIR]\n"
                   "  --runs N        start-up runs per program (default 11)\n"
                   "  --idle SECONDS  idle stretch watched (default 10)\n"
                   "  --zed PATH      the launcher (default: zed beside zed-bench)\n"
                   "  --dialog PATH   the peer (default: dialog on PATH)\n"
                   "  --dump DIR      write the bytes of each step of the full runs into DIR\n";
      std::exit(0);
    } else {
      throw std::runtime_error("unknown option " + a + " (try --help)");
    }
  }
  if (o.runs < 1 || o.idleSeconds < 1) throw std::runtime_error("--runs and --idle must be at least 1");
  return o;
}

// The menu file of twenty items in `dir`; every item runs a harmless program in the root directory.
void writeMenu(const std::string& dir) {
  zed::Menu menu;
  menu.borderColor = 7;
  menu.normalColor = 3;
  menu.highlightSet = 14;
  for (int row = 1; row <= zed::kItemRows; ++row)
    for (int column = 1; column <= zed::kItemColumns; ++column) {
      zed::MenuItem& item = menu.item(row, column);
      item.title = kTitles[zed::itemNumber(row, column) - 1];
      item.path = "C:\\";
      item.filename = "true";
    }
  std::ofstream(dir + "/DEFLTMNU.ZDL", std::ios::binary) << zed::encodeMenuFile(menu);
  if (!std::filesystem::exists(dir + "/DEFLTMNU.ZDL")) throw std::runtime_error("cannot write the menu file");
}

std::vector<std::string> environment(const std::string& home) {
  const char* path = std::getenv("PATH");
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "ESCDELAY=25", "HOME=" + home,
          std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
}

// The menu's first screen is complete when the frame's last corner and the status line's clock are on
// show with every title.
bool menuComplete(const Screen& s) {
  if (s.at(20, 78).ch != U'\u255d') return false;
  const std::string half = s.text(24, 8, 2);
  if (half != "AM" && half != "PM") return false;
  return std::all_of(std::begin(kTitles), std::end(kTitles), [&](const char* t) { return s.contains(t); });
}

// dialog draws its buttons last.
bool peerComplete(const Screen& s) { return s.contains(kTitles[0]) && s.contains("<Cancel>"); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Samples {
  std::vector<double> seconds, bytes;
};

void addFirstScreen(Samples& s, const FirstScreen& f) {
  s.seconds.push_back(f.seconds);
  s.bytes.push_back(static_cast<double>(f.bytes));
}

// One run with everything: first screen, one Down key between two updates of the program's own, an
// idle stretch, the peak memory.
Figures fullRun(const Subject& subject, int idleSeconds, Samples& samples, const std::string& dump) {
  SessionProbe probe(subject);
  FirstScreen first = probe.firstScreen(milliseconds(10000));
  addFirstScreen(samples, first);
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
    for (auto [step, bytes] : {std::pair{"first-screen", &first.output}, std::pair{"down", &f.down.output},
                               std::pair{"idle", &f.idle.output}})
      std::ofstream(dump + "/" + subject.label + "-" + step + ".out", std::ios::binary) << *bytes;
  }
  return f;
}

void summarise(Figures& f, const Samples& s) {
  f.startRuns = static_cast<int>(s.seconds.size());
  f.startMedian = median(s.seconds);
  f.startMin = *std::min_element(s.seconds.begin(), s.seconds.end());
  f.startMax = *std::max_element(s.seconds.begin(), s.seconds.end());
  f.firstScreenBytes = static_cast<long>(median(s.bytes));
}

std::string today() {
  std::time_t now = std::time(nullptr);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", std::localtime(&now));
  return buffer;
}

// The idle floor of the menu's design: a loop that only waits up to 10 ms for input on its terminal, a
// hundred times a second, until a key arrives. Measured the same way as the programs.
int waitLoop() {
  std::cout << "waiting" << std::flush;
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  while (::poll(&in, 1, 10) == 0) {
  }
  return 0;
}

// The reference loop's processor time over `idleSeconds`, in % of one core.
double waitLoopCpuPercent(int idleSeconds, const std::string& scratch) {
  Subject loop{"wait loop", {ownDirectory() + "/zed-bench", "--wait-loop"}, environment(scratch), scratch, "",
               [](const Screen& s) { return s.contains("waiting"); }};
  SessionProbe probe(loop);
  probe.firstScreen(milliseconds(10000));
  IdleResult idle = probe.idle(milliseconds(idleSeconds * 1000));
  probe.quit();
  double cpu = idle.runSeconds >= 0 ? idle.runSeconds : idle.cpuSeconds;
  return 100.0 * cpu / idle.seconds;
}

int run(const Options& o) {
  if (o.waitLoop) return waitLoop();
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
  writeMenu(scratch);

  Subject menu{"zd-menu", {o.zed, "/Z"}, environment(scratch), scratch, "zd-menu", menuComplete};
  std::vector<std::string> peerArgs = {o.dialog, "--no-tags", "--menu", "Choose a program", "25", "80", "20"};
  for (int i = 0; i < 20; ++i) {
    peerArgs.push_back(std::to_string(i + 1));
    peerArgs.push_back(kTitles[i]);
  }
  Subject peer{"dialog", peerArgs, environment(scratch), scratch, "", peerComplete};
  // The menu program without its launcher, with the marker the launcher would set: how much of the
  // start-up time is the launcher's.
  std::vector<std::string> directEnvironment = environment(scratch);
  directEnvironment.push_back("ZDCT=Z");
  Subject direct{"zd-menu without zed", {std::filesystem::path(o.zed).parent_path().string() + "/zd-menu", "/Z"},
                 directEnvironment, scratch, "", menuComplete};

  // Start-up runs, the two programs taking turns so that a busy moment of the machine hits both.
  Samples menuSamples, peerSamples, directSamples;
  std::cerr << "zed-bench: " << o.runs << " start-up runs of each program, then a full run of each with "
            << o.idleSeconds << " idle seconds\n";
  for (int i = 0; i < o.runs; ++i) {
    for (auto [subject, samples] : {std::pair{&menu, &menuSamples}, std::pair{&peer, &peerSamples},
                                    std::pair{&direct, &directSamples}}) {
      if (i + 1 == o.runs && subject != &direct) continue;  // the full run below is the last one
      SessionProbe probe(*subject);
      addFirstScreen(*samples, probe.firstScreen(milliseconds(10000)));
      probe.quit();
    }
  }
  Figures menuFigures = fullRun(menu, o.idleSeconds, menuSamples, o.dump);
  Figures peerFigures = fullRun(peer, o.idleSeconds, peerSamples, o.dump);
  summarise(menuFigures, menuSamples);
  summarise(peerFigures, peerSamples);
  Figures directFigures;
  summarise(directFigures, directSamples);
  double floorCpu = waitLoopCpuPercent(o.idleSeconds, scratch);

  std::cout << "Taken " << today() << " on a machine with " << std::thread::hardware_concurrency()
            << " cores (nproc); terminal 80 x 25, TERM=xterm-256color, LANG=C.UTF-8.\n\n"
            << markdownTable(tableRows(menuFigures, peerFigures, "dialog"), "zd-menu", "dialog") << "\n"
            << "Without the launcher (zd-menu started directly, ZDCT set), time to its first complete screen: "
            << startTimeText(directFigures) << " ms.\n"
            << "A loop that only waits up to 10 ms for input on its terminal, a hundred times a second (the floor of "
               "the menu's idle design), measured the same way: "
            << std::fixed << std::setprecision(2) << floorCpu << " % of one core.\n";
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
