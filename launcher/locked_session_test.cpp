// The locked menu as an operator meets it: zed --locked run as an unprivileged user (uid 4242) in tmux.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "menudata/menu.h"
#include "save/save.h"
#include "testsupport/child_process.h"
#include "testsupport/menu_of.h"
#include "testsupport/reachable_copies.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/syslog_record.h"
#include "testsupport/tmux_session.h"

namespace zed {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOperator = 4242, kStranger = 4243;

bool framed(const std::string& screen) {
  return screen.rfind("╔", 0) == 0 && screen.find("Press the ESC key to exit.") != std::string::npos;
}

class LockedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: zed runs as uid 4242, menu files belong to others";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    // zed runs as the operator, who may not reach the build tree: it runs from copies.
    programs = std::make_unique<ReachableCopies>(std::vector<std::string>{
        std::string(ZED_BINARY_DIR) + "/bin/zed", std::string(ZED_BINARY_DIR) + "/bin/zd-menu"});
    bin = programs->dir();
    ::chmod(scratch.str().c_str(), 0755);
    script("bin/sleeper", "#!/bin/sh\necho sleeping; exec sleep 600\n");
    script("bin/envdump", "#!/bin/sh\nenv > env.txt\n");
    script("bin/canary", "#!/bin/sh\necho sang > sang.txt\n");
    own("cage", kOperator);
    own("home", kOperator);
    scratch.mkdir("menus");
    Menu menu = menuOf({{1, 1, {"Sleeper", "M:\\", "sleeper", 0}},
                        {1, 2, {"Environment", "M:\\cage", "envdump", 0}},
                        {2, 1, {"Group writable", "M:\\menus", "GW.ZDL", 0}},
                        {2, 2, {"Foreign", "M:\\menus", "FOREIGN.ZDL", 0}},
                        {3, 1, {"Own submenu", "M:\\menus", "OWN.ZDL", 0}}});
    menuFiles("DEFLTMNU", menu, 0, 0644);
    Menu sub = menuOf({{1, 1, {"Canary", "M:\\cage", "canary", 0}}});
    menuFiles("GW", sub, kOperator, 0664);
    menuFiles("FOREIGN", sub, kStranger, 0644);
    menuFiles("OWN", sub, kOperator, 0644);
  }

  void script(const std::string& relative, const std::string& text) {
    ::chmod(scratch.write(relative, text).c_str(), 0755);
    ::chmod((scratch.path() / relative).parent_path().c_str(), 0755);
  }
  void own(const std::string& relative, uid_t owner) {
    ASSERT_EQ(::chown(scratch.mkdir(relative).c_str(), owner, owner), 0);
  }
  void menuFiles(const std::string& name, const Menu& menu, uid_t owner, mode_t mode) {
    for (const auto& [file, bytes] :
         {std::pair{name + ".ZDL", encodeMenuFile(menu)}, std::pair{name + ".BAT", launchBatchText(menu)}}) {
      auto path = scratch.write("menus/" + file, bytes);
      ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
      ::chmod(path.c_str(), mode);
    }
  }
  // zed started as the operator from the scratch directory, its menu along PATH.
  std::string asOperator(const std::string& zedWords) {
    const std::string dir = scratch.str();
    return "HOME=" + dir + "/home ZED_DRIVE_M=" + dir + " ZED_MARK=given-to-zed PATH=" + dir + "/menus:" + dir +
           "/bin:/usr/bin:/bin setpriv --reuid=" + std::to_string(kOperator) + " --regid=" + std::to_string(kOperator) +
           " --clear-groups " + bin + "/zed " + zedWords;
  }
  // With job control (set -m), as an operator's shell would start it: zed and its items are a process group
  // of their own in the foreground, which a Ctrl+Z would stop.
  std::unique_ptr<TmuxSession> start(const std::string& zedWords) {
    auto t = std::make_unique<TmuxSession>(
        80, 25, "set -m; cd " + scratch.str() + " && " + asOperator(zedWords) + "; echo ZED-EXIT $?; sleep 600",
        std::vector<std::string>{});
    EXPECT_TRUE(t->started());
    return t;
  }
  bool showsMenuWith(TmuxSession& t, const std::string& title) {
    return t.waitFor([&](const std::string& s) { return framed(s) && s.find("║" + title) != std::string::npos; });
  }

  ScratchDir scratch;
  std::unique_ptr<ReachableCopies> programs;
  std::string bin;
};

