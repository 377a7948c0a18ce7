#include "launcher/item_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <sstream>

#include "batch/program_starter.h"
#include "menudata/menu.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/syslog_record.h"

namespace zed {
namespace {

class RecordingSink : public LogSink {
 public:
  void write(int priority, const std::string& message) override { records.push_back({priority, message}); }
  std::vector<std::pair<int, std::string>> records;
};

ProgramLaunch launchOf(const std::string& line, const std::string& program, std::vector<std::string> arguments) {
  ProgramLaunch launch;
  launch.programLine = line;
  launch.hostProgram = program;
  launch.arguments = std::move(arguments);
  launch.hostDirectory = "/srv/tasks";
  launch.dosDirectory = "C:\\srv\\tasks";
  return launch;
}

// An item that prints and exits 7, really started: its start and end are on record, its output is not.
TEST(ItemLog, AnItemsStartAndEndAreRecordedWithoutItsOutput) {
  ScratchDir scratch;
  const std::string outFile = scratch.str() + "/out.txt";
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  std::ostringstream errors;
  HostProgramStarter host(errors);
  RecordingSink sink;
  LoggingStarter logged(host, sink, {"op (uid 1001)", "/srv/menus/TASKS.ZDL", "Nightly \"report\""});
  ProgramLaunch launch = launchOf("report --all", "/bin/sh", {"sh", "-c", "echo secret-output; exit 7"});
  launch.hostDirectory = scratch.str();
  launch.output = out;
  EXPECT_EQ(logged.start(launch), 7);
  ::close(out);
  EXPECT_EQ(scratch.read("out.txt"), "secret-output\n");
  ASSERT_EQ(sink.records.size(), 2u);
  const std::string item = "user op (uid 1001) menu /srv/menus/TASKS.ZDL item \"Nightly \"report\"\" directory " +
                           scratch.str() + " program line \"report --all\"";
  EXPECT_EQ(sink.records[0], std::make_pair(LOG_INFO, "started: " + item));
  EXPECT_EQ(sink.records[1].first, LOG_INFO);
  const std::string ended = "ended: " + item + ": exit status 7 after ";
  EXPECT_EQ(sink.records[1].second.substr(0, ended.size()), ended);
  EXPECT_TRUE(isDuration(sink.records[1].second.substr(ended.size()))) << sink.records[1].second;
  for (const auto& record : sink.records) EXPECT_EQ(record.second.find("secret"), std::string::npos);
}

TEST(ItemLog, AnEndBySignalOrAFailedStartIsSaid) {
  struct Fixed : ProgramStarter {
    std::optional<int> code;
    std::optional<int> start(const ProgramLaunch&) override { return code; }
  };
  for (auto [code, said] : {std::pair<std::optional<int>, std::string>{130, ": ended by signal 2 after "},
                            {std::nullopt, ": could not be started after "}}) {
    Fixed inner;
    inner.code = code;
    RecordingSink sink;
    LoggingStarter logged(inner, sink, {"op", "/m/M.ZDL", "T"});
    logged.start(launchOf("x", "/bin/x", {"x"}));
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_NE(sink.records[1].second.find(said), std::string::npos) << sink.records[1].second;
  }
}

// The programs of a pipe run side by side under the record as well, each with its start and end.
TEST(ItemLog, EachProgramOfAPipeIsRecordedAndTheyRunSideBySide) {
  std::ostringstream errors;
  HostProgramStarter host(errors);
  RecordingSink sink;
  LoggingStarter logged(host, sink, {"op", "/m/M.ZDL", "T"});
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // The first writes more than a pipe holds: it ends only because the second reads at the same time.
  ProgramLaunch writer = launchOf("yes | head", "/bin/sh", {"sh", "-c", "head -c 1000000 /dev/zero; exit 3"});
  writer.output = ends[1];
  writer.hostDirectory = "";
  ProgramLaunch reader = launchOf("yes | head", "/bin/sh", {"sh", "-c", "cat >/dev/null; exit 4"});
  reader.input = ends[0];
  reader.hostDirectory = "";
  auto first = logged.begin(writer);
  auto second = logged.begin(reader);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(logged.finish(*first), 3);
  EXPECT_EQ(logged.finish(*second), 4);
  ASSERT_EQ(sink.records.size(), 4u);
  EXPECT_EQ(sink.records[0].second.substr(0, 8), "started:");
  EXPECT_EQ(sink.records[1].second.substr(0, 8), "started:");
  EXPECT_NE(sink.records[2].second.find(": exit status 3 after "), std::string::npos) << sink.records[2].second;
  EXPECT_NE(sink.records[3].second.find(": exit status 4 after "), std::string::npos) << sink.records[3].second;
}

// A title or program line with a line break would forge a record of its own.
TEST(ItemLog, ControlCharactersCannotMakeARecordOfTheirOwn) {
  EXPECT_EQ(logText("a\nzed[1]: started: b\tc\\d\x7f"), "a\\x0Azed[1]: started: b\\x09c\\x5Cd\\x7F");
  EXPECT_EQ(logText("Grüße"), "Grüße");
}

TEST(ItemLog, TheTitleOfTheItemChosen) {
  ScratchDir scratch;
  Menu menu = menuOf({{1, 2, {"Backup  ", "C:\\", "backup", 0}}, {10, 1, {"Report", "C:\\", "report", 1}}});
  auto file = scratch.write("M.ZDL", encodeMenuFile(menu));
  EXPECT_EQ(itemTitle(file, 12), "Backup");
  EXPECT_EQ(itemTitle(file, 49), "Report");
  EXPECT_EQ(itemTitle(file, 11), "");
  EXPECT_EQ(itemTitle(scratch.str() + "/none.ZDL", 12), "");
}

// The real syslog(3) call, caught where the system logger would be: /dev/log in a mount namespace of the
// test's own, where no logger runs.
TEST(ItemLog, TheSystemLogGetsTheRecordAsZedInAuthpriv) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace of its own";
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    auto say = [&](const std::string& text, int code) {
      if (::write(report[1], text.data(), text.size()) < 0) code = 3;
      ::_exit(code);
    };
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0)
      say(std::string("no mount namespace: ") + std::strerror(errno), 77);
    int sock = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "/dev/log");
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) say("no socket", 1);
    {
      SyslogSink sink;
      sink.write(LOG_INFO, "started: user op");
    }
    char buffer[512];
    ssize_t n = ::recv(sock, buffer, sizeof buffer - 1, MSG_DONTWAIT);
    say(n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "nothing logged", n > 0 ? 0 : 1);
  }
  const ChildReport end = awaitReport(child, report);
  const std::string& got = end.text;
  if (end.exitCode == 77) GTEST_SKIP() << got;
  ASSERT_TRUE(end.exitCode == 0) << got;
  EXPECT_EQ(zedMessage(got, child), "started: user op") << got;
}

}  // namespace
}  // namespace zed
