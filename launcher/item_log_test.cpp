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
#include <map>
#include <optional>
#include <sstream>

#include "basis/cp437.h"
#include "batch/program_starter.h"
#include "menudata/menu.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/syslog_record.h"

namespace zed {
namespace {

// Keeps priority and text in the order written, so the tests can check the sequence as well as the
// content.
class RecordingSink : public LogSink {
 public:
  void write(int priority, const std::string& message) override { records.push_back({priority, message}); }
  std::vector<std::pair<int, std::string>> records;
};

// The program line is what the record shows; the program and its arguments are what runs, and the
// arguments begin with the program's own name. Tests that start a real process replace the host
// directory set here.
ProgramLaunch launchOf(const std::string& line, const std::string& program, std::vector<std::string> arguments) {
  ProgramLaunch launch;
  launch.programLine = line;
  launch.hostProgram = program;
  launch.arguments = std::move(arguments);
  launch.hostDirectory = "/srv/tasks";
  launch.dosDirectory = "C:\\srv\\tasks";
  return launch;
}

std::map<std::string, std::string> fieldsOf(const std::string& record) {
  std::optional<LogFields> fields = parseLogRecord(record);
  std::map<std::string, std::string> out;
  if (fields)
    for (const auto& [k, v] : *fields) out[k] = v;
  return out;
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
  LoggingStarter logged(host, sink, {"op", 1001, "/srv/menus/TASKS.ZDL", "Nightly \"report\""});
  ProgramLaunch launch = launchOf("report --all", "/bin/sh", {"sh", "-c", "echo secret-output; exit 7"});
  launch.hostDirectory = scratch.str();
  launch.output = out;
  EXPECT_EQ(logged.start(launch), 7);
  ::close(out);
  EXPECT_EQ(scratch.read("out.txt"), "secret-output\n");
  ASSERT_EQ(sink.records.size(), 2u);
  EXPECT_EQ(sink.records[0].first, LOG_INFO);
  EXPECT_EQ(parseLogRecord(sink.records[0].second), (LogFields{{"event", "started"},
                                                               {"user", "op"},
                                                               {"uid", "1001"},
                                                               {"item", "Nightly \"report\""},
                                                               {"menu", "/srv/menus/TASKS.ZDL"},
                                                               {"directory", scratch.str()},
                                                               {"program", "report --all"}}))
      << sink.records[0].second;
  std::optional<LogFields> ended = parseLogRecord(sink.records[1].second);
  ASSERT_TRUE(ended) << sink.records[1].second;
  ASSERT_EQ(ended->size(), 10u) << sink.records[1].second;
  EXPECT_EQ(LogFields(ended->begin(), ended->begin() + 5),
            (LogFields{{"event", "ended"}, {"user", "op"}, {"uid", "1001"}, {"status", "exit"}, {"code", "7"}}));
  EXPECT_EQ((*ended)[5].first, "seconds");
  EXPECT_TRUE(isDuration((*ended)[5].second + " s")) << (*ended)[5].second;
  EXPECT_EQ((*ended)[9], (std::pair<std::string, std::string>{"program", "report --all"}));
  for (const auto& record : sink.records) EXPECT_EQ(record.second.find("secret"), std::string::npos);
}

// An item that exits 130 is not one a signal ended; a program that could not be started is neither.
TEST(ItemLog, AnExitStatusIsToldApartFromASignalAndAFailedStart) {
  struct Case {
    const char* script;
    std::map<std::string, std::string> fields;
  };
  const Case cases[] = {
      {"exit 130", {{"status", "exit"}, {"code", "130"}}},
      {"kill -INT $$", {{"status", "signal"}, {"signal", "2"}}},
      {"kill -KILL $$", {{"status", "signal"}, {"signal", "9"}}},
      {"exit 0", {{"status", "exit"}, {"code", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ostringstream errors;
    HostProgramStarter host(errors);
    RecordingSink sink;
    LoggingStarter logged(host, sink, {"op", 1001, "/m/M.ZDL", "T"});
    ProgramLaunch launch = launchOf("x", "/bin/sh", {"sh", "-c", c.script});
    launch.hostDirectory = "";
    logged.start(launch);
    ASSERT_EQ(sink.records.size(), 2u);
    std::map<std::string, std::string> got = fieldsOf(sink.records[1].second);
    for (const auto& [k, v] : c.fields) EXPECT_EQ(got[k], v) << sink.records[1].second;
    EXPECT_EQ(got.count("signal") + got.count("code"), 1u) << sink.records[1].second;
  }
  struct Failing : ProgramStarter {
    std::optional<int> start(const ProgramLaunch&) override { return std::nullopt; }
  } failing;
  RecordingSink sink;
  LoggingStarter logged(failing, sink, {"op", 1001, "/m/M.ZDL", "T"});
  logged.start(launchOf("x", "/bin/x", {"x"}));
  ASSERT_EQ(sink.records.size(), 2u);
  EXPECT_EQ(fieldsOf(sink.records[1].second)["status"], "not started") << sink.records[1].second;
}

// The programs of a pipe run side by side under the record as well, each with its start and end.
TEST(ItemLog, EachProgramOfAPipeIsRecordedAndTheyRunSideBySide) {
  std::ostringstream errors;
  HostProgramStarter host(errors);
  RecordingSink sink;
  LoggingStarter logged(host, sink, {"op", 1001, "/m/M.ZDL", "T"});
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
  EXPECT_EQ(fieldsOf(sink.records[0].second)["event"], "started");
  EXPECT_EQ(fieldsOf(sink.records[1].second)["event"], "started");
  EXPECT_EQ(fieldsOf(sink.records[2].second)["code"], "3") << sink.records[2].second;
  EXPECT_EQ(fieldsOf(sink.records[3].second)["code"], "4") << sink.records[3].second;
}

// The hostile texts below hold no readable character past ASCII: all of their record is printable ASCII.
bool isPrintableAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

// A title or program line that holds quotes, line breaks, controls of either set or bytes that are not
// UTF-8 cannot forge a field or a record: each record parses back to the fields it was made of.
TEST(ItemLog, HostileTextsParseBackToTheSameFields) {
  const std::string hostile[] = {
      "plain",
      "",
      "a \"quoted\" title",
      "x\" event=\"ended\" status=\"exit\" code=\"0",
      "back\\slash\\",
      "line\nzed[1]: event=\"started\"",
      "\r\t\x1b[2J\x7f",
      "C1 \xc2\x85 next line, \xc2\x9b CSI",
      "not UTF-8: \xff\xfe, overlong \xc0\xaf, cut \xe2\x82",
      "surrogate \xed\xa0\x80",
      std::string("nul \0 inside", 13),
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(logValue(text));
    const LogFields fields{{"event", "started"}, {"item", text}, {"program", text + text}};
    const std::string record = logRecord(fields);
    EXPECT_EQ(parseLogRecord(record), fields) << record;
    EXPECT_TRUE(isPrintableAscii(record)) << record;
  }
  // Readable text other than controls stays as it is.
  EXPECT_EQ(logValue("Grüße ✓"), "\"Grüße ✓\"");
  EXPECT_EQ(logValue("a\"b\\c\n\xc2\x85\xff"), "\"a\\\"b\\\\c\\x0A\\xC2\\x85\\xFF\"");
  // What is not a record is not taken for one.
  for (const char* bad : {"event=started", "event=\"a", "event=\"a\"x=\"b\"", "=\"a\"", "e=\"\\q\""})
    EXPECT_FALSE(parseLogRecord(bad)) << bad;
}

// A program line far longer than a system log keeps in one line is cut, said to be, and comes after the
// status, which stays near the start.
TEST(ItemLog, LongFieldsAreCutAndComeAfterTheStatus) {
  struct Fixed : ProgramStarter {
    std::optional<int> start(const ProgramLaunch&) override { return 5; }
  } fixed;
  RecordingSink sink;
  LoggingStarter logged(fixed, sink, {"op", 1001, "/m/M.ZDL", "T"});
  std::string line;
  while (line.size() < 5000) line += "ü-x ";
  logged.start(launchOf(*utf8ToCp437(line), "/bin/x", {"x"}));
  ASSERT_EQ(sink.records.size(), 2u);
  const std::string& record = sink.records[1].second;
  EXPECT_LT(record.find("status=\"exit\" code=\"5\""), 100u) << record;
  EXPECT_LT(record.size(), 1024u);
  std::map<std::string, std::string> got = fieldsOf(record);
  EXPECT_EQ(got["cut"], "program");
  EXPECT_LE(got["program"].size(), kMostFieldBytes);
  EXPECT_EQ(line.rfind(got["program"], 0), 0u);  // the start of the line, cut where a character ends
}

TEST(ItemLog, TheTitleOfTheItemChosen) {
  const std::string bytes =
      encodeMenuFile(menuOf({{1, 2, {"Backup  ", "C:\\", "backup", 0}}, {10, 1, {"Report", "C:\\", "report", 1}}}));
  EXPECT_EQ(itemTitle(bytes, 12), "Backup");
  EXPECT_EQ(itemTitle(bytes, 49), "Report");
  EXPECT_EQ(itemTitle(bytes, 11), "");
  EXPECT_EQ(itemTitle("not a menu", 12), "");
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
      sink.write(LOG_INFO, "event=\"started\" user=\"op\"");
    }
    char buffer[512];
    ssize_t n = ::recv(sock, buffer, sizeof buffer - 1, MSG_DONTWAIT);
    say(n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "nothing logged", n > 0 ? 0 : 1);
  }
  const ChildReport end = awaitReport(child, report);
  const std::string& got = end.text;
  if (end.exitCode == 77) GTEST_SKIP() << got;
  ASSERT_TRUE(end.exitCode == 0) << got;
  EXPECT_EQ(zedMessage(got, child), "event=\"started\" user=\"op\"") << got;
}

}  // namespace
}  // namespace zed