TEST_F(LockedSession, KeyboardSignalsEndOnlyTheItemItemsGetZedsEnvironmentForeignMenusAreRefused) {
  auto t = start("--locked");
  ASSERT_TRUE(showsMenuWith(*t, "Sleeper")) << t->screen();

  // Ctrl+Z stops the item, never zed, and it goes on; Ctrl+C ends it, and the menu comes back.
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitForText("sleeping")) << t->screen();
  t->keys({"C-z", "C-c"});
  ASSERT_TRUE(showsMenuWith(*t, "Sleeper")) << t->screen();
  EXPECT_EQ(t->screen().find("ZED-EXIT"), std::string::npos);

  t->keys({"Right", "Enter"});
  ASSERT_TRUE(t->waitFor([&](const std::string&) { return !scratch.read("cage/env.txt").empty(); })) << t->screen();
  const std::string env = scratch.read("cage/env.txt");
  EXPECT_NE(env.find("\nZED_MARK=given-to-zed\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("ZED_LOCKED"), std::string::npos) << env;
  ASSERT_TRUE(showsMenuWith(*t, "Sleeper")) << t->screen();

  struct Refused {
    std::vector<std::string> keys;
    std::string why;
  };
  const std::string menus = scratch.str() + "/menus/";
  const Refused refused[] = {
      {{"Down", "Enter"}, menus + "GW.ZDL can be written by its group"},
      {{"Down", "Right", "Enter"}, menus + "FOREIGN.ZDL is owned by uid 4243, neither by you nor by root"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.why);
    t->keys(r.keys);
    ASSERT_TRUE(t->waitForText("Press any key to return to the menu.")) << t->screen();
    std::string screen = t->screen();
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    EXPECT_NE(screen.find("This menu is locked, and " + r.why + ": it is not opened."), std::string::npos) << screen;
    EXPECT_FALSE(scratch.exists("cage/sang.txt"));
    t->keys({"x"});
    ASSERT_TRUE(showsMenuWith(*t, "Sleeper")) << t->screen();
  }
  // The operator's own menu file is used.
  t->keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(showsMenuWith(*t, "Canary")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(showsMenuWith(*t, "Sleeper")) << t->screen();

  // Alt-E does nothing: the ESC after it is the menu's, and zed ends.
  t->keys({"M-e", "Escape"});
  ASSERT_TRUE(t->waitForText("ZED-EXIT 0")) << t->screen();
  EXPECT_EQ(t->screen().find("Title"), std::string::npos) << t->screen();
}

TEST_F(LockedSession, AFirstMenuSomeoneElseCouldChangeIsNotShown) {
  ::chmod((scratch.str() + "/menus/DEFLTMNU.BAT").c_str(), 0666);
  auto t = start("--locked");
  ASSERT_TRUE(t->waitForText("Press any key to end.")) << t->screen();
  std::string screen = t->screen();
  screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
  EXPECT_NE(screen.find("This menu is locked, and " + scratch.str() +
                        "/menus/DEFLTMNU.BAT can be written by every user: it is not used"),
            std::string::npos)
      << screen;
  t->keys({"x"});
  EXPECT_TRUE(t->waitForText("ZED-EXIT 1")) << t->screen();
  EXPECT_EQ(t->screen().find("Sleeper"), std::string::npos);
}

// What would go around the menu is refused before anything starts: a new menu, an import, a command line
// (what sshd runs for "ssh host command", scp and sftp).
TEST_F(LockedSession, ANewMenuAnImportAndACommandLineAreRefused) {
  scratch.write("menu.toml", "border = 7\nnormal = 3\nhighlight = 14\n");
  struct Case {
    std::string words;
    std::string error;
  };
  const Case cases[] = {
      {"--locked /N", "zed: this menu is locked: /N (a new menu) is refused\n"},
      {"--locked --import menu.toml home/NEW.ZDL", "zed: this menu is locked: --import is refused\n"},
      {"--locked -c 'touch home/escaped'", "zed: this menu is locked: it runs no command line (-c); use the menu\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    ChildResult r = runChild({"/bin/sh", "-c", "cd " + scratch.str() + " && " + asOperator(c.words)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
  }
  EXPECT_FALSE(scratch.exists("home/NEW.ZDL"));
  EXPECT_FALSE(scratch.exists("home/escaped"));
  // Unlocked, -c runs the command line as a shell would.
  ChildResult r = runChild({"/bin/sh", "-c", "cd " + scratch.str() + " && " + asOperator("-c 'id -u; exit 3'")});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "4242\n");
}

// Where no system logger runs, a mount namespace of the test's own with a /dev of its own: the devices a
// terminal needs taken over from the real one, and a datagram socket at /dev/log for the records.
std::string devWithLogSocket(const std::string& scratch, int& logSocket) {
  const std::string old = scratch + "/olddev";
  ::mkdir(old.c_str(), 0755);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("/dev", old.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  for (const char* device : {"null", "zero", "tty", "urandom", "random"}) {
    const std::string to = std::string("/dev/") + device;
    ::close(::open(to.c_str(), O_CREAT | O_WRONLY, 0666));
    if (::mount((old + "/" + device).c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return "cannot take over " + to;
  }
  // The pseudo-terminals' multiplexer is found beside its devpts: a link to the one in it.
  if (::symlink("pts/ptmx", "/dev/ptmx") != 0) return "no /dev/ptmx";
  ::mkdir("/dev/pts", 0755);
  if (::mount((old + "/pts").c_str(), "/dev/pts", nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return "cannot take over /dev/pts";
  logSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "/dev/log");
  if (logSocket < 0 || ::bind(logSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return "no socket at /dev/log";
  ::chmod("/dev/log", 0666);
  return "";
}

// The records zed writes for an item that exits 7: in authpriv, under its own name, without the output.
TEST_F(LockedSession, AnItemsStartAndEndGoToTheSystemLog) {
  script("bin/seven", "#!/bin/sh\necho secret-output\nexit 7\n");
  menuFiles("LOGGED", menuOf({{1, 1, {"Seven", "M:\\cage", "seven", 1}}}), 0, 0644);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    int logSocket = -1;
    std::string said = devWithLogSocket(scratch.str(), logSocket);
    int code = said.empty() ? 1 : 77;
    if (said.empty()) {
      auto t = start("--locked /S LOGGED");
      bool ran = showsMenuWith(*t, "Seven");
      t->keys({"Enter"});
      ran = ran && t->waitForText("Press space bar to return to menu.");
      t->keys({"Space"});
      ran = ran && showsMenuWith(*t, "Seven");
      t->keys({"Escape"});
      ran = ran && t->waitForText("ZED-EXIT 0");
      if (!ran) said = "the item did not run as it should:\n" + t->screen();
      char record[2048];
      ssize_t n;
      while ((n = ::recv(logSocket, record, sizeof record, MSG_DONTWAIT)) > 0)
        said += std::string(record, static_cast<size_t>(n)) + "\n";
      code = ran ? 0 : 1;
    }
    if (::write(report[1], said.data(), said.size()) < 0) code = 1;
    ::_exit(code);
  }
  const ChildReport end = awaitReport(child, report);
  const std::string& got = end.text;
  if (end.exitCode == 77) GTEST_SKIP() << got;
  ASSERT_TRUE(end.exitCode == 0) << got;
  const std::string item = " item \"Seven\" directory " + scratch.str() + "/cage program line \"seven\"";
  const std::string menu = "user uid 4242 menu " + scratch.str() + "/menus/LOGGED.ZDL";
  // zed's records, not those of others (tmux's).
  std::vector<std::string> messages;
  std::istringstream lines(got);
  for (std::string line; std::getline(lines, line);)
    if (std::optional<std::string> message = zedMessage(line)) messages.push_back(*message);
  ASSERT_EQ(messages.size(), 2u) << got;
  EXPECT_EQ(messages[0], "started: " + menu + item);
  const std::string ended = "ended: " + menu + item + ": exit status 7 after ";
  EXPECT_EQ(messages[1].substr(0, ended.size()), ended);
  EXPECT_TRUE(isDuration(messages[1].substr(std::min(ended.size(), messages[1].size())))) << messages[1];
  EXPECT_EQ(got.find("secret-output"), std::string::npos) << got;
}

// In a mount namespace of the test's own, /etc with an overlay, so that a system setting can be put in place
// without touching the real one.
std::string etcWithSetting(const std::string& scratch, const std::string& setting) {
  const std::string layer = scratch + "/etc-layer";
  ::mkdir(layer.c_str(), 0755);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", layer.c_str(), "tmpfs", 0, "mode=755") != 0)
    return std::string("no mount namespace: ") + std::strerror(errno);
  ::mkdir((layer + "/upper").c_str(), 0755);
  ::mkdir((layer + "/work").c_str(), 0755);
  const std::string options = "lowerdir=/etc,upperdir=" + layer + "/upper,workdir=" + layer + "/work";
  if (::mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0)
    return std::string("no overlay on /etc: ") + std::strerror(errno);
  ::mkdir("/etc/zed", 0755);
  std::ofstream("/etc/zed/zed.toml") << setting;
  ::chmod("/etc/zed/zed.toml", 0644);
  return "";
}

// The system setting locks uid 4242 and no one else: as a login shell ("-zed") its menu is locked, and
// "zed -c" (ssh host command, scp, sftp) is refused to it but runs for uid 4243.
TEST_F(LockedSession, TheSystemSettingLocksALoginShellAndRefusesItsCommandLines) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string said = etcWithSetting(scratch.str(), "locked_users = [4242]\n");
    int code = said.empty() ? 0 : 77;
    auto check = [&](bool ok, const std::string& what) {
      if (!ok) {
        said += what + "\n";
        code = 1;
      }
    };
    if (code == 0) {
      const std::string dir = "cd " + scratch.str() + " && ";
      ChildResult refused = runChild({"/bin/sh", "-c", dir + asOperator("-c 'touch home/escaped'")});
      check(refused.status == 1 &&
                refused.err == "zed: this menu is locked: it runs no command line (-c); use the menu\n",
            "-c as 4242: " + std::to_string(refused.status) + " " + refused.err);
      check(!scratch.exists("home/escaped"), "-c as 4242 ran");
      std::string other = asOperator("-c 'id -u'");
      other.replace(other.find("--reuid=4242 --regid=4242"), 25, "--reuid=4243 --regid=4243");
      ChildResult ran = runChild({"/bin/sh", "-c", dir + other});
      check(ran.status == 0 && ran.out == "4243\n",
            "-c as 4243: " + std::to_string(ran.status) + " " + ran.out + ran.err);
      std::string login = asOperator("");
      login.replace(login.find(bin + "/zed"), bin.size() + 4, "bash -c 'exec -a -zed " + bin + "/zed'");
      auto t = std::make_unique<TmuxSession>(80, 25, dir + login + "; echo ZED-EXIT $?; sleep 600",
                                             std::vector<std::string>{});
      check(showsMenuWith(*t, "Sleeper"), "no menu:\n" + t->screen());
      t->keys({"M-e", "Escape"});
      check(t->waitForText("ZED-EXIT 0") && t->screen().find("Title") == std::string::npos,
            "Alt-E was not dropped:\n" + t->screen());
    }
    if (::write(report[1], said.data(), said.size()) < 0) code = 1;
    ::_exit(code);
  }
  const ChildReport end = awaitReport(child, report);
  const std::string& got = end.text;
  if (end.exitCode == 77) GTEST_SKIP() << got;
  EXPECT_TRUE(end.exitCode == 0) << got;
}

}  // namespace
}  // namespace zed
