// Any bytes as a batch file, run by the launch batch runner in dry-run mode at every errorlevel the launcher
// passes on. Never a crash; never a process started (the dry-run starter only reports) and no file written
// (redirections are only reported); a batch that loops
// forever is cut off after a bounded number of lines, as Ctrl+C would.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "batch/program_starter.h"
#include "console/dos.h"
#include "testsupport/scratch_dir.h"

using namespace zed;

namespace {

// Reports like the dry run, and counts what it would have started.
class CountingDryRun : public ProgramStarter {
 public:
  explicit CountingDryRun(std::ostream& out) : dryRun_(out) {}
  std::optional<int> start(const ProgramLaunch& launch) override {
    ++started;
    return dryRun_.start(launch);
  }
  int started = 0;

 private:
  DryRunStarter dryRun_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchDir dir;
  static bool made = [] {
    dir.mkdir("GAMES");
    dir.write("GAMES/GO.BAT", "@ECHO OFF\r\nECHO go\r\n\x1a");
    return true;
  }();
  (void)made;
  dir.write("MENU.BAT", std::string(reinterpret_cast<const char*>(data), size));

  const int levels[] = {0, 11, 32, 50, 55};
  for (int level : levels) {
    Dos dos(HostDosView({{'C', dir.str()}}, dir.str()), {{"PATH", "C:\\GAMES"}}, "");
    std::ostringstream out;
    CountingDryRun starter(out);
    BatchRunner runner(dos, starter, out);
    runner.dryRun = true;  // redirections are reported, never opened
    long lines = 0;
    runner.interrupted = [&lines] { return ++lines > 5000; };
    runner.runFile("C:\\MENU.BAT", {}, level);
    if (dos.writtenHostPaths().size() != 0) abort();
  }
  return 0;
}
