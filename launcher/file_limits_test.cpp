// Every file zed reads whole (the launch batch, a batch it calls, the menu file an export reads, a menu text
// an import reads) has a limit far above any real one: a sparse file of 4 GB is refused with a line, and
// memory stays bounded. Each case runs in a child that may map only 256 MB more than it has.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "batch/program_starter.h"
#include "console/dos.h"
#include "launcher/launch_batch_locator.h"
#include "launcher/menu_text_command.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

// The address space this process has mapped now, in bytes (the sanitizers map a great deal up front).
unsigned long long mappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// What `body` says, run in a child whose address space may grow by 256 MB at most.
std::string withBoundedMemory(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  pid_t child = startForked({}, [&] {
    ::close(report[0]);
    const rlim_t bound = mappedNow() + (256ull << 20);
    const rlimit limit{bound, bound};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    const std::string text = body();
    return ::write(report[1], text.data(), text.size()) < 0 ? 1 : 0;
  });
  ChildReport r = awaitReport(child, report);
  return r.exitCode == 0 ? r.text : "the child ended with " + std::to_string(r.exitCode) + ": " + r.text;
}

class FileLimitsTest : public ::testing::Test {
 protected:
  // A sparse file of 4 GB that begins with `start`.
  void huge(const std::string& relative, const std::string& start) {
    const fs::path p = scratch.write(relative, start);
    fs::resize_file(p, 4ull << 30);
  }
  Dos dos() const { return Dos(HostDosView({{'E', scratch.str()}}, scratch.str()), {}, ""); }

  ScratchDir scratch;
};

TEST_F(FileLimitsTest, AFileReadWholeIsRefusedPastItsLimit) {
  huge("BIG.BAT", "@ECHO OFF\r\nIF ERRORLEVEL==11 GOTO Y11\r\n:Y11\r\ntrue\r\n");
  huge("BIG.ZDL", "ZDMENU_BP6");
  huge("big.toml", "version = 1\n");
  scratch.write("CALLS.BAT", "@ECHO OFF\r\nCALL BIG.BAT\r\nECHO after\r\n");
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string said;  // in what the case says
  };
  const std::string big = scratch.str() + "/BIG.BAT";
  const Case cases[] = {
      {"the launch batch",
       [&] {
         Dos d = dos();
         std::ostringstream out;
         DryRunStarter dry(out);
         BatchRunner runner(d, dry, out);
         runner.checkLaunchBatch = [&d](const std::string& dosPath, const WholeFile& file) {
           return launchBatchRefusal(d, dosPath, file);
         };
         runner.runLaunchBatch("E:\\BIG.BAT", 11);
         return out.str();
       },
       big + " holds more than 1 MB, which no batch file does: it is not read"},
      {"a batch the launch batch calls",
       [&] {
         Dos d = dos();
         std::ostringstream out;
         DryRunStarter dry(out);
         BatchRunner runner(d, dry, out);
         runner.runFile("E:\\CALLS.BAT", {}, 0);
         return out.str();
       },
       "Batch file missing\n" + big + " holds more than 1 MB, which no batch file does: it is not read"},
      {"the menu file an export reads",
       [&] {
         std::ostringstream out, err;
         exportMenuText(scratch.str() + "/BIG.ZDL", HostPlace{{}, scratch.str(), {}}, out, err);
         return out.str() + err.str();
       },
       "BIG.ZDL: File too large"},
      {"a menu text file an import reads",
       [&] {
         std::istringstream none;
         std::ostringstream err;
         importMenuText(scratch.str() + "/big.toml", scratch.str() + "/NEW.ZDL", HostPlace{{}, scratch.str(), {}}, none,
                        err);
         return err.str();
       },
       "big.toml: holds more than 1024 KB, which no menu text does: it is not read"},
      {"a menu text on standard input",
       [&] {
         std::istringstream in("version = 1\n" + std::string(2u << 20, '#'));
         std::ostringstream err;
         importMenuText("-", scratch.str() + "/NEW.ZDL", HostPlace{{}, scratch.str(), {}}, in, err);
         return err.str();
       },
       "standard input: holds more than 1024 KB, which no menu text does: it is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = withBoundedMemory(c.run);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "NEW.ZDL"));
}

}  // namespace
}  // namespace zed
